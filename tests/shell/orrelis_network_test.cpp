/*
 * Runs the whole program against an HTTP server on the loopback interface and checks what it asks
 * for and what it does with the answers. Two kinds of traffic are covered: the announcement page,
 * which ends up in the help catalog, and the element sets that catalogs name as sources, which
 * replace the orbit of a body already in the scene. The fixture writes a small data directory and
 * settings file, starts the program through run(), and hands the open window to a check. Server,
 * prompts and scratch directory are members, so the check reads requests and recorded boxes from
 * them. Responses must be set before run(), and the checks must let the event loop turn, since
 * both ends of each connection live in it.
 */
#include "app/shell/orrelis.h"

#include "app/catalog/catalog_loader.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/tle_trajectory.h"
#include "app/shell/help_catalog.h"
#include "app/shell/network_resources.h"
#include "app/view/universe_view.h"
#include "common/constants.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tests/shell/loopback_http_server.h"
#include "tests/shell/program_run.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scratch_directory.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QQmlContext>
#include <QQmlExpression>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using programrun::RecordingPrompts;
using programrun::runProgram;
using testsupport::ScratchDirectory;

namespace {

const char* const kLine1 = "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87";
const char* const kLine2 = "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518   103";
const char* const kGeoLine1 = "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600";
const char* const kGeoLine2 = "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119";
// The path the program itself asks for on its announcement server. The same path also serves as an
// element-set source in announced.json, to show that the two uses of one address do not mix.
const QString kAnnouncementPath = QStringLiteral("/announcements/current.html");

// A fetched page with everything rich text could load or run.
const char* const kHostilePage = R"page(<html><head><style>p { background: url(/style.png) }</style></head>
<body background="/body.png"><h2>News</h2><img src="/image.png"><script>alert(1)</script>
<p style="background-image: url('/inline.png')">A <a href="help:mars">page</a>, a <a href="javascript:alert(1)">script</a>
and a <a href="file:///etc/passwd">file</a>.</p></body></html>)page";

// This and neverAccessible replace the program's own question whether the network can be reached,
// so the outcome does not depend on the machine.
bool alwaysAccessible(const QNetworkAccessManager*)
{
    return true;
}

bool neverAccessible(const QNetworkAccessManager*)
{
    return false;
}

// GoogleTest has no printer for QString, so comparing std::string makes a failed expectation print
// readable text.
std::string text(const QString& s)
{
    return s.toStdString();
}

// Waits until the count of the spy reaches n, or 60 s have passed.
bool waitFor(QSignalSpy& spy, int n)
{
    // Each turn waits at most 100 ms and ends early when the signal comes, so 600 turns make the
    // 60 s. The wait runs the event loop, without which no reply could arrive.
    for (int i = 0; i < 600 && spy.count() < n; ++i) {
        spy.wait(100);
    }
    // The count decides, not how the loop ended. Signals recorded before the call count too, so
    // the function returns at once if n is already reached.
    return spy.count() >= n;
}

// Gives null when the body is not in the catalog, has no arc, or moves on another kind of
// trajectory. The pointer is borrowed from the scene, and loading a catalog again may replace the
// object behind it.
const TleTrajectory* firstTrajectory(Orrelis& window, const char* name)
{
    const tavril::Entity* body = window.catalog()->find(QLatin1String(name), UniverseCatalog::ExactMatch);
    return body && body->chronology()->firstArc()
        ? dynamic_cast<const TleTrajectory*>(body->chronology()->firstArc()->trajectory())
        : nullptr;
}

// A small solar system, catalogs with and without element-set sources on
// the test's server, and the program's user folders, cache included.
class OrrelisNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString user = m_scratch.path(QStringLiteral("user"));
        programrun::useUserDirectories(user);
        // QStandardPaths takes the cache folder from this variable on Linux. It has to be set
        // before the program starts, so that downloads are cached in the scratch directory and no
        // earlier run's cache is found.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir(user).filePath(QStringLiteral("cache"))));
        QDir top(m_scratch.path(QString()));
        // run() passes root/bin as the program's folder, and the data directory lies beside it.
        top.mkpath(QStringLiteral("root/bin"));
        top.mkpath(QStringLiteral("root/data"));
        // Both files get the same content, so the scene at the start is the same whichever of them
        // is loaded.
        for (const char* name : { "solarsys.json", "solarsys_nospice.json" }) {
            m_scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(name)), R"({"name": "System", "version": "1.0",
                "items": [{"name": "Sun", "class": "star", "center": "SSB", "mass": 1.989e30,
                           "trajectory": {"type": "FixedPoint", "position": [0, 0, 0]}},
                          {"name": "Earth", "class": "planet", "center": "Sun", "mass": "1 Mearth",
                           "trajectory": {"type": "FixedPoint", "position": [149597870.7, 0, 0]}}]})");
        }
        m_scratch.write(QStringLiteral("root/data/start-viewpoints.json"), R"({"name": "Views", "version": "1.0",
            "items": [{"type": "Viewpoint", "name": "Default Start", "center": "Sun", "reference": "Earth",
                       "altitude": 5e6, "azimuth": 0, "elevation": 0, "up": "EclipticNorth"}]})");
        top.mkpath(QStringLiteral("root/data/help"));
        // The DATA comment in the page is a marker: the first test below expects a link to the
        // Properties page in its place.
        m_scratch.write(QStringLiteral("root/data/help/intro.html"), "<h1>Welcome</h1><!-- DATA -->");
        // The one catalog here with no source to fetch, for checking that loading it sends
        // nothing.
        m_scratch.write(QStringLiteral("root/data/plain.json"), R"({"name": "Plain", "version": "1.0",
            "items": [{"name": "Rock", "center": "Sun", "trajectory": {"type": "FixedPoint", "position": [1e6, 0, 0]}}]})");
        // The server's address must be known already, although it starts to serve only in run().
        writeSatelliteCatalog("sat.json", m_server.baseUrl() + "/elements.txt");
        writeSatelliteCatalog("announced.json", m_server.baseUrl() + kAnnouncementPath);
            // Set as the starting point for each test. A test that wants no network overrides it
            // after SetUp and before run().
            setNetworkAccessibleCheck(alwaysAccessible);
    }

    // The check is held outside the fixture, so it is taken away here or it would reach into the
    // next test.
    void TearDown() override { setNetworkAccessibleCheck(nullptr); }

    // Each item names its element set "SAT", whatever the body is called. Bodies are looked up by
    // their own name, while replies are searched for the set's name.
    static QString satelliteItem(const char* name, const QString& source)
    {
        // All four values go into one arg() call, which fills the markers in a single pass, so a
        // percent sign in the source address is not taken for a marker.
        return QStringLiteral(R"({"name": "%1", "center": "Earth",
            "trajectory": {"type": "TLE", "name": "SAT", "source": "%2", "line1": "%3", "line2": "%4"}})")
            .arg(QLatin1String(name), source, QLatin1String(kLine1), QLatin1String(kLine2));
    }

    void writeSatelliteCatalog(const char* file, const QString& source)
    {
        m_scratch.write(QStringLiteral("root/data/%1").arg(QLatin1String(file)),
            QStringLiteral(R"({"name": "Sats", "version": "1.0", "items": [%1]})").arg(satelliteItem("Sat", source)).toUtf8());
    }

    int run(const QByteArray& settings, const std::function<void(Orrelis&)>& check)
    {
        programrun::writeSettingsFile(settings);
        return runProgram(m_scratch.path(QStringLiteral("root/bin")), {}, [&](Orrelis& window) {
            // Serving starts when the window exists and before the check runs. The check shares
            // the program's thread, so a check that never waits sees no request and no reply.
            m_server.serve();
            check(window);
        });
    }

    // Waits until the server has read n requests, or 60 s have passed.
    bool waitForRequests(int n)
    {
        // qWait processes events, which lets the server read what the program has sent.
        for (int i = 0; i < 600 && m_server.requests().size() < n; ++i) {
            QTest::qWait(100);
        }
        return m_server.requests().size() >= n;
    }

    // Runs the program with the server as its announcement server; the
    // check runs once the reply to the page (held until the program asked
    // for it) has been handled, with the spy of the announcements made.
    int runWithAnnouncement(const std::function<void(Orrelis&, const QSignalSpy&)>& check)
    {
        return run("[General]\nspiceBodies=false\nAnnouncementServer=" + m_server.baseUrl().toUtf8() + "\n",
            [&](Orrelis& window) {
                // Both spies must exist before the held reply is released, or a quick answer could
                // be missed.
                QSignalSpy announced(&window, &Orrelis::announcementReceived);
                // QSignalSpy can record the argument of finished() only when its pointer type is
                // registered.
                qRegisterMetaType<QNetworkReply*>();
                QSignalSpy finished(window.networkManager(), &QNetworkAccessManager::finished);
                // A failed ASSERT leaves this lambda only. The check is then skipped, but the
                // program still ends and its status is returned.
                ASSERT_TRUE(waitForRequests(1));
                m_server.releaseHeld();
                // The manager's finished() is awaited, not announcementReceived, because it also
                // comes for replies the program refuses and for which no announcement is made.
                ASSERT_TRUE(waitFor(finished, 1));
                check(window, announced);
            });
    }

    static QByteArray elementSet(const char* line1, const char* line2)
    {
        // The name is followed by spaces, while the catalogs ask for "SAT". A test that expects
        // this set to be used thus also needs the padding to be ignored.
        return QByteArray("SAT  \n") + line1 + "\n" + line2 + "\n";
    }

    // Declared first and so destroyed last: the folder outlives the prompts and the server.
    ScratchDirectory m_scratch;
    RecordingPrompts m_prompts;
    LoopbackHttpServer m_server;
};

TEST_F(OrrelisNetwork, WithoutAServerNothingIsSentAndTheCacheExists)
{
    const QString cache = QDir(m_scratch.path(QStringLiteral("user/cache"))).filePath(QStringLiteral("Halvorn/Orrelis/catalog"));
    ASSERT_FALSE(QDir(cache).exists());
    const int status = run("[General]\nspiceBodies=false\n", [&](Orrelis& window) {
        EXPECT_TRUE(QDir(cache).exists()) << text(cache);
        ASSERT_TRUE(window.networkManager());
        // A catalog without element sets asks for nothing, network or not.
        for (NetworkAccessibleCheck check : { alwaysAccessible, neverAccessible }) {
            // With neverAccessible, a catalog that needed the network would raise a warning box,
            // as sat.json does in a later test. The empty list of warnings below rules that out.
            setNetworkAccessibleCheck(check);
            window.loadCatalogFile(QStringLiteral("plain.json"));
        }
        // The absence of a request cannot be waited for, so events run for a fixed time in which a
        // stray one would show up.
        QTest::qWait(300);
        EXPECT_TRUE(m_server.requests().isEmpty());
        EXPECT_TRUE(m_prompts.warnings.empty());
        // The placeholder for a name without a page. Other tests compare with the same text to
        // show that no announcement was stored.
        EXPECT_EQ(text(window.helpCatalog()->getHelpText(QStringLiteral("announcement"))),
            "<h1>announcement</h1>No information available");
        // The panels reach the help folder's pages through the context property.
        QQmlExpression expression(window.view()->rootContext(), nullptr, QStringLiteral("helpCatalog.getHelpText(\"Intro\")"));
        // "Intro" finds intro.html, so the case of the name does not matter, and the link is built
        // from the lower-case name.
        EXPECT_EQ(text(expression.evaluate().toString()),
            "<h1>Welcome</h1><a href=\"help:intro?data\">Properties</a><br>");
        // hasError() speaks of the last evaluation, so it has to come after evaluate().
        EXPECT_FALSE(expression.hasError()) << text(expression.error().toString());
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisNetwork, AnnouncementIsCleanedStoredAndAnnounced)
{
    // Held keeps the reply back until releaseHeld(), which gives the check time to set up its spy.
    m_server.setResponse(kAnnouncementPath, { 200, kHostilePage, LoopbackHttpServer::Mode::Held });
    const int status = run("[General]\nspiceBodies=false\nAnnouncementServer=" + m_server.baseUrl().toUtf8() + "\n",
        [&](Orrelis& window) {
            QSignalSpy announced(&window, &Orrelis::announcementReceived);
            ASSERT_TRUE(waitForRequests(1));
            m_server.releaseHeld();
            ASSERT_TRUE(waitFor(announced, 1));
            const QString page = window.helpCatalog()->getHelpText(QStringLiteral("announcement"));
            EXPECT_EQ(announced.first().first().toString(), page);
            // This shows only that the program uses sanitizeRichText(). The loop below looks at
            // the result itself, so a mistake inside that function is caught as well.
            EXPECT_EQ(page, sanitizeRichText(QString::fromUtf8(kHostilePage)));
            for (const char* gone : { "url(", "<img", "<script", "javascript:", "file:", "background=", "<style" }) {
                EXPECT_FALSE(page.contains(QLatin1String(gone))) << gone;
            }
            // Links to help pages must survive, so removing all links would not pass.
            EXPECT_TRUE(page.contains(QLatin1String("<a href=\"help:mars\">page</a>")));
            // An ASSERT, since the next lines index the first request.
            ASSERT_EQ(m_server.requests().size(), 1);
            // Asked of the network, never of the disk cache.
            EXPECT_TRUE(m_server.requests()[0].head.contains("Cache-Control: no-cache")) << m_server.requests()[0].head.constData();
            EXPECT_EQ(text(m_server.requests()[0].path), text(kAnnouncementPath));
        });
    EXPECT_EQ(status, 0);
}

// A redirect that is not followed ends without an error in Qt: only the status tells.
class OrrelisAnnouncementAnswers : public OrrelisNetwork, public ::testing::WithParamInterface<int> { };

TEST_P(OrrelisAnnouncementAnswers, OtherThanSuccessIsReadByNobody)
{
    // The body is a readable element set on purpose. If it were used despite the status, the
    // inclination checked below would be 3.8536 and not the catalog's 72.8435.
    m_server.setResponse(kAnnouncementPath, { GetParam(), elementSet(kGeoLine1, kGeoLine2), LoopbackHttpServer::Mode::Held });
    // Created before the run so that it is in place for every message of the program.
    testsupport::QtMessageCapture messages;
    const int status = runWithAnnouncement([&](Orrelis& window, const QSignalSpy& announced) {
        EXPECT_TRUE(announced.isEmpty());
        EXPECT_EQ(text(window.helpCatalog()->getHelpText(QStringLiteral("announcement"))),
            "<h1>announcement</h1>No information available");
        EXPECT_TRUE(messages.messages().contains(QStringLiteral("Resource not received: %1 (HTTP status %2)")
                                                     .arg(m_server.baseUrl() + kAnnouncementPath)
                                                     .arg(GetParam())))
            << text(messages.messages().join("\n"));
        // The user is told on the status line, not in a catalog log (which
        // may show the refusal of a texture this data directory lacks).
        EXPECT_EQ(text(window.view()->statusMessage()),
            text(QStringLiteral("Announcement not received from %1: HTTP status %2").arg(m_server.baseUrl()).arg(GetParam())));
        // Log lines may come some time after the reply. Waiting twice the gather time lets such a
        // log appear before its absence is checked.
        QTest::qWait(2 * Orrelis::kLateMessageGatherMs);
        EXPECT_FALSE(m_prompts.logs.join(QString()).contains(kAnnouncementPath)) << text(m_prompts.logs.join("\n"));
        // The page was not taken for element sets: a catalog naming its
        // address keeps its own and asks for it.
        window.loadCatalogFile(QStringLiteral("announced.json"));
        EXPECT_EQ(window.loader()->resourceRequests().size(), 1);
        const TleTrajectory* trajectory = firstTrajectory(window, "Sat");
        ASSERT_TRUE(trajectory);
        // Elements hold radians, so the value is turned back into degrees. The tolerance covers
        // the rounding of the two conversions.
        EXPECT_NEAR(trajectory->elements().inclination * kDegreesPerRadian, 72.8435, 1e-9);
        // The first request was for the announcement, the second is the catalog's, at the same
        // address. Only the asking is checked, not the answer.
        EXPECT_TRUE(waitForRequests(2));
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(NotFoundMovedAndServerError, OrrelisAnnouncementAnswers, ::testing::Values(404, 301, 500));

// Pages that would stop the program in the panel's text layout, and one too
// large to fetch whole: the first is stored as its text alone, the second
// not at all.
class OrrelisBoundedAnnouncements : public OrrelisNetwork, public ::testing::WithParamInterface<bool> { };

TEST_P(OrrelisBoundedAnnouncements, AreBoundedBeforeTheyAreShown)
{
    const bool tooLarge = GetParam();
    // The paragraph is 17 bytes long, so one copy more than the whole quotient always passes the
    // limit: for a limit of 100 it would be 5 + 1 copies, 102 bytes. The other page is small but
    // leaves 9000 elements open, three for each of its 3000 repeats.
    const QByteArray page = tooLarge
        ? QByteArray("<p>Large news</p>").repeated(int(kMaxAnnouncementBytes / 17) + 1)
        : QByteArray("<table><tr><td>").repeated(3000) + "Deep news";
    m_server.setResponse(kAnnouncementPath, { 200, page, LoopbackHttpServer::Mode::Held });
    testsupport::QtMessageCapture messages;
    const int status = runWithAnnouncement([&](Orrelis& window, const QSignalSpy& announced) {
        const QString shown = window.helpCatalog()->getHelpText(QStringLiteral("announcement"));
        if (tooLarge) {
            EXPECT_TRUE(announced.isEmpty());
            EXPECT_TRUE(messages.messages().contains(QStringLiteral("Resource stopped at the size or time limit: %1")
                                                         .arg(m_server.baseUrl() + kAnnouncementPath)))
                << text(messages.messages().join("\n"));
            EXPECT_EQ(text(shown), "<h1>announcement</h1>No information available");
            EXPECT_EQ(text(window.view()->statusMessage()),
                text("Announcement not received from " + m_server.baseUrl() + ": stopped at the size or time limit"));
        } else {
            // Must hold before first() is called below, which needs a list that is not empty.
            ASSERT_EQ(announced.size(), 1);
            EXPECT_EQ(text(shown), "Deep news");
            EXPECT_EQ(announced.first().first().toString(), shown);
        }
    });
    EXPECT_EQ(status, 0);
}

// false is the deeply nested page and true the large one, the order the suite's name gives.
INSTANTIATE_TEST_SUITE_P(DeepAndLarge, OrrelisBoundedAnnouncements, ::testing::Values(false, true));

TEST_F(OrrelisNetwork, EachLoadFetchesItsSourcesAndUpdatesTrajectoriesInPlace)
{
    m_server.setResponse("/elements.txt", { 200, elementSet(kGeoLine1, kGeoLine2), LoopbackHttpServer::Mode::Complete });
    const int status = run("[General]\nspiceBodies=false\n", [&](Orrelis& window) {
        qRegisterMetaType<QNetworkReply*>();
        QSignalSpy finished(window.networkManager(), &QNetworkAccessManager::finished);
        window.loadCatalogFile(QStringLiteral("sat.json"));
        const TleTrajectory* first = firstTrajectory(window, "Sat");
        // The same catalog is loaded again before anything has waited for the first reply, so two
        // replies for one body are on their way.
        window.loadCatalogFile(QStringLiteral("sat.json"));
        const TleTrajectory* second = firstTrajectory(window, "Sat");
        // Only the first pointer's value is tested. It must not be followed any more, since the
        // second load may have replaced its object.
        ASSERT_TRUE(first && second);
        // Nothing has been received yet, so the body starts on the catalog's own set.
        EXPECT_NEAR(second->elements().inclination * kDegreesPerRadian, 72.8435, 1e-9);
        ASSERT_TRUE(waitFor(finished, 2));
        // One request for each load: the second neither shares the first one's reply nor is
        // answered from a cache.
        EXPECT_EQ(m_server.requestCount("/elements.txt"), 2);
        // The body in the scene moves on the received orbit, through the same trajectory object.
        EXPECT_EQ(firstTrajectory(window, "Sat"), second);
        EXPECT_NEAR(second->elements().inclination * kDegreesPerRadian, 3.8536, 1e-9);
        EXPECT_TRUE(m_prompts.warnings.empty());
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisNetwork, WithoutNetworkTheBoxSaysSoAndNothingIsSent)
{
    // Replaces the check made in SetUp, and has to do so before the program starts.
    setNetworkAccessibleCheck(neverAccessible);
    const int status = run("[General]\nspiceBodies=false\n", [&](Orrelis& window) {
        window.loadCatalogFile(QStringLiteral("sat.json"));
        QTest::qWait(300);
        EXPECT_TRUE(m_server.requests().isEmpty());
        ASSERT_EQ(m_prompts.warnings.size(), 1u);
        EXPECT_EQ(text(m_prompts.warnings[0].title), "Network Error");
        EXPECT_EQ(text(m_prompts.warnings[0].text),
            "Network not accessible. Could not receive resource(s) requested by sat.json. Data may be stale.");
        // The body is still there and keeps the orbit written in the catalog.
        EXPECT_NEAR(firstTrajectory(window, "Sat")->elements().inclination * kDegreesPerRadian, 72.8435, 1e-9);
    });
    EXPECT_EQ(status, 0);
}

TEST_F(OrrelisNetwork, SourcesStoppedByALimitOrFailingAreNotRead)
{
    // The limits belong to the whole process, so they are saved here and put back at the end.
    const ResourceLimits saved = resourceLimits();
    // The stall timeout catches the silent server, the deadline the dripping
    // one; both leave a loaded machine time for the other replies, which the
    // server sends from the program's own event loop.
    setResourceLimits({ 10 * 1000, 256 * 1024, 20 * 1000 });
    // None of these three replies comes to an end by itself; only a limit can finish them.
    m_server.setResponse("/endless", { 200, QByteArray(), LoopbackHttpServer::Mode::Endless });
    m_server.setResponse("/silent", { 200, QByteArray(), LoopbackHttpServer::Mode::Silent });
    m_server.setResponse("/drip", { 200, QByteArray(), LoopbackHttpServer::Mode::Dripping });
    // The two error answers carry a set that would read well, so using one would change the
    // inclination.
    m_server.setResponse("/missing", { 404, elementSet(kGeoLine1, kGeoLine2), LoopbackHttpServer::Mode::Complete });
    m_server.setResponse("/broken", { 500, elementSet(kGeoLine1, kGeoLine2), LoopbackHttpServer::Mode::Complete });
    // Answered, but without the set asked for, or with one that does not read.
    m_server.setResponse("/other", { 200, "OTHER\n" + QByteArray(kGeoLine1) + "\n" + kGeoLine2 + "\n",
                                       LoopbackHttpServer::Mode::Complete });
    m_server.setResponse("/garbled", { 200, elementSet("1 24208U broken", kGeoLine2), LoopbackHttpServer::Mode::Complete });
    struct Case {
        // Used twice: as the name of the body and, in lower case, as the path on the server.
        const char* name;
        // The debug line, and the line of the catalog message log.
        QString message;
        QString logLine;
    };
    const QString base = m_server.baseUrl();
    // Every item asks for the set 'SAT', so the path in the address is what tells these lines
    // apart.
    const auto notReceived = [&base](const char* path, const char* reason) {
        return QStringLiteral("Element sets for 'SAT' not received from %1%2: %3. The catalogs' own element sets "
                              "stay in use.")
            .arg(base, QLatin1String(path), QLatin1String(reason));
    };
    // Error pages and wrong answers first, then the sources that hold their connections.
    const std::vector<std::vector<Case>> loads = {
        { { "Missing", "Resource not received: " + base + "/missing (HTTP status 404)",
              notReceived("/missing", "HTTP status 404") },
            { "Broken", "Resource not received: " + base + "/broken (HTTP status 500)",
                notReceived("/broken", "HTTP status 500") },
            { "Other", "Resource received: " + base + "/other",
                "Element sets for 'SAT' not found in " + base
                    + "/other. The catalogs' own element sets stay in use." },
            { "Garbled", "Bad TLE received: SAT from " + base + "/garbled",
                "Element set for 'SAT' from " + base
                    + "/garbled does not read as one: TLE parse error. The catalog's own element set stays in use." } },
        { { "Endless", "Resource stopped at the size or time limit: " + base + "/endless",
              notReceived("/endless", "stopped at the size or time limit") },
            { "Silent", "Resource stopped at the size or time limit: " + base + "/silent",
                notReceived("/silent", "stopped at the size or time limit") },
            { "Drip", "Resource stopped at the size or time limit: " + base + "/drip",
                notReceived("/drip", "stopped at the size or time limit") } },
    };
    // Writes limits0.json with four bodies and limits1.json with three. QNetworkAccessManager runs
    // up to six requests to a host side by side, so neither group has to queue, as all seven
    // together would.
    for (std::size_t load = 0; load < loads.size(); ++load) {
        QStringList items;
        for (const Case& c : loads[load]) {
            items.append(satelliteItem(c.name, base + "/" + QString::fromLatin1(c.name).toLower()));
        }
        m_scratch.write(QStringLiteral("root/data/limits%1.json").arg(load),
            QStringLiteral(R"({"name": "Limits", "version": "1.0", "items": [%1]})").arg(items.join(", ")).toUtf8());
    }
    testsupport::QtMessageCapture messages;
    const int status = run("[General]\nspiceBodies=false\n", [&](Orrelis& window) {
        qRegisterMetaType<QNetworkReply*>();
        QSignalSpy finished(window.networkManager(), &QNetworkAccessManager::finished);
        // A running total, because the spy is never cleared: 4 after the first load, 7 after the
        // second.
        int replies = 0;
        for (std::size_t load = 0; load < loads.size(); ++load) {
            window.loadCatalogFile(QStringLiteral("limits%1.json").arg(load));
            replies += int(loads[load].size());
            ASSERT_TRUE(waitFor(finished, replies));
            // The refreshes end after the load: their lines come in a log of
            // their own, once each.
            // (The view's own textures may add refusals of files this data
            // directory lacks.)
            const auto logged = [this] {
                // "Element set" is the start of both wordings, the singular and the plural, and
                // leaves out the lines about textures.
                return m_prompts.logs.join(QString()).split(QLatin1Char('\n')).filter(QStringLiteral("Element set"));
            };
            // The log follows the last reply with a delay, so it is polled until it has a line for
            // each body or 60 s have passed.
            for (int i = 0; i < 600 && logged().size() < int(loads[load].size()); ++i) {
                QTest::qWait(100);
            }
            for (const Case& c : loads[load]) {
                SCOPED_TRACE(c.name);
                ASSERT_TRUE(firstTrajectory(window, c.name));
                EXPECT_NEAR(firstTrajectory(window, c.name)->elements().inclination * kDegreesPerRadian, 72.8435, 1e-9);
                EXPECT_TRUE(messages.messages().contains(c.message)) << text(messages.messages().join("\n"));
                // count() compares whole entries, so the full line must match and must be there
                // exactly once.
                EXPECT_EQ(logged().count(c.logLine), 1) << text(logged().join("\n"));
            }
            EXPECT_EQ(logged().size(), int(loads[load].size())) << text(logged().join("\n"));
            // Without this the four lines of the first load would end the second load's wait for
            // three lines at once.
            m_prompts.logs.clear();
        }
        EXPECT_EQ(m_server.requests().size(), replies);
    });
    // Reached even when an ASSERT above fails, since that only leaves the lambda.
    setResourceLimits(saved);
    EXPECT_EQ(status, 0);
}

} // namespace
