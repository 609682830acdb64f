#include "tavril/scene/chronology.h"

#include "tests/support/debug_log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tavril::Arc;
using tavril::Chronology;
using tavril::CountedPtr;
using tavril::makeCounted;

namespace {

CountedPtr<Arc> arcOf(double duration)
{
    auto arc = makeCounted<Arc>();
    arc->setDuration(duration);
    return arc;
}

} // namespace

TEST(Chronology, BoundaryTablePicksTheArcInEffect)
{
    auto chronology = makeCounted<Chronology>();
    chronology->setBeginning(100.0);
    chronology->addArc(arcOf(10.0));
    chronology->addArc(arcOf(20.0));
    const Arc* first = chronology->arc(0);
    const Arc* second = chronology->arc(1);

    // Outside the span no arc is in effect, and the nearest in time is the
    // first before it and the last after it.
    struct Case {
        double t;
        const Arc* expected;
        const Arc* nearest;
    };
    const Case cases[] = {
        { 99.9, nullptr, first },
        { 100.0, first, first }, // the beginning is inside
        { 105.0, first, first },
        { 110.0, second, second }, // a boundary instant belongs to the later arc
        { 130.0, second, second }, // the end belongs to the last arc
        { 130.0001, nullptr, second },
        { std::numeric_limits<double>::quiet_NaN(), nullptr, nullptr },
        { -std::numeric_limits<double>::infinity(), nullptr, first },
        { std::numeric_limits<double>::infinity(), nullptr, second },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chronology->activeArc(c.t), c.expected) << "t = " << c.t;
        EXPECT_EQ(chronology->nearestArc(c.t), c.nearest) << "t = " << c.t;
        // The entity exists exactly where an arc is in effect.
        EXPECT_EQ(chronology->covers(c.t), c.expected != nullptr) << "t = " << c.t;
    }
}

// Durations that do not add exactly, far from J2000.0: every instant of the
// span given with an arc has that arc in effect, and the span reaches within
// rounding of the arc's boundaries.
TEST(Chronology, TheSpanOfTheArcInEffectHoldsOnlyThatArc)
{
    auto chronology = makeCounted<Chronology>();
    const double beginning = 7.3e8;
    chronology->setBeginning(beginning);
    const double durations[] = { 0.1, 0.2, 0.3, 1e-7, 86400.7 };
    for (const double duration : durations) {
        chronology->addArc(arcOf(duration));
    }
    double start = beginning;
    for (int i = 0; i < 5; ++i) {
        const double end = start + durations[i];
        for (const double fraction : { 0.0, 0.25, 0.5, 0.999 }) {
            const double t = start + fraction * durations[i];
            double from = 0.0;
            double to = 0.0;
            const Arc* arc = chronology->activeArc(t, from, to);
            ASSERT_EQ(arc, chronology->activeArc(t)) << i << " at " << fraction;
            if (arc != chronology->arc(i)) {
                continue; // rounding put t in a neighbour
            }
            EXPECT_NEAR(from, start, 1e-5) << i;
            EXPECT_NEAR(to, end, 1e-5) << i;
            for (const double inside : { from, std::nextafter(from, to), 0.5 * (from + to), std::nextafter(to, from), to }) {
                EXPECT_EQ(chronology->activeArc(inside), arc) << i << " at " << inside - start;
            }
        }
        start = end;
    }
}

TEST(Chronology, ZeroDurationArcIsOnlySelectedAtTheEnd)
{
    auto chronology = makeCounted<Chronology>();
    chronology->addArc(arcOf(0.0));
    chronology->addArc(arcOf(5.0));
    chronology->addArc(arcOf(0.0));
    EXPECT_EQ(chronology->activeArc(0.0), chronology->arc(1));
    EXPECT_EQ(chronology->activeArc(4.999), chronology->arc(1));
    EXPECT_EQ(chronology->activeArc(5.0), chronology->arc(2));
}

TEST(Chronology, EmptyChronologyHasNoArcEvenAtItsBeginning)
{
    auto chronology = makeCounted<Chronology>();
    chronology->setBeginning(50.0);
    EXPECT_EQ(chronology->activeArc(50.0), nullptr);
    EXPECT_EQ(chronology->nearestArc(50.0), nullptr);
    EXPECT_FALSE(chronology->covers(50.0));
    EXPECT_EQ(chronology->firstArc(), nullptr);
    EXPECT_EQ(chronology->arc(0), nullptr);
    EXPECT_EQ(chronology->arc(-1), nullptr);
}

TEST(Chronology, TotalDurationIsTakenWhenArcsAreAdded)
{
    auto chronology = makeCounted<Chronology>();
    auto arc = arcOf(10.0);
    chronology->addArc(arc);
    arc->setDuration(1000.0);
    EXPECT_DOUBLE_EQ(chronology->duration(), 10.0);
    EXPECT_EQ(chronology->activeArc(11.0), nullptr);

    chronology->setBeginning(7.0);
    chronology->clearArcs();
    EXPECT_EQ(chronology->arcCount(), 0);
    EXPECT_DOUBLE_EQ(chronology->beginning(), 0.0);
    EXPECT_DOUBLE_EQ(chronology->duration(), 0.0);
    EXPECT_EQ(arc->refCount(), 1);
}

TEST(Chronology, NullArcIsRefused)
{
    testsupport::DebugLogCapture log;
    auto chronology = makeCounted<Chronology>();
    chronology->addArc(nullptr);
    EXPECT_EQ(chronology->arcCount(), 0);
    EXPECT_EQ(log.messages().size(), 1u);
}
