/*
 * Sends requests through the manager that the factory creates and checks both sides of its rule:
 * http, https, ftp and data URLs must end in ContentAccessDenied with a fixed text and no body,
 * while qrc and file URLs must deliver content. A loopback listener is the target of the refused
 * network URLs, so a connection attempt would show up as pending there. Requests run one at a time
 * under a message capture that has to stay empty.
 */
#include "app/shell/panel_network_access_factory.h"

#include "app/shell/panel_resources.h"
#include "tests/support/qt_message_capture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compared for equality with errorString(), so the wording and the place of the URL are part of
// what is tested.
QString refusal(const QString& url)
{
    return QStringLiteral("Not loaded: %1 (the panels load only the program's own files)").arg(url);
}

} // namespace

TEST(PanelNetworkAccess, RefusesEverythingButTheProgramsOwnFiles)
{
    QTcpServer listener;
    // Port 0 lets the system pick a free port, which is known only once listening has begun.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());

    PanelNetworkAccessFactory factory;
    std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
    const QStringList refused = {
        QStringLiteral("http://%1/picture.png").arg(base),
        QStringLiteral("HTTPS://%1/picture.png").arg(base),
        QStringLiteral("ftp://%1/picture.png").arg(base),
        QStringLiteral("data:image/png;base64,iVBORw0KGgo="),
    };
    for (const QString& url : refused) {
        SCOPED_TRACE(url.toStdString());
        testsupport::QtMessageCapture messages;
        QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(url)));
        // The spies are attached after get() returns, so the refusal has to be signalled later,
        // from the event loop.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QSignalSpy failed(reply, &QNetworkReply::errorOccurred);
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(reply->error(), QNetworkReply::ContentAccessDenied);
        EXPECT_EQ(reply->errorString(), refusal(QUrl(url).toDisplayString()));
        EXPECT_TRUE(reply->readAll().isEmpty());
        // The item that asked reports the error text; the manager adds nothing.
        EXPECT_TRUE(messages.messages().isEmpty());
        delete reply;
    }
    // Nothing reached the listener, even given time to.
    QTest::qWait(200);
    EXPECT_FALSE(listener.hasPendingConnections());

    // The program's resources and local files load.
    registerPanelResources();
    QTemporaryDir scratch;
    QFile local(scratch.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("<p>local</p>");
    local.close();
    for (const QUrl& url : {QUrl(QStringLiteral("qrc:/PanelFrame.qml")), QUrl::fromLocalFile(local.fileName())}) {
        SCOPED_TRACE(url.toString().toStdString());
        testsupport::QtMessageCapture messages;
        QNetworkReply* reply = manager->get(QNetworkRequest(url));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // These replies may be finished before the spy exists; waiting alone would then time out.
        ASSERT_TRUE(reply->isFinished() || finished.wait(60000));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        EXPECT_FALSE(reply->readAll().isEmpty());
        EXPECT_TRUE(messages.messages().isEmpty());
        delete reply;
    }
}
