/*
 * Samples the particle generators over a fixed range of particle numbers and holds each start
 * position and velocity against a condition for its shape. A particle number is turned into a
 * random state, which the generator advances by reference while it fills in position and velocity.
 * The first test pins down the draws themselves, since the box's expected coordinates at the end
 * are those same numbers. The others cover the reported bounds, the degenerate strips and arcs,
 * and repeatability.
 */
#include "tavril/geometry/arc_strip_particle_generator.h"
#include "tavril/geometry/box_generator.h"
#include "tavril/geometry/disc_generator.h"
#include "tavril/geometry/particle_random.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/geometry/strip_particle_generator.h"
#include "tavril/scene/counted_ptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Eigen::Vector3f;
using tavril::CountedPtr;
using tavril::InitialStateGenerator;
using tavril::makeCounted;

namespace {

constexpr int SampleParticles = 2000;

// Every particle's start state from particle numbers 0 .. SampleParticles − 1.
void forEachParticle(const InitialStateGenerator& generator,
    const std::function<void(const Vector3f& position, const Vector3f& velocity)>& check)
{
    for (int k = 0; k < SampleParticles; ++k) {
        // Seeded afresh from the particle number, so a sample depends on k alone and not on how
        // many draws the previous particle used. Eigen leaves the two vectors below uninitialized,
        // so the generator has to write both on every path, degenerate shapes included.
        std::uint64_t state = tavril::seedParticleState(k);
        Vector3f position;
        Vector3f velocity;
        generator.generateParticle(state, position, velocity);
        check(position, velocity);
    }
}

} // namespace

// The draws of a 48-bit linear congruential generator, worked out by hand
// from its recurrence (s × 0x5DEECE66D + 11, bits 16..38 as a mantissa).
TEST(ParticleRandom, DrawsFollowTheRecurrence)
{
    std::uint64_t state = tavril::seedParticleState(0);
    EXPECT_EQ(state, 0xAAAAAAAAAAAAAAAAull);
    // Each draw steps the state before reading it, so these are three successive values of one
    // sequence and their order matters.
    for (float expected : { -0.39448762f, -0.33162880f, -0.62754655f }) {
        EXPECT_NEAR(tavril::symmetricDraw(state), expected, 1e-7f);
    }
    std::uint64_t second = tavril::seedParticleState(1);
    EXPECT_NEAR(tavril::symmetricDraw(second), 0.82106686f, 1e-7f);

    // Unit and segment draws read the same bits of the next state.
    std::uint64_t a = tavril::seedParticleState(7);
    // A copy, because a draw advances the state it is given: both draws must start from the same
    // point to be comparable. A unit draw of 0.25, for example, corresponds to a symmetric draw of
    // -0.5.
    std::uint64_t b = a;
    const float unit = tavril::unitDraw(a);
    const float symmetric = tavril::symmetricDraw(b);
    EXPECT_FLOAT_EQ(unit * 2.0f - 1.0f, symmetric);
    std::uint64_t c = tavril::seedParticleState(7);
    // Returns the following state and leaves c where it was; otherwise the segment draw below
    // would land one step further on. That draw takes the 32 bits from bit 16 up, modulo the
    // segment count, and must leave c at exactly this state.
    const std::uint64_t next = tavril::stepParticleState(c);
    EXPECT_EQ(tavril::segmentDraw(c, 1000), std::uint32_t(next >> 16) % 1000);
    EXPECT_EQ(c, next);
}

TEST(ParticleGenerators, StartStatesStayInsideTheirShapes)
{
    // The two maxima are compared with what the generator reports, while the samples are judged by
    // the predicate alone.
    struct Case {
        std::string name;
        CountedPtr<InitialStateGenerator> generator;
        float maxPositionDeviation;
        float maxSpeed;
        std::function<bool(const Vector3f&, const Vector3f&)> inside;
    };
    // Its length is 5, the speed bound of the cases that use it. The predicates capture it by
    // reference, so it has to outlive the table.
    const Vector3f velocity(0.0f, 3.0f, 4.0f);
    // A strip's list alternates position and velocity. In the case of two states the fifth vector
    // has no partner and is ignored, so the bounds stay 10 and 3; halfway along, at x = 5, the
    // speed is 1 + 0.2 × 5 = 2. A single state or arc forms no segment: its particles rest at the
    // origin, yet the bounds still come from that entry.
    const std::vector<Case> cases = {
        { "point", makeCounted<tavril::PointGenerator>(Vector3f(1, 2, 2), velocity), 3.0f, 5.0f,
            [&](const Vector3f& p, const Vector3f& v) { return p == Vector3f(1, 2, 2) && v == velocity; } },
        { "box (2, 4, 6)", makeCounted<tavril::BoxGenerator>(Vector3f(2, 4, 6), Vector3f::Zero(), velocity),
            Vector3f(1, 2, 3).norm(), 5.0f,
            [&](const Vector3f& p, const Vector3f& v) {
                // The box is given by its full side lengths, so the limits are half of 2, 4 and 6.
                return std::abs(p.x()) < 1 && std::abs(p.y()) < 2 && std::abs(p.z()) < 3 && v == velocity;
            } },
        { "disc of radius 3", makeCounted<tavril::DiscGenerator>(3.0f, velocity), 3.0f, 5.0f,
            [&](const Vector3f& p, const Vector3f& v) {
                // The relative margin absorbs float rounding for points close to the rim.
                return p.z() == 0.0f && p.x() * p.x() + p.y() * p.y() <= 9.0f * (1.0f + 1e-6f) && v == velocity;
            } },
        { "strip of one state", makeCounted<tavril::StripParticleGenerator>(std::vector<Vector3f> { Vector3f(5, 0, 0), velocity }),
            5.0f, 5.0f, [](const Vector3f& p, const Vector3f& v) { return p.isZero(0) && v.isZero(0); } },
        { "strip of two states", makeCounted<tavril::StripParticleGenerator>(std::vector<Vector3f> {
                Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(10, 0, 0), Vector3f(3, 0, 0), Vector3f(99, 0, 0) }),
            10.0f, 3.0f,
            [](const Vector3f& p, const Vector3f& v) {
                // On the segment, with the velocity interpolated at the same point.
                return p.y() == 0 && p.z() == 0 && p.x() >= 0 && p.x() <= 10
                    && std::abs(v.x() - (1.0f + 0.2f * p.x())) < 1e-5f;
            } },
        { "arc strip of one arc", makeCounted<tavril::ArcStripParticleGenerator>(
              std::vector<Vector3f> { Vector3f(0, 7, 0) }, std::vector<float> { 2.0f }),
            7.0f, 2.0f, [](const Vector3f& p, const Vector3f& v) { return p.isZero(0) && v.isZero(0); } },
        { "arc strip of three arcs and two speeds: one segment, between arcs 0 and 1",
            makeCounted<tavril::ArcStripParticleGenerator>(
                std::vector<Vector3f> { Vector3f(10, 0, 0), Vector3f(0, 10, 0), Vector3f(0, 0, 50) },
                std::vector<float> { 1.0f, 3.0f }),
            10.0f, 3.0f,
            [](const Vector3f& p, const Vector3f& v) {
                // Both arcs are 10 long, so the interpolated position keeps that length while its
                // direction turns from x to y, and the velocity points the same way at a speed
                // between 1 and 3. The third arc has no speed to pair with, which is why the
                // position bound is 10 and not 50.
                return p.z() == 0 && p.x() >= 0 && p.y() >= 0 && std::abs(p.norm() - 10.0f) < 1e-4f
                    && std::abs(v.normalized().dot(p.normalized()) - 1.0f) < 1e-5f && v.norm() >= 1.0f - 1e-5f
                    && v.norm() <= 3.0f + 1e-5f;
            } },
        // A zero-length arc has no direction, and opposite arcs cancel in the middle.
        { "arc strip through a zero-length arc", makeCounted<tavril::ArcStripParticleGenerator>(
              std::vector<Vector3f> { Vector3f::Zero(), Vector3f(0, 0, 4) }, std::vector<float> { 1.0f, 1.0f }),
            4.0f, 1.0f, [](const Vector3f& p, const Vector3f& v) { return p.allFinite() && v.allFinite(); } },
        { "arc strip between opposite arcs", makeCounted<tavril::ArcStripParticleGenerator>(
              std::vector<Vector3f> { Vector3f(4, 0, 0), Vector3f(-4, 0, 0) }, std::vector<float> { 1.0f, 1.0f }),
            4.0f, 1.0f, [](const Vector3f& p, const Vector3f& v) { return p.allFinite() && v.allFinite(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.generator->maxPositionDeviation(), c.maxPositionDeviation);
        EXPECT_FLOAT_EQ(c.generator->maxSpeed(), c.maxSpeed);
        int outside = 0;
        // Misses are counted instead of asserted one by one, so a broken shape reports one failure
        // under its name and not up to 2000.
        forEachParticle(*c.generator, [&](const Vector3f& p, const Vector3f& v) { outside += !c.inside(p, v); });
        EXPECT_EQ(outside, 0);
    }
}

// Opposite arcs give a direction of length 0 exactly where u = ½: there the
// particle starts at rest at the origin instead of at NaN.
TEST(ParticleGenerators, ArcStripWithoutDirectionStartsAtRestAtTheOrigin)
{
    // Between two zero arcs the direction vanishes for every u, so all samples reach the case that
    // opposite arcs meet only at the midpoint.
    const tavril::ArcStripParticleGenerator zeroArcs(
        std::vector<Vector3f>(2, Vector3f::Zero()), std::vector<float> { 5.0f, 5.0f });
    // A tolerance of 0 accepts exact zeros only, and a NaN fails it as well.
    forEachParticle(zeroArcs, [](const Vector3f& p, const Vector3f& v) {
        EXPECT_TRUE(p.isZero(0));
        EXPECT_TRUE(v.isZero(0));
    });
}

TEST(ParticleGenerators, SameStateGivesTheSameParticle)
{
    const tavril::BoxGenerator first(Vector3f(2, 4, 6), Vector3f(1, 1, 1), Vector3f::Zero());
    const tavril::BoxGenerator second(Vector3f(2, 4, 6), Vector3f(1, 1, 1), Vector3f::Zero());
    // Includes a negative particle number, which must seed a usable state too.
    for (int k : { 0, 1, 12345, -3 }) {
        std::uint64_t a = tavril::seedParticleState(k);
        std::uint64_t b = a;
        Vector3f pa, va, pb, vb;
        first.generateParticle(a, pa, va);
        second.generateParticle(b, pb, vb);
        EXPECT_EQ(pa, pb);
        // Equal end states show that both boxes consumed the same number of draws.
        EXPECT_EQ(a, b) << "three draws each";
    }
    // The box's draws go to z, y, x in that order.
    std::uint64_t state = tavril::seedParticleState(0);
    Vector3f p, v;
    // Sides of 2 give a half-extent of 1, so the coordinates are the raw symmetric draws of seed
    // 0.
    tavril::BoxGenerator(Vector3f(2, 2, 2), Vector3f::Zero(), Vector3f::Zero()).generateParticle(state, p, v);
    EXPECT_NEAR(p.z(), -0.39448762f, 1e-6f);
    EXPECT_NEAR(p.y(), -0.33162880f, 1e-6f);
    EXPECT_NEAR(p.x(), -0.62754655f, 1e-6f);
}
