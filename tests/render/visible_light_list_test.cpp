/*
 * Covers the two steps that choose lights for drawing. buildVisibleLightList filters and orders
 * the lights of a view, and selectItemLights then fills the fixed slots of one item from that
 * list. The entries hold raw light pointers, so the counted pointers made in each test must
 * outlive the lists. Distant lights skip the view and range tests that local lights have to pass.
 */
#include "tavril/render/visible_light_list.h"

#include "tavril/render/view_projection.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/light_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tavril::buildVisibleLightList;
using tavril::CountedPtr;
using tavril::LightingEnvironment;
using tavril::LightSource;
using tavril::makeCounted;
using tavril::RenderLight;
using tavril::selectItemLights;
using tavril::ViewProjection;
using tavril::ViewSetLight;
using tavril::VisibleLight;

namespace {

// Green and blue are the same for every light made here, so a test that needs to tell lights apart
// varies red.
CountedPtr<LightSource> makeLight(int type, float range, bool glare = false, float red = 1.0f)
{
    auto light = makeCounted<LightSource>();
    light->setType(type);
    light->setRange(range);
    light->setGlare(glare);
    light->setColor(Eigen::Vector4f(red, 0.5f, 0.25f, 0.0f));
    return light;
}

// A camera at the origin with its default orientation looks down −z.
std::vector<VisibleLight> visibleFromOrigin(const std::vector<ViewSetLight>& lights, float pixelSize)
{
    // The depth range from 1e-5 to 1e12 is wide enough that no test position is lost to the near
    // or far plane merely by its distance. Only the 90° side planes and the direction of view
    // matter.
    const auto frustum = ViewProjection::createPerspective(float(EIGEN_PI / 2), 1.0f, 1e-5f, 1e12f).frustum();
    std::vector<VisibleLight> visible;
    buildVisibleLightList(lights, Eigen::Vector3d::Zero(), Eigen::Matrix3f::Identity(), pixelSize, frustum, visible);
    return visible;
}

} // namespace

TEST(VisibleLightList, LocalLightsNeedAPixelOfRangeInView)
{
    // The sun is placed at +z, behind the camera, and must be listed all the same, whereas
    // behindLamp at +z is dropped.
    auto sun = makeLight(LightSource::DistantLight, 1.0f);
    auto farLamp = makeLight(LightSource::LocalLight, 10.0f);
    auto nearLamp = makeLight(LightSource::LocalLight, 10.0f);
    auto behindLamp = makeLight(LightSource::LocalLight, 10.0f);
    auto glareLamp = makeLight(LightSource::LocalLight, 10.0f, true);
    // Each entry is the light, its position and its radius. The size test uses the light's range:
    // range / distance / pixelSize is the range in pixels.
    const std::vector<ViewSetLight> lights = {
        // 10 / 1e6 / 1e-3: a hundredth of a pixel.
        { farLamp.get(), Eigen::Vector3d(0, 0, -1e6), 10 },
        // Ten pixels.
        { nearLamp.get(), Eigen::Vector3d(0, 0, -1e3), 10 },
        { behindLamp.get(), Eigen::Vector3d(0, 0, 1e3), 10 },
        { glareLamp.get(), Eigen::Vector3d(100, 0, -1e3), 10 },
        { sun.get(), Eigen::Vector3d(0, 0, 1e8), 6.96e5 },
    };
    const std::vector<VisibleLight> visible = visibleFromOrigin(lights, 1e-3f);
    // An assertion rather than an expectation, because the lines below index three entries.
    ASSERT_EQ(visible.size(), 3u);
    // Distant lights first, then lights with glare, then the others.
    EXPECT_EQ(visible[0].light, sun.get());
    // glareLamp comes before nearLamp although it is later in the input, which shows that the list
    // is ordered by kind and not by insertion.
    EXPECT_EQ(visible[1].light, glareLamp.get());
    EXPECT_EQ(visible[2].light, nearLamp.get());
    // With the camera at the origin and an identity orientation, camera-relative and camera-space
    // positions both equal the input position.
    EXPECT_EQ(visible[0].cameraRelativePosition, Eigen::Vector3d(0, 0, 1e8));
    EXPECT_EQ(visible[1].cameraSpacePosition, Eigen::Vector3f(100, 0, -1e3));
    EXPECT_FLOAT_EQ(visible[0].radius, 6.96e5f);
}

TEST(VisibleLightList, ItemsGetTheLightsThatReachThem)
{
    struct Case {
        float range;
        bool lit;
    };
    // An item of radius 5 at 100 km from the lamp: lit when range > 100 − 5.
    for (const Case& c : { Case { 96.0f, true }, Case { 94.0f, false } }) {
        auto lamp = makeLight(LightSource::LocalLight, c.range);
        VisibleLight visible;
        visible.light = lamp.get();
        // The two positions differ on purpose. Reach is measured from position, 100 from the item;
        // the camera-relative one would give about 510 and leave the item unlit. The slot,
        // however, must receive the camera-relative position.
        visible.position = Eigen::Vector3d(1000, 0, 0);
        visible.cameraRelativePosition = Eigen::Vector3d(1000, 0, 500);
        std::array<RenderLight, LightingEnvironment::MaxLights> slots;
        const std::uint32_t count = selectItemLights({ visible }, Eigen::Vector3d(1100, 0, 0), 5.0f, slots);
        ASSERT_EQ(count, c.lit ? 1u : 0u) << c.range;
        if (c.lit) {
            EXPECT_EQ(slots[0].kind, tavril::PointLight);
            EXPECT_EQ(slots[0].position, Eigen::Vector3f(1000, 0, 500));
            // The factor is 1/(256·range²), about 4.2e-7 for a range of 96, so attenuation times
            // squared distance is 1/256 at the limit of the range.
            EXPECT_FLOAT_EQ(slots[0].attenuation, 1.0f / (256.0f * 96.0f * 96.0f));
            EXPECT_FLOAT_EQ(slots[0].color.red(), 1.0f);
            EXPECT_FLOAT_EQ(slots[0].color.green(), 0.5f);
        }
    }
}

TEST(VisibleLightList, OnlyTheFirstFourDistantLightsLightAnItem)
{
    std::vector<CountedPtr<LightSource>> suns;
    std::vector<VisibleLight> visible;
    for (int i = 0; i < 5; ++i) {
        // Red runs from 0.1 to 0.5 and identifies each sun, so the checks below can tell that the
        // fifth was the one left out and that input order was kept.
        suns.push_back(makeLight(LightSource::DistantLight, 1.0f, false, 0.1f * float(i + 1)));
        VisibleLight light;
        light.light = suns.back().get();
        light.cameraRelativePosition = Eigen::Vector3d(0, 0, 1e8 * (i + 1));
        visible.push_back(light);
    }
    std::array<RenderLight, LightingEnvironment::MaxLights> slots;
    ASSERT_EQ(selectItemLights(visible, Eigen::Vector3d(1e9, 0, 0), 1.0f, slots), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slots[i].kind, tavril::DistantLight) << i;
        EXPECT_FLOAT_EQ(slots[i].color.red(), 0.1f * float(i + 1)) << i;
        // Distant lights get a factor of 1 whatever their range; the local formula would give
        // 1/256 for this range of 1.
        EXPECT_FLOAT_EQ(slots[i].attenuation, 1.0f) << i;
        EXPECT_EQ(slots[i].position, Eigen::Vector3f(0, 0, 1e8f * float(i + 1))) << i;
    }
}
