/*
 * Drives WMSRequester against a fake map server and checks which images it asks for, what it
 * paints, keeps on disk, drops and reports. The fixture records the requester's signals, and the
 * tests run the event loop until those records or the requester's counters reach the expected
 * state. Tiles are asked for through one helper that derives name and box from the same level,
 * column and row, so the two agree. Images beyond the in-flight limit wait, and go out or are
 * dropped by the draw stamps supplied later. The server's request log shows how often an image was
 * really fetched.
 */
#include "app/textures/wms_requester.h"

#include "app/textures/network_texture_loader.h"

#include "tests/support/fake_wms_server.h"
#include "tests/support/qt_message_capture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkDiskCache>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using testsupport::FakeWmsServer;

namespace {

// Polls rather than blocks, because network replies and timeouts reach the requester through this
// thread's event loop. The condition is tested before the deadline, so one that already holds
// succeeds at once. It is called about every millisecond and may carry a repeated action, such as
// releasing held answers. False means only that time ran out; the callers turn it into a failure
// with ASSERT_TRUE.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 60000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// Builds the key by which tiles are announced, stamped and dropped, for example "map,3,2,0" for
// level 3, column 2, row 0. The kept PNG file is named by it too, so the order of the fields must
// stay the same as the requester's.
QString tileName(const QString& layer, int level, int column, int row)
{
    return QStringLiteral("%1,%2,%3,%4").arg(layer).arg(level).arg(column).arg(row);
}

// The box the texture loader asks for: 180 / 2^level degrees a side.
QRectF tileBox(int level, int column, int row)
{
    // Level 2 gives 180 / 4 = 45 degrees, so column 1, row 1 starts at -135, -45 and ends at -90,
    // 0.
    const double size = std::ldexp(180.0, -level);
    // Rows count up from the south pole. The rectangle's top() is therefore its southern edge and
    // bottom() its northern one, the reverse of how QRectF reads on a screen.
    return QRectF(column * size - 180.0, row * size - 90.0, size, size);
}

// One imageCompleted signal. They are stored in a list and not by name, so that a tile announced
// twice shows as two entries.
struct Announcement {
    QString tileName;
    QImage image;
};

// GoogleTest makes a new fixture for each test, so layer definitions, stamps and the request log
// start empty and no test depends on another's order.
class WmsRequesterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        requester = std::make_unique<WMSRequester>();
        // No receiver object is passed, so the lambda runs directly inside the emission. A tile
        // announced during retrieveTile is already in the list when that call returns, which the
        // test of kept tiles relies on.
        QObject::connect(requester.get(), &WMSRequester::imageCompleted,
            [this](const QString& name, const QImage& image) { announced.push_back({ name, image }); });
        QObject::connect(requester.get(), &WMSRequester::tileDropped,
            [this](const QString& name) { dropped.insert(name); });
    }

    // A layer on the server path whose images cover 180 degrees at level 0,
    // so that every tile is one server image.
    void defineSingleImageLayer(const QString& layer)
    {
        // The layer and a level-0 tile both spread 180 degrees over 512 pixels, and halving keeps
        // them matched: a level-3 tile is one image of 22.5 degrees. A failed ASSERT leaves only
        // this helper, so the calling test would go on.
        ASSERT_TRUE(requester->addSurfaceDefinition(layer, server.urlTemplate(layer), -180, -90, 0, 90, 512, 512));
    }

    // The 512 is the tile's side in pixels, the same number the pixel checks divide by when they
    // turn a pixel into degrees.
    void ask(const QString& layer, int level, int column, int row)
    {
        requester->retrieveTile(tileName(layer, level, column, row), layer, tileBox(level, column, row), 512, nullptr);
    }

    // Also true before anything has been asked for, so it proves work done only after a call to
    // ask. A waiting tile keeps it false until that tile is sent or dropped.
    bool idle() const { return requester->inFlightCount() == 0 && requester->waitingCount() == 0; }

    // Requests of the layer's server path for the tile box.
    int requestsFor(const QString& layer, const QRectF& box) const
    {
        // The order is west, south, east, north, which works because top() is the southern edge.
        // The match is by text, so the six decimals matter: level 4, column 1, row 0 gives
        // "bbox=-168.750000,-90.000000,-157.500000,-78.750000".
        const QString bbox = QStringLiteral("bbox=%1,%2,%3,%4")
                                 .arg(box.left(), 0, 'f', 6)
                                 .arg(box.top(), 0, 'f', 6)
                                 .arg(box.right(), 0, 'f', 6)
                                 .arg(box.bottom(), 0, 'f', 6);
        int count = 0;
        for (const QString& target : server.requests()) {
            // The slash before and the question mark after the name tie the match to the whole
            // layer name, so one layer's requests are not counted for another whose name contains
            // it.
            count += target.contains("/" + layer + "?") && target.contains(bbox) ? 1 : 0;
        }
        return count;
    }

    // Counts over the whole test, since the log is not emptied between steps. Later expectations
    // are therefore running totals, such as 2 and then 3 for the same layer.
    int requestsWith(const QString& text) const
    {
        int count = 0;
        for (const QString& target : server.requests()) {
            count += target.contains(text) ? 1 : 0;
        }
        return count;
    }

    // Declared before the requester, so the scratch cache directory is in place when the requester
    // is made and is given up only after the requester is gone.
    testsupport::ScratchCacheLocation cacheLocation;
    FakeWmsServer server;
    std::unique_ptr<WMSRequester> requester;
    std::vector<Announcement> announced;
    QSet<QString> dropped;
};

} // namespace

// The layer is 256 degrees wide and 480 pixels across, about 0.53 degrees a pixel, coarser than
// the tile's 180 / 512 = 0.35. Images of half that width, 128 degrees, give 0.27 and are the ones
// expected. Their edges at longitude -52 and latitude -38 cut the tile, so four images make up one
// tile, and one failed image must hold back the whole tile.
TEST_F(WmsRequesterTest, SplitsTilesIntoTheServersImagesAndPaintsThem)
{
    testsupport::QtMessageCapture messages;
    struct Case {
        const char* name;
        int asks;
        // A server image answered with 404, or none.
        const char* notFoundBbox;
        int requests;
        int announcements;
    };
    const Case cases[] = {
        { "level-0 tile", 1, nullptr, 4, 1 },
        { "tile asked twice", 2, nullptr, 8, 2 },
        { "one image not found", 1, "bbox=-52.000000,-166.000000", 4, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A layer name of its own gives each case its own server path and cache directory, so a
        // tile kept by one case cannot answer the next.
        const QString layer = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        if (c.notFoundBbox) {
            // This case is the last in the table, so its 404 cannot reach the tiles of the others,
            // which ask for the same boxes.
            server.answer(QLatin1String(c.notFoundBbox), FakeWmsServer::Answer::NotFound);
        }
        ASSERT_TRUE(requester->addSurfaceDefinition(layer, server.urlTemplate(layer), -180, -166, 76, 90, 480, 480));
        announced.clear();
        // The asks follow each other without the event loop running, so no finished tile exists
        // yet when the second one comes. Hence 8 requests and 2 announcements for two asks, with
        // nothing merged.
        for (int i = 0; i < c.asks; ++i) {
            ask(layer, 0, 0, 0);
        }
        // The count is part of the condition because being idle alone would not show how many
        // images were fetched. A wrong number of requests ends in a timeout here.
        ASSERT_TRUE(waitUntil([&] { return idle() && requestsWith("/" + layer + "?") == c.requests; }));
        QStringList targets;
        for (const QString& target : server.requests()) {
            if (target.contains("/" + layer + "?")) {
                targets << target;
                EXPECT_TRUE(target.contains("&width=480&height=480&bbox=")) << target.toStdString();
            }
        }
        // The four boxes are looked up by text and counted, so the order in which the images are
        // requested is left open.
        for (const char* bbox : { "bbox=-180.000000,-38.000000,-52.000000,90.000000",
                 "bbox=-52.000000,-166.000000,76.000000,-38.000000", "bbox=-180.000000,-166.000000,-52.000000,-38.000000",
                 "bbox=-52.000000,-38.000000,76.000000,90.000000" }) {
            EXPECT_EQ(targets.filter(QLatin1String(bbox)).size(), c.asks) << bbox;
        }
        ASSERT_EQ(int(announced.size()), c.announcements);
        for (const Announcement& announcement : announced) {
            EXPECT_EQ(announcement.tileName, layer + ",0,0,0");
            // 24-bit, red and blue swapped for the blue-green-red upload.
            ASSERT_EQ(announcement.image.format(), QImage::Format_RGB888);
            ASSERT_EQ(announcement.image.size(), QSize(512, 512));
            // The joints between images fall at pixel 128 / 180 * 512 = 364 in both directions.
            // The first two points lie in the north-western image, the third in the south-western
            // and the last in the south-eastern one, so an image painted in the wrong place shows
            // as a wrong colour.
            for (const QPoint& pixel : { QPoint(40, 40), QPoint(300, 100), QPoint(100, 400), QPoint(470, 480) }) {
                // Half a pixel is added to take the pixel's centre, and latitude falls from 90
                // because image row 0 is the northern edge. Pixel 40, 40 is at about -165.76,
                // 75.76.
                const double longitude = -180.0 + (pixel.x() + 0.5) / 512 * 180.0;
                const double latitude = 90.0 - (pixel.y() + 0.5) / 512 * 180.0;
                const QRgb expected = FakeWmsServer::colourAt(longitude, latitude);
                const QRgb swapped = announcement.image.pixel(pixel);
                // Red and blue are compared crosswise because of the swap. The tolerance of 2
                // leaves room for scaling the 480-pixel images to the tile's resolution.
                EXPECT_NEAR(qBlue(swapped), qRed(expected), 2) << pixel.x() << "," << pixel.y();
                EXPECT_NEAR(qGreen(swapped), qGreen(expected), 2) << pixel.x() << "," << pixel.y();
                EXPECT_NEAR(qRed(swapped), qBlue(expected), 2) << pixel.x() << "," << pixel.y();
            }
        }
        // The finished tile is kept, as it was painted.
        const QImage kept(WMSRequester::tileCacheFile(layer, layer + ",0,0,0"));
        // Loading a file that does not exist gives a null image, so this also checks that a tile
        // lacking one image leaves no file behind. Such a file would be served later as if it were
        // complete.
        EXPECT_EQ(kept.isNull(), c.announcements == 0);
        if (!kept.isNull()) {
            // The file holds the usual red-green-blue order and the announced image the swapped
            // one, so one is swapped back first. PNG loses nothing, which allows an exact
            // comparison.
            EXPECT_EQ(kept.convertToFormat(QImage::Format_RGB888), announced.back().image.rgbSwapped());
        }
    }
    // The capture spans all three cases: the single 404 must give one line, and the cases that
    // succeed none.
    EXPECT_EQ(messages.messages().filter(QStringLiteral("Network error: ")).size(), 1);
}

// Held filler requests occupy all slots, so the map tiles can only wait. Freeing the slots then
// shows which of them are sent. A tile counts as stale when its stamp is more than 60 behind the
// most recent one: with 100 as the latest, 40 is still sent while 39 and an unstamped tile are
// dropped.
TEST_F(WmsRequesterTest, SendsTheMostRecentlyDrawnWaitingTilesAndDropsStaleOnes)
{
    defineSingleImageLayer(QStringLiteral("filler"));
    defineSingleImageLayer(QStringLiteral("map"));
    server.answer(QStringLiteral("/filler?"), FakeWmsServer::Answer::Hold);
    struct Case {
        const char* name;
        // Stamps of waiting tiles map,3,column,0 by column; 0 means never stamped.
        std::vector<quint64> stamps;
        std::vector<int> sentColumns;
        std::vector<int> droppedColumns;
    };
    // The second case has a latest stamp below 60. Stamps are unsigned, so computing 59 - 60 would
    // wrap to a huge limit and drop everything; stamp 1 must still be sent.
    const Case cases[] = {
        { "most recent 100", { 100, 40, 39, 0 }, { 0, 1 }, { 2, 3 } },
        { "most recent 59", { 59, 1 }, { 0, 1 }, {} },
    };
    int level = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on its own level, so that earlier tiles never interfere.
        ++level;
        // Only the dropped names are cleared, because requests are looked up by a box that belongs
        // to this case's level.
        dropped.clear();
        for (int column = 0; column < WMSRequester::kMaxRequestsInFlight; ++column) {
            ask(QStringLiteral("filler"), level, column, 0);
        }
        TileStamps stamps;
        for (int column = 0; column < int(c.stamps.size()); ++column) {
            ask(QStringLiteral("map"), level, column, 0);
            // A tile with 0 is left out of the table altogether, which is how a tile that was not
            // drawn looks to the requester.
            if (c.stamps[std::size_t(column)] > 0) {
                stamps.insert(tileName(QStringLiteral("map"), level, column, 0), c.stamps[std::size_t(column)]);
            }
        }
        EXPECT_EQ(requester->inFlightCount(), WMSRequester::kMaxRequestsInFlight);
        EXPECT_EQ(requester->waitingCount(), int(c.stamps.size()));
        // Stamps are handed over while all slots are still taken, so the choice between sending
        // and dropping has to be made later, when a reply frees a slot.
        requester->updateTileStamps(stamps);
        // Every slot is taken: nothing moves until a reply frees one.
        EXPECT_EQ(requester->waitingCount(), int(c.stamps.size()));
        // Answers are released on every poll, not once, because a filler request may reach the
        // server only after the first release. The map tiles are not held and need no release.
        ASSERT_TRUE(waitUntil([&] {
            server.answerHeld();
            return requester->inFlightCount() == 0;
        }));
        for (int column = 0; column < int(c.stamps.size()); ++column) {
            const bool sent = std::find(c.sentColumns.begin(), c.sentColumns.end(), column) != c.sentColumns.end();
            EXPECT_EQ(requestsFor(QStringLiteral("map"), tileBox(level, column, 0)), sent ? 1 : 0) << column;
        }
        // Compared as a set, since the order in which stale tiles are dropped is not part of the
        // expectation.
        QSet<QString> expectedDropped;
        for (int column : c.droppedColumns) {
            expectedDropped.insert(tileName(QStringLiteral("map"), level, column, 0));
        }
        EXPECT_EQ(dropped, expectedDropped);
        EXPECT_EQ(requester->waitingCount(), 0);
    }
}

TEST_F(WmsRequesterTest, AThirteenthImageWaitsForASlot)
{
    defineSingleImageLayer(QStringLiteral("map"));
    server.answer(QStringLiteral("/map?"), FakeWmsServer::Answer::Hold);
    // The loop includes the limit itself, so it asks for one tile more than there are slots. Each
    // tile is a single image, which makes tiles and requests equal in number.
    for (int column = 0; column <= WMSRequester::kMaxRequestsInFlight; ++column) {
        ask(QStringLiteral("map"), 4, column, 0);
    }
    EXPECT_EQ(requester->inFlightCount(), WMSRequester::kMaxRequestsInFlight);
    EXPECT_EQ(requester->waitingCount(), 1);
    const QString last = tileName(QStringLiteral("map"), 4, WMSRequester::kMaxRequestsInFlight, 0);
    // Without a stamp the waiting tile would be dropped when a slot comes free. With only one
    // stamp in the table it is also the most recent, so the value 7 has no special weight.
    requester->updateTileStamps({ { last, 7 } });
    // The last request is held like the others and reaches the server only after the first answers
    // went out, so the release has to be repeated inside the condition.
    ASSERT_TRUE(waitUntil([&] {
        server.answerHeld();
        return announced.size() == std::size_t(WMSRequester::kMaxRequestsInFlight + 1);
    }));
    // Its request goes out once a slot is free; the held answers then come
    // back in no set order.
    EXPECT_TRUE(std::any_of(announced.begin(), announced.end(), [&](const auto& tile) { return tile.tileName == last; }));
    EXPECT_EQ(int(server.requests().size()), WMSRequester::kMaxRequestsInFlight + 1);
}

// Each faulty answer must end its tile in the same way: one request without a retry, one message,
// no announcement, no kept file, and one layerFailed signal with a reason fit for the user. The
// JPEG case is the counterpart that must succeed although its answer is labelled as text.
TEST_F(WmsRequesterTest, FaultyAnswersFailTheirTileWithAMessage)
{
    using Answer = FakeWmsServer::Answer;
    struct Case {
        const char* layer;
        Answer answer;
        // The start of the line written for it; announced when empty.
        QString message;
        // Why the layer failed, as the user is told; any text when null.
        QString reason;
    };
    const std::vector<Case> cases = {
        { "silent", Answer::Silence, QStringLiteral("Network error: "), QStringLiteral("no answer within 0.3 s") },
        { "cut", Answer::CloseMidBody, QStringLiteral("Network error: "), QString() },
        { "endless", Answer::EndlessBody,
            QStringLiteral("Network error: reply larger than %1 bytes").arg(WMSRequester::kMaxReplyBytes),
            QStringLiteral("reply larger than %1 bytes").arg(WMSRequester::kMaxReplyBytes) },
        { "missing", Answer::NotFound, QStringLiteral("Network error: "), QStringLiteral("HTTP status 404") },
        { "huge", Answer::HugeHeader, QStringLiteral("Received bad image: image of 30000 x 30000 pixels is too large"),
            QStringLiteral("no image: image of 30000 x 30000 pixels is too large") },
        { "xml", Answer::XmlException, QStringLiteral("Received bad image: "),
            QStringLiteral("the server answered \"No such layer (LayerNotDefined)\"") },
        { "redirect", Answer::Redirect, QStringLiteral("Received bad image: ") + server.baseUrl() + "/redirected?",
            QStringLiteral("HTTP status 302") },
        { "jpeg", Answer::JpegAsText, QString(), QString() },
    };
    std::vector<std::pair<QString, QString>> failures;
    QObject::connect(requester.get(), &WMSRequester::layerFailed,
        [&](const QString& layer, const QString& reason) { failures.emplace_back(layer, reason); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // Made anew for each case, so the check for exactly one message counts only this layer's
        // lines.
        testsupport::QtMessageCapture messages;
        announced.clear();
        failures.clear();
        const QString layer = QLatin1String(c.layer);
        // Short only for the server that never answers: the others stall
        // now and then on a loaded machine.
        requester->setTransferTimeout(c.answer == Answer::Silence ? 300 : WMSRequester::kDefaultTransferTimeoutMs);
        // The answer is chosen by the layer's path, so a fault set for one case does not touch the
        // layers that follow.
        server.answer("/" + layer + "?", c.answer);
        defineSingleImageLayer(layer);
        ask(layer, 2, 1, 1);
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        // One more pass of the event loop delivers signals that were still queued when the last
        // slot came free, before the failures are counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(requestsWith("/" + layer + "?"), 1);
        if (c.message.isEmpty()) {
            ASSERT_EQ(announced.size(), 1u);
            // Tile 2, 1, 1 has its north-western corner at -135, 0 and is 45 degrees wide, so
            // pixel 100, 100 lies at about -126.17, -8.83.
            const QImage& image = announced[0].image;
            // Decoded by content: the map's colours, red and blue swapped.
            const QRgb expected = FakeWmsServer::colourAt(-135.0 + 45.0 * (100.5 / 512), 0.0 - 45.0 * (100.5 / 512));
            // The tolerance is 4 here, against 2 in the painting test, because JPEG compression
            // alters the colours slightly.
            EXPECT_NEAR(qBlue(image.pixel(100, 100)), qRed(expected), 4);
            EXPECT_NEAR(qGreen(image.pixel(100, 100)), qGreen(expected), 4);
            EXPECT_NEAR(qRed(image.pixel(100, 100)), qBlue(expected), 4);
        } else {
            EXPECT_TRUE(announced.empty());
            ASSERT_EQ(messages.messages().size(), 1) << messages.messages().join("\n").toStdString();
            EXPECT_TRUE(messages.messages()[0].startsWith(c.message)) << messages.messages()[0].toStdString();
            // A kept file would make the next request for the tile succeed from disk with a bad
            // picture.
            EXPECT_FALSE(QFile::exists(WMSRequester::tileCacheFile(layer, tileName(layer, 2, 1, 1))));
        }
        ASSERT_EQ(failures.size(), c.message.isEmpty() ? 0u : 1u);
        if (!failures.empty()) {
            EXPECT_EQ(failures[0].first, layer);
            EXPECT_FALSE(failures[0].second.isEmpty());
            // A null string means any reason will do, while an empty one would be compared. The
            // test has to be isNull, not isEmpty, to keep the two apart.
            if (!c.reason.isNull()) {
                EXPECT_EQ(failures[0].second.toStdString(), c.reason.toStdString());
            }
        }
    }
    // Once per layer: more failing tiles of the layer say nothing more.
    failures.clear();
    // Both tiles are still requested, which brings the layer to 1 + 2 = 3 requests: a failed layer
    // is not shut off, only its report is not repeated.
    ask(QStringLiteral("xml"), 2, 2, 1);
    ask(QStringLiteral("xml"), 2, 3, 1);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsWith(QStringLiteral("/xml?")), 3);
    EXPECT_TRUE(failures.empty());
    // The redirect's target was never asked for.
    EXPECT_EQ(requestsWith(QStringLiteral("/redirected")), 0);
}

// Covers the parser alone, without a server. White space runs become one space, the code follows
// the text in brackets or stands alone when there is no text, and CDATA is taken literally. A page
// without an exception, or a report without an entry, gives an empty string.
TEST(WmsServiceException, TextAndCodeOfTheReport)
{
    const struct {
        const char* body;
        const char* text;
    } cases[] = {
        { "<?xml version=\"1.0\"?><ServiceExceptionReport version=\"1.1.1\"><ServiceException "
          "code=\"LayerNotDefined\">\n  No such\n layer </ServiceException></ServiceExceptionReport>",
            "No such layer (LayerNotDefined)" },
        { "<ServiceExceptionReport><ServiceException><![CDATA[width < 1]]></ServiceException>", "width < 1" },
        { "<ServiceExceptionReport><ServiceException code='InvalidFormat'/></ServiceExceptionReport>",
            "InvalidFormat" },
        { "<html><body>Service unavailable</body></html>", "" },
        { "<ServiceExceptionReport>", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wmsServiceExceptionText(QByteArray(c.body)).toStdString(), c.text) << c.body;
    }
    // Text is cut to 200 characters, dots included: 197 of the 500 letters and three dots. The
    // element is also found without the report around it.
    const QByteArray longReport = "<ServiceException>" + QByteArray(500, 'x') + "</ServiceException>";
    EXPECT_EQ(wmsServiceExceptionText(longReport), QString(197, QLatin1Char('x')) + QStringLiteral("..."));
}

// A server that first answers with an exception page and then with its map:
// the page is not kept, and a kept reply that does not decode (left by a
// damaged cache) is asked of the server again.
TEST_F(WmsRequesterTest, RepliesThatDoNotDecodeAreNeverServedFromTheCache)
{
    const QString layer = QStringLiteral("flaky");
    const QString name = tileName(layer, 2, 1, 1);
    server.answer(QStringLiteral("/flaky?"), FakeWmsServer::Answer::XmlException);
    defineSingleImageLayer(layer);
    ask(layer, 2, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(announced.empty());
    // The disk cache is a child object of the requester, so it can be found by its type.
    auto* cache = requester->findChild<QNetworkDiskCache*>();
    ASSERT_TRUE(cache);
    // The cache files replies under their full URL, so the key is put together from the server's
    // address and the logged request.
    const QUrl url(server.baseUrl() + server.requests().last());
    EXPECT_FALSE(cache->metaData(url).isValid());

    server.answer(QStringLiteral("/flaky?"), FakeWmsServer::Answer::Map);
    ask(layer, 2, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    EXPECT_EQ(requestsWith(QStringLiteral("/flaky?")), 2);
    // Reusing the genuine reply's metadata keeps its URL and headers, so the altered entry below
    // is found in place of the real one.
    const QNetworkCacheMetaData kept = cache->metaData(url);
    ASSERT_TRUE(kept.isValid());

    // Replaces the stored body with a page that is no image. The cache owns the device, and the
    // entry takes effect only once insert is called for it.
    QIODevice* entry = cache->prepare(kept);
    ASSERT_TRUE(entry);
    entry->write("<?xml version=\"1.0\"?>\n<ServiceExceptionReport/>\n");
    cache->insert(entry);
    // The finished tile file would otherwise answer the request, and the damaged network entry
    // would not be read at all.
    ASSERT_TRUE(QFile::remove(WMSRequester::tileCacheFile(layer, name)));
    announced.clear();
    ask(layer, 2, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    EXPECT_EQ(announced[0].tileName, name);
    // The third request shows that the damaged entry was given up for a new fetch and not reported
    // as a failed tile.
    EXPECT_EQ(requestsWith(QStringLiteral("/flaky?")), 3);
}

TEST_F(WmsRequesterTest, ASilentServerGivesUpItsSlotsAfterTheTimeout)
{
    requester->setTransferTimeout(300);
    defineSingleImageLayer(QStringLiteral("silent"));
    defineSingleImageLayer(QStringLiteral("map"));
    server.answer(QStringLiteral("/silent?"), FakeWmsServer::Answer::Silence);
    for (int column = 0; column < WMSRequester::kMaxRequestsInFlight; ++column) {
        ask(QStringLiteral("silent"), 4, column, 0);
    }
    // All slots are taken by the silent requests, so this tile can be sent only after timeouts
    // free one.
    ask(QStringLiteral("map"), 4, 0, 0);
    // The waiting image is sent later, with the usual timeout.
    requester->setTransferTimeout(WMSRequester::kDefaultTransferTimeoutMs);
    // The stamp keeps the waiting tile from being dropped as stale when the first slot comes free.
    requester->updateTileStamps({ { tileName(QStringLiteral("map"), 4, 0, 0), 3 } });
    // Silent tiles are not announced, so the one expected announcement has to be the map tile, and
    // it arrives only if the timeouts gave slots back.
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    EXPECT_EQ(announced[0].tileName, tileName(QStringLiteral("map"), 4, 0, 0));
}

// A layer name becomes part of comma-separated tile names and of the cache path. A comma would
// therefore make tile names ambiguous, and a slash, a backslash or ".." could lead out of the
// layer's directory. Sizes must be positive, bounds finite and in ascending order, and the URL
// http or https.
TEST_F(WmsRequesterTest, RefusesUnsoundLayersAndTilesOfTooManyImages)
{
    const QString good = server.urlTemplate(QStringLiteral("map"));
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QString layer;
        QString urlTemplate;
        double west, south, east, north;
        int width, height;
    };
    const std::vector<Case> cases = {
        { "width 0", "a", good, -180, -90, 180, 90, 0, 512 },
        { "height -1", "a", good, -180, -90, 180, 90, 512, -1 },
        { "east at west", "a", good, 10, -90, 10, 90, 512, 512 },
        { "north below south", "a", good, -180, 90, 180, -90, 512, 512 },
        { "infinite bound", "a", good, -inf, -90, 180, 90, 512, 512 },
        { "NaN bound", "a", good, -180, nan, 180, 90, 512, 512 },
        { "empty name", "", good, -180, -90, 180, 90, 512, 512 },
        { "comma", "a,b", good, -180, -90, 180, 90, 512, 512 },
        { "slash", "a/b", good, -180, -90, 180, 90, 512, 512 },
        { "backslash", "a\\b", good, -180, -90, 180, 90, 512, 512 },
        { "parent", "..", good, -180, -90, 180, 90, 512, 512 },
        { "file URL", "a", "file:///etc/passwd?", -180, -90, 180, 90, 512, 512 },
        { "ftp URL", "a", "ftp://127.0.0.1/map?", -180, -90, 180, 90, 512, 512 },
        { "not a URL", "a", "map?layers=x", -180, -90, 180, 90, 512, 512 },
    };
    for (const Case& c : cases) {
        testsupport::QtMessageCapture messages;
        EXPECT_FALSE(requester->addSurfaceDefinition(
            c.layer, c.urlTemplate, c.west, c.south, c.east, c.north, c.width, c.height))
            << c.name;
        // One warning for each refusal, so a bad definition is neither silent nor reported by
        // several checks at once.
        EXPECT_EQ(messages.messages(QtWarningMsg).size(), 1) << c.name;
        EXPECT_FALSE(requester->hasSurfaceDefinition(c.layer)) << c.name;
    }
    // The scheme is written in capitals because URL schemes do not depend on case; a plain text
    // comparison would refuse it.
    EXPECT_TRUE(requester->addSurfaceDefinition(QStringLiteral("https-layer"),
        QStringLiteral("HTTPS://127.0.0.1/map?layers=x"), -180, -90, 180, 90, 512, 512));

    // A grid of images a hundredth of a degree wide would take millions of
    // them for one tile.
    ASSERT_TRUE(requester->addSurfaceDefinition(QStringLiteral("tiny"), good, -180, 89.99, -179.99, 90, 512, 512));
    // SurfaceDefinition takes the pixel size before the bounds, while addSurfaceDefinition takes
    // it after them. Mixing the two orders would still compile.
    QVector<PlannedPiece> pieces;
    SurfaceDefinition tiny { good, 512, 512, -180, 89.99, -179.99, 90 };
    // The tile is 180 degrees wide, so images of 0.01 degrees would come to 18000 a side. Planning
    // has to refuse instead of filling the list.
    EXPECT_FALSE(planTilePieces(tiny, tileBox(0, 0, 0), 512, pieces));
    testsupport::QtMessageCapture messages;
    ask(QStringLiteral("tiny"), 0, 0, 0);
    EXPECT_EQ(requester->inFlightCount(), 0);
    EXPECT_EQ(messages.messages().size(), 1);
    // Sixteen images is the most a built-in grid needs.
    SurfaceDefinition moon { good, 512, 512, -180, -198, 108, 90 };
    // The layer spans 288 degrees each way, so its image edges do not line up with the tile's box
    // of -90 to 0 in longitude and 0 to 90 in latitude.
    EXPECT_TRUE(planTilePieces(moon, tileBox(1, 1, 1), 512, pieces));
    EXPECT_LE(pieces.size(), WMSRequester::kMaxPiecesPerTile);
    EXPECT_FALSE(pieces.isEmpty());
    // Neither the refused layers nor the tile with too many images may have reached the server.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(WmsRequesterTest, KeptTilesAreServedFromTheirFilesAndBrokenOnesFetchedAgain)
{
    defineSingleImageLayer(QStringLiteral("map"));
    const QString name = tileName(QStringLiteral("map"), 1, 0, 1);
    const QString file = WMSRequester::tileCacheFile(QStringLiteral("map"), name);
    EXPECT_TRUE(file.endsWith(QStringLiteral("/wms_tiles/map/map,1,0,1.png")));

    // A file cut short, as a crash while writing would leave it.
    ask(QStringLiteral("map"), 1, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    // Opened for reading and writing, because WriteOnly alone would empty the file before its
    // contents could be read. A third of the bytes leaves a valid PNG start with the rest missing.
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
    const QByteArray whole = kept.readAll();
    kept.resize(whole.size() / 3);
    kept.close();

    announced.clear();
    ask(QStringLiteral("map"), 1, 0, 1);
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 1; }));
    // The full size shows that the broken file was replaced, not just passed over, so the next
    // request can be served from it.
    EXPECT_EQ(QFile(file).size(), whole.size());

    // A sound file is served as it was read, with no request.
    announced.clear();
    const int requests = server.requests().size();
    ask(QStringLiteral("map"), 1, 0, 1);
    // Checked without running the event loop: a kept tile is announced before retrieveTile
    // returns.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(server.requests().size(), requests);
    // A tile read from its file arrives as RGB32 in normal colour order, unlike a freshly painted
    // one, which is RGB888 with red and blue swapped. Receivers must go by the image's format.
    EXPECT_EQ(announced[0].image.format(), QImage::Format_RGB32);
    EXPECT_EQ(announced[0].image.convertToFormat(QImage::Format_RGB888), QImage(file).convertToFormat(QImage::Format_RGB888));
}

TEST_F(WmsRequesterTest, ExpiringTheMapCacheLeavesOtherCachesAlone)
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    auto* cache = requester->findChild<QNetworkDiskCache*>();
    ASSERT_NE(cache, nullptr);
    // Clearing a disk cache empties its whole directory, so the map cache needs one of its own
    // below the shared cache location.
    EXPECT_EQ(QDir(cache->cacheDirectory()), QDir(location + "/wms"));

    // Stores a small entry the way the network code would, with prepare, write and insert. The
    // lambda returns nothing, which the ASSERT inside it requires.
    const auto store = [](QNetworkDiskCache& into, const QUrl& url) {
        QNetworkCacheMetaData metaData;
        metaData.setUrl(url);
        metaData.setSaveToDisk(true);
        QIODevice* device = into.prepare(metaData);
        ASSERT_NE(device, nullptr);
        device->write("1 ISS (ZARYA)");
        into.insert(device);
    };
    const QUrl catalogUrl(QStringLiteral("http://127.0.0.1/elements.txt"));
    const QUrl mapUrl(server.urlTemplate(QStringLiteral("map")));
    {
        // The catalogue's cache object lives only in this block, so the check at the end opens the
        // directory afresh and reads what is really on disk.
        QNetworkDiskCache catalog;
        catalog.setCacheDirectory(location + "/catalog");
        store(catalog, catalogUrl);
    }
    store(*cache, mapUrl);
    ASSERT_TRUE(cache->metaData(mapUrl).isValid());
    cache->clear();
    EXPECT_FALSE(cache->metaData(mapUrl).isValid());

    QNetworkDiskCache catalog;
    catalog.setCacheDirectory(location + "/catalog");
    EXPECT_TRUE(catalog.metaData(catalogUrl).isValid());
}

TEST(WmsTilesThroughTheLoader, DestroyingTheLoaderWithImagesWaitingAndInFlightFreesEverything)
{
    testsupport::ScratchCacheLocation cacheLocation;
    FakeWmsServer server;
    // Requests carry a query, so a lone question mark matches each of them and holds all answers.
    server.answer(QStringLiteral("?"), FakeWmsServer::Answer::Hold);
    auto loader = tavril::makeCounted<NetworkTextureLoader>(true);
    ASSERT_TRUE(loader->tileRequester()->addSurfaceDefinition(
        QStringLiteral("map"), server.urlTemplate(QStringLiteral("map")), -180, -166, 76, 90, 480, 480));
    loader->incrementFrameCount();
    // Eight columns of 45 degrees at level 2 go once round the globe. The loader's names are the
    // requester's tile names with "wms:" in front.
    for (int column = 0; column < 8; ++column) {
        loader->loadTexture(QStringLiteral("wms:map,2,%1,1").arg(column).toStdString(), tavril::TextureProperties())
            ->makeResident();
    }
    loader->uploadQueuedTextures();
    // Both states are needed before the loader goes, images in flight and images waiting, or the
    // teardown would not meet the two kinds of unfinished work.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() > 0 && loader->tileRequester()->waitingCount() > 0; }));
    // Some answers arrive while the loader goes.
    server.answerHeld();
    loader.reset();
    // Delivers events still pending from the released answers after the loader is gone. Nothing is
    // asserted here; the test fails by a crash or through a memory checker if such an event
    // reaches a freed object.
    QCoreApplication::processEvents();
}
