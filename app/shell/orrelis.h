#pragma once

#include "app/shell/spice_log_dialog.h"
#include "app/units/measurement_units.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/counted_ptr.h"

#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

class CatalogLoader;
class HelpCatalog;
class LoadedCatalog;
class QAction;
class QActionGroup;
class QImage;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QMLOrrelisWrapper;
class QMLUniverseViewWrapper;
class ScriptingApi;
class UniverseCatalog;
class UniverseCatalogObject;
class UniverseView;

Q_DECLARE_METATYPE(MeasurementSystem)

namespace tavril {
class Entity;
class StarCatalog;
class Universe;
}

// The size of a video size name: "wvga" 854 × 480, "vga" 640 × 480, "xga"
// 1024 × 768, "sxga" 1280 × 960, "720p" 1280 × 720, "1080p" 1920 × 1080 and
// "wqhd" 2560 × 1440 (exact, letter case counts); an empty size for any other.
QSize videoSizeFromName(const QString& name);

// The program's main window and the owner of its long-lived objects: the
// universe, the object catalog, the view, the catalog loader and the
// settings. The catalogs load once the view's graphics are ready.
class Orrelis : public QMainWindow {
    Q_OBJECT
public:
    // The star file, the planetary ephemeris and the start-up catalogs are
    // read relative to the current (data) directory; catalogs named on the
    // command line relative to `startDirectory`, the folder the program was
    // started in. Shows the window.
    explicit Orrelis(const QString& startDirectory);
    ~Orrelis() override;

    // Catalog messages that arrive after their load (texture refusals,
    // element-set refreshes) this close together show in one log: the
    // loader reads the textures of a new scene in a burst.
    static constexpr int kLateMessageGatherMs = 500;

    // The second start-up step, after construction: the network access with
    // its disk cache, and the request of the announcement page when the
    // stored "AnnouncementServer" names a server.
    void initialize();

    tavril::Universe* universe() const { return m_universe.get(); }
    UniverseCatalog* catalog() const { return m_catalog; }
    UniverseView* view() const { return m_view; }
    CatalogLoader* loader() const { return m_loader; }
    SimulationSettings* settings() const { return m_settings; }
    HelpCatalog* helpCatalog() const { return m_helpCatalog; }
    // The objects the panels reach as "orrelApp", "universeView" and "universeCatalog".
    QMLOrrelisWrapper* appWrapper() const { return m_appWrapper; }
    QMLUniverseViewWrapper* viewWrapper() const { return m_viewWrapper; }
    UniverseCatalogObject* catalogObject() const { return m_catalogObject; }
    // Null before initialize().
    QNetworkAccessManager* networkManager() const { return m_networkManager; }
    // The catalogs loaded by the user or the start-up (the last is unloaded
    // first) and the solar-system catalog.
    const QList<LoadedCatalog*>& loadedCatalogs() const { return m_loadedCatalogs; }
    const QList<LoadedCatalog*>& baseCatalogs() const { return m_baseCatalogs; }
    // Whether a list holds a record of the file (a relative name resolves
    // against the data directory).
    bool isCatalogLoaded(const QString& fileName) const;

    bool hideToolBar() const { return m_hideToolBar; }
    bool autoHideToolBar() const { return m_autoHideToolBar; }
    QString videoSize() const { return m_videoSize; }
    // Stores the video size name; emits videoSizeChanged when it differs.
    void setVideoSize(const QString& name);
    // Makes the system the process-wide one; emits measurementSystemChanged
    // when it differs from the current one.
    void setMeasurementSystem(MeasurementSystem system);
    // The absolute path of the file in "../../../../scripting", or else in
    // "scripting" (relative to the current directory), whichever directory
    // exists first; empty when the file is not there.
    QString scriptingDirectory(const QString& fileName) const;
    // Null until the menus are built.
    QAction* fullScreenAction() const { return m_fullScreenAction; }
    SpiceLogDialog* spiceLogDialog() { return &m_spiceLogDialog; }

    // Applies the stored display choices (a value that does not read as its
    // key's type, or lies outside its range, takes the key's default) and
    // shows the window normal. Called by the constructor.
    void loadSettings();
    // Stores the display choices; the destructor calls it first. When the
    // file cannot be written, the terminal is told, and unless the program
    // ends by quitOnSignal a message window names it and the reason too;
    // then it returns once the user has closed that.
    void saveSettings();

    // Unloads what the file's record brought in after a fresh load (the
    // record is replaced), keeping its visualizers, viewpoints and scripts
    // registered, then loads the file again.
    void loadAddOn(const QString& fileName);
    // Removes the bodies and kernels of every user-list record of the file;
    // its visualizers, viewpoints and annotation scripts stay registered.
    void unloadAddOn(const QString& fileName);
    // Takes the body out of the scene: its plots go, wherever they are drawn,
    // and so does what other bodies draw toward or about it; a selection of
    // it moves to "Sun" (or is cleared), and a camera centred on it is
    // recentred, where it stands, on the selection or, with none or one drawn
    // nowhere now, on "Sun" (on a new "SSB" entity at the origin while the
    // Sun is drawn nowhere now or is the body); the status line says where.
    // Camera axes that follow the body give way to inertial ones
    // (UniverseView::removeEntity). With moveObserver the camera then turns
    // toward the new centre.
    void removeCatalogBody(tavril::Entity* body, bool moveObserver);

public slots:
    void setHideToolBar(bool hide);
    void setAutoHideToolBar(bool autoHide);
    void quit();
    // Ends as quit does, for a request from outside (SIGTERM at log-out,
    // SIGINT at the terminal) that no one may be there to answer: open
    // dialogs are closed as cancelled, and a failed save of the settings is
    // told on the terminal only.
    void quitOnSignal();
    // "Set Time and Date", through the prompt interface; OK sets the time.
    void setTime();
    // Time scale × 10, × 0.1, × 2, × 0.5 (limits in time_commands.h).
    void faster();
    void slower();
    void faster2();
    void slower2();
    // Simulation time ∓ 86400 s; the UTC year ∓ 1.
    void backDay();
    void forwardDay();
    void backYear();
    void forwardYear();
    void reverseTime();
    void about();
    // Asks for a file name, starting where a user keeps pictures (see
    // screenshotFolder), and saves the view's frame there.
    void saveScreenShot();
    // No recorder: does nothing.
    void recordVideo();
    // Toggles the selected body's trajectory plots (observer-frame plots).
    void plotTrajectory();
    void plotTrajectoryObserver();
    void onStarStyleChanged(SimulationSettings::StarStyle style);
    void setStarStyle(QAction* action);
    void setStereoMode(QAction* action);
    void onStereoModeChanged(SimulationSettings::StereoMode mode);
    void setObserverFrame(QAction* action);
    void setTimeDisplay(QAction* action);
    // Saves the view's frame as saveFrame does.
    void saveScreenShotToFile(const QString& file);
    // No script host: these do nothing.
    void runRecentScript(QAction* action);
    void runScriptFile(const QString& fileName);
    void haltScript();
    // Activates the window and applies the state URL; one that arrives before
    // the first-frame load is kept and applied by it.
    void activateOrrelUrl(const QString& url);
    void setFullScreen(bool on);
    void minimize();
    // Window sizes in device pixels (divided by the integer device pixel ratio).
    void resizeTo720p();
    void resizeTo1080p();
    void resizeToXGA();
    void resizeToSXGA();
    // The size of videoSizeFromName; an unknown name changes nothing.
    void resizeToResolution(const QString& resolution);
    void onObserverFrameChanged(SimulationSettings::ObserverFrame mode);
    // Asks for a script file and stores its path as "ScriptDir"; runs nothing.
    void runScript();
    // The view's state URL, fully encoded, on the clipboard.
    void copyStateUrlToClipboard();

public slots:
    void loadCommandLineCatalogs();
    // Loads a catalog file and records what it brought; an unreadable file
    // is reported and changes nothing. Loading a recorded file again
    // replaces its record.
    void loadCatalogFile(const QString& fileName);
    // Unloads the recorded catalog of the file (a relative name resolves
    // against the data directory), searching the user list and then the base
    // list; false, with a debug line, when no record has its path.
    bool unloadCatalog(const QString& fileName, bool moveObserver);
    // Unloads the last catalog of the user list, if any.
    void unloadLastCatalog();
    // "&Open Catalog...": asks for a file, loads it and stores its path.
    void loadCatalog();
    // Swaps the solar-system catalog and reloads the user catalogs over it,
    // keeping the view. Does nothing before the first-frame load.
    void onBodiesSpiceDrivenChanged(bool isSpiceDriven);
    void loadCatalogs();
    void checkForCommandLineURL();
    void checkForScript();
    void openSpiceLogDialog();
    void onSpiceLogDialogFinished(int result);
    void onErrorLogChanged();
    // Sorts a finished reply of the window's own requests. Only a complete
    // reply with a 2xx status is read: the announcement page, bounded for the
    // panels (boundedRichText), is stored as the help page "announcement" and
    // announced; any other goes to the element-set reader, and the sets it
    // lacked or could not read go to the catalog message log. A reply
    // stopped by a limit, a failed one and any other status are dropped with
    // a debug line and reported: a failed announcement on the view's status
    // line, failed element sets in the catalog message log.
    void processReceivedResource(QNetworkReply* reply);
    // A texture file that will not be shown (the texture loader reads files
    // after the catalog that named them has loaded): the line "Error loading
    // texture file <file> for '<requester>': <reason>" goes to the catalog
    // message log; without a requester, the line has no "for".
    void reportTextureRefusal(const QString& fileName, const QString& reason, const QString& requester);
    // Textures of a model or catalog item that wait for room in the texture
    // memory budget while in view: one line naming it, "Some textures of
    // <requester> are not shown: ...", goes to the catalog message log.
    void reportTexturesHeldBack(const QString& requester);
    // A line for the catalog message log that comes after the load that
    // caused it; the lines that arrive within kLateMessageGatherMs show in
    // one log, and none opens while another log is open. An empty line is
    // no message.
    void reportLateCatalogMessage(const QString& line);

signals:
    void hideToolBarChanged();
    void autoHideToolBarChanged();
    void videoSizeChanged(const QString& videoSize);
    void measurementSystemChanged(MeasurementSystem system);
    // Emitted each time an announcement page is stored.
    void announcementReceived(const QString& text);
    // Emitted after the user list may have changed: a catalog loaded,
    // reloaded or unloaded by any command.
    void loadedCatalogsChanged();

protected:
    bool event(QEvent* event) override;

private:
    // Where Save Screenshot's dialog opens: the folder last saved to (in this
    // run or an earlier one, stored as "ScreenshotDir") while it exists, else
    // the pictures folder, else the home folder.
    QString screenshotFolder() const;
    // Saves a frame of the view under the file name, with ".png" added to a
    // name without a suffix, in the format of the suffix. A failure says so
    // with its reason on the view's status line. The name saved under; empty
    // when nothing was saved.
    QString saveFrame(const QImage& frame, const QString& file);
    // Builds the menu bar and the window's shortcuts, once.
    void setupMenus();
    // Gives the keyboard back to the view when the last open menu closed and
    // left the menu bar with it, or when the main window's own window took it.
    void returnKeysToView();
    // Resizes to the size in device pixels.
    void resizeToDevicePixels(const QSize& size);
    void createUniverse();
    void setupBuiltinEphemerides();
    // Names the catalog's stars on the sky layer "star names" (hidden until
    // the view shows it), drawn in the view's label font.
    void loadStarNames(const QString& fileName, tavril::StarCatalog* catalog);
    // Adds a tile to the view's gallery for every entry of the list file.
    void loadGallery(const QString& fileName);
    void showCatalogMessageLog(const QString& log);
    // Also emits loadedCatalogsChanged: every change of the user list calls it.
    void updateUnloadAction();
    // Applies the stored settings that live on catalog bodies (the Earth's
    // map month, the planets' orbits) to the bodies loaded now.
    void applySettingsToCatalogBodies();
    // One entry per viewpoint the catalogs have loaded, by name; disabled
    // while there is none. Run after every catalog load and unload.
    void updateViewpointsMenu();
    // Loads the file and moves its new record from the user list to the base list.
    void loadSolarSystemCatalog(const QString& fileName);
    // The status line after the record was unloaded by hand: what left the
    // scene with it, the surface feature labels of a required file included,
    // which would otherwise vanish without a word.
    static QString unloadedMessage(const LoadedCatalog& record, int unloadedKernels);
    // What taking a record's contents out of the scene did beyond it: the
    // SPICE kernels unloaded with it, and what the status line said of the
    // camera meanwhile (where it went off a centre that left, and axes that
    // followed a body that left, given way to inertial ones), in sentences
    // joined by ". " (else empty).
    struct CatalogRemoval {
        QStringList unloadedKernels;
        QString cameraNote;
    };
    // The five steps that take one record's contents out of the scene.
    CatalogRemoval removeCatalogContents(LoadedCatalog* record, bool moveObserver);
    // Removes the named bodies from the catalog and, as removeCatalogBody
    // does, from the scene, in time linear in the names, the plots and the
    // visualizers. Returns the camera's note as CatalogRemoval holds it.
    QString removeCatalogBodies(const QStringList& names, bool moveObserver);
    // Takes the bodies out of the scene, with their plots and arc plots,
    // and then what the scene still draws toward or about them. Returns the
    // camera's note as CatalogRemoval holds it.
    QString takeBodiesOutOfScene(const std::vector<tavril::Entity*>& bodies, bool moveObserver);
    // Before the bodies leave: a selection among them moves to "Sun" (cleared
    // when the Sun is among them or there is none), and a camera centred on
    // one of them, or held waiting for one (UniverseView::viewCenter), is
    // recentred as removeCatalogBody says; null bodies are
    // skipped. Returns what it said on the status line of where the camera
    // went; empty when the camera kept its centre.
    QString moveOffLeavingBodies(const std::vector<tavril::Entity*>& bodies, bool moveObserver);
    // One body of takeBodiesOutOfScene, once the selection and the camera
    // are off it: it leaves the universe, and camera axes that follow it
    // with it. Returns what UniverseView::removeEntity said of the camera.
    QString takeBodyOutOfScene(tavril::Entity* body);
    // Fetches the element-set sources the last catalog load asked for, or,
    // with the network not accessible, says so in the "Network Error" box.
    void sendResourceRequests(const QString& fileName);

    tavril::CountedPtr<tavril::Universe> m_universe;
    UniverseCatalog* m_catalog = nullptr;
    UniverseView* m_view = nullptr;
    CatalogLoader* m_loader = nullptr;
    HelpCatalog* m_helpCatalog = nullptr;
    QNetworkAccessManager* m_networkManager = nullptr;
    QList<LoadedCatalog*> m_loadedCatalogs;
    QList<LoadedCatalog*> m_baseCatalogs;
    QAction* m_fullScreenAction = nullptr;
    QAction* m_resize720pAction = nullptr;
    QAction* m_resize1080pAction = nullptr;
    QAction* m_resizeXgaAction = nullptr;
    QAction* m_resizeSxgaAction = nullptr;
    QAction* m_spiceLogAction = nullptr;
    QAction* m_inertialFrameAction = nullptr;
    QAction* m_bodyFixedFrameAction = nullptr;
    QAction* m_synodicFrameAction = nullptr;
    QAction* m_lockedFrameAction = nullptr;
    QAction* m_vectorBasedFrameAction = nullptr;
    // The frame entry ticked for the frame the view has: the group ticks an
    // entry when it is chosen, before the view has taken or refused it.
    QAction* m_tickedFrameAction = nullptr;
    QAction* m_gaussianStarsAction = nullptr;
    QAction* m_spikedStarsAction = nullptr;
    QActionGroup* m_starStyleGroup = nullptr;
    QActionGroup* m_stereoModeGroup = nullptr;
    QMenu* m_recentScriptsMenu = nullptr;
    QAction* m_unloadAction = nullptr;
    QMenu* m_viewpointsMenu = nullptr;
    QMLOrrelisWrapper* m_appWrapper = nullptr;
    QMLUniverseViewWrapper* m_viewWrapper = nullptr;
    UniverseCatalogObject* m_catalogObject = nullptr;
    SimulationSettings* m_settings = nullptr;
    // A child of the window, for a script host to find.
    ScriptingApi* m_scriptingApi = nullptr;
    bool m_hideToolBar = false;
    bool m_autoHideToolBar = false;
    QString m_videoSize;
    SpiceLogDialog m_spiceLogDialog;
    bool m_loadingCommandLineCatalogs = false;
    // Set by the first-frame load, which reads the SPICE switch itself.
    bool m_catalogsLoaded = false;
    QString m_startDirectory;
    // A state URL that arrived before the first-frame load ended; that load
    // applies it after "Default Start" and before "-u".
    QUrl m_pendingStateUrl;
    bool m_firstFrameLoadDone = false;
    // Catalog messages that came after their load, not shown yet, and the
    // timer that shows them; whether a catalog message log is open.
    QString m_lateCatalogMessages;
    QTimer* m_lateMessageTimer = nullptr;
    bool m_catalogMessageLogOpen = false;
    // Whether a failed save at the end opens a message window.
    bool m_saveFailureWindow = true;
};
