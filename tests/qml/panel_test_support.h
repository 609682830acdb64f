#pragma once

#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class HelpCatalog;
class QQmlEngine;
class UniverseView;

// What the panel tests see of the world outside the panels: the links handed
// to the desktop, and a listener that counts the connections a page makes.

// Takes the place of the desktop's URL handler for every scheme a panel test
// uses, so that Qt.openUrlExternally records the link and starts nothing.
// QML: `openedUrls.urls`, `openedUrls.clear()`.
class OpenedUrlRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList urls READ urls NOTIFY urlsChanged)
public:
    explicit OpenedUrlRecorder(QObject* parent = nullptr);
    ~OpenedUrlRecorder() override;

    QStringList urls() const { return m_urls; }
    Q_INVOKABLE void clear();

public slots:
    void openUrl(const QUrl& url);

signals:
    void urlsChanged();

private:
    QStringList m_urls;
};

// A TCP listener on 127.0.0.1 at a free port that accepts, counts and closes
// every connection. QML: `loopbackListener.url` ("http://127.0.0.1:<port>"),
// `loopbackListener.connections`.
class LoopbackListener : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(int connections READ connections NOTIFY connectionsChanged)
public:
    explicit LoopbackListener(QObject* parent = nullptr);

    QString url() const;
    int connections() const { return m_connections; }

signals:
    void connectionsChanged();

private:
    QTcpServer m_server;
    int m_connections = 0;
};

// What the panels did to the view beyond what its bridge tells. QML:
// `viewProbe.selectedBodyName()`, `viewProbe.statusMessage()`,
// `viewProbe.clearStatusMessage()`.
class ViewProbe : public QObject {
    Q_OBJECT
public:
    ViewProbe(UniverseView* view, QObject* parent);

    // The selected body's name, or "" without a selection.
    Q_INVOKABLE QString selectedBodyName() const;
    // The last status line the view set ("Go to Mars" after a go-to starts).
    Q_INVOKABLE QString statusMessage() const;
    Q_INVOKABLE void clearStatusMessage();

private:
    UniverseView* m_view;
};

// Warnings that a test expects, which the run's count of QML warnings skips:
// messages that contain an expected text. QML: `expectedWarnings.expect(text)`
// next to the test's own ignoreWarning(); `expectedWarnings.clear()`.
class ExpectedWarnings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void expect(const QString& text);
    Q_INVOKABLE void clear();
};

// Whether a test expects the warning (process-wide; any thread).
bool isExpectedPanelWarning(const QString& message);

// Gives a test engine what the panels need beyond the bridges: the program's
// resources, the panels' network access, the recorder and the listener above
// (context properties "openedUrls", "loopbackListener", "viewProbe" and
// "expectedWarnings"), the folder for
// screenshots ("screenshotDirectory", ORRELIS_SCREENSHOT_DIR), and the help
// pages the tests read, stored in the help catalog:
//   "help", "first", "second", "third"  short pages naming themselves
//   "long"                              a page taller than any panel
//   "links"                             begins with a link to "second"
//   "loopbackimage"                     an image from the listener
//   "nosuchpage"                        empty, as an unknown page reads
void installPanelTestSupport(QQmlEngine* engine, HelpCatalog* helpCatalog, UniverseView* view);
