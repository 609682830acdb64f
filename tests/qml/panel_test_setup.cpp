#include "tests/qml/panel_test_setup.h"

#include "app/catalog/universe_catalog.h"
#include "app/shell/body_object.h"
#include "app/shell/help_catalog.h"
#include "app/shell/orrelis.h"
#include "app/shell/prompts.h"
#include "app/shell/qml_orrelis_wrapper.h"
#include "app/shell/qml_universe_view_wrapper.h"
#include "app/shell/universe_catalog_object.h"
#include "app/view/universe_view.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/geometry/world_layer.h"
#include "tavril/scene/entity.h"
#include "tests/qml/panel_test_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTextStream>

namespace {

// The window becomes ready after its first frame; a software renderer under a
// sanitizer can take a while.
constexpr int kReadyLimitMs = 120000;

int qmlWarnings = 0;
QtMessageHandler previousHandler = nullptr;

// Messages of scripts (console.warn, console.error) count as warnings too, and
// so do those of Qt Quick's own categories (a text format that cannot show a
// page, for one).
void countScriptWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fromScript = context.category
        && (qstrcmp(context.category, "qml") == 0 || qstrcmp(context.category, "js") == 0
            || qstrncmp(context.category, "qt.quick", 8) == 0 || qstrncmp(context.category, "qt.qml", 6) == 0);
    if (fromScript && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        && !isExpectedPanelWarning(message)) {
        ++qmlWarnings;
    }
    previousHandler(type, context, message);
}

// The shell's notices, written to the log instead of opening dialogs, so
// that a broken test catalog shows in the output.
class LoggedPrompts : public Prompts {
public:
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        QTextStream(stderr) << "Prompt " << title << ": " << text << "\n";
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        QTextStream(stderr) << "Prompt " << title << ": " << text << "\n";
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    void catalogMessageLog(QWidget*, const QString& log) override
    {
        QTextStream(stderr) << "Catalog Loader Message Log:\n" << log << "\n";
    }
    int runDialog(QDialog*) override { return 0; }
    QColor color(const QColor&, QWidget*, const QString&) override { return QColor(); }
};

// With its folders (the add-on catalogs lie in "addons").
bool copyDirectory(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) {
            return false;
        }
    }
    for (const QString& name : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!copyDirectory(QDir(from).filePath(name), QDir(to).filePath(name))) {
            return false;
        }
    }
    return true;
}

} // namespace

PanelTestData::PanelTestData(Orrelis* window, const QString& dataDirectory)
    : m_window(window)
    , m_dataDirectory(dataDirectory)
{
}

QString PanelTestData::dataPath(const QString& fileName) const
{
    return QDir(m_dataDirectory).filePath(fileName);
}

int PanelTestData::useCount(const QString& bodyName) const
{
    const tavril::Entity* body = m_window->catalog()->find(bodyName, UniverseCatalog::ExactMatch);
    return body ? body->refCount() : -1;
}

QObject* PanelTestData::panelsProperty(const QString& name) const
{
    return m_window->view()->rootContext()->contextProperty(name).value<QObject*>();
}

bool PanelTestData::hasVisibleLayer(QObject* body, const QString& layerName) const
{
    const tavril::Entity* entity = BodyObject::bodyOf(body);
    const auto* globe = entity ? dynamic_cast<const tavril::WorldGeometry*>(entity->geometry()) : nullptr;
    const tavril::WorldLayer* layer = globe ? globe->layer(layerName.toStdString()) : nullptr;
    return layer && layer->isVisible();
}

void PanelTestData::openCatalog(const QString& fileName)
{
    m_window->loadCatalogFile(fileName);
}

bool PanelTestData::triggerMenuEntry(const QString& text)
{
    for (QAction* action : m_window->menuBar()->findChildren<QAction*>()) {
        if (action->isEnabled() && action->text().remove(QLatin1Char('&')) == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

PanelTestSetup::PanelTestSetup(const QString& sourceDataDirectory)
    : m_sourceDataDirectory(sourceDataDirectory)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Halvorn"));
    QCoreApplication::setApplicationName(QStringLiteral("Orrelis"));
    // Qt Quick's clock, which runs the documents' animations and timers,
    // moves one frame's time per tick instead of following the wall clock: a
    // busy machine slows the clock down but keeps the order of what happens
    // on it, so a fade always ends before the timer that follows it fires.
    qputenv("QSG_FIXED_ANIMATION_STEP", "1");
    const QDir scratch(m_scratch.path());
    scratch.mkpath(QStringLiteral("home"));
    scratch.mkpath(QStringLiteral("config/Halvorn"));
    qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    // A first run of the program, with the solar system driven by SPICE and
    // the tool bar's hide switch stored as the settings file writes booleans.
    QFile settings(scratch.filePath(QStringLiteral("config/Halvorn/Orrelis.conf")));
    if (settings.open(QIODevice::WriteOnly)) {
        settings.write("[General]\nspiceBodies=true\n\n[ui]\nhideToolBar=false\n");
    }
}

PanelTestSetup::~PanelTestSetup() = default;

int PanelTestSetup::qmlWarningCount() const
{
    return qmlWarnings;
}

bool PanelTestSetup::startProgram()
{
    if (m_window) {
        return true;
    }
    if (m_startFailed) {
        return false;
    }
    m_startFailed = true;
    const QString dataDirectory = QDir(m_scratch.path()).filePath(QStringLiteral("data"));
    if (!copyDirectory(m_sourceDataDirectory, dataDirectory)) {
        qCritical("Could not copy the test data directory");
        return false;
    }
    m_prompts = std::make_unique<LoggedPrompts>();
    Prompts::setCurrent(m_prompts.get());
    QDir::setCurrent(dataDirectory);

    auto* window = new Orrelis(dataDirectory);
    QSignalSpy ready(window->view(), &UniverseView::readyToDisplay);
    window->initialize();
    connect(window->view()->engine(), &QQmlEngine::warnings, this, [](const QList<QQmlError>&) { ++qmlWarnings; });
    if (ready.isEmpty() && !ready.wait(kReadyLimitMs)) {
        qCritical("The program's view never became ready");
        delete window;
        return false;
    }
    // The first-frame load is queued behind the signal.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    m_window = window;
    m_testData = new PanelTestData(window, dataDirectory);
    m_startFailed = false;
    return true;
}

void PanelTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    // The test log takes the messages while the tests run: count them on their way to it.
    const QtMessageHandler previous = qInstallMessageHandler(countScriptWarnings);
    if (previous != countScriptWarnings) {
        previousHandler = previous;
    }
    connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings) {
            if (!isExpectedPanelWarning(warning.description())) {
                ++qmlWarnings;
            }
        }
    });
    if (!startProgram()) {
        ++qmlWarnings;
        return;
    }
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("universeView"), m_window->viewWrapper());
    context->setContextProperty(QStringLiteral("universeCatalog"), m_window->catalogObject());
    context->setContextProperty(QStringLiteral("orrelApp"), m_window->appWrapper());
    context->setContextProperty(QStringLiteral("helpCatalog"), m_window->helpCatalog());
    context->setContextProperty(QStringLiteral("testData"), m_testData);
    installPanelTestSupport(engine, m_window->helpCatalog(), m_window->view());
}

void PanelTestSetup::cleanupTestCase()
{
    delete m_testData;
    m_testData = nullptr;
    delete m_window;
    m_window = nullptr;
    Prompts::setCurrent(nullptr);
}
