#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/shell/body_object.h"
#include "app/shell/help_catalog.h"
#include "app/shell/orrelis.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/observer_controller.h"
#include "tests/shell/program_run.h"
#include "tests/support/scratch_directory.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using programrun::clickAt;
using programrun::pressKeys;
using programrun::RecordingPrompts;
using programrun::runProgram;
using programrun::runXdotool;
using programrun::waitUntil;
using testsupport::ScratchDirectory;

// The panel document as the program loads it over its view: the start-up
// steps, the keys and clicks the view shares with the panels. The view's
// window takes the keyboard, so these tests run alone.
namespace {

const char* const kLeftPanels[] = { "searchBox", "infoPanel", "settingsPanel", "helpPanel", "timePanel" };

// Warnings of the panels (engine, scripts) while the program runs.
int panelWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countPanelWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fromPanels
        = (context.category && (qstrcmp(context.category, "qml") == 0 || qstrcmp(context.category, "js") == 0))
        || message.contains(QLatin1String("qrc:/"));
    if (fromPanels && type != QtDebugMsg && type != QtInfoMsg) {
        ++panelWarnings;
    }
    previousHandler(type, context, message);
}

class PanelDocument : public programrun::SunEarthProgramTest {
protected:
    void SetUp() override
    {
        SunEarthProgramTest::SetUp();
        panelWarnings = 0;
        previousHandler = qInstallMessageHandler(countPanelWarnings);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }
};

// The first item below the parent (in the item tree, where repeated items
// are too) that matches.
QQuickItem* findItem(QQuickItem* parent, const std::function<bool(const QQuickItem*)>& matches)
{
    for (QQuickItem* child : parent->childItems()) {
        if (matches(child)) {
            return child;
        }
        if (QQuickItem* found = findItem(child, matches)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem* namedItem(QQuickItem* parent, const char* name)
{
    return findItem(parent, [name](const QQuickItem* child) { return child->objectName() == QLatin1String(name); });
}

QQuickItem* item(UniverseView* view, const char* name)
{
    return namedItem(view->rootObject(), name);
}

QString stateOf(UniverseView* view, const char* name)
{
    QQuickItem* found = item(view, name);
    return found ? found->state() : QStringLiteral("<missing>");
}

// The image of the item's subtree showing the icon file.
QQuickItem* iconIn(QQuickItem* parent, const char* file)
{
    return findItem(parent,
        [file](const QQuickItem* child) { return child->property("source").toString().endsWith(QLatin1String(file)); });
}

QPoint centreOf(QQuickItem* target)
{
    return target->mapToScene(QPointF(target->width() / 2.0, target->height() / 2.0)).toPoint();
}

void setActivePanel(UniverseView* view, const char* name)
{
    QVariant ignored;
    ASSERT_TRUE(QMetaObject::invokeMethod(view->rootObject(), "setActivePanel", Q_RETURN_ARG(QVariant, ignored),
        Q_ARG(QVariant, QString::fromLatin1(name))));
}

void activate(Orrelis& window)
{
    window.activateWindow();
    window.view()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.view(), 60000));
}

// A first run opens the introduction over the help home page and stores that
// it ran; the quit button asks the engine to end the program.
TEST_F(PanelDocument, FirstRunOpensTheIntroductionPage)
{
    const int firstStatus = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        QQuickItem* help = item(view, "helpPanel");
        ASSERT_TRUE(help);
        EXPECT_EQ(help->state(), QLatin1String("visible"));
        EXPECT_TRUE(help->isEnabled());
        EXPECT_EQ(help->property("text").toString(), window.helpCatalog()->getHelpText(QStringLiteral("intro")));
        for (const char* name : kLeftPanels) {
            if (QLatin1String(name) != QLatin1String("helpPanel")) {
                EXPECT_EQ(stateOf(view, name), QString()) << name;
            }
        }
        // History [help:help, help:intro]: back once reaches the first entry, the home page.
        QQuickItem* back = iconIn(help, "previous.png");
        ASSERT_TRUE(back);
        EXPECT_DOUBLE_EQ(back->opacity(), 1.0);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(back));
        EXPECT_EQ(help->property("text").toString(), window.helpCatalog()->getHelpText(QStringLiteral("help")));
        EXPECT_DOUBLE_EQ(back->opacity(), 0.3);

        QSignalSpy quitRequests(view->engine(), &QQmlEngine::quit);
        QQuickItem* quit = item(view, "quitButton");
        ASSERT_TRUE(quit);
        EXPECT_GT(quit->opacity(), 0.0);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(quit));
        EXPECT_EQ(quitRequests.count(), 1);
    });
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(panelWarnings, 0);
    const QSettings stored(programrun::settingsFilePath(), QSettings::IniFormat);
    EXPECT_TRUE(stored.value(QStringLiteral("previouslyRun")).toBool());
}

// A run on the store a first run wrote opens no panel. (One program run per
// test process: a second one leaves Qt Quick's render context behind.)
TEST_F(PanelDocument, LaterRunsOpenNoPanel)
{
    programrun::writeSettingsFile("[General]\npreviouslyRun=true\nspiceBodies=true\n");
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        for (const char* name : kLeftPanels) {
            EXPECT_EQ(stateOf(window.view(), name), QString()) << name;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// Keys go to the panels only while a named item (the find field, a date
// field) has the focus; otherwise the arrows turn the camera.
TEST_F(PanelDocument, TypingFillsTheFindFieldAndArrowsTurnTheCameraOtherwise)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        activate(window);
        view->setSelectedBody(QStringLiteral("Earth"));
        view->findObject();
        EXPECT_EQ(stateOf(view, "searchBox"), QLatin1String("visible"));
        QQuickItem* field = item(view, "findObjectTextInput");
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
        EXPECT_EQ(field->property("selectedText").toString(), QLatin1String("Earth"));

        // A click into the field gives the view's window the keyboard, as the user does.
        const QPoint inField = view->mapToGlobal(field->mapToScene(QPointF(20.0, field->height() / 2.0)).toPoint());
        clickAt(inField);
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusObject() == field; }));
        const Eigen::Quaterniond orientation = view->observer()->orientation();
        pressKeys("ctrl+a");
        runXdotool({ QStringLiteral("type"), QStringLiteral("Sun") });
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString() == QLatin1String("Sun"); }))
            << field->property("text").toString().toStdString();
        // One press: a key held on a loaded machine repeats, and each repeat moves the cursor again.
        runXdotool({ QStringLiteral("key"), QStringLiteral("Left") });
        EXPECT_TRUE(waitUntil([&] { return field->property("cursorPosition").toInt() == 2; }));
        EXPECT_TRUE(view->observer()->orientation().isApprox(orientation, 0.0));

        // The panel closed, no named item has the focus: Left rolls the camera.
        setActivePanel(view, "");
        EXPECT_FALSE(field->hasActiveFocus());
        runXdotool({ QStringLiteral("keydown"), QStringLiteral("Left") });
        EXPECT_TRUE(waitUntil([&] { return !view->observer()->orientation().isApprox(orientation, 1e-6); }));
        runXdotool({ QStringLiteral("keyup"), QStringLiteral("Left") });
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// Wherever the keys went before a menu of the bar opened, they go there once
// it closed, however it closed (here no window manager hands the keyboard
// back): the arrows turn the camera, or the find field takes the typing, and
// no shortcut of the main window fires while the field has the keys.
TEST_F(PanelDocument, KeysGoWhereTheyWentBeforeAMenuOpened)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        SimulationSettings* settings = window.settings();
        activate(window);
        setActivePanel(view, "");
        view->setSelectedBody(QStringLiteral("Earth"));
        QQuickItem* field = item(view, "findObjectTextInput");
        ASSERT_TRUE(field);
        const auto fieldText = [field] { return field->property("text").toString(); };

        const auto expectArrowsTurnTheCamera = [&] {
            const Eigen::Quaterniond orientation = view->observer()->orientation();
            runXdotool({ QStringLiteral("keydown"), QStringLiteral("Up") });
            EXPECT_TRUE(waitUntil([&] { return !view->observer()->orientation().isApprox(orientation, 1e-6); }));
            runXdotool({ QStringLiteral("keyup"), QStringLiteral("Up") });
        };
        // The find field has the keys and takes them all; each check leaves
        // the panel closed.
        const auto expectFieldTakesTheKeys = [&] {
            ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusObject() == field; }))
                << "focus window " << QGuiApplication::focusWindow() << ", focus object "
                << QGuiApplication::focusObject();
            const bool atmospheres = settings->atmospheresVisibility();
            const double timeScale = settings->timeScale();
            runXdotool({ QStringLiteral("type"), QStringLiteral("Sun") });
            EXPECT_TRUE(waitUntil([&] { return fieldText() == QLatin1String("Sun"); })) << fieldText().toStdString();
            // Ctrl+A selects the text (not "&Atmospheres"); Ctrl+L, not a
            // key of the field, does not make time run faster.
            pressKeys("ctrl+a");
            pressKeys("ctrl+l");
            EXPECT_TRUE(waitUntil([&] { return field->property("selectedText").toString() == QLatin1String("Sun"); }));
            EXPECT_EQ(settings->atmospheresVisibility(), atmospheres);
            EXPECT_EQ(settings->timeScale(), timeScale);
            pressKeys("Escape");
            EXPECT_TRUE(waitUntil([&] { return stateOf(view, "searchBox").isEmpty(); }));
            EXPECT_FALSE(field->hasActiveFocus());
        };
        const auto chooseEntry = [&](const char* title, const char* entry) {
            QMenu* menu = programrun::clickMenuTitle(window, QString::fromLatin1(title));
            ASSERT_TRUE(menu) << title;
            for (QAction* action : menu->actions()) {
                if (action->text() == QLatin1String(entry)) {
                    clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()));
                }
            }
            ASSERT_TRUE(waitUntil([] { return !QApplication::activePopupWidget(); })) << entry;
        };

        // The keys went to the view: a chosen entry leaves them there, and
        // Ctrl+F then opens the find panel on the selected name.
        const bool labels = settings->labelsVisibility();
        chooseEntry("&Guides", "&Labels");
        EXPECT_NE(settings->labelsVisibility(), labels);
        expectArrowsTurnTheCamera();
        pressKeys("ctrl+f");
        ASSERT_TRUE(waitUntil([&] { return field->property("selectedText").toString() == QLatin1String("Earth"); }));
        expectFieldTakesTheKeys();

        // The keys went to the find field: an entry chosen, or the menu closed
        // with Escape, leaves them there.
        const bool clouds = settings->cloudsVisibility();
        pressKeys("ctrl+f");
        chooseEntry("&Graphics", "&Clouds");
        EXPECT_NE(settings->cloudsVisibility(), clouds);
        expectFieldTakesTheKeys();
        pressKeys("ctrl+f");
        ASSERT_TRUE(programrun::clickMenuTitle(window, QStringLiteral("&Time")));
        pressKeys("Escape");
        expectFieldTakesTheKeys();
        expectArrowsTurnTheCamera();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// After a command of the find panel's buttons the keys are the view's
// again: the README's next step, Guides > Plot Trajectory (Ctrl+Shift+Z),
// plots the body the panel chose.
TEST_F(PanelDocument, KeysGoBackToTheViewAfterAFindCommand)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        activate(window);
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        QQuickItem* field = item(view, "findObjectTextInput");
        ASSERT_TRUE(field);
        for (const char* button : { "goToButton", "pointAtButton", "selectButton" }) {
            SCOPED_TRACE(button);
            view->setSelectedBody(static_cast<tavril::Entity*>(nullptr));
            view->findObject();
            ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
            field->setProperty("text", QStringLiteral("Earth"));
            QQuickItem* target = item(view, button);
            ASSERT_TRUE(target);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(target));
            ASSERT_EQ(view->selectedEntity(), earth);
            EXPECT_FALSE(field->hasActiveFocus());
            const bool plotted = view->hasTrajectoryPlots(earth);
            pressKeys("ctrl+shift+z");
            EXPECT_TRUE(waitUntil([&] { return view->hasTrajectoryPlots(earth) != plotted; }));
            EXPECT_EQ(field->property("text").toString(), QLatin1String("Earth"));
            view->setCurrentAction(nullptr);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// Escape closes a body's menu and does nothing else (a flight goes on); a
// right click elsewhere while it is open opens the menu of what lies under
// the pointer, and one on the empty sky only closes it.
TEST_F(PanelDocument, EscapeClosesABodysMenuAndEachRightClickOpensTheOneUnderThePointer)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        activate(window);
        setActivePanel(view, "");
        QQuickItem* menu = item(view, "contextMenu");
        ASSERT_TRUE(menu);
        // The Sun's disc, some 16 degrees across, fills the middle of the view.
        const QPoint centre(view->width() / 2, view->height() / 2);
        const QPoint elsewhereOnTheSun = centre + QPoint(40, 30);
        const QPoint sky(view->width() - 60, view->height() - 60);
        const auto rightClick = [&](const QPoint& at) { QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at); };
        // The menu opens right of the pointer, and as high as it fits.
        const auto openAt = [&](const QPoint& at) {
            return waitUntil([&] {
                return menu->state() == QLatin1String("visible") && menu->x() == at.x()
                    && menu->property("selectionName").toString() == QLatin1String("Sun");
            });
        };

        rightClick(centre);
        ASSERT_TRUE(openAt(centre));
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        view->gotoObject(earth, 600.0);
        ASSERT_TRUE(view->currentAction());
        view->setStatusMessage(QString());
        pressKeys("Escape");
        EXPECT_TRUE(waitUntil([&] { return menu->state().isEmpty(); }));
        EXPECT_TRUE(view->currentAction());
        EXPECT_EQ(view->statusMessage(), QString());
        view->setCurrentAction(nullptr);

        rightClick(centre);
        ASSERT_TRUE(openAt(centre));
        rightClick(elsewhereOnTheSun);
        EXPECT_TRUE(openAt(elsewhereOnTheSun));
        rightClick(sky);
        EXPECT_TRUE(waitUntil([&] { return menu->state().isEmpty(); }));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// Escape, pressed as the user does, reaches the view: it cancels a flight.
void expectEscapeCancelsAFlight(UniverseView* view, tavril::Entity* destination)
{
    view->gotoObject(destination, 600.0);
    ASSERT_TRUE(view->currentAction());
    pressKeys("Escape");
    EXPECT_TRUE(waitUntil([&] { return view->statusMessage() == QLatin1String("Motion canceled"); }))
        << view->statusMessage().toStdString();
    EXPECT_FALSE(view->currentAction());
}

// The row of an open menu that shows the label.
QQuickItem* menuRow(QQuickItem* menu, const char* label)
{
    return findItem(menu, [label](const QQuickItem* child) {
        return child->isVisible() && child->property("text").toString() == QLatin1String(label);
    });
}

// However a body's or an arrow's menu closes (an entry chosen, Escape, a
// click outside, another menu opened over it, an entry that hides what it is
// the menu of), the keys go back to where they went before it opened, the
// tenth time as the first: Escape then cancels a flight and the arrows turn
// the camera, and a find field that had the keys takes the typing again.
TEST_F(PanelDocument, KeysComeBackHoweverAMenuCloses)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        // The clock stands, so that the scene does.
        window.settings()->setPauseState(true);
        activate(window);
        setActivePanel(view, "");
        view->setSelectedBody(QStringLiteral("Sun"));
        const BodyObject sunHandle(view->selectedEntity());
        ASSERT_TRUE(view->selectedEntity());
        QQuickItem* bodyMenu = item(view, "contextMenu");
        QQuickItem* vectorMenu = item(view, "vectorMenu");
        ASSERT_TRUE(bodyMenu && vectorMenu);
        // The Sun's disc, some 16 degrees across, fills the middle of the
        // view; its axes will run from the middle to the left (x), up (z)
        // and towards the camera (y), its label sits in the middle.
        const QPoint centre(view->width() / 2, view->height() / 2);
        const QPoint onTheSun = centre + QPoint(40, 30);
        const QPoint elsewhereOnTheSun = centre + QPoint(-40, 50);
        const QPoint sky(view->width() - 60, view->height() - 60);
        const auto click = [&](const QPoint& at, Qt::MouseButton button) {
            QTest::mouseClick(view, button, Qt::NoModifier, at);
        };
        const auto isOpen = [](QQuickItem* menu) { return menu->state() == QLatin1String("visible"); };
        const auto keysAtTheView = [&] {
            QQuickItem* focus = view->activeFocusItem();
            return !focus || focus->objectName().isEmpty();
        };
        const auto openBodyMenu = [&](const QPoint& at) {
            click(at, Qt::RightButton);
            ASSERT_TRUE(waitUntil([&] { return isOpen(bodyMenu) && bodyMenu->x() == at.x(); }));
            EXPECT_FALSE(keysAtTheView());
        };
        const auto choose = [&](QQuickItem* menu, const char* label) {
            QQuickItem* row = menuRow(menu, label);
            ASSERT_TRUE(row) << label;
            click(centreOf(row), Qt::LeftButton);
            EXPECT_FALSE(isOpen(menu)) << label;
        };

        // The Sun's ICRF axes, drawn out of its disc: a right click on the
        // x axis, which runs sideways from the middle, opens the arrow's menu.
        openBodyMenu(onTheSun);
        choose(bodyMenu, "ICRF");
        ASSERT_TRUE(keysAtTheView());
        const auto findTheArrow = [&] {
            std::vector<int> alongTheArrow;
            for (int x = 0; x < view->width(); ++x) {
                if (view->pickAt(QPoint(x, centre.y())).name == "ICRF: X") {
                    alongTheArrow.push_back(x);
                }
            }
            return alongTheArrow.empty() ? QPoint() : QPoint(alongTheArrow[alongTheArrow.size() / 2], centre.y());
        };
        const QPoint onTheArrow = findTheArrow();
        ASSERT_FALSE(onTheArrow.isNull());
        for (const QPoint& body : { onTheSun, elsewhereOnTheSun }) {
            ASSERT_TRUE(view->pickAt(body).name.empty()) << view->pickAt(body).name;
        }
        const auto openVectorMenu = [&] {
            ASSERT_EQ(findTheArrow(), onTheArrow);
            click(onTheArrow, Qt::RightButton);
            ASSERT_TRUE(waitUntil([&] { return isOpen(vectorMenu) && !isOpen(bodyMenu); }));
            EXPECT_FALSE(keysAtTheView());
        };

        struct Closing {
            const char* how;
            std::function<void()> close;
        };
        const Closing closings[] = {
            { "an entry", [&] {
                 const bool grid = sunHandle.longLatGrid();
                 openBodyMenu(onTheSun);
                 choose(bodyMenu, "Long/Lat Grid");
                 EXPECT_NE(sunHandle.longLatGrid(), grid);
             } },
            { "Escape", [&] {
                 openBodyMenu(onTheSun);
                 pressKeys("Escape");
                 EXPECT_TRUE(waitUntil([&] { return !isOpen(bodyMenu); }));
             } },
            { "a click outside", [&] {
                 openBodyMenu(onTheSun);
                 click(sky, Qt::LeftButton);
                 EXPECT_FALSE(isOpen(bodyMenu));
             } },
            { "a right click on another body's place, then on the sky", [&] {
                 openBodyMenu(onTheSun);
                 openBodyMenu(elsewhereOnTheSun);
                 click(sky, Qt::RightButton);
                 EXPECT_FALSE(isOpen(bodyMenu));
             } },
            { "the arrow's menu over the body's, the body's over the arrow's, then Escape", [&] {
                 openBodyMenu(onTheSun);
                 openVectorMenu();
                 openBodyMenu(elsewhereOnTheSun);
                 EXPECT_FALSE(isOpen(vectorMenu));
                 pressKeys("Escape");
                 EXPECT_TRUE(waitUntil([&] { return !isOpen(bodyMenu); }));
             } },
            { "an entry that hides the arrow, then two that take the axes away and back", [&] {
                 openVectorMenu();
                 choose(vectorMenu, "Hide ");
                 EXPECT_TRUE(view->pickAt(onTheArrow).name.empty());
                 EXPECT_TRUE(keysAtTheView());
                 openBodyMenu(onTheSun);
                 choose(bodyMenu, "ICRF");
                 EXPECT_TRUE(keysAtTheView());
                 openBodyMenu(onTheSun);
                 choose(bodyMenu, "ICRF");
                 EXPECT_EQ(view->pickAt(onTheArrow).name, "ICRF: X");
             } },
        };
        for (int round = 1; round <= 10; ++round) {
            for (const Closing& closing : closings) {
                SCOPED_TRACE(std::to_string(round) + ": " + closing.how);
                closing.close();
                EXPECT_TRUE(keysAtTheView()) << view->activeFocusItem()->objectName().toStdString();
            }
        }

        // The find field had the keys: a chosen entry gives them back to it.
        view->findObject();
        QQuickItem* field = item(view, "findObjectTextInput");
        ASSERT_TRUE(field);
        ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
        for (int round = 0; round < 3; ++round) {
            openBodyMenu(onTheSun);
            choose(bodyMenu, "Long/Lat Grid");
            EXPECT_TRUE(field->hasActiveFocus()) << round;
        }
        pressKeys("ctrl+a");
        runXdotool({ QStringLiteral("type"), QStringLiteral("Earth") });
        EXPECT_TRUE(waitUntil([&] { return field->property("text").toString() == QLatin1String("Earth"); }))
            << field->property("text").toString().toStdString();
        pressKeys("Escape");
        EXPECT_TRUE(waitUntil([&] { return stateOf(view, "searchBox").isEmpty(); }));

        // The view's keys: Escape cancels a flight, an arrow turns the camera.
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        expectEscapeCancelsAFlight(view, earth);
        const Eigen::Quaterniond orientation = view->observer()->orientation();
        runXdotool({ QStringLiteral("keydown"), QStringLiteral("Up") });
        EXPECT_TRUE(waitUntil([&] { return !view->observer()->orientation().isApprox(orientation, 1e-6); }));
        runXdotool({ QStringLiteral("keyup"), QStringLiteral("Up") });
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// The scrolling areas of the item's subtree that take input now (the
// current tab's page, not the others).
QList<QQuickItem*> scrollingAreas(QQuickItem* parent)
{
    QList<QQuickItem*> areas;
    for (QQuickItem* child : parent->childItems()) {
        if (!child->isVisible() || !child->isEnabled()) {
            continue;
        }
        if (child->inherits("QQuickFlickable")) {
            areas.append(child);
        }
        areas.append(scrollingAreas(child));
    }
    return areas;
}

// A wheel turned over a left-hand panel is the panel's: it scrolls the
// panel's page, and at either end of the page the camera stays where it
// was, on every tab of the settings.
TEST_F(PanelDocument, AWheelOverAPanelNeverMovesTheCamera)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        QString longPage;
        for (int paragraph = 0; paragraph < 100; ++paragraph) {
            longPage += QStringLiteral("<p>Paragraph %1 of a long page.</p>").arg(paragraph);
        }
        // Turns a second apart by the events' own clock, as the window
        // system stamps them (a scrolling area reads its speed from them).
        ulong timestamp = 100000;
        const auto wheel = [view, &timestamp](const QPoint& at, int delta) {
            QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            timestamp += 1000;
            event.setTimestamp(timestamp);
            QCoreApplication::sendEvent(view, &event);
        };
        struct End {
            const char* name;
            bool atBottom;
            int delta; // toward that end: a negative delta turns the wheel toward the user, down the page
        };
        const End ends[] = { { "bottom", true, -120 }, { "top", false, 120 } };

        for (const char* name : kLeftPanels) {
            setActivePanel(view, QLatin1String(name) == QLatin1String("searchBox") ? "findObjectPanel" : name);
            QQuickItem* panel = item(view, name);
            ASSERT_TRUE(panel);
            if (panel->property("homeLink").isValid()) {
                panel->setProperty("text", longPage);
            }
            QQuickItem* tabs = namedItem(panel, "settingsTabs");
            const int tabCount = tabs ? 4 : 1;
            for (int tab = 0; tab < tabCount; ++tab) {
                if (tabs) {
                    tabs->setProperty("current", tab);
                }
                const std::string where = std::string(name) + (tabs ? " tab " + std::to_string(tab) : std::string());
                const QList<QQuickItem*> areas = scrollingAreas(panel);
                ASSERT_EQ(areas.size(), 1) << where;
                QQuickItem* area = areas.front();
                const QPoint centre = centreOf(area);
                const double bottom = std::max(0.0, area->property("contentHeight").toDouble() - area->height());
                for (const End& end : ends) {
                    area->setProperty("contentY", end.atBottom ? bottom : 0.0);
                    ASSERT_TRUE(area->property(end.atBottom ? "atYEnd" : "atYBeginning").toBool());
                    view->controller()->stop();
                    wheel(centre, end.delta);
                    EXPECT_EQ(view->controller()->dollyFactor(), 1.0) << where << " at its " << end.name;
                }
                if (bottom > 0.0) {
                    wheel(centre, -120);
                    EXPECT_TRUE(waitUntil([area] { return area->property("contentY").toDouble() > 0.0; })) << where;
                    EXPECT_EQ(view->controller()->dollyFactor(), 1.0) << where;
                }
            }
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// The page area tells the view which clicks no panel took: those pick.
TEST_F(PanelDocument, ClicksOnAPanelAreNotPickedThoseOnTheEmptyPageAre)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        activate(window);
        const QPoint centre(view->width() / 2, view->height() / 2);
        view->setSelectedBody(QStringLiteral("Earth"));
        const tavril::Entity* earth = view->selectedEntity();
        ASSERT_TRUE(earth);

        // The settings panel over the Sun, at the view's centre: a click on its toggle stays there.
        QQuickItem* settings = item(view, "settingsPanel");
        setActivePanel(view, "settingsPanel");
        QQuickItem* toggle = namedItem(settings, "milkyWayVisible");
        ASSERT_TRUE(toggle);
        const QPointF toggleInPanel
            = toggle->mapToItem(settings, QPointF(toggle->width() / 2.0, toggle->height() / 2.0));
        settings->setPosition(QPointF(centre) - toggleInPanel);
        const bool milkyWay = window.settings()->milkyWayVisibility();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_NE(window.settings()->milkyWayVisibility(), milkyWay);
        EXPECT_EQ(view->selectedEntity(), earth);
        // Nor does one on its empty ground, below the controls, with either button.
        const QPointF groundInPanel(settings->width() / 2.0, settings->height() - 20.0);
        settings->setPosition(QPointF(centre) - groundInPanel);
        QSignalSpy menuRequests(view, &UniverseView::contextMenuTriggered);
        for (const Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton }) {
            QTest::mouseClick(view, button, Qt::NoModifier, centre);
        }
        EXPECT_EQ(view->selectedEntity(), earth);
        EXPECT_EQ(menuRequests.count(), 0);

        // Closed, the panel lets clicks through to the empty page: the click picks the Sun.
        setActivePanel(view, "");
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(view->selectedEntity());
        EXPECT_EQ(view->selectedEntity()->name(), "Sun");
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, centre);
        EXPECT_EQ(menuRequests.count(), 1);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// The gallery button always leaves the gallery shown and the left-hand
// panels closed; the home button closes both.
TEST_F(PanelDocument, GalleryAndHomeButtons)
{
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        QQuickItem* toolBar = item(view, "toolBar");
        ASSERT_TRUE(toolBar);
        ASSERT_TRUE(waitUntil([&] { return toolBar->opacity() == 1.0; }));
        for (int press = 0; press < 2; ++press) {
            setActivePanel(view, "timePanel");
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(item(view, "galleryButton")));
            EXPECT_TRUE(view->isGalleryVisible()) << "press " << press;
            EXPECT_EQ(stateOf(view, "timePanel"), QString());
        }
        setActivePanel(view, "settingsPanel");
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(item(view, "homeButton")));
        EXPECT_FALSE(view->isGalleryVisible());
        for (const char* name : kLeftPanels) {
            EXPECT_EQ(stateOf(view, name), QString()) << name;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// A catalog "probe.json" of one body of that name: a globe of 100,000 km on
// the line from the Sun to the start's camera, in the middle of the view.
void writeProbeCatalog(ScratchDirectory& scratch, const QString& name)
{
    const QJsonObject probe { { "name", name }, { "center", "Sun" },
        { "trajectory", QJsonObject { { "type", "FixedPoint" }, { "position", QJsonArray { 0, 2.5e6, 0 } } } },
        { "geometry", QJsonObject { { "type", "Globe" }, { "radius", 1e5 } } } };
    const QJsonObject catalog { { "name", "Probe" }, { "version", "1.0" }, { "items", QJsonArray { probe } } };
    scratch.write(QStringLiteral("root/data/probe.json"), QJsonDocument(catalog).toJson());
}

// A test's start on that catalog: the clock stands, the view's window has the
// keys, no left-hand panel is open and the catalog is loaded.
void loadProbeCatalog(Orrelis& window)
{
    window.settings()->setPauseState(true);
    activate(window);
    setActivePanel(window.view(), "");
    window.loadCatalogFile(QStringLiteral("probe.json"));
}

bool isOpen(const QQuickItem* panel)
{
    return panel->state() == QLatin1String("visible");
}

// No named item (a menu's, a field) has the keys: they go to the view.
bool keysAtTheView(UniverseView* view)
{
    const QQuickItem* focus = view->activeFocusItem();
    return !focus || focus->objectName().isEmpty();
}

// Right-clicks the window point and waits for the body's menu to open there:
// at the point, or left of it where it would run off the page (against the
// page's left edge where it is wider still).
bool openBodyMenu(UniverseView* view, QQuickItem* menu, const QPoint& at)
{
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
    return waitUntil([&] {
        const int width = int(menu->width());
        const int left = at.x() + width > view->width() ? std::max(0, at.x() - width) : at.x();
        return isOpen(menu) && int(menu->x()) == left;
    });
}

// Clicks the File menu's entry that unloads the catalog file, as the user does.
void unloadFromTheFileMenu(Orrelis& window, const char* file)
{
    QMenu* menu = programrun::clickMenuTitle(window, QStringLiteral("&File"));
    ASSERT_TRUE(menu);
    QAction* unload = nullptr;
    for (QAction* action : menu->actions()) {
        unload = action->text() == QLatin1String("Unload Catalog ") + QLatin1String(file) ? action : unload;
    }
    ASSERT_TRUE(unload);
    clickAt(menu->mapToGlobal(menu->actionGeometry(unload).center()));
}

// A body's menu, and a read-out of the body, close when its catalog is
// unloaded while the menu is open (through the File menu, as the user does):
// the keys come back to the view, so that Escape cancels a flight, and no
// entry of the menu acts on the body any more or tells of it, so that a
// copied state URL still names a body that can be found.
TEST_F(PanelDocument, ABodysMenuClosesWhenItsCatalogIsUnloaded)
{
    writeProbeCatalog(m_scratch, QStringLiteral("Probe"));
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        loadProbeCatalog(window);
        tavril::Entity* sun = window.catalog()->find(QStringLiteral("Sun"), UniverseCatalog::ExactMatch);
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        const tavril::CountedPtr<tavril::Entity> probe(
            window.catalog()->find(QStringLiteral("Probe"), UniverseCatalog::ExactMatch));
        ASSERT_TRUE(sun && earth && probe);
        const QPoint centre(view->width() / 2, view->height() / 2);
        ASSERT_EQ(view->pickObject(centre), probe.get());
        QQuickItem* bodyMenu = item(view, "contextMenu");
        QQuickItem* distancePanel = item(view, "distancePanel");
        QQuickItem* infoPanel = item(view, "infoPanel");
        ASSERT_TRUE(bodyMenu && distancePanel && infoPanel);

        // The probe's distance to the selected Sun, read out; then its menu again.
        view->setSelectedBody(sun);
        ASSERT_TRUE(openBodyMenu(view, bodyMenu, centre));
        QQuickItem* distanceRow = menuRow(bodyMenu, "Distance to Sun");
        ASSERT_TRUE(distanceRow);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(distanceRow));
        ASSERT_TRUE(waitUntil([&] { return isOpen(distancePanel) && !isOpen(bodyMenu); }));
        ASSERT_TRUE(openBodyMenu(view, bodyMenu, centre));
        EXPECT_EQ(bodyMenu->property("selectionName").toString(), QLatin1String("Probe"));
        EXPECT_FALSE(keysAtTheView(view));

        unloadFromTheFileMenu(window, "probe.json");
        ASSERT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget() && probe->isRemoved(); }));
        EXPECT_EQ(view->statusMessage(), QLatin1String("Unloaded probe.json: 1 body"));
        EXPECT_TRUE(waitUntil([&] { return !isOpen(bodyMenu) && !isOpen(distancePanel); }));
        EXPECT_TRUE(keysAtTheView(view)) << view->activeFocusItem()->objectName().toStdString();
        expectEscapeCancelsAFlight(view, earth);

        const std::size_t visualizers = probe->visualizers() ? probe->visualizers()->size() : 0;
        const tavril::ObserverPlacement before = view->observer()->placement();
        view->setStatusMessage(QStringLiteral("-"));
        for (const char* action : { "pointat", "goto", "center", "fixcenter", "track", "icrf", "bodyfixedframe",
                 "velocity", "earth", "terminator", "grid", "plot", "distance", "description", "properties" }) {
            SCOPED_TRACE(action);
            QVariant ignored;
            ASSERT_TRUE(QMetaObject::invokeMethod(bodyMenu, "runAction", Q_RETURN_ARG(QVariant, ignored),
                Q_ARG(QVariant, QString::fromLatin1(action))));
            QTest::qWait(50);
            EXPECT_EQ(view->statusMessage(), QLatin1String("-"));
            EXPECT_FALSE(view->currentAction());
            EXPECT_EQ(view->selectedEntity(), sun);
            EXPECT_EQ(view->observer()->center(), sun);
            EXPECT_TRUE(view->observer()->isPlacedAt(before));
            EXPECT_EQ(probe->visualizers() ? probe->visualizers()->size() : 0, visualizers);
            EXPECT_FALSE(view->hasTrajectoryPlots(probe.get()));
            EXPECT_FALSE(isOpen(distancePanel));
            EXPECT_FALSE(isOpen(infoPanel));
        }
        EXPECT_EQ(view->viewStateUrl().path(), QLatin1String("Sun"));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// A body's name with a line break shows on one line, quoted as catalog keys
// and values are: in its menu's title, which stays above the entries, and in
// the status message of an entry. The selected Earth's name reads as it is.
TEST_F(PanelDocument, ABodysNameShowsOnOneLineInItsMenuAndMessages)
{
    writeProbeCatalog(m_scratch, "Probe\nWarning Item 'Earth': FORGED terminal line" + QString(3000, QLatin1Char('x')));
    const QString shown = QStringLiteral("Probe\\nWarning Item 'Earth': FORGED terminal line")
        + QString(11, QLatin1Char('x')) + QStringLiteral("...");
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        loadProbeCatalog(window);
        view->setSelectedBody(QStringLiteral("Earth"));
        QQuickItem* bodyMenu = item(view, "contextMenu");
        ASSERT_TRUE(bodyMenu);
        const QPoint centre(view->width() / 2, view->height() / 2);
        ASSERT_TRUE(openBodyMenu(view, bodyMenu, centre));
        QQuickItem* title = namedItem(bodyMenu, "title");
        QQuickItem* pointAt = menuRow(bodyMenu, "Point At");
        ASSERT_TRUE(title && pointAt);
        EXPECT_EQ(title->property("text").toString(), shown);
        EXPECT_EQ(title->property("lineCount").toInt(), 1);
        EXPECT_LE(title->mapToScene(QPointF(0.0, title->height())).y(), pointAt->mapToScene(QPointF(0.0, 0.0)).y());
        EXPECT_TRUE(menuRow(bodyMenu, "Distance to Earth"));
        QQuickItem* centreRow = menuRow(bodyMenu, "Set As Center");
        ASSERT_TRUE(centreRow);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(centreRow));
        EXPECT_TRUE(waitUntil([&] { return !isOpen(bodyMenu); }));
        EXPECT_EQ(view->statusMessage(), QStringLiteral("Set center to ") + shown);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// A handle on the body as a right click on it hands one to the panels.
BodyObject* panelHandle(tavril::Entity* body)
{
    auto* handle = new BodyObject(body);
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}

// A solar system of a Sun at the origin, an Earth and a Moon at the places
// given (kilometres, "x, y, z") and more items after them.
void writeSolarSystem(
    ScratchDirectory& scratch, const char* file, const char* earth, const char* moon, const char* more)
{
    scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(file)),
        QStringLiteral(R"({"name": "Test system", "version": "1.0", "items": [
          {"name": "Sun", "class": "star", "center": "SSB",
           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]},
           "geometry": {"type": "Globe", "radius": 696000.0, "emissive": true}},
          {"name": "Earth", "class": "planet", "center": "Sun",
           "trajectory": {"type": "FixedPoint", "position": [%1]}},
          {"name": "Moon", "class": "moon", "center": "Earth",
           "trajectory": {"type": "FixedPoint", "position": [%2]}} %3]})")
            .arg(QLatin1String(earth), QLatin1String(moon), QLatin1String(more))
            .toUtf8());
}

// The body's menu, opened as a right click on the body opens it, and one of
// its entries clicked.
void chooseFromBodyMenu(UniverseView* view, tavril::Entity* body, const char* label)
{
    QQuickItem* bodyMenu = item(view, "contextMenu");
    ASSERT_TRUE(bodyMenu);
    emit view->contextMenuTriggered(view->width() / 2, 40, panelHandle(body));
    ASSERT_TRUE(waitUntil([&] { return isOpen(bodyMenu); }));
    QQuickItem* row = menuRow(bodyMenu, label);
    ASSERT_TRUE(row) << body->name() << ": " << label;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(row));
    ASSERT_TRUE(waitUntil([&] { return !isOpen(bodyMenu); }));
}

// The SPICE switch of the Settings panel, clicked as the user does; the
// panel closed again after.
void flipSpiceSwitch(Orrelis& window, bool spiceDriven)
{
    UniverseView* view = window.view();
    QQuickItem* tabs = item(view, "settingsTabs");
    QQuickItem* spiceSwitch = item(view, "bodiesSpiceDriven");
    ASSERT_TRUE(tabs && spiceSwitch);
    setActivePanel(view, "settingsPanel");
    tabs->setProperty("current", 2);
    ASSERT_TRUE(waitUntil([&] { return item(view, "settingsPanel")->opacity() == 1.0; }));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(spiceSwitch));
    ASSERT_EQ(window.settings()->bodiesSpiceDriven(), spiceDriven);
    setActivePanel(view, "");
}

// The distance and angle read-outs open about bodies that both solar systems
// have (the Moon, the Earth, the Sun and a probe of a catalog of the user's)
// stay open across the SPICE switch, opened from the body menus and switched
// in the Settings panel as the user does, and measure the bodies and arrows
// of the same names, placed otherwise in the other solar system; the angle
// twice across. Those about Vulcan, which only the SPICE-driven solar system
// has, close with it. Each read-out reads the other solar system's figures.
TEST_F(PanelDocument, DistanceAndAngleReadoutsStayAcrossTheSpiceSwitch)
{
    writeSolarSystem(m_scratch, "solarsys.json", "0, 149597870.7, 0", "384400, 0, 0",
        R"(, {"name": "Vulcan", "class": "planet", "center": "Sun",
              "trajectory": {"type": "FixedPoint", "position": [2e7, 0, 0]}})");
    writeSolarSystem(m_scratch, "solarsys_nospice.json", "0, 150597870.7, 0", "300000, -400000, 0", "");
    writeProbeCatalog(m_scratch, QStringLiteral("Probe"));
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        loadProbeCatalog(window);
        const auto body = [&window](const char* name) {
            return window.catalog()->find(QLatin1String(name), UniverseCatalog::ExactMatch);
        };
        QQuickItem* bodyMenu = item(view, "contextMenu");
        QQuickItem* vectorMenu = item(view, "vectorMenu");
        QQuickItem* distancePanel = item(view, "distancePanel");
        QQuickItem* anglePanel = item(view, "anglePanel");
        ASSERT_TRUE(bodyMenu && vectorMenu && distancePanel && anglePanel);
        QQuickItem* distance = namedItem(distancePanel, "firstLine");
        QQuickItem* angle = namedItem(anglePanel, "secondLine");
        ASSERT_TRUE(distance && angle);
        const auto choose = [&](const char* name, const char* label) {
            ASSERT_TRUE(body(name)) << name;
            chooseFromBodyMenu(view, body(name), label);
        };
        // The arrow from the Earth toward the body, from the Earth's menu with the body selected.
        const auto showArrowToward = [&](const char* name) {
            view->setSelectedBody(body(name));
            choose("Earth", (QLatin1String(name) + QLatin1String(" Direction")).toUtf8().constData());
        };
        // The angle between the Earth's arrows toward the Sun and toward the
        // body, as the arrow menu's "Angle To" opens it.
        const auto showAngleToward = [&](const char* name) {
            const QString tag = QLatin1String(name) + QLatin1String(" direction");
            BodyObject earth(body("Earth"));
            QObject* sunArrow = earth.arrow(QStringLiteral("Sun direction"));
            QObject* arrow = earth.arrow(tag);
            ASSERT_TRUE(sunArrow && arrow) << name;
            ASSERT_TRUE(QMetaObject::invokeMethod(vectorMenu, "showAngle",
                Q_ARG(QVariant, QVariant::fromValue<QObject*>(panelHandle(body("Earth")))),
                Q_ARG(QVariant, QVariant::fromValue(sunArrow)), Q_ARG(QString, QStringLiteral("Sun direction")),
                Q_ARG(QVariant, QVariant::fromValue(arrow)), Q_ARG(QString, tag)));
            ASSERT_TRUE(isOpen(anglePanel));
        };

        showArrowToward("Sun");
        struct Round {
            const char* measured; // distance to the Earth
            const char* arrowToward; // the angle's second arrow; null: the angle stays as it is
            bool spiceDriven; // after the switch
            const char* distanceShown; // null: closed
            const char* angleShown; // null: closed
        };
        const Round rounds[] = {
            { "Moon", "Moon", false, "Distance: 500,000.00 km", "Angle: 36.870\u00b0 (0.643501 rad)" },
            { "Probe", nullptr, true, "Distance: 147,097,870.70 km", "Angle: 90.000\u00b0 (1.570796 rad)" },
            { "Vulcan", "Vulcan", false, nullptr, nullptr },
        };
        for (const Round& round : rounds) {
            SCOPED_TRACE(round.measured);
            if (round.arrowToward) {
                showArrowToward(round.arrowToward);
                showAngleToward(round.arrowToward);
            }
            view->setSelectedBody(body("Earth"));
            choose(round.measured, "Distance to Earth");
            ASSERT_TRUE(isOpen(distancePanel));

            flipSpiceSwitch(window, round.spiceDriven);
            if (round.distanceShown) {
                EXPECT_TRUE(waitUntil([&] {
                    return distance->property("text").toString() == QString::fromUtf8(round.distanceShown);
                })) << distance->property("text").toString().toStdString();
                EXPECT_TRUE(waitUntil([&] {
                    return angle->property("text").toString() == QString::fromUtf8(round.angleShown);
                })) << angle->property("text").toString().toStdString();
                EXPECT_TRUE(isOpen(distancePanel));
                EXPECT_TRUE(isOpen(anglePanel));
                EXPECT_EQ(distancePanel->property("title").toString(),
                    QLatin1String(round.measured) + QStringLiteral(" \u2192 Earth"));
            } else {
                EXPECT_TRUE(waitUntil([&] { return !isOpen(distancePanel) && !isOpen(anglePanel); }));
            }
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// The radiation gauge and the sensor list of a spacecraft that both solar
// systems have (a catalog of the user's, read again at the switch), opened
// from its menu, stay open across the SPICE switch and back, about the
// spacecraft of the same name: its figures and its sensors. Those of a
// spacecraft that only the SPICE-driven solar system has close with it.
TEST_F(PanelDocument, TheRadiationGaugeAndSensorListStayAcrossTheSpiceSwitch)
{
    // A spacecraft of that name about the centre, with a radiation table and one sensor.
    const auto spacecraft = [](const char* name, const char* center) {
        return QStringLiteral(R"({"name": "%1", "class": "spacecraft", "center": "%2",
              "trajectory": {"type": "FixedPoint", "position": [0, 0, 9000]},
              "radiation": {"type": "Interpolated", "source": "dose.rad"}},
             {"name": "%1 Camera", "class": "sensor", "parent": "%1", "center": "%1", "visible": false,
              "trajectory": {"type": "FixedPoint", "position": [0, 0, 1]},
              "geometry": {"type": "Sensor", "target": "%2", "range": "5000 km"}})")
            .arg(QLatin1String(name), QLatin1String(center));
    };
    m_scratch.write(QStringLiteral("root/data/dose.rad"), "2451545.0 0.02 0\n2451546.0 0.02 1728\n");
    writeSolarSystem(m_scratch, "solarsys.json", "0, 149597870.7, 0", "384400, 0, 0",
        (QStringLiteral(", ") + spacecraft("Vulcan Probe", "Sun")).toUtf8().constData());
    writeSolarSystem(m_scratch, "solarsys_nospice.json", "0, 150597870.7, 0", "300000, -400000, 0", "");
    m_scratch.write(QStringLiteral("root/data/craft.json"),
        (QStringLiteral(R"({"name": "Craft", "version": "1.0", "items": [)") + spacecraft("Craft", "Earth")
            + QStringLiteral("]}"))
            .toUtf8());
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        activate(window);
        setActivePanel(view, "");
        window.loadCatalogFile(QStringLiteral("craft.json"));
        ASSERT_TRUE(m_prompts.logs.isEmpty()) << m_prompts.logs.join('\n').toStdString();
        // Half a day into the table: 0.02 rad/s, 864 rad so far.
        view->setSimulationTime(43200.0);
        QQuickItem* gauge = item(view, "geigerCounter");
        QQuickItem* sensors = item(view, "sensorList");
        ASSERT_TRUE(gauge && sensors);
        QQuickItem* instant = namedItem(gauge, "instantText");
        QQuickItem* total = namedItem(gauge, "totalText");
        ASSERT_TRUE(instant && total);
        const auto handleOf
            = [](QQuickItem* panel) { return qobject_cast<BodyObject*>(panel->property("body").value<QObject*>()); };
        // The panel is open about the body of that name now in the scene.
        const auto expectOpenAbout = [&](QQuickItem* panel, const char* name) {
            EXPECT_TRUE(isOpen(panel));
            BodyObject* handle = handleOf(panel);
            ASSERT_TRUE(handle);
            EXPECT_EQ(handle->name(), QLatin1String(name));
            EXPECT_FALSE(handle->isRemoved());
        };
        const auto gaugeReads = [&](const char* instantText, const char* totalText) {
            return instant->property("text").toString() == QLatin1String(instantText)
                && total->property("text").toString() == QLatin1String(totalText);
        };

        struct Round {
            const char* spacecraft;
            std::vector<bool> switches; // the SPICE switch after each flip
            bool staysOpen;
        };
        const Round rounds[] = {
            { "Craft", { false, true }, true },
            { "Vulcan Probe", { false }, false },
        };
        for (const Round& round : rounds) {
            SCOPED_TRACE(round.spacecraft);
            tavril::Entity* body = window.catalog()->find(QLatin1String(round.spacecraft), UniverseCatalog::ExactMatch);
            ASSERT_TRUE(body);
            chooseFromBodyMenu(view, body, "Show Gieger Counter");
            chooseFromBodyMenu(view, body, "Show Sensors");
            view->setSimulationTime(43200.0);
            ASSERT_TRUE(waitUntil([&] { return gaugeReads("Instant: 0.02 rad/s", "Total: 864 rad"); }))
                << instant->property("text").toString().toStdString();
            expectOpenAbout(gauge, round.spacecraft);
            expectOpenAbout(sensors, round.spacecraft);
            const QStringList sensorNames { QLatin1String(round.spacecraft) + QStringLiteral(" Camera") };
            EXPECT_EQ(sensors->property("bodies").toStringList(), sensorNames);

            for (const bool spiceDriven : round.switches) {
                SCOPED_TRACE(spiceDriven ? "to SPICE-driven bodies" : "to default bodies");
                flipSpiceSwitch(window, spiceDriven);
                if (!round.staysOpen) {
                    EXPECT_TRUE(waitUntil([&] { return !isOpen(gauge) && !isOpen(sensors); }));
                    EXPECT_FALSE(gauge->isVisible());
                    EXPECT_FALSE(sensors->isVisible());
                    continue;
                }
                // Past the queued signal that closes what is left about the old bodies.
                QTest::qWait(200);
                expectOpenAbout(gauge, round.spacecraft);
                expectOpenAbout(sensors, round.spacecraft);
                EXPECT_TRUE(gauge->isVisible());
                EXPECT_TRUE(sensors->isVisible());
                EXPECT_TRUE(gaugeReads("Instant: 0.02 rad/s", "Total: 864 rad"))
                    << instant->property("text").toString().toStdString();
                EXPECT_EQ(sensors->property("bodies").toStringList(), sensorNames);
                EXPECT_EQ(BodyObject::bodyOf(handleOf(gauge)),
                    window.catalog()->find(QStringLiteral("Craft"), UniverseCatalog::ExactMatch));
            }
        }
        // A sensor body looks from itself: unloaded, it is freed.
        EXPECT_TRUE(window.unloadCatalog(QStringLiteral("craft.json"), false));
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// The find panel keeps looking up what was typed as bodies leave and come:
// once the catalog of the body it shows is unloaded (from the File menu, as
// the user does), it says that no object has the name and shows no commands,
// and a click where they were selects nothing; once the catalog is loaded
// again, it shows the new body and its commands, which act on it.
TEST_F(PanelDocument, TheFindPanelFollowsBodiesThatLeaveAndCome)
{
    writeProbeCatalog(m_scratch, QStringLiteral("Probe"));
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        loadProbeCatalog(window);
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth);
        view->setSelectedBody(earth);
        view->findObject();
        QQuickItem* field = item(view, "findObjectTextInput");
        QQuickItem* information = item(view, "information");
        QQuickItem* buttons = item(view, "buttons");
        QQuickItem* select = item(view, "selectButton");
        QQuickItem* goTo = item(view, "goToButton");
        ASSERT_TRUE(field && information && buttons && select && goTo);
        ASSERT_TRUE(waitUntil([&] { return item(view, "searchBox")->opacity() == 1.0; }));
        clickAt(view->mapToGlobal(field->mapToScene(QPointF(20.0, field->height() / 2.0)).toPoint()));
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusObject() == field; }));
        pressKeys("ctrl+a");
        runXdotool({ QStringLiteral("type"), QStringLiteral("probe") });
        const auto shows = [&](const char* start, double opacity) {
            return information->property("text").toString().startsWith(QString::fromUtf8(start))
                && buttons->opacity() == opacity;
        };
        ASSERT_TRUE(waitUntil([&] { return shows("<b>Probe</b><br>", 1.0); }))
            << information->property("text").toString().toStdString();

        unloadFromTheFileMenu(window, "probe.json");
        EXPECT_TRUE(waitUntil([&] { return shows("No object is named \u201cprobe\u201d.", 0.0); }))
            << information->property("text").toString().toStdString();
        for (QQuickItem* button : { select, goTo }) {
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(button));
            QTest::qWait(50);
            EXPECT_EQ(view->selectedEntity(), earth) << button->objectName().toStdString();
            EXPECT_FALSE(view->currentAction()) << button->objectName().toStdString();
        }

        window.loadCatalogFile(QStringLiteral("probe.json"));
        EXPECT_TRUE(waitUntil([&] { return shows("<b>Probe</b><br>", 1.0); }))
            << information->property("text").toString().toStdString();
        tavril::Entity* probe = window.catalog()->find(QStringLiteral("Probe"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(probe);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(goTo));
        EXPECT_TRUE(waitUntil([&] { return view->selectedEntity() == probe; }));
        ASSERT_TRUE(view->currentAction());
        EXPECT_EQ(view->currentAction()->target(), probe);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

// An arrow from the Earth toward a body in a two-hour orbit, looked along
// (right click on the arrow, "Look Along"), puts the camera in axes that turn
// with that body. Unloading the body's catalog (Ctrl+W) leaves the camera
// where it stands, looking the same way, in axes that no longer turn: half an
// hour later it has not turned a quarter of the way round after a body that
// is no longer drawn. Looking along an arrow toward the Moon, the same
// unload leaves the camera turning with the Moon.
TEST_F(PanelDocument, LookingAlongAnArrowTowardAnUnloadedBodyLeavesTheCameraInAxesThatNoLongerTurn)
{
    const auto orbiter = [](const char* name, const char* center, const char* radius, const char* period) {
        return QJsonObject { { "name", name }, { "center", center },
            { "trajectory",
                QJsonObject { { "type", "Keplerian" }, { "semiMajorAxis", radius }, { "period", period } } } };
    };
    const auto writeCatalog = [&](const char* file, const QJsonObject& body) {
        const QJsonObject catalog { { "name", file }, { "version", "1.0" }, { "items", QJsonArray { body } } };
        m_scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(file)), QJsonDocument(catalog).toJson());
    };
    writeCatalog("moon.json", orbiter("Moon", "Earth", "384400 km", "27.32 d"));
    writeCatalog("probe.json", orbiter("Probe", "Earth", "8059 km", "2 h"));
    const int status = runProgram(m_programDirectory, {}, [&](Orrelis& window) {
        UniverseView* view = window.view();
        window.settings()->setPauseState(true);
        activate(window);
        setActivePanel(view, "");
        window.loadCatalogFile(QStringLiteral("moon.json"));
        tavril::Entity* earth = window.catalog()->find(QStringLiteral("Earth"), UniverseCatalog::ExactMatch);
        tavril::Entity* moon = window.catalog()->find(QStringLiteral("Moon"), UniverseCatalog::ExactMatch);
        ASSERT_TRUE(earth && moon);
        QQuickItem* vectorMenu = item(view, "vectorMenu");
        ASSERT_TRUE(vectorMenu);
        const QPoint centre(view->width() / 2, view->height() / 2);

        struct Case {
            const char* target;
            bool turnsWithIt;
            const char* status;
        };
        const Case cases[] = {
            { "Probe", false,
                "Unloaded probe.json: 1 body. Camera in inertial axes: its frame turned with Probe, which has left "
                "the scene" },
            { "Moon", true, "Unloaded probe.json: 1 body" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target);
            window.loadCatalogFile(QStringLiteral("probe.json"));
            const tavril::CountedPtr<tavril::Entity> target(
                window.catalog()->find(QLatin1String(c.target), UniverseCatalog::ExactMatch));
            ASSERT_TRUE(target);
            const double t0 = view->simulationTime();
            const std::string tag = std::string(c.target) + " direction";
            view->setSelectedBody(earth);
            earth->setVisualizer(tag, view->createBodyDirectionVisualizer(earth, target.get()));
            // Looking at the Earth across the arrow, which runs up the middle of the view.
            const Eigen::Vector3d along = (target->position(t0) - earth->position(t0)).normalized();
            const Eigen::Vector3d across = along.unitOrthogonal();
            view->setBodyToObserverCenter(earth);
            view->observer()->setPosition(4.0 * across);
            view->observer()->setOrientation(lookAtRotation(4.0 * across, Eigen::Vector3d::Zero(), along));
            QPoint onTheArrow;
            for (int y = centre.y(); y >= 0 && onTheArrow.isNull(); --y) {
                onTheArrow = view->pickAt(QPoint(centre.x(), y)).name == tag ? QPoint(centre.x(), y - 5) : QPoint();
            }
            ASSERT_FALSE(onTheArrow.isNull());
            ASSERT_EQ(view->pickAt(onTheArrow).name, tag);
            QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, onTheArrow);
            ASSERT_TRUE(waitUntil([&] { return vectorMenu->state() == QLatin1String("visible"); }));
            QQuickItem* lookAlong = menuRow(vectorMenu, "Look Along ");
            ASSERT_TRUE(lookAlong);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(lookAlong));
            ASSERT_TRUE(waitUntil([&] { return !view->currentAction(); }));
            ASSERT_STREQ(view->observer()->positionFrame()->className().c_str(), "TwoBodyRotatingFrame");
            const Eigen::Vector3d place = view->observer()->absolutePosition(t0) - earth->position(t0);
            const Eigen::Quaterniond look = view->observer()->absoluteOrientation(t0);
            EXPECT_GT(place.normalized().dot(along), 1.0 - 1e-12);

            pressKeys("ctrl+w");
            ASSERT_TRUE(waitUntil([&] {
                return window.catalog()->find(QStringLiteral("Probe"), UniverseCatalog::ExactMatch) == nullptr;
            }));
            EXPECT_EQ(view->statusMessage().toStdString(), c.status);
            EXPECT_TRUE(view->observer()->absolutePosition(t0).isApprox(earth->position(t0) + place, 1e-12));
            EXPECT_LT(view->observer()->absoluteOrientation(t0).angularDistance(look), 1e-9);

            // Half an hour on, on the test's clock.
            const double t1 = t0 + 1800.0;
            view->setSimulationTime(t1);
            view->tick(0.0);
            const Eigen::Vector3d placeLater = view->observer()->absolutePosition(t1) - earth->position(t1);
            const Eigen::Quaterniond lookLater = view->observer()->absoluteOrientation(t1);
            // Kilometres a frame apart from positions an astronomical unit out.
            EXPECT_NEAR(placeLater.norm(), place.norm(), 1e-6);
            if (c.turnsWithIt) {
                const Eigen::Vector3d towardMoon = (moon->position(t1) - earth->position(t1)).normalized();
                EXPECT_GT(placeLater.normalized().dot(towardMoon), 1.0 - 1e-12);
                EXPECT_GT(lookLater.angularDistance(look), 1e-3);
            } else {
                EXPECT_GT(placeLater.normalized().dot(along), 1.0 - 1e-12);
                EXPECT_LT(lookLater.angularDistance(look), 1e-9);
            }
            earth->removeVisualizer(tag);
            view->setSimulationTime(t0);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(panelWarnings, 0);
}

} // namespace
