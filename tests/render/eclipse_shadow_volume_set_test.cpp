/*
 * Places spheres in front of a light at the origin and checks which shadow volumes reach a
 * receiver. Occluders are added with addShadow, frustumCull follows the last of them, and
 * findShadows then asks about one receiver at a time, leaving its matches in found() and its umbra
 * answer in receiverInUmbra(). Receiver positions are derived from the umbra length the set itself
 * reports, so they stay inside the shadow if the sizes change.
 */
#include "tavril/render/eclipse_shadow_volume_set.h"

#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/body.h"

#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavril::Body;
using tavril::CountedPtr;
using tavril::EclipseShadowVolumeSet;
using tavril::makeCounted;
using tavril::WorldGeometry;

namespace {

constexpr double kSunRadius = 6.96e5;
constexpr double kDistance = 1.496e8;
constexpr double kMoonRadius = 1737.0;

// The ellipsoid axes are full diameters, hence the factor 2.
CountedPtr<Body> globe(const std::string& name, const Eigen::Vector3d& position, double radius)
{
    auto geometry = makeCounted<WorldGeometry>();
    geometry->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * radius)));
    return testsupport::makeFixedBody(name, position, geometry);
}

} // namespace

TEST(EclipseShadowVolumeSet, ReceiversFindTheVolumesThatReachThem)
{
    // The Sun at the origin, the Moon along +x.
    const Eigen::Vector3d moonPosition(kDistance, 0, 0);
    CountedPtr<Body> moon = globe("Moon", moonPosition, kMoonRadius);
    auto volumes = makeCounted<EclipseShadowVolumeSet>();
    EXPECT_EQ(volumes->className(), "EclipseShadowVolumeSet");
    volumes->addShadow(moon.get(), moonPosition, Eigen::Quaternionf::Identity(), Eigen::Vector3d::Zero(), kSunRadius);
    volumes->frustumCull();
    ASSERT_EQ(volumes->volumes().size(), 1u);
    // The umbra narrows to a point over this length, so halfway along it has about half the Moon's
    // radius, some 868. A receiver of radius 100 fits inside and one of 2000 does not, though the
    // shadow still reaches it.
    const double umbraLength = volumes->volumes()[0].umbraLength;

    CountedPtr<Body> receiver = globe("receiver", Eigen::Vector3d::Zero(), 100.0);
    struct Case {
        const char* what;
        tavril::Entity* receiver;
        Eigen::Vector3d position;
        double radius;
        bool found;
        bool inUmbra;
    };
    // An occluder does not shadow itself, and the volume extends only away from the light, so a
    // receiver between the Moon and the Sun is not found. The large receiver has to stay last,
    // because the checks after the loop read the match it leaves behind.
    const Case cases[] = {
        { "the Moon itself", moon.get(), moonPosition, kMoonRadius, false, false },
        { "on the light's side", receiver.get(), { kDistance - 2e5, 0, 0 }, 100.0, false, false },
        { "small, halfway along the umbra", receiver.get(), { kDistance + umbraLength / 2, 0, 0 }, 100.0, true, true },
        { "large, halfway along the umbra", receiver.get(), { kDistance + umbraLength / 2, 0, 0 }, 2000.0, true, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(volumes->findShadows(c.receiver, c.position, c.radius), c.found) << c.what;
        EXPECT_EQ(volumes->found().size(), c.found ? 1u : 0u) << c.what;
        EXPECT_EQ(volumes->receiverInUmbra(), c.inUmbra) << c.what;
    }

    const tavril::FoundShadow& shadow = volumes->found().front();
    EXPECT_EQ(shadow.occluder, moon.get());
    // The slopes are the change of shadow radius per unit of distance from the Moon: -(696000 -
    // 1737) / 1.496e8 for the shrinking umbra and (696000 + 1737) / 1.496e8 for the growing
    // penumbra.
    EXPECT_NEAR(shadow.umbraSlope, -0.0046408f, 5e-8f);
    EXPECT_NEAR(shadow.penumbraSlope, 0.0046640f, 5e-8f);
    // The frame's axes are as long as the occluder's radius, not unit vectors.
    EXPECT_NEAR(shadow.shadowFrame.axis1.norm(), kMoonRadius, 1e-6);
    EXPECT_NEAR(shadow.shadowFrame.axis2.norm(), kMoonRadius, 1e-6);
    EXPECT_TRUE(volumes->volumes()[0].frameReady);

    volumes->clear();
    EXPECT_TRUE(volumes->volumes().empty());
    // The same receiver and position were found before clear().
    EXPECT_FALSE(volumes->findShadows(receiver.get(), { kDistance + umbraLength / 2, 0, 0 }, 100.0));
}

TEST(EclipseShadowVolumeSet, EveryReachingVolumeIsFoundInOrder)
{
    auto volumes = makeCounted<EclipseShadowVolumeSet>();
    std::vector<CountedPtr<Body>> moons;
    for (int i = 0; i < 9; ++i) {
        // The moons stand in a row, each 1000 nearer the light than the one before. The farthest
        // is 58000 from the receiver, well within an umbra of about 107000 for a radius of 500.
        const Eigen::Vector3d position(kDistance - 1000.0 * i, 0, 0);
        moons.push_back(globe("moon " + std::to_string(i), position, 500.0));
        volumes->addShadow(moons.back().get(), position, Eigen::Quaternionf::Identity(), Eigen::Vector3d::Zero(),
            kSunRadius);
    }
    // An occluder exactly at the light has no direction and casts nothing.
    volumes->addShadow(moons[0].get(), Eigen::Vector3d::Zero(), Eigen::Quaternionf::Identity(),
        Eigen::Vector3d::Zero(), kSunRadius);
    volumes->frustumCull();
    CountedPtr<Body> receiver = globe("receiver", Eigen::Vector3d::Zero(), 100.0);
    ASSERT_TRUE(volumes->findShadows(receiver.get(), { kDistance + 5e4, 0, 0 }, 3000.0));
    // Ten calls to addShadow leave nine matches, as the occluder at the light adds none. They come
    // in the order in which they were added, not by distance.
    ASSERT_EQ(volumes->found().size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(volumes->found()[std::size_t(i)].occluder, moons[std::size_t(i)].get());
    }
}
