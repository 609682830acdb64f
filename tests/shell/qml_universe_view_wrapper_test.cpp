#include "app/shell/qml_universe_view_wrapper.h"

#include "app/shell/body_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/overlay_text.h"
#include "tavril/scene/calendar_date.h"
#include "tests/support/scene_builders.h"
#include "tests/view/catalog_view_fixture.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

class QmlUniverseViewWrapperTest : public ::testing::Test, protected CatalogViewFixture {
protected:
    void SetUp() override { openScene(); }
    void TearDown() override { closeScene(); }
};

} // namespace

// The panels hear the view's own signals through the bridge, with the same arguments.
TEST_F(QmlUniverseViewWrapperTest, RelaysTheViewsSignals)
{
    // The program's QML type registration names these; the spies need them too.
    qRegisterMetaType<BodyObject*>();
    qRegisterMetaType<VectorVisualizerObject*>();
    UniverseView& view = makeView();
    QMLUniverseViewWrapper bridge(&view, m_settings.get());
    QSignalSpy contextMenu(&bridge, &QMLUniverseViewWrapper::contextMenuTriggered);
    QSignalSpy vectorMenu(&bridge, &QMLUniverseViewWrapper::vectorMenuTriggered);
    QSignalSpy time(&bridge, &QMLUniverseViewWrapper::simulationDateTimeChanged);
    QSignalSpy recording(&bridge, &QMLUniverseViewWrapper::recordingVideoChanged);
    QSignalSpy ambient(&bridge, &QMLUniverseViewWrapper::ambientLightChanged);

    BodyObject body;
    VectorVisualizerObject arrow;
    emit view.contextMenuTriggered(3, 4, &body);
    emit view.vectorMenuTriggered(5, 6, &arrow, QStringLiteral("Sun direction"));
    emit view.recordingVideoChanged();
    view.setSimulationTime(86400.0);
    m_settings->setAmbientLightMagnitude(0.5);

    ASSERT_EQ(contextMenu.count(), 1);
    EXPECT_EQ(contextMenu[0][0].toInt(), 3);
    EXPECT_EQ(contextMenu[0][1].toInt(), 4);
    EXPECT_EQ(contextMenu[0][2].value<BodyObject*>(), &body);
    ASSERT_EQ(vectorMenu.count(), 1);
    EXPECT_EQ(vectorMenu[0][2].value<VectorVisualizerObject*>(), &arrow);
    EXPECT_EQ(vectorMenu[0][3].toString(), QStringLiteral("Sun direction"));
    EXPECT_EQ(recording.count(), 1);
    ASSERT_EQ(time.count(), 1);
    EXPECT_EQ(time[0][0].toDouble(), 86400.0);
    ASSERT_EQ(ambient.count(), 1);
    EXPECT_EQ(ambient[0][0].toDouble(), 0.5);
    EXPECT_FALSE(bridge.recordingVideo());
    EXPECT_EQ(bridge.recordedVideoLength(), 0.0);
}

// The time panel's fields and the overlay's time line turn over to the next
// second together, also where TDB−TT (up to 1.7 ms) would put one of them in
// the second before: just past a whole second in October, when TDB runs
// behind TT, and just before one in April, when it runs ahead.
TEST_F(QmlUniverseViewWrapperTest, TheDateTimeReadsTheSecondTheOverlayShows)
{
    UniverseView& view = makeView();
    QMLUniverseViewWrapper bridge(&view, m_settings.get());
    const tavril::CalendarDate instants[] = {
        tavril::CalendarDate(2017, 10, 1, 12, 0, 0, 500, tavril::TimeScale::UTC),
        tavril::CalendarDate(2017, 4, 2, 11, 59, 59, 999500, tavril::TimeScale::UTC),
    };
    for (const tavril::CalendarDate& instant : instants) {
        view.setSimulationTime(instant.toTdbSeconds());
        const QDateTime shown = bridge.simulationDateTime();
        EXPECT_EQ(shown.time().second(), instant.second());
        EXPECT_EQ(QLocale::c().toString(shown, QStringLiteral("yyyy MMM dd, hh:mm:ss")) + QStringLiteral(" UTC"),
            utcTimeText(view.simulationTime()));
    }
}

// The panels' commands that select their body select it only when the view
// takes the command: one that the view refuses (the body does not exist at
// the time shown) leaves the selection, the camera's action and the plots as
// they were, and so does a handle without a body.
TEST_F(QmlUniverseViewWrapperTest, SelectingCommandsSelectOnlyWhatTheViewTakes)
{
    UniverseView& view = makeView();
    QMLUniverseViewWrapper bridge(&view, m_settings.get());
    const auto earthBody = testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1e8, 0.0, 0.0));
    const auto relicBody = testsupport::makeFixedEntity("Relic", Eigen::Vector3d(4e5, 0.0, 0.0), earthBody);
    addBody(earthBody);
    addBody(relicBody);
    tavril::Entity* earth = earthBody.get();
    tavril::Entity* relic = relicBody.get();
    BodyObject relicHandle(relic);
    BodyObject emptyHandle;
    const double gone = testsupport::kArcBeginning + testsupport::kArcDuration + 1e6;

    const struct {
        const char* what;
        std::function<bool(BodyObject*)> command;
        bool moves; // the camera, rather than the plots
    } cases[] = {
        { "go to", [&](BodyObject* body) { return bridge.selectAndGoto(body); }, true },
        { "point at", [&](BodyObject* body) { return bridge.selectAndPointAt(body); }, true },
        { "toggle plots", [&](BodyObject* body) { return bridge.selectAndTogglePlots(body); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = [&](double t) {
            view.setSimulationTime(t);
            view.setSelectedBody(earth);
            view.setCurrentAction(nullptr);
            view.clearTrajectoryPlots(relic);
        };

        start(gone);
        EXPECT_FALSE(c.command(&relicHandle));
        EXPECT_EQ(view.selectedEntity(), earth);
        EXPECT_EQ(view.currentAction(), nullptr);
        EXPECT_FALSE(view.hasTrajectoryPlots(relic));

        for (BodyObject* handle : { static_cast<BodyObject*>(nullptr), &emptyHandle }) {
            start(0.0);
            EXPECT_FALSE(c.command(handle));
            EXPECT_EQ(view.selectedEntity(), earth);
            EXPECT_EQ(view.currentAction(), nullptr);
        }

        start(0.0);
        EXPECT_TRUE(c.command(&relicHandle));
        EXPECT_EQ(view.selectedEntity(), relic);
        EXPECT_EQ(view.currentAction() != nullptr, c.moves);
        EXPECT_EQ(view.hasTrajectoryPlots(relic), !c.moves);
    }
}
