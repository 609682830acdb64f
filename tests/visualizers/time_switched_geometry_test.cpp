/*
 * Checks how a geometry that switches between entries by time chooses one, and what it reports for
 * them together. Each entry is added with its start time and stays in effect until the next one
 * starts; before the first start the last entry applies. Lookup and picking depend on the time
 * passed in, while the bounding radius, particle demand and shadow flags take no time and are
 * drawn from the entries as a group. Nothing here needs a GL context.
 */
#include "tavril/visualizers/time_switched_geometry.h"

#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/visualizers/multi_label_geometry.h"
#include "tests/support/marker_geometry.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::MeshGeometry;
using tavril::MultiLabelGeometry;
using tavril::TimeSwitchedGeometry;
using testsupport::MarkerGeometry;

namespace {

TEST(TimeSwitchedGeometry, FindsTheEntryInEffect)
{
    auto first = makeCounted<MarkerGeometry>(1.0f);
    auto second = makeCounted<MarkerGeometry>(2.0f);
    TimeSwitchedGeometry phases;
    phases.addGeometry(0.0, first.get());
    phases.addGeometry(100.0, second.get());
    // A start time belongs to the entry that begins there: 99.999 still finds the first and 100
    // finds the second. At -1, before any start, the lookup wraps round to the last entry.
    const struct {
        double t;
        const tavril::Geometry* expected;
    } cases[] = { { -1.0, second.get() }, { 0.0, first.get() }, { 99.999, first.get() }, { 100.0, second.get() },
        { 1e9, second.get() } };
    for (const auto& c : cases) {
        EXPECT_EQ(phases.find(c.t), c.expected) << c.t;
    }

    // With one entry the wrap and the normal rule agree, so its start time of 50 makes no
    // difference.
    TimeSwitchedGeometry single;
    single.addGeometry(50.0, first.get());
    for (double t : { -1e9, 0.0, 50.0, 1e9 }) {
        EXPECT_EQ(single.find(t), first.get()) << t;
    }

    // Labels switch by the same rule.
    MultiLabelGeometry labels;
    labels.addGeometry(0.0, first.get());
    labels.addGeometry(100.0, second.get());
    EXPECT_EQ(labels.find(-1.0), second.get());
    EXPECT_EQ(labels.find(99.999), first.get());
    EXPECT_EQ(labels.apparentSize(), 2.0f);
    EXPECT_TRUE(labels.isFixedApparentSize());
    EXPECT_EQ(MultiLabelGeometry().apparentSize(), 0.0f);
}

// One step draws at a time: the particles asked of the scene are those of
// the largest, each system held to its own budget.
TEST(TimeSwitchedGeometry, AsksForTheParticlesOfItsLargestStep)
{
    const double budget = double(tavril::MaxSystemParticles);
    // Builds a system with one emitter per number. A steady emitter keeps rate × lifetime
    // particles alive, so 10000 becomes 1000 per second for 10 seconds.
    const auto system = [](std::initializer_list<double> live) {
        auto geometry = makeCounted<tavril::ParticleSystemGeometry>();
        for (double count : live) {
            auto emitter = makeCounted<tavril::ParticleEmitter>();
            emitter->setSpawnRate(count / 10.0);
            emitter->setLifetime(10.0);
            geometry->addEmitter(emitter.get(), nullptr);
        }
        return CountedPtr<tavril::Geometry>(geometry);
    };
    // The third case takes the larger of 10000 and 20000 + 10000, not the sum of 40000, and its
    // null step adds nothing. In the last, two full emitters ask for twice the budget and are held
    // to it before the steps are compared.
    const struct {
        const char* name;
        std::vector<CountedPtr<tavril::Geometry>> steps;
        double demand;
    } cases[] = {
        { "no step", {}, 0.0 },
        { "no particles", { makeCounted<MarkerGeometry>(1.0f) }, 0.0 },
        { "the larger system", { system({ 10000 }), nullptr, system({ 20000, 10000 }) }, 30000.0 },
        { "a system over its budget", { system({ budget, budget }), system({ 10000 }) }, budget },
    };
    for (const auto& c : cases) {
        TimeSwitchedGeometry phases;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            phases.addGeometry(100.0 * double(i), c.steps[i].get());
        }
        EXPECT_EQ(phases.particleDemand(), c.demand) << c.name;
    }
}

TEST(TimeSwitchedGeometry, EmptyDrawsNothingAndIsNeverHit)
{
    TimeSwitchedGeometry empty;
    EXPECT_EQ(empty.find(0.0), nullptr);
    EXPECT_EQ(empty.boundingSphereRadius(), 0.0f);
    // The distance is set beforehand because a miss must leave the caller's value as it was.
    double distance = 3.0;
    EXPECT_FALSE(empty.handleRayPick(Eigen::Vector3d(0, 0, 5), Eigen::Vector3d(0, 0, -1), 0.0, distance));
    EXPECT_EQ(distance, 3.0);
}

TEST(TimeSwitchedGeometry, PicksThroughTheEntryInEffectAndTakesItsShadowFlags)
{
    auto sphere = makeCounted<testsupport::SphereGeometry>(2.0f);
    auto mesh = makeCounted<MeshGeometry>();
    TimeSwitchedGeometry phases;
    phases.addGeometry(0.0, sphere.get());
    EXPECT_FALSE(phases.isShadowCaster());
    // The sphere alone casts no shadow; adding the mesh turns the flag on even though the sphere
    // remains the first entry.
    phases.addGeometry(100.0, mesh.get());
    EXPECT_TRUE(phases.isShadowCaster());
    EXPECT_TRUE(phases.isShadowReceiver());
    EXPECT_EQ(phases.boundingSphereRadius(), 2.0f);

    // Starts at a value no hit can give, so the check below proves it was written. From z = 5
    // looking down, the sphere of radius 2 is met at z = 2, a distance of 3.
    double distance = -1.0;
    EXPECT_TRUE(phases.rayPick(Eigen::Vector3d(0, 0, 5), Eigen::Vector3d(0, 0, -1), 50.0, distance));
    EXPECT_NEAR(distance, 3.0, 1e-9);
    // The empty mesh is in effect from 100 on.
    EXPECT_FALSE(phases.rayPick(Eigen::Vector3d(0, 0, 5), Eigen::Vector3d(0, 0, -1), 150.0, distance));
}

} // namespace
