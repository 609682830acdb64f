/*
 * Exercises the arrows and view ellipses that a UniverseView makes for bodies, from creation
 * through reversing, hiding and looking along them to the dialogs that edit them. Each test starts
 * from a fresh scene with the Sun at the origin and two Earths at the same spot, one fixed and one
 * moving. The creators come in two forms: one takes entities and returns counted pointers, the
 * other takes body handles and returns visualizer handles for QML. The creators attach nothing to
 * a body, whereas showing an anti-vector or toggling a boresight does, and those tests look the
 * result up on the body by its tag.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/observations/spice_sensor.h"
#include "app/shell/body_object.h"
#include "app/shell/frame_dialog.h"
#include "app/shell/vector_properties_dialog.h"
#include "app/shell/visualizer_object.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/body.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/intermediate_frame_visualizer.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"
#include "tests/view/catalog_view_fixture.h"

#include <QQmlEngine>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

using namespace tavril;
using testsupport::makeFixedBody;
using testsupport::makeFixedEntity;
using testsupport::SphereGeometry;

namespace {

constexpr double kEarthRadius = 6378.0;
constexpr double kSunRadius = 696000.0;
// One half is exact in both float and double, so the scale checks can compare a double against it
// without a tolerance.
constexpr float kScale = 0.5f;

// Builds the scene the tests share. The fixed Earth has a sphere and stands in the catalog, so it
// serves wherever size matters. The moving Earth has no geometry and serves wherever a velocity
// direction is needed.
class UniverseViewVisualizers : public ::testing::Test, protected CatalogViewFixture {
protected:
    void SetUp() override
    {
        openScene();
        // Differs from a neutral factor of 1, so an arrow reporting 0.5 must have taken its scale
        // from the settings.
        m_settings->setVectorScaleFactor(kScale);
        makeView();
        m_view->setSimulationTime(0.0);
        m_sun = makeFixedBody("Sun", Eigen::Vector3d::Zero(), makeCounted<SphereGeometry>(kSunRadius));
        auto sunInfo = makeCounted<BodyInfo>();
        // The direction arrow pointing at the Sun is expected in this colour. Only red, green and
        // blue are compared there; the alpha of 0 does not make the arrow transparent, as its
        // opacity is expected to be 1.
        sunInfo->labelColor = Eigen::Vector4f(1.0f, 0.8f, 0.2f, 0.0f);
        addBody(m_sun, sunInfo);
        // Earth moves along +y, 1 AU out on +x.
        m_earth = testsupport::makeEntity("Earth",
            makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1.5e8, 0.0, 0.0), Eigen::Vector3d(0.0, 30.0, 0.0)));
        // Same name and place as the moving Earth, but a separate object: visualizers attached to
        // one do not appear on the other.
        m_earthBody = makeFixedBody("Earth", Eigen::Vector3d(1.5e8, 0.0, 0.0), makeCounted<SphereGeometry>(kEarthRadius));
        addBody(m_earthBody);
    }
    // GoogleTest also runs this after a failed ASSERT has left the test body early, so the scene
    // is closed either way.
    void TearDown() override { closeScene(); }

    // Reads the ownership flag Qt keeps per object. JavaScriptOwnership lets the QML engine delete
    // a parentless object once scripts no longer use it, which a handle returned to a panel needs
    // in order not to leak.
    static bool ownedByQml(QObject* handle)
    {
        return QQmlEngine::objectOwnership(handle) == QQmlEngine::JavaScriptOwnership;
    }

    CountedPtr<Entity> m_sun;
    // Not put in the catalog by SetUp; a test that selects it must add it first.
    CountedPtr<Entity> m_earth;
    CountedPtr<Entity> m_earthBody;
};

TEST_F(UniverseViewVisualizers, CreatorsBuildLabelledArrowsOfTheBodysSize)
{
    UniverseView& view = *m_view;
    Entity* earth = m_earthBody.get();
    // An arrow is as long as the body's diameter: 2 x 6378 = 12756.
    const double earthSize = 2.0 * kEarthRadius;
    struct Case {
        const char* name;
        // Creation is deferred to the loop, so a failure inside a creator is reported under the
        // name of its case.
        std::function<CountedPtr<Visualizer>()> create;
        std::string label;
        float opacity;
        Spectrum color;
    };
    // Axis arrows are coloured by axis: X red, Y green, Z blue. Their label is the frame name, a
    // colon and the axis. Opacity depends on the kind of frame: 0.3 for the inertial arrow here, 1
    // for the body fixed and SPICE ones.
    const Case cases[] = {
        { "direction", [&] { return view.createBodyDirectionVisualizer(earth, m_sun.get()); }, "Sun", 1.0f,
            Spectrum(1.0f, 0.8f, 0.2f) },
        { "body fixed", [&] { return view.createBodyFixedFrameVisualizer(earth, QStringLiteral("Y")); },
            "Body Fixed: Y", 1.0f, Spectrum(0.0f, 1.0f, 0.0f) },
        { "inertial",
            [&] { return view.createInertialFrameVisualizer(earth, QStringLiteral("EclipticJ2000"), QStringLiteral("Z")); },
            "EclipticJ2000: Z", 0.3f, Spectrum(0.0f, 0.0f, 1.0f) },
        { "spice", [&] { return view.createSpiceFrameVisualizer(earth, QStringLiteral("IAU_EARTH"), QStringLiteral("X")); },
            "IAU_EARTH: X", 1.0f, Spectrum(1.0f, 0.0f, 0.0f) },
        { "velocity", [&] { return view.createVelocityArrowVisualizer(earth); }, "Velocity", 1.0f,
            Spectrum(0.25f, 1.0f, 1.0f) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CountedPtr<Visualizer> made = c.create();
        auto* arrow = dynamic_cast<VectorVisualizer*>(made.get());
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->label(), c.label);
        EXPECT_TRUE(arrow->isLabelEnabled());
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_FALSE(arrow->isAntiVector());
        EXPECT_DOUBLE_EQ(arrow->scale(), kScale);
        EXPECT_NEAR(arrow->vectorGeometry()->size(), earthSize, 1e-3);
        EXPECT_FLOAT_EQ(arrow->opacity(), c.opacity);
        EXPECT_FLOAT_EQ(arrow->color().red(), c.color.red());
        EXPECT_FLOAT_EQ(arrow->color().green(), c.color.green());
        EXPECT_FLOAT_EQ(arrow->color().blue(), c.color.blue());
        // Nothing is attached by the creators.
        EXPECT_EQ(earth->visualizer(c.label), nullptr);
    }

    const CountedPtr<Visualizer> b1950
        = view.createInertialFrameVisualizer(earth, QStringLiteral("EquatorB1950"), QStringLiteral("X"));
    auto* inertial = dynamic_cast<FrameVisualizer*>(b1950.get());
    ASSERT_NE(inertial, nullptr);
    // Compares addresses, so the creator must resolve the name to the shared frame instance and
    // not build an equal one.
    EXPECT_EQ(inertial->frame(), InertialFrame::equatorB1950());
    EXPECT_EQ(inertial->frameName(), "EquatorB1950");
    // A body without geometry gets arrows one kilometre long.
    const CountedPtr<Visualizer> bareArrow = view.createVelocityArrowVisualizer(m_earth.get());
    auto* bare = dynamic_cast<VectorVisualizer*>(bareArrow.get());
    ASSERT_NE(bare, nullptr);
    EXPECT_DOUBLE_EQ(bare->vectorGeometry()->size(), 1.0);

    // An unknown frame name, a missing target and a missing body each yield null, so callers have
    // to check the result before using it.
    EXPECT_EQ(view.createInertialFrameVisualizer(earth, QStringLiteral("Galactic"), QStringLiteral("X")), nullptr);
    EXPECT_EQ(view.createBodyDirectionVisualizer(earth, nullptr), nullptr);
    // The cast picks the entity overload; a bare nullptr would fit the body handle overload just
    // as well and not compile.
    EXPECT_EQ(view.createVelocityArrowVisualizer(static_cast<Entity*>(nullptr)), nullptr);
    EXPECT_NE(dynamic_cast<ViewEllipseVisualizer*>(view.createViewEllipseVisualizer(earth, m_sun.get()).get()), nullptr);

    // The panels' forms hand their handles to the QML engine.
    BodyObject earthHandle(earth);
    BodyObject sunHandle(m_sun.get());
    BodyObject empty;
    // No QML engine runs in this test, so the unique_ptr deletes the handle that a panel would
    // leave to the engine.
    std::unique_ptr<VisualizerObject> intermediate(
        view.createIntermediateFrameVisualizer(&earthHandle, QStringLiteral("Z")));
    ASSERT_NE(intermediate, nullptr);
    EXPECT_TRUE(ownedByQml(intermediate.get()));
    auto* intermediateArrow = dynamic_cast<IntermediateFrameVisualizer*>(intermediate->visualizer());
    ASSERT_NE(intermediateArrow, nullptr);
    EXPECT_EQ(intermediateArrow->label(), "Intermediate: Z");
    EXPECT_FLOAT_EQ(intermediateArrow->opacity(), 0.6f);
    std::unique_ptr<VisualizerObject> direction(view.createBodyDirectionVisualizer(&earthHandle, &sunHandle));
    ASSERT_NE(direction, nullptr);
    EXPECT_TRUE(ownedByQml(direction.get()));
    EXPECT_NE(dynamic_cast<DirectionVectorVisualizer*>(direction->visualizer()), nullptr);
    // A handle that wraps no body is treated like a null handle.
    EXPECT_EQ(view.createVelocityArrowVisualizer(&empty), nullptr);
    EXPECT_EQ(view.createIntermediateFrameVisualizer(nullptr, QStringLiteral("X")), nullptr);
}

TEST_F(UniverseViewVisualizers, AntiVectorsReverseEachKindUnderItsOwnTag)
{
    UniverseView& view = *m_view;
    // The moving Earth, so that its velocity has a direction to reverse.
    Entity* earth = m_earth.get();
    auto frameArrow = view.createInertialFrameVisualizer(earth, QStringLiteral("ICRF"), QStringLiteral("X"));
    // Built directly instead of through the view, with +z as its vector, so the reversed copy must
    // point along -z.
    auto fixed = makeCounted<FixedVectorVisualizer>(1.0, Eigen::Vector3d(0.0, 0.0, 1.0));
    struct Case {
        const char* name;
        CountedPtr<Visualizer> source;
        std::string label;
        std::string tag;
    };
    // Label and tag can differ. The tag is the key the copy is stored under on the body; the label
    // is the text drawn. For a fixed vector the label comes from the body's name, hence
    // Anti-Earth. Axis arrows get the minus sign in front of the axis, so ICRF: X turns into ICRF:
    // -X.
    const Case cases[] = {
        { "velocity", view.createVelocityArrowVisualizer(earth), "Anti-Velocity", "Anti-Velocity direction" },
        { "direction", view.createBodyDirectionVisualizer(earth, m_sun.get()), "Anti-Sun", "Anti-Sun direction" },
        { "fixed", fixed, "Anti-Earth", "Anti-boresight vector" },
        { "intermediate", CountedPtr<Visualizer>(makeCounted<IntermediateFrameVisualizer>("Y", 1.0)),
            "Intermediate: -Y", "Intermediate: -Y" },
        { "body fixed", view.createBodyFixedFrameVisualizer(earth, QStringLiteral("Z")), "Body Fixed: -Z",
            "Body Fixed: -Z" },
        { "frame", frameArrow, "ICRF: -X", "ICRF: -X" },
    };
    BodyObject earthHandle(earth);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* source = dynamic_cast<VectorVisualizer*>(c.source.get());
        ASSERT_NE(source, nullptr);
        // These values differ from what the creators set, so finding them on the copy proves they
        // were carried over from the source.
        source->setScale(3.0);
        source->setColor(Spectrum(0.1f, 0.2f, 0.3f));
        source->setOpacity(0.7f);
        VisualizerObject handle(source);
        view.showAntiVector(&earthHandle, &handle);
        // The second call must not add another arrow; the count after the loop checks that.
        view.showAntiVector(&earthHandle, &handle);
        auto* copy = dynamic_cast<VectorVisualizer*>(earth->visualizer(c.tag));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, source);
        // Compares the dynamic types, so a copy made as some base class or as a plain fixed vector
        // would fail.
        EXPECT_EQ(typeid(*copy), typeid(*source));
        EXPECT_TRUE(copy->isAntiVector());
        EXPECT_EQ(copy->label(), c.label);
        EXPECT_TRUE(copy->isLabelEnabled());
        EXPECT_DOUBLE_EQ(copy->scale(), 3.0);
        EXPECT_FLOAT_EQ(copy->opacity(), 0.7f);
        EXPECT_FLOAT_EQ(copy->color().blue(), 0.3f);
        // The reversed copy points exactly the other way.
        EXPECT_TRUE(testsupport::vectorsNear(
            copy->direction(earth, 0.0).normalized(), -source->direction(earth, 0.0).normalized(), 1e-12));
    }
    // Each tag holds one copy.
    std::size_t antiCopies = 0;
    // Nothing else attaches arrows to the moving Earth, so twelve calls with six distinct tags
    // must leave exactly six entries. The comparison adds 1 for each arrow found.
    for (const auto& entry : *earth->visualizers()) {
        antiCopies += dynamic_cast<VectorVisualizer*>(entry.second.get()) != nullptr;
    }
    EXPECT_EQ(antiCopies, std::size(cases));

    // Away from the Sun: Earth is on +x.
    EXPECT_TRUE(testsupport::vectorsNear(
        dynamic_cast<VectorVisualizer*>(earth->visualizer("Anti-Sun direction"))->direction(earth, 0.0),
        Eigen::Vector3d::UnitX(), 1e-12));
    auto* antiFrame = dynamic_cast<FrameVisualizer*>(earth->visualizer("ICRF: -X"));
    // The reversed copy has to keep the frame as well as the axis, or it would turn with the wrong
    // axes.
    EXPECT_EQ(antiFrame->frame(), InertialFrame::icrf());
    EXPECT_EQ(antiFrame->frameName(), "ICRF");

    // A view ellipse has no reversed form; missing handles do nothing.
    const std::size_t before = earth->visualizers()->size();
    VisualizerObject ellipse(view.createViewEllipseVisualizer(earth, m_sun.get()).get());
    view.showAntiVector(&earthHandle, &ellipse);
    view.showAntiVector(nullptr, &ellipse);
    view.showAntiVector(&earthHandle, nullptr);
    EXPECT_EQ(earth->visualizers()->size(), before);
}

TEST_F(UniverseViewVisualizers, BoresightToggleAddsThenRemovesBothArrows)
{
    auto sensorGeometry = makeCounted<SpiceSensor>(-5001);
    sensorGeometry->setFrustumColor(Spectrum(0.9f, 0.4f, 0.1f));
    // The last argument is the body the arc is centred on. The arrow's length follows from that
    // body's radius, not from the 7000 between camera and Earth's centre.
    auto camera = makeFixedBody("Camera", Eigen::Vector3d(1.5e8 + 7000.0, 0.0, 0.0), sensorGeometry, m_earthBody);
    addBody(camera);
    BodyObject cameraHandle(camera.get());

    // The first call attaches the arrow, since the camera has none yet; the same call further down
    // finds it and removes it.
    m_view->toggleBoresightVisibility(&cameraHandle);
    auto* boresight = dynamic_cast<FixedVectorVisualizer*>(camera->visualizer("boresight vector"));
    ASSERT_NE(boresight, nullptr);
    // Twice the radius of the body the sensor's arc is centred on.
    EXPECT_NEAR(boresight->vectorGeometry()->size(), 2.0 * kEarthRadius, 1e-3);
    // A tolerance of zero: the arrow must hold the sensor's boresight unchanged, not a recomputed
    // one.
    EXPECT_TRUE(testsupport::vectorsNear(boresight->vector(), sensorGeometry->boresight(), 0.0));
    EXPECT_EQ(boresight->label(), "Camera");
    EXPECT_FLOAT_EQ(boresight->color().red(), 0.9f);
    EXPECT_DOUBLE_EQ(boresight->scale(), kScale);
    VisualizerObject boresightHandle(boresight);
    m_view->showAntiVector(&cameraHandle, &boresightHandle);
    // Makes sure the reversed arrow is there, so that its absence after the second toggle shows it
    // was removed along with the boresight.
    ASSERT_NE(camera->visualizer("Anti-boresight vector"), nullptr);

    m_view->toggleBoresightVisibility(&cameraHandle);
    EXPECT_EQ(camera->visualizer("boresight vector"), nullptr);
    EXPECT_EQ(camera->visualizer("Anti-boresight vector"), nullptr);

    // A sensor riding on nothing with a geometry: a hundredth of its own radius.
    auto loose = makeFixedBody("Loose", Eigen::Vector3d::Zero(), makeCounted<SpiceSensor>(-5002));
    BodyObject looseHandle(loose.get());
    m_view->toggleBoresightVisibility(&looseHandle);
    auto* looseArrow = dynamic_cast<FixedVectorVisualizer*>(loose->visualizer("boresight vector"));
    ASSERT_NE(looseArrow, nullptr);
    EXPECT_NEAR(looseArrow->vectorGeometry()->size(), 0.01 * loose->geometry()->boundingSphereRadius(), 1e-9);

    // Without a sensor, nothing.
    BodyObject earthHandle(m_earthBody.get());
    // The visualizer map may be null on a body that has none, which counts as zero both here and
    // in the final check.
    const std::size_t before = m_earthBody->visualizers() ? m_earthBody->visualizers()->size() : 0;
    m_view->toggleBoresightVisibility(&earthHandle);
    m_view->toggleBoresightVisibility(nullptr);
    EXPECT_EQ(m_earthBody->visualizers() ? m_earthBody->visualizers()->size() : 0, before);
}

TEST_F(UniverseViewVisualizers, HideVectorHidesArrowsOnly)
{
    auto arrow = m_view->createVelocityArrowVisualizer(m_earthBody.get());
    auto ellipse = m_view->createViewEllipseVisualizer(m_earthBody.get(), m_sun.get());
    VisualizerObject arrowHandle(arrow.get());
    VisualizerObject ellipseHandle(ellipse.get());
    // Only arrows react: the ellipse passed next stays visible, and a null handle is ignored.
    m_view->hideVector(&arrowHandle);
    m_view->hideVector(&ellipseHandle);
    m_view->hideVector(nullptr);
    EXPECT_FALSE(arrow->isVisible());
    EXPECT_TRUE(ellipse->isVisible());
}

TEST_F(UniverseViewVisualizers, LookingAlongAnArrowEndsInTheVectorFrame)
{
    // Uses the moving Earth, because a body at rest gives a velocity arrow no direction to look
    // along.
    addBody(m_earth);
    auto velocity = m_view->createVelocityArrowVisualizer(m_earth.get());
    VisualizerObject velocityHandle(velocity.get());

    // Without a selection nothing starts.
    m_view->lookAlongVector(&velocityHandle, false);
    EXPECT_EQ(m_view->currentAction(), nullptr);

    m_view->setSelectedBody(m_earth.get());
    // Switched on first so that the check after the look starts can see it being switched off.
    m_settings->setCenterIndicatorVisibility(true);
    VisualizerObject ellipse(m_view->createViewEllipseVisualizer(m_earth.get(), m_sun.get()).get());
    // A body is selected by now, so it is the kind of visualizer that keeps the action from
    // starting.
    m_view->lookAlongVector(&ellipse, false);
    EXPECT_EQ(m_view->currentAction(), nullptr);

    m_view->lookAlongVector(&velocityHandle, false);
    // The look runs as an action: the call only starts it, and the tick below finishes it. The
    // observer's frame is checked after that tick.
    ASSERT_NE(m_view->currentAction(), nullptr);
    EXPECT_FALSE(m_settings->centerIndicatorVisibility());
    m_view->tick(0.01);
    EXPECT_EQ(m_view->currentAction(), nullptr);
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::VectorBased);
    // A velocity arrow leads to a frame built around the selected body's motion, and the settings
    // report it as vector based.
    auto* frame = dynamic_cast<RelativeVelocityFrame*>(m_view->observer()->positionFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->body(), m_earth.get());

    // An axis arrow whose frame was never set looks along ICRF axes.
    auto bare = makeCounted<FrameVisualizer>("X", 1.0);
    VisualizerObject bareHandle(bare.get());
    m_view->lookAlongVector(&bareHandle, true);
    m_view->tick(0.01);
    // The observer was in the velocity frame before this, so finding the shared ICRF instance
    // shows that the second look replaced it.
    EXPECT_EQ(m_view->observer()->positionFrame(), InertialFrame::icrf());
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Inertial);
}

TEST_F(UniverseViewVisualizers, DialogsOpenLoadedModalAndWithoutWaiting)
{
    auto arrow = m_view->createVelocityArrowVisualizer(m_earthBody.get());
    VisualizerObject arrowHandle(arrow.get());
    // Returns while the dialog is still open; a call that waited for the dialog would hang the
    // test here.
    m_view->setVectorProperties(&arrowHandle);
    VectorPropertiesDialog* vectorDialog = m_view->vectorPropertiesDialog();
    EXPECT_TRUE(vectorDialog->isVisible());
    EXPECT_TRUE(vectorDialog->isModal());
    EXPECT_EQ(vectorDialog->visualizer(), arrow.get());
    // Closed so that the last checks can tell whether the calls with nothing to show opened it
    // again.
    vectorDialog->close();

    BodyObject earthHandle(m_earthBody.get());
    m_view->showFrameDialog(&earthHandle);
    FrameDialog* frameDialog = m_view->frameDialog();
    EXPECT_TRUE(frameDialog->isVisible());
    EXPECT_TRUE(frameDialog->isModal());
    EXPECT_EQ(frameDialog->body(), m_earthBody.get());
    EXPECT_TRUE(frameDialog->frameNames().contains(QStringLiteral("J2000")));
    frameDialog->close();

    // Nothing to show: the dialogs stay closed.
    VisualizerObject ellipse(m_view->createViewEllipseVisualizer(m_earthBody.get(), m_sun.get()).get());
    // An ellipse is not an arrow, so it has no vector properties to edit. The dialog pointers
    // fetched earlier are still used to check that both stay hidden.
    m_view->setVectorProperties(&ellipse);
    m_view->showFrameDialog(nullptr);
    EXPECT_FALSE(vectorDialog->isVisible());
    EXPECT_FALSE(frameDialog->isVisible());
}

} // namespace
