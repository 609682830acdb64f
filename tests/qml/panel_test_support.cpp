/*
 * Equips a QML engine for the panel tests: it installs the panels' resources and network access,
 * publishes helper objects as root-context properties and fills the help catalog with test pages.
 * The helpers record opened URLs, count loopback connections and read the view's selection and
 * status. The expected warning texts are shared by the whole process behind a mutex, because
 * messages can arrive from other threads.
 */
#include "tests/qml/panel_test_support.h"

#include "app/shell/help_catalog.h"
#include "app/shell/panel_network_access_factory.h"
#include "app/shell/panel_resources.h"
#include "app/view/universe_view.h"
#include "tavril/scene/entity.h"

#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTcpSocket>

namespace {

// Every scheme a panel test may hand to Qt.openUrlExternally; a relative link
// arrives resolved against the test file ("file:") or the panel ("qrc:").
const char* const kRecordedSchemes[] = {
    "http", "https", "mailto", "javascript", "file", "ftp", "foo", "qrc", "panel", "goto", "orrel", "help",
};

QString longPage()
{
    // An entity that Qt's smaller styled-text subset lacks.
    QString html = QStringLiteral("<h2>Long &middot; page</h2>");
    for (int i = 0; i < 80; ++i)
        html += QStringLiteral("<p>Line %1 of a page taller than the panel.</p>").arg(i);
    return html;
}

// The texts of the warnings tests expect; images load on a thread of their own.
QMutex expectedMutex;
QStringList expectedTexts;

} // namespace

// Has to run before the warning is raised, since messages are checked as they arrive. The text
// stays in force until clear(), and an empty text would match every message.
void ExpectedWarnings::expect(const QString& text)
{
    QMutexLocker lock(&expectedMutex);
    expectedTexts.append(text);
}

void ExpectedWarnings::clear()
{
    QMutexLocker lock(&expectedMutex);
    expectedTexts.clear();
}

// Matches by substring and does not use the text up, so one expected text covers any number of
// repeats.
bool isExpectedPanelWarning(const QString& message)
{
    QMutexLocker lock(&expectedMutex);
    for (const QString& text : qAsConst(expectedTexts)) {
        if (message.contains(text))
            return true;
    }
    return false;
}

// Handlers are set for the whole process, one per scheme. The slot is found by its name at run
// time, so renaming openUrl breaks this without a compile error.
OpenedUrlRecorder::OpenedUrlRecorder(QObject* parent)
    : QObject(parent)
{
    for (const char* scheme : kRecordedSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
}

OpenedUrlRecorder::~OpenedUrlRecorder()
{
    for (const char* scheme : kRecordedSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void OpenedUrlRecorder::clear()
{
    m_urls.clear();
    emit urlsChanged();
}

void OpenedUrlRecorder::openUrl(const QUrl& url)
{
    m_urls.append(url.toString());
    emit urlsChanged();
}

LoopbackListener::LoopbackListener(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which url() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so the queue is drained: two
        // waiting sockets add 2 to the count but emit one change. Each is closed unanswered, as
        // only the attempt matters.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->close();
            socket->deleteLater();
        }
        emit connectionsChanged();
    });
}

QString LoopbackListener::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

ViewProbe::ViewProbe(UniverseView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
}

QString ViewProbe::selectedBodyName() const
{
    const tavril::Entity* body = m_view->selectedEntity();
    return body ? QString::fromStdString(body->name()) : QString();
}

QString ViewProbe::statusMessage() const
{
    return m_view->statusMessage();
}

void ViewProbe::clearStatusMessage()
{
    m_view->setStatusMessage(QString());
}

// Runs once per engine. The helpers are children of the engine and go with it, whereas the help
// catalog and the view belong to the caller.
void installPanelTestSupport(QQmlEngine* engine, HelpCatalog* helpCatalog, UniverseView* view)
{
    registerPanelResources();
    PanelNetworkAccessFactory::install(engine);

    auto* recorder = new OpenedUrlRecorder(engine);
    auto* listener = new LoopbackListener(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("openedUrls"), recorder);
    engine->rootContext()->setContextProperty(QStringLiteral("loopbackListener"), listener);
    engine->rootContext()->setContextProperty(QStringLiteral("viewProbe"), new ViewProbe(view, engine));
    engine->rootContext()->setContextProperty(QStringLiteral("expectedWarnings"), new ExpectedWarnings(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("screenshotDirectory"), QStringLiteral(ORRELIS_SCREENSHOT_DIR));

    for (const char* name : {"help", "first", "second", "third"})
        helpCatalog->setHelpText(QString::fromLatin1(name), QStringLiteral("<h2>Page %1</h2>").arg(QLatin1String(name)));
    helpCatalog->setHelpText(QStringLiteral("long"), longPage());
    helpCatalog->setHelpText(QStringLiteral("links"),
        QStringLiteral("<a href=\"help:second\">Second</a> <a href=\"panel:settings\">Settings</a>"));
    helpCatalog->setHelpText(QStringLiteral("nosuchpage"), QString());
    // The image address points at this engine's listener, so an attempt to load it shows in the
    // connection count. The listener has to exist first, because its port goes into the page.
    helpCatalog->setHelpText(QStringLiteral("loopbackimage"),
        QStringLiteral("<h2>Image</h2><p><img src=\"%1/picture.png\" width=\"40\" height=\"40\"></p>")
            .arg(listener->url()));
}
