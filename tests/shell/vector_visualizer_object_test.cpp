/*
 * Checks that the handle around a direction visualizer reports the unit vector from a parent body
 * to the target, its opposite when reversed, and an empty list for a parent handle without an
 * entity.
 */
#include "app/shell/vector_visualizer_object.h"

#include "app/shell/body_object.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tests/support/scene_builders.h"

#include <QVariantList>

#include <gtest/gtest.h>

using tavril::CountedPtr;

TEST(VectorVisualizerObject, ReadsTheArrowsDirectionAndItsReversal)
{
    const auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    // The probe is 5 from the Sun at the origin, so the direction to it is (-3, -4, 0) / 5 =
    // (-0.6, -0.8, 0).
    const auto probe = testsupport::makeFixedEntity("Probe", { 3.0, 4.0, 0.0 });
    BodyObject parent(probe.get());
    const auto toSun = tavril::makeCounted<tavril::DirectionVectorVisualizer>(1.0, sun);
    const auto awayFromSun = tavril::makeCounted<tavril::DirectionVectorVisualizer>(1.0, sun);
    awayFromSun->setAntiVector(true);

    struct Case {
        const char* name;
        VectorVisualizerObject* handle;
        bool anti;
        QVariantList direction;
    };
    // The handles are built from raw pointers; the counted pointers above keep both visualizers
    // alive throughout the test.
    VectorVisualizerObject toward(toSun.get());
    VectorVisualizerObject away(awayFromSun.get());
    const Case cases[] = {
        { "toward the target", &toward, false, { -0.6, -0.8, 0.0 } },
        { "the reversed copy", &away, true, { 0.6, 0.8, 0.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handle->isAntiVector(), c.anti);
        const QVariantList direction = c.handle->direction(&parent, 0.0).toList();
        // Must hold before the loop indexes three elements.
        ASSERT_EQ(direction.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(direction[i].toDouble(), c.direction[i].toDouble(), 1e-15);
        }
    }

    BodyObject empty;
    EXPECT_TRUE(toward.direction(&empty, 0.0).toList().isEmpty());
}
