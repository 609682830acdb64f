/*
 * Builds the main window around an OpenGL view and fills it with catalogs. The constructor makes
 * the universe, settings, object catalog, view and loader in that order, since the later ones are
 * handed the earlier. Catalog loading waits for the view's readyToDisplay signal; each file then
 * passes through loadCatalogFile, which records what was loaded and requests the network resources
 * it named. Replies return to processReceivedResource, and their problems gather in
 * m_lateCatalogMessages until a timer shows them together. Requests need the manager that
 * initialize() creates. The destructor takes the parts down so that users go before what they use.
 */
#include "app/shell/orrelis.h"

#include "app/catalog/catalog_contents.h"
#include "app/catalog/data_file.h"
#include "app/catalog/catalog_loader.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/gallery_list_file.h"
#include "app/catalog/star_catalog_file.h"
#include "app/catalog/star_names_file.h"
#include "app/catalog/universe_catalog.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/spice_error.h"
#include "app/shell/builtin_ephemerides.h"
#include "app/shell/body_object.h"
#include "app/shell/color_scheme_object.h"
#include "app/shell/command_line.h"
#include "app/shell/help_catalog.h"
#include "app/shell/loaded_catalog.h"
#include "app/shell/network_resources.h"
#include "app/shell/panel_network_access_factory.h"
#include "app/shell/panel_resources.h"
#include "app/shell/prompts.h"
#include "app/shell/qml_orrelis_wrapper.h"
#include "app/shell/qml_universe_view_wrapper.h"
#include "app/shell/scripting_api.h"
#include "app/shell/startup_trace.h"
#include "app/shell/stored_settings.h"
#include "app/shell/universe_catalog_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/shell/visualizer_object.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/gallery_overlay.h"
#include "app/view/simulation_settings.h"
#include "app/view/universe_view.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/universe.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOpenGLContext>
#include <QPalette>
#include <QScreen>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QtQml>

#include <cstdio>
#include <memory>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::makeCounted;

namespace {

// 365.25 days of 86400 s: 365.25 * 86400 = 31557600.
constexpr double kJulianYear = 31557600.0; // s
// The built-in Sun covers two centuries from J2000.0 until a catalog replaces it.
constexpr double kBuiltinSunSpan = 200.0 * kJulianYear;
// Tick intervals of the view while the window is shown and hidden (ms).
constexpr int kShownTickInterval = 10;
// A hidden window still ticks, but twice a second instead of a hundred times.
constexpr int kHiddenTickInterval = 500;
// SpiceError's codes for the toolkit's "RETURN" action and "NONE" print.
constexpr int kSpiceErrorActionReturn = 3;
constexpr int kSpiceErrorPrintNone = 5;

// The colours of the panels drawn over the view: light text on a dark
// ground, the accent blue for the entry under the pointer.
QPalette darkWindowPalette(QPalette palette)
{
    // One grey is the base of the panel shades. lighter(130) multiplies its brightness by 1.3 (48
    // becomes about 62) and darker(130) divides by it (48 becomes about 36), so a change of the
    // ground moves the frame shades along with it.
    const QColor ground(0x30, 0x30, 0x30);
    const QColor text(Qt::white);
    const QColor dimmedText(0x80, 0x80, 0x80);
    const QColor accent(0x72, 0xc0, 0xff);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, Qt::black);
        palette.setColor(group, QPalette::Base, ground);
        palette.setColor(group, QPalette::AlternateBase, ground.lighter(130));
        palette.setColor(group, QPalette::Button, ground);
        palette.setColor(group, QPalette::ToolTipBase, ground);
        palette.setColor(group, QPalette::Light, ground.lighter(180));
        palette.setColor(group, QPalette::Midlight, ground.lighter(140));
        palette.setColor(group, QPalette::Mid, ground.darker(130));
        palette.setColor(group, QPalette::Dark, ground.darker(160));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                 QPalette::ToolTipText, QPalette::BrightText }) {
            // Only the disabled group gets grey text; active and inactive share white, so the text
            // does not change when the window loses focus.
            palette.setColor(group, role, disabled ? dimmedText : text);
        }
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
        palette.setColor(group, QPalette::Link, accent);
    }
    return palette;
}

} // namespace

// The panels' types in the module "Orrelis" 1.0, once per process.
static void registerQmlTypes()
{
    // The initializer of a local static runs on the first call only, so a second window in the
    // same process would not register the types again.
    static const bool registered = [] {
        // QML may name this type and use its enumerations, but an attempt to create one fails with
        // the given text: the settings object is the window's own.
        qmlRegisterUncreatableType<SimulationSettings>(
            "Orrelis", 1, 0, "SimulationSettings", QStringLiteral("Use global universeView"));
        qmlRegisterType<BodyObject>("Orrelis", 1, 0, "Body");
        qmlRegisterType<ColorSchemeObject>("Orrelis", 1, 0, "ColorScheme");
        qmlRegisterType<VisualizerObject>("Orrelis", 1, 0, "Visualizer");
        qmlRegisterType<VectorVisualizerObject>("Orrelis", 1, 0, "VectorVisualizer");
        return true;
    }();
    Q_UNUSED(registered);
}

Orrelis::Orrelis(const QString& startDirectory)
    : m_videoSize(QStringLiteral("wvga"))
    , m_spiceLogDialog(this)
    , m_startDirectory(startDirectory)
{
    registerPanelResources();
    // Registered by name so that values of this type can travel in a QVariant and through queued
    // connections.
    qRegisterMetaType<MeasurementSystem>("MeasurementSystem");

    // The window declares that it paints all of its own pixels, so Qt does not erase the
    // background first; an erase before each paint would show as flicker.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setBackgroundRole(QPalette::Window);
    setPalette(darkWindowPalette(palette()));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect screenGeometry = screen->geometry();
        // Four fifths of the screen in each direction, multiplied before dividing to keep the
        // integer result exact: 1920x1080 gives 1536x864, which moveCenter then places at (192,
        // 108).
        QRect windowGeometry(0, 0, screenGeometry.width() * 8 / 10, screenGeometry.height() * 8 / 10);
        windowGeometry.moveCenter(screenGeometry.center());
        setGeometry(windowGeometry);
    }

    // Set before any ephemeris is read: with the return action a failing toolkit routine comes
    // back to its caller, where the default action would end the program. Printing is off too, so
    // errors reach the user through SpiceError's log.
    SpiceError* spiceError = SpiceError::instance();
    spiceError->setErrorAction(kSpiceErrorActionReturn);
    spiceError->setErrorPrint(kSpiceErrorPrintNone);
    spiceError->setErrorDevice(QStringLiteral("NULL"));

    // Comes before the view and the loader, which are both constructed with m_universe, and before
    // the star names, which need its star catalog.
    createUniverse();
    traceStartupStep("star catalog loaded");

    m_settings = new SimulationSettings;
    connect(m_settings, &SimulationSettings::bodiesSpiceDrivenChanged, this, &Orrelis::onBodiesSpiceDrivenChanged);
    connect(&m_spiceLogDialog, &QDialog::finished, this, &Orrelis::onSpiceLogDialogFinished);
    connect(spiceError, &SpiceError::errorLogChanged, this, &Orrelis::onErrorLogChanged);
    // The count the view's surface will use, so that the panel's switch shows what the window has.
    m_settings->setAntialiasingSamples(
        antialiasingSampleCount(storedInt(QSettings(), QStringLiteral("AntialiasingSamples"), 1)));

    m_catalog = new UniverseCatalog;
    m_view = new UniverseView(m_universe, m_catalog, m_settings);
    // Queued: the signal comes from inside the first render pass, and a load
    // may open a modal dialog, whose event loop must not run within that pass.
    connect(m_view, &UniverseView::readyToDisplay, this, &Orrelis::loadCatalogs, Qt::QueuedConnection);
    // The first line of a batch starts the timer and later ones join it, so a burst of failures
    // gives one log instead of a dialog for each.
    m_lateMessageTimer = new QTimer(this);
    m_lateMessageTimer->setSingleShot(true);
    m_lateMessageTimer->setInterval(kLateMessageGatherMs);
    connect(m_lateMessageTimer, &QTimer::timeout, this, [this] {
        // A log open now shows them once it is closed, in a log of their own.
        if (m_catalogMessageLogOpen) {
            // Nothing is lost by returning: the text stays in m_lateCatalogMessages, and
            // showCatalogMessageLog starts the timer again when the open log closes.
            return;
        }
        // Emptied first: the log's dialog runs an event loop that may bring more.
        const QString log = m_lateCatalogMessages;
        m_lateCatalogMessages.clear();
        showCatalogMessageLog(log);
    });
    connect(m_view->textureLoader(), &NetworkTextureLoader::textureRefused, this, &Orrelis::reportTextureRefusal);
    connect(m_view->textureLoader(), &NetworkTextureLoader::texturesHeldBack, this, &Orrelis::reportTexturesHeldBack);
    m_view->setObjectName(QStringLiteral("universeView"));
    m_view->setSurfaceType(QSurface::OpenGLSurface);
    traceStartupStep("view created");

    m_loader = new CatalogLoader(m_universe);
    setupBuiltinEphemerides();
    traceStartupStep("built-in ephemerides read");

    m_scriptingApi = new ScriptingApi(this, this, m_view, m_settings, m_catalog);
    m_scriptingApi->setObjectName(QStringLiteral("scriptingApi"));

    // Needs the view for its label font. The star catalog is null when its file could not be
    // loaded, and the call then does nothing.
    loadStarNames(QStringLiteral("starnames.json"), m_universe->starCatalog());
    traceStartupStep("star names loaded");

    m_helpCatalog = new HelpCatalog(m_catalog);
    m_helpCatalog->loadHelpFiles(QStringLiteral("./help"));

    m_catalogObject = new UniverseCatalogObject(m_catalog);
    m_appWrapper = new QMLOrrelisWrapper(this, m_settings);
    m_viewWrapper = new QMLUniverseViewWrapper(m_view, m_settings);
    registerQmlTypes();
    // Parentless, yet the window's: a script that gets one of them back from
    // a call must not hand it to the collector.
    QObject* const bridges[] = { m_catalogObject, m_appWrapper, m_viewWrapper, m_helpCatalog };
    for (QObject* bridge : bridges) {
        QQmlEngine::setObjectOwnership(bridge, QQmlEngine::CppOwnership);
    }
    // These names are set before main.qml is loaded, so that the bindings in it find them on their
    // first evaluation.
    QQmlContext* panels = m_view->rootContext();
    panels->setContextProperty(QStringLiteral("universeView"), m_viewWrapper);
    panels->setContextProperty(QStringLiteral("universeCatalog"), m_catalogObject);
    panels->setContextProperty(QStringLiteral("orrelApp"), m_appWrapper);
    panels->setContextProperty(QStringLiteral("helpCatalog"), m_helpCatalog);
    PanelNetworkAccessFactory::install(m_view->engine());

    // The container takes ownership of the view and the window takes the container, so m_view must
    // not be deleted directly; the destructor deletes it by way of the central widget.
    setCentralWidget(QWidget::createWindowContainer(m_view));
    setWindowTitle(tr("Orrelis"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/orrel_icon.png")));

    // Parented to the window (the menus do not own their actions).
    m_fullScreenAction = new QAction(tr("Full Screen"), this);
    m_fullScreenAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    m_fullScreenAction->setCheckable(true);
    m_resize1080pAction = new QAction(tr("Size to 1920x1080 (1080p)"), this);
    m_resize720pAction = new QAction(tr("Size to 1280x720 (720p)"), this);
    m_resizeSxgaAction = new QAction(tr("Size to 1280x960 (SXGA)"), this);
    m_resizeXgaAction = new QAction(tr("Size to 1024x768 (XGA)"), this);

    loadSettings();
    traceStartupStep("settings applied");

    // Showing the view leads to its first render and so to readyToDisplay. That connection is
    // queued, so loadCatalogs cannot run before the constructor has finished and the event loop is
    // running.
    m_view->setQmlSource(QStringLiteral("qrc:/main.qml"));
    m_view->show();
    traceStartupStep("panels loaded, view shown");

    setupMenus();

    setCursor(Qt::CrossCursor);
}

Orrelis::~Orrelis()
{
    // Comes first, while the view, the settings and the catalog still exist to be read.
    saveSettings();
    // No reply may arrive into a window being taken apart.
    if (m_networkManager) {
        // Deleting the manager also deletes the replies it owns, and one that ends on the way must
        // not call processReceivedResource. The pointer is null if initialize() never ran.
        disconnect(m_networkManager, nullptr, this, nullptr);
        delete m_networkManager;
        m_networkManager = nullptr;
    }
    // The panels' document goes before the help pages it reads, and those
    // before the object catalog they describe.
    m_view->setSource(QUrl());
    // The root context lives as long as the view's engine, which outlasts the wrappers deleted
    // next, so the names are cleared before their objects go.
    QQmlContext* panels = m_view->rootContext();
    for (const char* name : { "universeView", "universeCatalog", "orrelApp", "helpCatalog" }) {
        panels->setContextProperty(QLatin1String(name), nullptr);
    }
    delete m_appWrapper;
    m_appWrapper = nullptr;
    delete m_viewWrapper;
    m_viewWrapper = nullptr;
    delete m_catalogObject;
    m_catalogObject = nullptr;
    delete m_helpCatalog;
    m_helpCatalog = nullptr;
    // The catalog's objects go first, in the view's context: they may hold
    // its textures. Then the view with its panels, and last what it uses.
    QOpenGLContext* context = m_view->openglContext();
    // A view that never rendered may have no context, and making one current can fail. The objects
    // are deleted in either case, and doneCurrent is called only if this succeeded.
    const bool current = context && context->makeCurrent(m_view);
    for (QList<LoadedCatalog*>* list : { &m_loadedCatalogs, &m_baseCatalogs }) {
        for (LoadedCatalog* record : *list) {
            // The record gives up its list of kernels to the loader, which has to unload them;
            // this is why the loader is deleted only after both lists are empty.
            m_loader->unloadSpiceKernels(record->releaseSpiceKernels());
            delete record;
        }
        list->clear();
    }
    delete m_loader;
    m_loader = nullptr;
    // A body's decorations may refer back to it (a terminator, a plot in its
    // own axes): dropped first, so that every body goes with the catalog.
    for (const QString& name : m_catalog->names()) {
        if (Entity* body = m_catalog->find(name, UniverseCatalog::ExactMatch)) {
            body->clearVisualizers();
        }
    }
    delete m_catalog;
    m_catalog = nullptr;
    // Drops the window's counted reference; the universe itself is destroyed when the last holder
    // lets go.
    m_universe = nullptr;
    if (current) {
        context->doneCurrent();
    }
    // takeCentralWidget hands the container back to the caller, and deleting it deletes the
    // embedded view. The settings follow because the view was constructed with them and may use
    // them until its end.
    delete takeCentralWidget();
    m_view = nullptr;
    delete m_settings;
    m_settings = nullptr;
}

// Sets up the network: a manager with a disk cache, whose finished signal brings the replies to
// one slot. Until this has run, sendResourceRequests returns without sending anything, even if a
// catalog asked for resources.
void Orrelis::initialize()
{
    // Created without a parent; the destructor deletes it, and the cache goes with it as its
    // child.
    m_networkManager = new QNetworkAccessManager;
    auto* cache = new QNetworkDiskCache(m_networkManager);
    const QString cacheDirectory
        = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/catalog");
    QDir().mkpath(cacheDirectory);
    cache->setCacheDirectory(cacheDirectory);
    m_networkManager->setCache(cache);
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &Orrelis::processReceivedResource);

    // The program has no server of its own: without a configured one nothing is sent.
    const QString server = QSettings().value(QLatin1String(kAnnouncementServerKey)).toString();
    const QUrl announcement = announcementUrl(server);
    if (announcement.isValid()) {
        QNetworkRequest request(announcement);
        // Skips the cache in both senses of freshness: the page is news, so a stored copy is not
        // wanted even if it has not expired.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        // Marks the reply as the announcement. processReceivedResource compares this object with
        // the window, while requests for catalog resources leave it unset and are read as element
        // sets.
        request.setOriginatingObject(this);
        getBoundedResource(m_networkManager, request, kMaxAnnouncementBytes);
    } else if (!server.isEmpty()) {
        // An empty setting is the normal case of no server and passes silently; only a text that
        // gives no usable URL is logged.
        qDebug().noquote() << QStringLiteral("AnnouncementServer is not an http or https URL: %1").arg(server);
    }

    updateUnloadAction();
}

// Handles each reply of the manager in three stages: find out whether it failed, report a failure
// to the place that fits its kind, or pass the body on. A failed announcement only changes the
// status line, while a failed element set goes to the late message log.
void Orrelis::processReceivedResource(QNetworkReply* reply)
{
    // The reply is still emitting its finished signal here, so it may not be deleted at once; the
    // deletion waits for the event loop, and the body can be read until this slot returns.
    reply->deleteLater();
    const QString url = reply->url().toString();
    const bool announcement = reply->request().originatingObject() == this;
    qDebug().noquote() << "Resource received: " + url;
    qDebug() << "Was cached: " << reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    QString failure;
    // A limit aborts the reply, which closes it: this comes before the readability test.
    if (!isWithinResourceLimits(reply)) {
        qDebug().noquote() << QStringLiteral("Resource stopped at the size or time limit: %1").arg(url);
        failure = QStringLiteral("stopped at the size or time limit");
    } else {
        // Error pages (404, 500) and redirects that were not followed are no
        // content; only HTTP replies have a status.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A 204 passes and a 301 or 404 does not. A reply without a status passes this test, and
        // its error() alone decides.
        const bool success = !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
        if (reply->error() != QNetworkReply::NoError || !success) {
            failure = status.isValid() ? QStringLiteral("HTTP status %1").arg(status.toInt()) : reply->errorString();
            qDebug().noquote() << QStringLiteral("Resource not received: %1 (%2)").arg(url, failure);
        }
    }
    if (!failure.isEmpty()) {
        if (announcement) {
            // Cuts the address down to its server part, so that the status line stays short.
            const QString server
                = reply->url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
            m_view->setStatusMessage(tr("Announcement not received from %1: %2").arg(server, failure));
        } else {
            reportLateCatalogMessage(m_loader->tleRefreshFailure(url, failure));
        }
        return;
    }
    if (!reply->isReadable()) {
        return;
    }
    if (announcement) {
        // Goes through boundedRichText before anything shows it: markup that loads or runs
        // something is gone, and tables nested too deep have become plain text. The help page and
        // the signal's receivers get the same result.
        const QString page = boundedRichText(QString::fromUtf8(reply->readAll()));
        m_helpCatalog->setHelpText(QStringLiteral("announcement"), page);
        emit announcementReceived(page);
        return;
    }
    // The loader reads the lines straight from the reply. The set is taken in first, then applied,
    // and only then is the loader asked what this source was missing.
    QTextStream stream(reply);
    m_loader->processTleSet(url, &stream);
    for (const QString& problem : m_loader->applyTleUpdates()) {
        reportLateCatalogMessage(problem);
    }
    reportLateCatalogMessage(m_loader->missingTleSets(url));
}

void Orrelis::reportTextureRefusal(const QString& fileName, const QString& reason, const QString& requester)
{
    // Control characters are escaped because a line break in a file name would split the message
    // over several lines of the log.
    const QString file = escapeControlCharacters(fileName);
    reportLateCatalogMessage(requester.isEmpty()
            ? QStringLiteral("Error loading texture file %1: %2").arg(file, reason)
            : QStringLiteral("Error loading texture file %1 for '%2': %3").arg(file, requester, reason));
}

void Orrelis::reportTexturesHeldBack(const QString& requester)
{
    // Both values go into one arg() call, which fills the places in a single pass: a requester
    // whose name contains "%2" keeps it unchanged.
    reportLateCatalogMessage(QStringLiteral(
        "Some textures of %1 are not shown: the textures in view need more than the %2 MiB of texture memory")
                                 .arg(requester, QString::number(m_view->textureLoader()->memoryBudget())));
}

void Orrelis::reportLateCatalogMessage(const QString& line)
{
    // Callers pass on the loader's answers unchecked; an empty one means there is nothing to
    // report.
    if (line.isEmpty()) {
        return;
    }
    m_lateCatalogMessages += line + QLatin1Char('\n');
    // A running timer is not restarted, so a steady flow of messages cannot keep putting off the
    // log.
    if (!m_lateMessageTimer->isActive()) {
        m_lateMessageTimer->start();
    }
}

void Orrelis::openSpiceLogDialog()
{
    // The dialog is shown only if the log could be opened. It is not modal, so the main window
    // stays usable, and its finished signal leads to closeLog.
    if (m_spiceLogDialog.openLog()) {
        m_spiceLogDialog.setModal(false);
        m_spiceLogDialog.show();
    }
}

void Orrelis::onSpiceLogDialogFinished(int result)
{
    Q_UNUSED(result);
    m_spiceLogDialog.closeLog();
}

void Orrelis::onErrorLogChanged()
{
    if (!m_spiceLogAction) {
        return;
    }
    if (!m_spiceLogAction->isEnabled()) {
        m_spiceLogAction->setEnabled(true);
    }
    // Decides the final state: the action stays enabled as long as there are reports and is
    // switched off once the log is empty.
    if (SpiceError::instance()->reportCount() == 0) {
        m_spiceLogAction->setEnabled(false);
    }
}

// Gives the view something to draw before a catalog is read: a barycenter and a Sun centred on it,
// both starting at time 0. The barycenter is made first because the Sun's arc refers to it.
// Without a star catalog file the universe simply has no stars.
void Orrelis::createUniverse()
{
    m_universe = makeCounted<tavril::Universe>();

    auto barycenter = makeCounted<Entity>();
    barycenter->chronology()->setBeginning(0.0);
    auto barycenterArc = makeCounted<tavril::Arc>();
    barycenterArc->setDuration(kJulianYear);
    barycenter->chronology()->addArc(barycenterArc);
    m_universe->addEntity(barycenter);

    auto sun = makeCounted<tavril::Body>();
    sun->setName("Sun");
    auto sunArc = makeCounted<tavril::Arc>();
    sunArc->setCenter(barycenter);
    sunArc->setDuration(kBuiltinSunSpan);
    sun->chronology()->addArc(sunArc);
    sun->chronology()->setBeginning(0.0);
    m_universe->addEntity(sun);

    if (const CountedPtr<tavril::StarCatalog> stars = loadStarCatalog(QStringLiteral("tycho2.stars"))) {
        m_universe->setStarCatalog(stars);
    }
}

void Orrelis::setupBuiltinEphemerides()
{
    registerBuiltinEphemerides(m_loader, QStringLiteral("de406_1800-2100.dat"));
}

void Orrelis::loadStarNames(const QString& fileName, tavril::StarCatalog* catalog)
{
    if (!catalog) {
        return;
    }
    // The leading :: selects the free function; the member of the same name would otherwise hide
    // it. A null result leaves the universe without the layer.
    if (const CountedPtr<tavril::SkyLabelLayer> names = ::loadStarNames(fileName, *catalog)) {
        names->setFont(m_view->textFont(0));
        m_universe->setLayer("star names", names);
    }
}

void Orrelis::loadGallery(const QString& fileName)
{
    GalleryOverlay* gallery = m_view->gallery();
    for (const GalleryListEntry& entry : loadGalleryList(fileName)) {
        // Clamped, so that filtering at a picture's border does not blend in pixels from the
        // opposite edge.
        tavril::TextureMap* picture = m_view->textureLoader()->loadTexture(
            entry.imagePath.toStdString(), tavril::TextureProperties(tavril::TextureProperties::Clamp));
        gallery->addImage(CountedPtr<tavril::TextureMap>(picture), entry.name.toStdString());
    }
}

// Runs after the view's first render. The order matters: the solar system comes first, then
// viewpoints and gallery, then the stored settings, which need bodies to act on, then the user's
// own files. The starting view is chosen last, when everything it may name is loaded.
void Orrelis::loadCatalogs()
{
    traceStartupStep("first frame drawn");
    // Must come before the first loadCatalogFile, which looks for this loader to point its search
    // path at the catalog's directory.
    m_loader->setTextureLoader(CountedPtr<PathRelativeTextureLoader>(m_view->textureLoader()));

    const QString solarSystem = m_settings->bodiesSpiceDriven() ? QStringLiteral("solarsys.json")
                                                                : QStringLiteral("solarsys_nospice.json");
    loadSolarSystemCatalog(solarSystem);
    m_catalogsLoaded = true;
    traceStartupStep("solar system catalog loaded");

    loadCatalogFile(QStringLiteral("start-viewpoints.json"));
    traceStartupStep("start viewpoints loaded");
    loadGallery(QStringLiteral("gallery/gallery.json"));
    traceStartupStep("gallery listed");

    applySettingsToCatalogBodies();

    loadCommandLineCatalogs();

    if (!m_catalog->viewpointNames().isEmpty()) {
        if (Viewpoint* start = m_catalog->findViewpoint(QStringLiteral("Default Start"))) {
            m_view->setViewpoint(start);
        }
    }

    // A state URL is applied after the start viewpoint and so overrides it, and one from the
    // command line comes later still and wins over both. The pending one is cleared so that it is
    // applied only once.
    if (!m_pendingStateUrl.isEmpty()) {
        m_view->setStateFromUrl(m_pendingStateUrl);
        m_pendingStateUrl = QUrl();
    }
    checkForCommandLineURL();
    m_firstFrameLoadDone = true;
    traceStartupStep("catalogs loaded");
    if (lcStartup().isDebugEnabled()) {
        // The slot has to disconnect itself after one frame, but the connection's handle exists
        // only once connect() has returned. The shared pointer lets the lambda hold the place
        // where the handle is then stored.
        auto swapped = std::make_shared<QMetaObject::Connection>();
        *swapped = connect(m_view, &QQuickWindow::frameSwapped, this, [swapped] {
            traceStartupStep("first frame with the catalogs swapped");
            QObject::disconnect(*swapped);
        });
    }
}

void Orrelis::loadCommandLineCatalogs()
{
    const QStringList files = commandLineCatalogFiles(QCoreApplication::arguments());
    if (files.isEmpty()) {
        return;
    }
    // While this is set, messages go to standard output instead of a dialog, so a start with many
    // files is not held up by prompts.
    m_loadingCommandLineCatalogs = true;
    // A name the user typed is found where the user was, as with any command.
    const QDir startDirectory(m_startDirectory);
    for (const QString& file : files) {
        // A relative name is resolved against the start directory, and an absolute one is kept as
        // it is. The result is absolute, so it no longer depends on the current directory.
        loadCatalogFile(QFileInfo(startDirectory, file).absoluteFilePath());
    }
    m_loadingCommandLineCatalogs = false;
}

void Orrelis::checkForCommandLineURL()
{
    const QString url = commandLineStateUrl(QCoreApplication::arguments());
    if (!url.isEmpty()) {
        m_view->setStateFromUrl(QUrl(url, QUrl::TolerantMode));
    }
}

void Orrelis::checkForScript()
{
    // The program has no script host: the option is read and left alone.
    commandLineScript(QCoreApplication::arguments());
}

// Loads one catalog and brings the window in line with it: checks the file, lets the loader read
// it, shows the messages, records the contents for a later unload, puts the bodies into the view
// and sends the requests the catalog made. A file that cannot be opened returns before any search
// path is changed.
void Orrelis::loadCatalogFile(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return;
    }
    // Requests pile up in the loader while it reads; clearing them here means that
    // sendResourceRequests sends only those of this file.
    m_loader->clearResourceRequests();

    // A FIFO or a device is refused without waiting for it; an empty file
    // is a catalog without entries. A file of /proc, whose size of 0 says
    // nothing, goes on to the loader, which names why it refuses it.
    QFile file(fileName);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason);
    const QFileInfo named(fileName);
    const bool sizeless = opening == DataFileOpening::Refused && named.isFile() && named.size() == 0;
    if (opening != DataFileOpening::Opened && opening != DataFileOpening::Empty && !sizeless) {
        // Where a command line's catalogs report their problems.
        if (m_loadingCommandLineCatalogs) {
            showCatalogMessageLog(tr("Could not open file '%1': %2\n").arg(fileName, reason));
        }
        Prompts::current()->warning(
            this, tr("Solar System File Error"), tr("Could not open file '%1'.").arg(fileName));
        return;
    }
    // This opening was only a test; the loader is given the name and reads the file itself.
    file.close();

    const QFileInfo info(fileName);
    // Relative names inside a catalog are meant from its own directory, so the data, model and
    // texture paths are all set to it, and the loader gets the bare file name below.
    m_loader->setDataSearchPath(info.absolutePath());
    m_loader->setModelSearchPath(info.absolutePath());
    // The cast gives null if no texture loader is set or it is of another kind; the texture path
    // is then left alone.
    auto* networkLoader = dynamic_cast<NetworkTextureLoader*>(m_loader->textureLoader());
    if (networkLoader) {
        networkLoader->setLocalSearchPath(info.absolutePath());
    }
    m_loader->clearMessageLog();

    const std::unique_ptr<CatalogContents> contents = m_loader->loadCatalogFile(info.fileName(), m_catalog);
    const QString log = m_loader->messageLog();

    if (!log.isEmpty()) {
        showCatalogMessageLog(log);
    }
    // A catalog that brought nothing gets no record, so it never appears as something to unload.
    if (!contents->isEmpty()) {
        auto* record = new LoadedCatalog(info.absoluteFilePath());
        record->setFileName(info.fileName());
        record->setVisualizers(contents->visualizers);
        record->setViewpointNames(contents->viewpointNames);
        record->setSpiceKernels(contents->spiceKernels);
        record->setAnnotationScriptNames(contents->annotationScriptNames);
        for (const QString& name : contents->bodyNames) {
            record->addBodyName(name);
        }
        // Loading a path again replaces its record and moves it to the end: with A and B loaded, A
        // once more gives B, A. The old record's kernels are released with it. The loop must stop
        // there, as takeAt has shifted the positions.
        for (int i = 0; i < m_loadedCatalogs.size(); ++i) {
            if (m_loadedCatalogs[i]->path() == record->path()) {
                LoadedCatalog* previous = m_loadedCatalogs.takeAt(i);
                m_loader->unloadSpiceKernels(previous->releaseSpiceKernels());
                delete previous;
                break;
            }
        }
        m_loadedCatalogs.append(record);
        updateUnloadAction();
    }

    // Room for the case that each name is a new entity: 10 present and 5 named reserve 15. Bodies
    // that replace existing ones need less.
    m_universe->reserve(m_universe->entityList().size() + std::size_t(contents->bodyNames.size()));
    for (const QString& name : contents->bodyNames) {
        if (Entity* body = m_catalog->find(name, 1)) {
            // Names the catalog cannot find are passed over; the others enter the view together
            // with their catalog information.
            m_view->replaceEntity(CountedPtr<Entity>(body), m_catalog->findInfo(name));
        }
    }

    updateViewpointsMenu();
    sendResourceRequests(fileName);

    if (networkLoader) {
        // Undoes the change above, so that textures asked for later are not looked for in this
        // catalog's directory.
        networkLoader->setLocalSearchPath(QStringLiteral("."));
    }
}

void Orrelis::sendResourceRequests(const QString& fileName)
{
    // A set, so a source named several times in the catalog is fetched once.
    const QSet<QString> requests = m_loader->resourceRequests();
    if (requests.isEmpty() || !m_networkManager) {
        return;
    }
    // Tested once for the whole batch, so the user sees one warning and not one for each URL.
    if (!isNetworkAccessible(m_networkManager)) {
        Prompts::current()->warning(this, tr("Network Error"),
            tr("Network not accessible. Could not receive resource(s) requested by %1. Data may be stale.")
                .arg(fileName));
        return;
    }
    qDebug() << "Resource requests:";
    for (const QString& url : requests) {
        QNetworkRequest request { QUrl(url) };
        // A cached copy serves while it is still fresh, and a stale one is checked with the
        // server; element sets, unlike the announcement, need no new download at each start.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
        const QNetworkReply* reply = getBoundedResource(m_networkManager, request, resourceLimits().maxBytes);
        qDebug().noquote() << url + " -> " + reply->url().toString();
    }
}

void Orrelis::showCatalogMessageLog(const QString& log)
{
    if (m_loadingCommandLineCatalogs) {
        QTextStream(stdout) << log;
        return;
    }
    // The dialog runs an event loop in which the message timer can fire. The flag makes that
    // handler step back, so that no second log opens over this one.
    m_catalogMessageLogOpen = true;
    Prompts::current()->catalogMessageLog(this, log);
    m_catalogMessageLogOpen = false;
    // What arrived while it was open follows in a log of its own.
    if (!m_lateCatalogMessages.isEmpty() && !m_lateMessageTimer->isActive()) {
        m_lateMessageTimer->start();
    }
}

void Orrelis::updateUnloadAction()
{
    // Sent even when the menu action does not exist, so that other listeners hear of each change
    // to the list.
    emit loadedCatalogsChanged();
    if (!m_unloadAction) {
        return;
    }
    if (m_loadedCatalogs.isEmpty()) {
        m_unloadAction->setEnabled(false);
        m_unloadAction->setText(tr("Unload Last Catalog"));
    } else {
        m_unloadAction->setEnabled(true);
        // Names the newest record, the one at the end of the list; a reloaded catalog counts as
        // newest again.
        m_unloadAction->setText(tr("Unload Catalog %1").arg(m_loadedCatalogs.last()->fileName()));
    }
}

bool Orrelis::event(QEvent* event)
{
    // The constructor already causes events, such as the palette change, before the view is
    // created.
    if (!m_view) {
        return QMainWindow::event(event);
    }
    switch (event->type()) {
    case QEvent::Show:
        m_view->setUpdateInterval(kShownTickInterval);
        break;
    case QEvent::Hide:
        m_view->setUpdateInterval(kHiddenTickInterval);
        break;
    case QEvent::ActivationChange:
    case QEvent::WindowUnblocked:
        // The view is a native window inside the container and can hold the activation itself. In
        // that case it is taken back for the main window, and the event ends here without the base
        // class seeing it.
        if (m_view->isActive() && isActiveWindow()) {
            activateWindow();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}
