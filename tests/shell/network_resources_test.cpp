#include "app/shell/network_resources.h"

#include "tests/shell/loopback_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

TEST(RichTextCleanUp, RemovesWhatLoadsOrRunsAndKeepsProgramLinks)
{
    struct Case {
        const char* html;
        const char* expected;
    };
    const std::vector<Case> cases = {
        { "<p>News <b>today</b></p>", "<p>News <b>today</b></p>" },
        { "<img src=\"http://127.0.0.1/a.png\">x<IMG SRC=b.png/>", "x" },
        { "a<script>document.write('<img src=x>')</script>b", "ab" },
        { "a<SCRIPT type=text/javascript>x</SCRIPT >b<script>never closed", "ab" },
        { "<style>body { background: url(x.png) }</style>text", "text" },
        { "<link rel=\"stylesheet\" href=\"http://h/s.css\">t", "t" },
        { "<object data=x></object><iframe src=y></iframe><embed src=z>ok", "ok" },
        { "<head><title>T</title></head><body background=\"bg.png\" bgcolor=\"black\">b</body>",
            "<body bgcolor=\"black\">b</body>" },
        { "<td style=\"background-image: url('x.png')\">c</td>", "<td>c</td>" },
        { "<span style=\"color: red\">r</span>", "<span style=\"color: red\">r</span>" },
        { "<p onclick=\"run()\" align=center>p</p>", "<p align=\"center\">p</p>" },
        { "<a href=\"help:mars\">m</a><a href='goto:Mars'>g</a><a href=orrel:Earth?x=1&amp;y=2>o</a>",
            "<a href=\"help:mars\">m</a><a href=\"goto:Mars\">g</a><a href=\"orrel:Earth?x=1&amp;y=2\">o</a>" },
        { "<a href=\"HTTPS://example.org/\">h</a><a href=\"mailto:a@b.org\">e</a>",
            "<a href=\"HTTPS://example.org/\">h</a><a href=\"mailto:a@b.org\">e</a>" },
        { "<a href=\"javascript:run()\">j</a><a href=\"file:///etc/passwd\">f</a><a href=\"ftp://h/\">t</a>",
            "<a>j</a><a>f</a><a>t</a>" },
        { "<a href=\"java&#x09;script:run()\">j</a><a href=\" &#106;avascript:x\">k</a><a href=\"page.html\">r</a>",
            "<a>j</a><a>k</a><a>r</a>" },
        { "<a href=\"http://h/?q=&quot;&gt;<img>\">q</a>", "<a href=\"http://h/?q=&quot;&gt;&lt;img&gt;\">q</a>" },
        { "<!-- <img src=x> -->c<!DOCTYPE html>", "c" },
        { "1 < 2 > 0 <3", "1 &lt; 2 &gt; 0 &lt;3" },
        { "<p title=\"a > b\">t</p>", "<p title=\"a &gt; b\">t</p>" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(sanitizeRichText(QString::fromUtf8(c.html))), c.expected) << c.html;
    }
}

TEST(AnnouncementUrl, OnlyHttpAndHttpsServers)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080/announcements/current.html" },
        { "https://news.example.org/orrelis/", "https://news.example.org/orrelis/announcements/current.html" },
        { "", "" },
        { "file:///tmp", "" },
        { "ftp://example.org", "" },
        { "example.org", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(announcementUrl(QLatin1String(c.first)).toString()), c.second) << c.first;
    }
}

TEST(BoundedResources, EndlessBodiesAndSilentServersStopAtTheLimits)
{
    const ResourceLimits saved = resourceLimits();
    setResourceLimits({ 500, 256 * 1024 });
    LoopbackHttpServer server;
    server.setResponse("/endless", { 200, QByteArray(), LoopbackHttpServer::Mode::Endless });
    server.setResponse("/silent", { 200, QByteArray(), LoopbackHttpServer::Mode::Silent });
    server.setResponse("/small", { 200, QByteArray("a small reply"), LoopbackHttpServer::Mode::Complete });
    QNetworkAccessManager manager;
    qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    QNetworkReply* endless = getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + "/endless")));
    QNetworkReply* silent = getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + "/silent")));
    QNetworkReply* small = getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + "/small")));
    while (finished.count() < 3 && finished.wait(60000)) {
    }
    setResourceLimits(saved);
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(endless->error(), QNetworkReply::OperationCanceledError);
    EXPECT_LT(endless->bytesAvailable(), 4 * 256 * 1024);
    EXPECT_EQ(silent->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(small->error(), QNetworkReply::NoError);
    EXPECT_EQ(small->readAll(), QByteArray("a small reply"));
    // The endless answer's connection was dropped by the client.
    for (int i = 0; i < 100 && server.openEndlessConnections() > 0; ++i) {
        QTest::qWait(100);
    }
    EXPECT_EQ(server.openEndlessConnections(), 0);
}

} // namespace
