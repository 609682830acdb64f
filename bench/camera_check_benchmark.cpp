#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/keplerian_trajectory.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"

#include <benchmark/benchmark.h>

namespace {

using tavril::CountedPtr;
using tavril::Entity;

// An entity on a circular orbit of that radius (km) and period (s) about the
// centre, over ±1000 years.
CountedPtr<Entity> orbiting(const CountedPtr<Entity>& center, double radius, double period)
{
    tavril::OrbitalElements elements;
    elements.periapsisDistance = radius;
    elements.meanMotion = kTwoPi / period;
    auto arc = tavril::makeCounted<tavril::Arc>();
    arc->setCenter(center);
    arc->setTrajectory(tavril::makeCounted<tavril::KeplerianTrajectory>(elements));
    arc->setDuration(6.3e10);
    auto entity = tavril::makeCounted<Entity>();
    entity->chronology()->setBeginning(-3.15e10);
    entity->chronology()->addArc(arc);
    return entity;
}

// The camera's part of a frame, riding the Moon (about the Earth about the
// Sun) in the Moon's fixed frame, one second later each frame: in the view
// set's position cache, the camera's absolute pose that the views take,
// after the check that keeps it finite (range 1) or without it (range 0). The
// difference is what the check adds to a frame. Range 2: the Moon has no
// position (its orbit overflowed, as a body past its kernel), the camera is
// held about the Earth, and the view's check whether it can go back onto the
// Moon (the camera where it was held, one position of the Moon) comes first.
void cameraPerFrame(benchmark::State& state)
{
    const bool checked = state.range(0) != 0;
    const bool held = state.range(0) == 2;
    const CountedPtr<Entity> sun = orbiting(nullptr, 1.0, 1e9);
    const CountedPtr<Entity> earth = orbiting(sun, 1.496e8, 3.15581e7);
    // A period of 1e-301 s overflows the mean anomaly from about 3e6 s on.
    const CountedPtr<Entity> moon = orbiting(earth, 384400.0, held ? 1e-301 : 2.36059e6);
    const auto fixed = tavril::makeCounted<tavril::BodyFixedFrame>(moon);
    auto observer = tavril::makeCounted<tavril::Observer>(moon);
    observer->updateReference(moon, fixed, fixed, 0.0);
    observer->setPosition(Eigen::Vector3d(0.0, 3000.0, 4000.0));
    auto controller = tavril::makeCounted<tavril::ObserverController>();
    controller->setObserver(observer);

    double t = held ? 1e7 : 0.0;
    tavril::ObserverPlacement lost;
    if (held) {
        controller->keepFinite(0.0);
        controller->keepFinite(t, &lost);
    }
    const tavril::ObserverPlacement holding = observer->placement();
    for (auto _ : state) {
        t += 1.0;
        tavril::openPositionCache();
        if (held) {
            benchmark::DoNotOptimize(observer->isPlacedAt(holding) && lost.center->position(t).allFinite());
        }
        if (checked) {
            benchmark::DoNotOptimize(controller->keepFinite(t));
        }
        benchmark::DoNotOptimize(observer->absolutePosition(t));
        benchmark::DoNotOptimize(observer->absoluteOrientation(t));
        tavril::closePositionCache();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(cameraPerFrame)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
