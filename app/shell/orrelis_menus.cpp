/*
 * Builds the main window's menu bar and keeps the keyboard and the viewpoint list in order
 * afterwards. Plain commands are wired straight to a method of the window, the view or the
 * settings. On/off switches come from two tables and are bound both ways to the settings, while
 * entries of which one is ticked at a time carry an enum value as their data, which the handlers
 * in the window read back. The view, the settings, the catalog and the full screen and resize
 * actions must exist before setupMenus runs. Later catalog changes reach the menu bar through
 * updateViewpointsMenu, which refills its menu without new connections.
 */
#include "app/shell/orrelis.h"

#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_error.h"
#include "app/view/universe_view.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

namespace {

// A display switch bound both ways to a menu entry.
struct MenuToggle {
    // The untranslated English text; addToggles passes it to tr. An "&" marks the letter that
    // picks the entry from the keyboard.
    const char* text;
    // Null when the entry has no shortcut.
    const char* shortcut;
    // Read once, while the menu is built, for the first tick.
    bool (SimulationSettings::*get)() const;
    // Called with the new tick when the user chooses the entry.
    void (SimulationSettings::*set)(bool);
    // Moves the tick when the setting changes by any other way.
    void (SimulationSettings::*changed)(bool);
};

// The entries appear in the menu in table order. The context given to QT_TRANSLATE_NOOP must stay
// "Orrelis": the texts are looked up later by the tr of that class, and under another context no
// translation would be found.
const MenuToggle kGraphicsToggles[] = {
    { QT_TRANSLATE_NOOP("Orrelis", "&Milky Way"), nullptr, &SimulationSettings::milkyWayVisibility,
        &SimulationSettings::setMilkyWayVisibility, &SimulationSettings::milkyWayVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Clouds"), nullptr, &SimulationSettings::cloudsVisibility,
        &SimulationSettings::setCloudsVisibility, &SimulationSettings::cloudsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Atmospheres"), "Ctrl+A", &SimulationSettings::atmospheresVisibility,
        &SimulationSettings::setAtmosphereVisibility, &SimulationSettings::atmospheresVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Eclipse Shadows"), nullptr, &SimulationSettings::eclipseShadowsVisibility,
        &SimulationSettings::setEclipseShadowsVisibility, &SimulationSettings::eclipseShadowsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Other &Shadows"), nullptr, &SimulationSettings::shadowsVisibility,
        &SimulationSettings::setShadowsVisibility, &SimulationSettings::shadowsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Reflections"), nullptr, &SimulationSettings::reflectionsVisibility,
        &SimulationSettings::setReflectionsVisibility, &SimulationSettings::reflectionsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Sun &Glare"), nullptr, &SimulationSettings::sunGlareVisibility,
        &SimulationSettings::setSunGlareVisibility, &SimulationSettings::sunGlareVisibilityChanged },
};

// Entries of the Guides menu, built and bound by the same two steps as the graphics ones. A new
// switch needs just a row here, as long as the settings have a getter, a setter and a change
// signal for it.
const MenuToggle kGuideToggles[] = {
    { QT_TRANSLATE_NOOP("Orrelis", "Planet &Orbits"), "Ctrl+Z", &SimulationSettings::planetOrbitsVisibility,
        &SimulationSettings::setPlanetOrbitsVisibility, &SimulationSettings::planetOrbitsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "E&quatorial Grid"), nullptr, &SimulationSettings::equatorialGridVisibility,
        &SimulationSettings::setEquatorialGridVisibility, &SimulationSettings::equatorialGridVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Ecliptic"), nullptr, &SimulationSettings::eclipticVisibility,
        &SimulationSettings::setEclipticVisibility, &SimulationSettings::eclipticVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Center Indicator"), nullptr, &SimulationSettings::centerIndicatorVisibility,
        &SimulationSettings::setCenterIndicatorVisibility, &SimulationSettings::centerIndicatorVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Info text"), nullptr, &SimulationSettings::infoTextVisibility,
        &SimulationSettings::setInfoTextVisibility, &SimulationSettings::infoTextVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Labels"), nullptr, &SimulationSettings::labelsVisibility,
        &SimulationSettings::setLabelsVisibility, &SimulationSettings::labelsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Lat/Long Labels"), nullptr, &SimulationSettings::latLongLabelsVisibility,
        &SimulationSettings::setLatLongLabelsVisibility, &SimulationSettings::latLongLabelsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Surface Feature Labels"), nullptr, &SimulationSettings::surfaceLabelsVisibility,
        &SimulationSettings::setSurfaceLabelsVisibility, &SimulationSettings::surfaceLabelsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Observation Labels"), nullptr, &SimulationSettings::observationLabelsVisibility,
        &SimulationSettings::setObservationLabelsVisibility, &SimulationSettings::observationLabelsVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Constellation &Figures"), nullptr,
        &SimulationSettings::constellationFiguresVisibility, &SimulationSettings::setConstellationFiguresVisibility,
        &SimulationSettings::constellationFiguresVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Constellation &Names"), nullptr, &SimulationSettings::constellationNamesVisibility,
        &SimulationSettings::setConstellationNamesVisibility,
        &SimulationSettings::constellationNamesVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "&Star Names"), nullptr, &SimulationSettings::starNamesVisibility,
        &SimulationSettings::setStarNamesVisibility, &SimulationSettings::starNamesVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Status Messages"), nullptr, &SimulationSettings::statusMessagesVisibility,
        &SimulationSettings::setStatusMessagesVisibility, &SimulationSettings::statusMessagesVisibilityChanged },
    { QT_TRANSLATE_NOOP("Orrelis", "Spice Messages"), nullptr, &SimulationSettings::spiceMessagesVisibility,
        &SimulationSettings::setSpiceMessagesVisibility, &SimulationSettings::spiceMessagesVisibilityChanged },
};

// The text must already be translated. The menu owns the action it makes, so callers keep the
// pointer only to change or connect the entry later.
QAction* addEntry(QMenu* menu, const QString& text, const char* shortcut = nullptr)
{
    QAction* action = menu->addAction(text);
    if (shortcut) {
        action->setShortcut(QKeySequence(QLatin1String(shortcut)));
    }
    return action;
}

// The data is the enum value that the group's handler casts back, and by which actionWithData
// finds the entry again. An action group is exclusive unless told otherwise, so ticking one entry
// unticks the rest.
QAction* addGroupEntry(QMenu* menu, QActionGroup* group, const QString& text, int data, const char* shortcut = nullptr)
{
    QAction* action = addEntry(menu, text, shortcut);
    action->setCheckable(true);
    action->setData(data);
    group->addAction(action);
    return action;
}

} // namespace

// Meant to run once, as a second call would add every menu again. First ticks are set with
// setChecked, which does not emit triggered, so building the menus does not carry out commands.
void Orrelis::setupMenus()
{
    QMenuBar* bar = menuBar();

    m_recentScriptsMenu = new QMenu(tr("&Run Recent"), this);
    m_recentScriptsMenu->setEnabled(false);
    // One connection on the menu serves whatever entries it gets; the signal hands over the chosen
    // action.
    connect(m_recentScriptsMenu, &QMenu::triggered, this, &Orrelis::runRecentScript);

    QMenu* fileMenu = bar->addMenu(tr("&File"));
    QAction* copyUrlAction = addEntry(fileMenu, tr("Copy State &URL to Clipboard"), "Ctrl+U");
    connect(copyUrlAction, &QAction::triggered, this, &Orrelis::copyStateUrlToClipboard);
    connect(addEntry(fileMenu, tr("&Save Screenshot"), "Ctrl+S"), &QAction::triggered, this, &Orrelis::saveScreenShot);
    QAction* copyScreenshotAction = addEntry(fileMenu, tr("&Copy Screenshot to Clipboard"), "Shift+Ctrl+C");
    connect(copyScreenshotAction, &QAction::triggered, m_view, &UniverseView::copyNextFrameToClipboard);
    fileMenu->addSeparator();
    fileMenu->addMenu(m_recentScriptsMenu);
    fileMenu->addSeparator();
    connect(addEntry(fileMenu, tr("&Open Catalog..."), "Ctrl+O"), &QAction::triggered, this, &Orrelis::loadCatalog);
    m_unloadAction = addEntry(fileMenu, tr("&Unload Last Catalog"), "Ctrl+W");
    m_unloadAction->setEnabled(false);
    connect(m_unloadAction, &QAction::triggered, this, &Orrelis::unloadLastCatalog);
    updateUnloadAction();
    fileMenu->addSeparator();
    m_spiceLogAction = addEntry(fileMenu, tr("Open &Spice Error Log"), "Shift+Ctrl+E");
    // Errors can be reported before this menu is built, so the first state comes from the count so
    // far: with none the entry starts disabled.
    m_spiceLogAction->setEnabled(SpiceError::instance()->reportCount() > 0);
    connect(m_spiceLogAction, &QAction::triggered, this, &Orrelis::openSpiceLogDialog);
    connect(addEntry(fileMenu, tr("&Quit")), &QAction::triggered, this, &Orrelis::quit);

    QMenu* timeMenu = new QMenu(tr("&Time"), this);
    connect(addEntry(timeMenu, tr("Set &Time..."), "Ctrl+T"), &QAction::triggered, this, &Orrelis::setTime);
    connect(addEntry(timeMenu, tr("&Current time")), &QAction::triggered, m_view, &UniverseView::setCurrentTime);
    bar->addMenu(timeMenu);
    QMenu* timeDisplayMenu = timeMenu->addMenu(tr("&Time Display"));
    auto* timeDisplayGroup = new QActionGroup(this);
    // The tick only marks the entry; the view is told of a time display when the user chooses one.
    addGroupEntry(timeDisplayMenu, timeDisplayGroup, tr("UTC"), UniverseView::TimeDisplayUtc)->setChecked(true);
    addGroupEntry(timeDisplayMenu, timeDisplayGroup, tr("Local"), UniverseView::TimeDisplayLocal);
    addGroupEntry(timeDisplayMenu, timeDisplayGroup, tr("Multiple"), UniverseView::TimeDisplayMultiple);
    connect(timeDisplayGroup, &QActionGroup::triggered, this, &Orrelis::setTimeDisplay);
    timeMenu->addSeparator();
    QAction* pauseAction = addEntry(timeMenu, tr("&Pause"), "Ctrl+P");
    pauseAction->setCheckable(true);
    // The triggered signal carries the new tick, so ticking the entry calls setPauseState(true)
    // and unticking it setPauseState(false).
    connect(pauseAction, &QAction::triggered, m_settings, &SimulationSettings::setPauseState);
    connect(addEntry(timeMenu, tr("&10x Faster"), "Ctrl+L"), &QAction::triggered, this, &Orrelis::faster);
    connect(addEntry(timeMenu, tr("&10x Slower"), "Ctrl+K"), &QAction::triggered, this, &Orrelis::slower);
    connect(addEntry(timeMenu, tr("2x Faster"), "Ctrl+Shift+L"), &QAction::triggered, this, &Orrelis::faster2);
    connect(addEntry(timeMenu, tr("2x Slower"), "Ctrl+Shift+K"), &QAction::triggered, this, &Orrelis::slower2);
    connect(addEntry(timeMenu, tr("Back One Day"), "Ctrl+["), &QAction::triggered, this, &Orrelis::backDay);
    connect(addEntry(timeMenu, tr("Forward One Day"), "Ctrl+]"), &QAction::triggered, this, &Orrelis::forwardDay);
    connect(addEntry(timeMenu, tr("Back One Year"), "Ctrl+Shift+["), &QAction::triggered, this, &Orrelis::backYear);
    connect(
        addEntry(timeMenu, tr("Forward One Year"), "Ctrl+Shift+]"), &QAction::triggered, this, &Orrelis::forwardYear);
    connect(addEntry(timeMenu, tr("&Reverse"), "Ctrl+J"), &QAction::triggered, this, &Orrelis::reverseTime);

    QMenu* cameraMenu = bar->addMenu(tr("&Camera"));
    connect(
        addEntry(cameraMenu, tr("&Find Object..."), "Ctrl+F"), &QAction::triggered, m_view, &UniverseView::findObject);
    connect(addEntry(cameraMenu, tr("Set &Center"), "Ctrl+C"), &QAction::triggered, m_view,
        &UniverseView::setCenterToSelectedObject);
    connect(addEntry(cameraMenu, tr("&Goto Selected Object"), "Ctrl+G"), &QAction::triggered, m_view,
        &UniverseView::gotoSelectedObject);
    connect(addEntry(cameraMenu, tr("&Jump to Point of View"), "Ctrl+V"), &QAction::triggered, m_view,
        &UniverseView::jumpToPointOfView);
    connect(addEntry(cameraMenu, tr("Show/Hide Selected Object"), "Ctrl+-"), &QAction::triggered, m_view,
        &UniverseView::toggleSelectedObject);
    auto* frameGroup = new QActionGroup(this);
    m_inertialFrameAction
        = addGroupEntry(cameraMenu, frameGroup, tr("&Inertial Frame"), SimulationSettings::Inertial, "Ctrl+I");
    m_inertialFrameAction->setChecked(true);
    // Set together with the first tick, so setObserverFrame has an entry to go back to even when
    // the first choice is refused.
    m_tickedFrameAction = m_inertialFrameAction;
    m_bodyFixedFrameAction
        = addGroupEntry(cameraMenu, frameGroup, tr("&Body Fixed Frame"), SimulationSettings::BodyFixed, "Ctrl+B");
    m_synodicFrameAction
        = addGroupEntry(cameraMenu, frameGroup, tr("&Synodic Frame"), SimulationSettings::Synodic, "Ctrl+Y");
    m_lockedFrameAction
        = addGroupEntry(cameraMenu, frameGroup, tr("&Locked Frame"), SimulationSettings::Locked, "Ctrl+Shift+Y");
    m_vectorBasedFrameAction
        = addGroupEntry(cameraMenu, frameGroup, tr("&Vector Based Frame"), SimulationSettings::VectorBased);
    // Hidden until onObserverFrameChanged reports that this frame is in force, so the user cannot
    // pick it from another frame.
    m_vectorBasedFrameAction->setVisible(false);
    connect(frameGroup, &QActionGroup::triggered, this, &Orrelis::setObserverFrame);
    // The way back from the settings, connected once all the frame entries exist. A choice goes
    // from the entry to setObserverFrame, on to the view and the setting, and returns here to be
    // ticked.
    connect(m_settings, &SimulationSettings::observerFrameChanged, this, &Orrelis::onObserverFrameChanged);
    m_viewpointsMenu = cameraMenu->addMenu(tr("&Viewpoints"));
    // The name is read from the action's data, since the shown text may have doubled "&" signs.
    // Being connected to the menu and not to its entries, this survives each refill.
    connect(m_viewpointsMenu, &QMenu::triggered, this,
        [this](QAction* action) { m_view->setViewpoint(action->data().toString()); });
    // The first filling; it must follow the creation of the menu, without which the call returns
    // at once.
    updateViewpointsMenu();

    QMenu* graphicsMenu = bar->addMenu(tr("&Graphics"));
    // Holds the entries made but not yet bound. The pointers lead into the constant tables above,
    // which outlive this list.
    std::vector<std::pair<QAction*, const MenuToggle*>> toggles;
    auto addToggles = [&](QMenu* menu, const MenuToggle* begin, const MenuToggle* end) {
        for (const MenuToggle* toggle = begin; toggle != end; ++toggle) {
            QAction* action = addEntry(menu, tr(toggle->text), toggle->shortcut);
            action->setCheckable(true);
            // The tick is taken from the setting before anything is connected, so it writes
            // nothing back.
            action->setChecked((m_settings->*toggle->get)());
            toggles.emplace_back(action, toggle);
        }
    };
    // Joins each gathered entry to its setting in both directions. A click calls the setter, whose
    // change signal sets a tick that is already right; a change from elsewhere moves the tick, and
    // as setChecked does not emit triggered, the setter is not called again.
    auto bindToggles = [&] {
        for (const auto& [action, toggle] : toggles) {
            connect(action, &QAction::triggered, m_settings, toggle->set);
            connect(m_settings, toggle->changed, action, &QAction::setChecked);
        }
        // The list is used twice, for the 7 graphics entries and then for the 14 guide entries.
        // Without this, the second call would bind the graphics entries again, and each click on
        // one would call its setter twice.
        toggles.clear();
    };
    addToggles(graphicsMenu, std::begin(kGraphicsToggles), std::end(kGraphicsToggles));
    graphicsMenu->addSeparator();
    QMenu* starStyleMenu = graphicsMenu->addMenu(tr("Star Style"));
    m_starStyleGroup = new QActionGroup(this);
    addGroupEntry(starStyleMenu, m_starStyleGroup, tr("&Points"), SimulationSettings::Points);
    m_gaussianStarsAction
        = addGroupEntry(starStyleMenu, m_starStyleGroup, tr("&Gaussian"), SimulationSettings::Gaussian);
    // A tick to fall back on: it stays if the stored style has no entry in this group.
    m_gaussianStarsAction->setChecked(true);
    m_spikedStarsAction = addGroupEntry(starStyleMenu, m_starStyleGroup, tr("Gaussian with &diffraction spikes"),
        SimulationSettings::GaussianWithSpikes);
    // Called by hand because the change signal is connected only further down, and the style may
    // have been set before the menus were built.
    onStarStyleChanged(m_settings->starStyle());
    QMenu* stereoMenu = graphicsMenu->addMenu(tr("Stereo Mode"));
    m_stereoModeGroup = new QActionGroup(this);
    addGroupEntry(stereoMenu, m_stereoModeGroup, tr("Stereo Disabled"), SimulationSettings::Mono, "Shift+Ctrl+M")
        ->setChecked(true);
    addGroupEntry(stereoMenu, m_stereoModeGroup, tr("Side-by-side"), SimulationSettings::SideBySide, "Shift+Ctrl+S");
    addGroupEntry(
        stereoMenu, m_stereoModeGroup, tr("Anaglyph (Red-Cyan)"), SimulationSettings::AnaglyphRedCyan, "Shift+Ctrl+A");
    bindToggles();
    connect(m_starStyleGroup, &QActionGroup::triggered, this, &Orrelis::setStarStyle);
    connect(m_settings, &SimulationSettings::starStyleChanged, this, &Orrelis::onStarStyleChanged);
    connect(m_stereoModeGroup, &QActionGroup::triggered, this, &Orrelis::setStereoMode);
    connect(m_settings, &SimulationSettings::stereoModeChanged, this, &Orrelis::onStereoModeChanged);

    QMenu* guidesMenu = bar->addMenu(tr("&Guides"));
    addToggles(guidesMenu, std::begin(kGuideToggles), std::end(kGuideToggles));
    guidesMenu->addSeparator();
    connect(addEntry(guidesMenu, tr("&Plot Trajectory"), "Shift+Ctrl+Z"), &QAction::triggered, this,
        &Orrelis::plotTrajectory);
    connect(addEntry(guidesMenu, tr("&Plot Trajectory in Observer Frame"), "Shift+Alt+Ctrl+Z"), &QAction::triggered,
        this, &Orrelis::plotTrajectoryObserver);
    bindToggles();

    QMenu* windowMenu = bar->addMenu(tr("&Window"));
    // This action and the four resize ones are not made here, only shown and connected, so they
    // must have been created before.
    windowMenu->addAction(m_fullScreenAction);
    // The new tick arrives as the argument: ticked means full screen, unticked the normal window.
    connect(m_fullScreenAction, &QAction::triggered, this, &Orrelis::setFullScreen);
    windowMenu->addSeparator();
    windowMenu->addAction(m_resizeXgaAction);
    connect(m_resizeXgaAction, &QAction::triggered, this, &Orrelis::resizeToXGA);
    windowMenu->addAction(m_resizeSxgaAction);
    connect(m_resizeSxgaAction, &QAction::triggered, this, &Orrelis::resizeToSXGA);
    windowMenu->addAction(m_resize720pAction);
    connect(m_resize720pAction, &QAction::triggered, this, &Orrelis::resizeTo720p);
    windowMenu->addAction(m_resize1080pAction);
    connect(m_resize1080pAction, &QAction::triggered, this, &Orrelis::resizeTo1080p);

    QMenu* helpMenu = bar->addMenu(tr("&Help"));
    connect(addEntry(helpMenu, tr("About QtOrrelis")), &QAction::triggered, this, &Orrelis::about);

    auto* galleryAction = new QAction(tr("Worlds Gallery"), this);
    galleryAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    connect(galleryAction, &QAction::triggered, m_view, &UniverseView::toggleGallery);
    // The gallery has no menu entry, so belonging to the window is what makes its shortcut work.
    addAction(galleryAction);
    // This action and the next are in the File menu too; adding them to the window keeps their
    // shortcuts from depending on that menu alone.
    addAction(copyScreenshotAction);
    addAction(copyUrlAction);

    // The search goes down through all children, so submenus such as Time Display are reached as
    // well. It has to come after the last menu is made, since one added later would be missed.
    for (QMenu* menu : findChildren<QMenu*>()) {
        // Menus are windows of their own: they take the main window's dark
        // palette only when asked to.
        menu->setAttribute(Qt::WA_WindowPropagation);
    }
    for (QAction* title : bar->actions()) {
        if (QMenu* menu = title->menu()) {
            // Queued because aboutToHide is emitted while the menu is still open: a direct call
            // would find it as the active popup and return without doing anything. Only the menus
            // titled on the bar need this, not their submenus.
            connect(menu, &QMenu::aboutToHide, this, &Orrelis::returnKeysToView, Qt::QueuedConnection);
        }
    }
    // Also covers changes of the keyboard's window that involve no menu; the window passed by the
    // signal is not needed and is dropped.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &Orrelis::returnKeysToView);
}

// Gives the keyboard back to the view in two cases: the menu bar holds it, or the main window's
// own window does. It is called after many events that need no action, so it must stay harmless
// when neither case applies.
void Orrelis::returnKeysToView()
{
    // A menu that is still open, or one opened right after another closed, needs the keys itself.
    if (QApplication::activePopupWidget()) {
        return;
    }
    // A menu closed with Escape leaves the bar holding the keyboard to walk its
    // titles, where letters typed over the scene would open menus and choose
    // entries; the keys go back to the view unless another menu opened.
    if (menuBar()->hasFocus()) {
        centralWidget()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A click on the bar hands the keyboard to the main window's own window,
    // which without a window manager keeps it once the menu closed: its only
    // widget that takes keys is the view's, which needs its own window to
    // have the keyboard.
    QWindow* own = windowHandle();
    // There is no window handle until the native window has been created. If a widget other than
    // the central one has the focus, it keeps the keys.
    if (own && QGuiApplication::focusWindow() == own && (!focusWidget() || focusWidget() == centralWidget())) {
        m_view->requestActivate();
    }
}

// Rebuilds the whole list from the catalog, so it can be called as often as the catalog changes,
// and also before setupMenus has made the menu.
void Orrelis::updateViewpointsMenu()
{
    if (!m_viewpointsMenu) {
        return;
    }
    // Deletes the old entries, which belong to this menu, so no pointer to one may be kept across
    // a refill.
    m_viewpointsMenu->clear();
    for (const QString& name : m_catalog->viewpointNames()) {
        // A name is shown as it is: an "&" in it marks no shortcut letter.
        QAction* action = m_viewpointsMenu->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // Keeps the name unaltered for the lookup: "A&B" is added as "A&&B", is shown as "A&B",
        // and reaches setViewpoint as "A&B".
        action->setData(name);
    }
    // With no viewpoints the menu is greyed out instead of opening empty; a later refill with
    // names enables it again.
    m_viewpointsMenu->setEnabled(!m_viewpointsMenu->isEmpty());
}
