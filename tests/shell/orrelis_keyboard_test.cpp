#include "app/shell/orrelis.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/time_commands.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using programrun::clickAt;
using programrun::pressKeys;
using programrun::RecordingPrompts;
using programrun::runProgram;
using programrun::runXdotool;
using programrun::waitUntil;
using testsupport::ScratchDirectory;

// Keys reach the program through the X server, whose keyboard focus is one
// for all windows: these tests run alone.
namespace {

class OrrelisKeyboard : public programrun::SunEarthProgramTest {};

TEST_F(OrrelisKeyboard, ShortcutsLeaveTextEditingToAFocusedField)
{
    m_scratch.write(QStringLiteral("entry.qml"), R"(import QtQuick 2.0
Item {
    width: 300; height: 200
    TextInput { objectName: "entryField"; width: 200; height: 30; text: "Venus" }
})");
    const QString document = m_scratch.path(QStringLiteral("entry.qml"));
    const int status = runProgram(programDirectory(), {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();
        settings->setPauseState(true);
        window.activateWindow();
        view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view, 60000));

        // Ctrl and the bracket keys step by a day; with Shift the keys are
        // braces, and the steps are a year. The faintest stars shown stay,
        // which the bracket keys alone change.
        const double start = view->simulationTime();
        const double magnitude = settings->limitingMagnitude();
        struct KeyCase {
            const char* keys;
            double expected;
        };
        const KeyCase keyCases[] = {
            { "ctrl+bracketleft", start - 86400.0 },
            { "ctrl+bracketright", start },
            { "ctrl+shift+bracketleft", shiftedByYears(start, -1) },
            { "ctrl+shift+bracketright", shiftedByYears(shiftedByYears(start, -1), 1) },
        };
        for (const KeyCase& c : keyCases) {
            pressKeys(c.keys);
            EXPECT_TRUE(waitUntil([&] { return view->simulationTime() == c.expected; }))
                << c.keys << ": " << view->simulationTime() - c.expected;
            EXPECT_EQ(settings->limitingMagnitude(), magnitude) << c.keys;
        }
        // Ctrl let go before the bracket, as a hurried hand does (one run of
        // xdotool: the bracket is not held long enough to repeat).
        const double stepped = view->simulationTime();
        runXdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("keydown"),
            QStringLiteral("bracketright"), QStringLiteral("keyup"), QStringLiteral("ctrl"), QStringLiteral("keyup"),
            QStringLiteral("bracketright") });
        EXPECT_TRUE(waitUntil([&] { return view->simulationTime() == stepped + 86400.0; }));
        EXPECT_EQ(settings->limitingMagnitude(), magnitude);
        pressKeys("bracketright");
        EXPECT_TRUE(waitUntil([&] { return settings->limitingMagnitude() > magnitude; }));
        EXPECT_NEAR(settings->limitingMagnitude(), magnitude + 0.2, 1e-12);
        EXPECT_EQ(view->simulationTime(), stepped + 86400.0);

        view->setQmlSource(document);
        QQuickItem* field = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("entryField"));
        ASSERT_TRUE(field);
        // A click into the field gives it the keyboard, as the user does.
        const QPoint inField = view->mapToGlobal(field->mapToScene(QPointF(20.0, 15.0)).toPoint());
        clickAt(inField);
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }))
            << "focus window " << QGuiApplication::focusWindow() << ", focus object " << QGuiApplication::focusObject();
        EXPECT_EQ(QGuiApplication::focusObject(), field);
        view->setSelectedBody(QStringLiteral("Earth"));
        const tavril::Entity* center = view->observer()->center();
        const Eigen::Vector3d position = view->observer()->position();
        QApplication::clipboard()->clear();

        pressKeys("ctrl+a");
        EXPECT_TRUE(waitUntil([&] { return field->property("selectedText").toString() == QLatin1String("Venus"); }));
        pressKeys("ctrl+c");
        EXPECT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == QLatin1String("Venus"); }));
        pressKeys("End");
        pressKeys("ctrl+v");
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString() == QLatin1String("VenusVenus"); }));
        pressKeys("ctrl+z");
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString() == QLatin1String("Venus"); }));
        EXPECT_EQ(view->observer()->center(), center);
        EXPECT_EQ(view->observer()->position(), position);
        EXPECT_TRUE(settings->atmospheresVisibility());
        EXPECT_TRUE(settings->planetOrbitsVisibility());

        // With the scene focused, Ctrl+C centres the selection.
        view->rootObject()->forceActiveFocus();
        pressKeys("ctrl+c");
        EXPECT_TRUE(
            waitUntil([&] { return view->observer()->center() && view->observer()->center()->name() == "Earth"; }));
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisKeyboard, KeysAfterAMenuClosedWithEscapeReachTheView)
{
    const int status = runProgram(programDirectory(), {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();
        settings->setPauseState(true);
        const double timeScale = settings->timeScale();
        window.activateWindow();
        view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view, 60000));

        // The user opens "&Time" with a click on its title and closes it with Escape.
        QMenuBar* bar = window.menuBar();
        ASSERT_TRUE(programrun::clickMenuTitle(window, QStringLiteral("&Time")));
        pressKeys("Escape");
        EXPECT_TRUE(waitUntil([&] {
            return !QApplication::activePopupWidget() && !bar->hasFocus() && QGuiApplication::focusWindow() == view;
        })) << "focus widget "
            << QApplication::focusWidget() << ", focus window " << QGuiApplication::focusWindow();

        // A name typed over the scene opens no menu ("t" the Time menu, "r"
        // its "&Reverse"), and Escape cancels the view's motion.
        pressKeys("t");
        pressKeys("r");
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        view->gotoObject(earth, 60.0);
        ASSERT_TRUE(view->currentAction());
        pressKeys("Escape");
        EXPECT_TRUE(waitUntil([&] { return view->statusMessage() == QLatin1String("Motion canceled"); }))
            << view->statusMessage().toStdString();
        EXPECT_FALSE(view->currentAction());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(settings->timeScale(), timeScale);
    });
    EXPECT_EQ(status, 0);
}

} // namespace
