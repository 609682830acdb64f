/*
 * Checks the shell's handling of content from outside: rich text is cleaned and its table nesting
 * bounded, announcement addresses are built from a server setting, and downloads are held to
 * limits. The text and address tests run tables of inputs against exact expected strings. The
 * download tests start a loopback server in the same thread, send requests through a network
 * manager and count its finished signals, so the event loop run by each wait drives both client
 * and server. Two of them change the resource limits shared by the process and must put them back
 * before the first assertion that can leave the test.
 */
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

// Turns Qt strings into standard ones, so that they compare with the C string literals of the
// tables and a failed check prints readable text.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Compares the cleaner's whole output, so the table also fixes its normal form: attribute values
// come back in double quotes and loose angle brackets come back escaped.
TEST(RichTextCleanUp, RemovesWhatLoadsOrRunsAndKeepsProgramLinks)
{
    struct Case {
        const char* html;
        const char* expected;
    };
    // A link whose target is refused keeps its tag and text and loses only the href, as
    // "javascript:run()" gives "<a>j</a>"; a relative target such as "page.html" fares the same.
    // Character references count as the characters they stand for: "&#106;avascript:x" is judged
    // as "javascript:x". A script without an end tag takes the rest of the input with it, so
    // "b<script>never closed" leaves "b".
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
    // The base may end in a slash or not: both ":8080" and "/orrelis/" get exactly one slash
    // before "announcements". A base without a scheme, such as "example.org", is refused like one
    // with another scheme, and a refusal shows as an empty URL.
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
    // Each limit has its own request to stop: the silent server runs into the stall timeout of 500
    // ms, the endless body into the cap of 256 * 1024 = 262,144 bytes. The last value, the
    // deadline of 60 s, is long enough to leave both to the other limits.
    setResourceLimits({ 500, 256 * 1024, 60 * 1000 });
    LoopbackHttpServer server;
    server.setResponse("/endless", { 200, QByteArray(), LoopbackHttpServer::Mode::Endless });
    server.setResponse("/silent", { 200, QByteArray(), LoopbackHttpServer::Mode::Silent });
    server.setResponse("/small", { 200, QByteArray("a small reply"), LoopbackHttpServer::Mode::Complete });
    QNetworkAccessManager manager;
    // The spy stores the signal's argument in a QVariant, which needs the pointer type registered
    // before the spy is made.
    qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    // Reads the byte cap at the time of the call, so it has to be used after the limits are set.
    const auto get = [&](const char* path) {
        return getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + path)), resourceLimits().maxBytes);
    };
    QNetworkReply* endless = get("/endless");
    QNetworkReply* silent = get("/silent");
    QNetworkReply* small = get("/small");
    // One wait can see several replies finish, so the count decides, not the number of waits. A
    // wait of 60 s without a signal returns false and ends the loop, so a reply that never
    // finishes fails the count below instead of hanging the test.
    while (finished.count() < 3 && finished.wait(60000)) {
    }
    // Restored before the assertion, which returns from the test when it fails and would leave the
    // short limits to later tests.
    setResourceLimits(saved);
    ASSERT_EQ(finished.count(), 3);
    EXPECT_EQ(endless->error(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(isWithinResourceLimits(endless));
    EXPECT_FALSE(isWithinResourceLimits(silent));
    EXPECT_TRUE(isWithinResourceLimits(small));
    // Data arrives in chunks and may pass the cap before the abort, so the bound is four times the
    // cap, 1,048,576 bytes, and not the cap itself.
    EXPECT_LT(endless->bytesAvailable(), 4 * 256 * 1024);
    EXPECT_EQ(silent->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(small->error(), QNetworkReply::NoError);
    EXPECT_EQ(small->readAll(), QByteArray("a small reply"));
    // The endless answer's connection was dropped by the client.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openEndlessConnections() == 0; }, 60000))
        << server.openEndlessConnections() << " endless connection(s) still open";
}

TEST(BoundedResources, ADripNeverStallsButTheDeadlineEndsIt)
{
    const ResourceLimits saved = resourceLimits();
    // The stall timeout far beyond the guard below: only the deadline can end the drip.
    setResourceLimits({ 10 * 60 * 1000, 256 * 1024, 1000 });
    LoopbackHttpServer server;
    server.setResponse("/drip", { 200, QByteArray(), LoopbackHttpServer::Mode::Dripping });
    server.setResponse("/small", { 200, QByteArray("a small reply"), LoopbackHttpServer::Mode::Complete });
    QNetworkAccessManager manager;
    qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    // At one byte every 100 ms, about ten bytes arrive within the deadline of 1000 ms, nowhere
    // near the cap of 1 << 20 = 1,048,576 bytes.
    QNetworkReply* drip = getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + "/drip")), 1 << 20);
    // Runs under the same deadline to show that a reply which completes in time is left alone.
    QNetworkReply* small = getBoundedResource(&manager, QNetworkRequest(QUrl(server.baseUrl() + "/small")), 1 << 20);
    while (finished.count() < 2 && finished.wait(60000)) {
    }
    setResourceLimits(saved);
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(drip->error(), QNetworkReply::OperationCanceledError);
    EXPECT_EQ(small->error(), QNetworkReply::NoError);
    EXPECT_EQ(small->readAll(), QByteArray("a small reply"));
}

TEST(BoundedResources, TheByteCapIsTheCallersOwn)
{
    LoopbackHttpServer server;
    // One byte over the announcement cap, so the same page is too large for the first request and
    // exactly at the cap of the second: a body as long as its cap is still within it.
    const QByteArray page(kMaxAnnouncementBytes + 1, 'a');
    server.setResponse("/page", { 200, page, LoopbackHttpServer::Mode::Complete });
    QNetworkAccessManager manager;
    qRegisterMetaType<QNetworkReply*>();
    QSignalSpy finished(&manager, &QNetworkAccessManager::finished);
    const QNetworkRequest request(QUrl(server.baseUrl() + "/page"));
    QNetworkReply* capped = getBoundedResource(&manager, request, kMaxAnnouncementBytes);
    QNetworkReply* whole = getBoundedResource(&manager, request, kMaxAnnouncementBytes + 1);
    while (finished.count() < 2 && finished.wait(60000)) {
    }
    ASSERT_EQ(finished.count(), 2);
    // Stopped while it arrived, or found whole and too large once it had.
    EXPECT_FALSE(isWithinResourceLimits(capped));
    EXPECT_TRUE(isWithinResourceLimits(whole));
    EXPECT_EQ(whole->error(), QNetworkReply::NoError);
    EXPECT_EQ(whole->readAll(), page);
}

// Pages whose tables nest too deep for the text layout lose their markup;
// others are the cleaner's result as it stands.
TEST(RichTextCleanUp, TablesNestedTooDeepLeaveOnlyTheText)
{
    // Repeats the whole opening string, then the word "deep", then the whole closing string: depth
    // 2 with "<div>" and "</div>" gives "<div><div>deep</div></div>".
    const auto nested = [](int depth, const QString& open, const QString& close) {
        return open.repeated(depth) + QStringLiteral("deep") + close.repeated(depth);
    };
    const QString table = QStringLiteral("<table><tr><td>");
    const QString tableEnd = QStringLiteral("</td></tr></table>");
    const int limit = kMaxRichTextTableDepth;
    struct Case {
        const char* label;
        QString html;
        // True when only text may remain, false when the result must equal the cleaner's.
        bool plain;
    };
    // What counts is how many tables are open at once after cleaning, not how many there are: 200
    // side by side reach depth 1. Closing tags with nothing open must not take the count below
    // zero; three of them would otherwise bring limit + 1 tables down to limit - 2 and let them
    // through.
    const std::vector<Case> cases = {
        { "at the limit", nested(limit, table, tableEnd), false },
        { "one past the limit", nested(limit + 1, table, tableEnd), true },
        { "24 levels", nested(24, table, tableEnd), true },
        { "5000 levels", nested(5000, table, tableEnd), true },
        { "unclosed tables nest", table.repeated(limit + 1) + QStringLiteral("deep"), true },
        { "upper-case names and attributes",
            nested(limit + 1, QStringLiteral("<TABLE border=1><TR><TD>"), QStringLiteral("</TD></TR></TABLE>")), true },
        { "many tables side by side", nested(1, table, tableEnd).repeated(200), false },
        { "closed tables do not add up", (nested(limit, table, tableEnd) + QStringLiteral("<p>")).repeated(3), false },
        { "a stray closing tag does not open room", QStringLiteral("</table>").repeated(3)
                + nested(limit + 1, table, tableEnd), true },
        { "tables inside removed scripts do not count",
            QStringLiteral("<script>") + nested(limit + 1, table, tableEnd) + QStringLiteral("</script>deep"), false },
        { "text that only names tables", QStringLiteral("&lt;table&gt; ").repeated(50) + QStringLiteral("deep"), false },
        { "other elements nest freely", nested(500, QStringLiteral("<div><blockquote><ul><li><b>"),
                                            QStringLiteral("</b></li></ul></blockquote></div>")), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString cleaned = sanitizeRichText(c.html);
        const QString shown = boundedRichText(c.html);
        if (c.plain) {
            EXPECT_FALSE(shown.contains(QLatin1Char('<')));
            EXPECT_FALSE(shown.contains(QLatin1Char('>')));
            // Whitespace is collapsed first, because the removed cells may leave spaces or line
            // breaks around the word.
            EXPECT_EQ(text(shown.simplified()), "deep");
        } else {
            // Equality alone would also hold if both results were empty, so the word "deep" is
            // looked for as well.
            EXPECT_EQ(text(shown), text(cleaned));
            EXPECT_TRUE(shown.contains(QLatin1String("deep")));
        }
    }
    // Cells and paragraphs stay apart in the plain text; inline markup joins nothing.
    EXPECT_EQ(text(boundedRichText(table.repeated(limit + 1)
                  + QStringLiteral("News</td><td>deep<p>in <b>b</b>old<BR>end</p><H2 class=\"x\">head</H2>"))
                  .simplified()),
        "News deep in bold end head");
    // What the cleaner escaped stays escaped in the plain text.
    EXPECT_EQ(text(boundedRichText(table.repeated(limit + 1) + QStringLiteral("a < b &amp; <img src=x> c"))),
        "a &lt; b &amp;  c");
}

} // namespace
