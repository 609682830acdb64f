#include "app/view/universe_view.h"

#include "app/catalog/annotation_script.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/body.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/observer.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/qt_message_capture.h"
#include "tests/support/scene_builders.h"
#include "tests/support/solid_glyph_font.h"
#include "tests/support/view_fixture.h"

#include "SpiceUsr.h"

#include <QFile>
#include <QGestureEvent>
#include <QImage>
#include <QPinchGesture>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

using namespace tavril;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Glyph blocks of the test fonts: width × height pixels.
constexpr int kLargeWidth = 10;
constexpr int kLargeHeight = 16;
constexpr int kMediumWidth = 8;
constexpr int kMediumHeight = 12;
constexpr int kLabelWidth = 6;
constexpr int kLabelHeight = 10;
constexpr double kCameraDistance = 1e9; // the view's camera, km from its centre

void saveScreenshot(const QImage& image, const char* name)
{
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

// Blue of the pixel at x and GL row y (counted from the bottom).
int blueAt(const QImage& image, int x, int glY)
{
    return qBlue(image.pixel(x, image.height() - 1 - glY));
}

// The first and the last x before `end` where GL row y is lit blue; -1, -1 for none.
std::pair<int, int> litSpan(const QImage& image, int glY, int end)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < end; ++x) {
        if (blueAt(image, x, glY) > 128) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return { first, last };
}

// Lit pixels of the centre indicator's colour (blue above red) in the square
// of its rotating arcs about (x, y), GL rows.
int ringPixels(const QImage& image, int x, int glY)
{
    int lit = 0;
    for (int dy = -14; dy <= 14; ++dy) {
        for (int dx = -14; dx <= 14; ++dx) {
            const QRgb pixel = image.pixel(x + dx, image.height() - 1 - (glY + dy));
            lit += qBlue(pixel) > 60 && qBlue(pixel) > qRed(pixel);
        }
    }
    return lit;
}

class UniverseViewOverlay : public testsupport::ViewFixture {
protected:
    // Solid-block fonts for the view's three text fonts: every printable
    // ASCII character but the space and '?' (the stand-in of a character
    // Latin-1 lacks), the degree sign, é and Δ; "y" and "," reach descent
    // pixels below the line.
    void writeSolidFonts(int descent = 0)
    {
        std::u32string codes;
        for (char32_t c = 33; c < 127; ++c) {
            if (c != U'?') {
                codes.push_back(c);
            }
        }
        codes += U"\u00b0\u00e9\u0394";
        const struct {
            const char* file;
            int width;
            int height;
        } fonts[] = { { "sans-large-1x.txf", kLargeWidth, kLargeHeight },
            { "sans-medium-1x.txf", kMediumWidth, kMediumHeight }, { "sans-label-1x.txf", kLabelWidth, kLabelHeight } };
        for (const auto& font : fonts) {
            QFile file(m_dataDirectory.path(QLatin1String(font.file)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(testsupport::solidGlyphFontBytes(codes, font.width, font.height, 0, U",y", descent));
        }
    }

    // Shown with the solid fonts, paused, still under the start-up fade.
    UniverseView& showWithSolidFonts(int width = kWidth, int height = kHeight, int descent = 0)
    {
        writeSolidFonts(descent);
        m_settings->setPauseState(true);
        UniverseView& view = makeView(width, height);
        QSignalSpy ready(&view, &UniverseView::readyToDisplay);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
        if (ready.isEmpty()) {
            EXPECT_TRUE(ready.wait(60000));
        }
        view.setSimulationTime(CalendarDate(2016, 12, 31, 23, 59, 60, 500000, TimeScale::UTC).toTdbSeconds());
        return view;
    }

    // The program's own texture fonts, made from DejaVu Sans as the data set-up makes them.
    void writeRealFonts()
    {
        QProcess tool;
        tool.start(QStringLiteral(ORRELIS_TOOL_DIR "/make_texture_fonts"),
            { "--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_dataDirectory.path(QString()) });
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // A view of that size in the program's own fonts, shown, its text faded in.
    UniverseView& showWithRealFonts(int width, int height)
    {
        writeRealFonts();
        UniverseView& view = show(makeView(width, height));
        testsupport::passStartUpFade(view);
        return view;
    }

    // A camera of a long name (cut at 60 characters where it is shown) on a
    // probe that no longer exists: its facts are its name and the sentence of
    // why it has no position. Added to the universe.
    CountedPtr<Entity> addCameraOfAnEndedProbe(const UniverseView& view)
    {
        const double now = view.simulationTime();
        const auto probe
            = testsupport::makeFixedEntity("Lunar Probe", Eigen::Vector3d(0.0, 0.0, kCameraDistance - 4000.0));
        testsupport::setLifetime(*probe, now - 2e4, now - 1e4);
        const auto camera = testsupport::makeFixedEntity(
            "Lunar Reconnaissance Orbiter Narrow Angle Camera Left Lens Unit", Eigen::Vector3d(10.0, 0.0, 0.0), probe);
        m_universe->addEntity(probe);
        m_universe->addEntity(camera);
        return camera;
    }

    // The line height of the view's font (0 label, 1 large, 2 medium) in pixels.
    static int lineHeightOf(const UniverseView& view, int which)
    {
        return int(view.textFont(which)->maxAscent() + view.textFont(which)->maxDescent());
    }

    // The bands of rows, from the top down to `rows`, that are lit blue
    // (above 100) somewhere from x0 to x1: the lines of text there.
    static int litBands(const QImage& image, int x0, int x1, int rows)
    {
        int bands = 0;
        bool inBand = false;
        for (int y = 0; y < rows; ++y) {
            bool lit = false;
            for (int x = x0; x < x1 && !lit; ++x) {
                lit = qBlue(image.pixel(x, y)) > 100;
            }
            bands += lit && !inBand;
            inBand = lit;
        }
        return bands;
    }

    // The lines of a frame (counted from the top, in the view's medium font)
    // that hold the messages' highlight colour just above their baselines
    // (the line above reaches down past its own), right of fromX: the
    // selected body's name, in that colour too, lies left of it.
    static std::vector<int> litMessageLines(UniverseView& view, const QImage& image, int fromX = 0)
    {
        const int mediumLine = lineHeightOf(view, 2);
        std::vector<int> lines;
        for (int line = 0; (line + 1) * mediumLine < image.height(); ++line) {
            const int baseline = image.height() - (line + 1) * mediumLine;
            bool lit = false;
            for (int y = baseline + 1; y <= baseline + mediumLine / 2 && !lit; ++y) {
                for (int x = fromX; x < image.width() && !lit; ++x) {
                    lit = qGreen(image.pixel(x, image.height() - 1 - y)) > 0.65 * 255;
                }
            }
            if (lit) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The lines of the block the last frame drew its messages in, from the top.
    static std::vector<int> layoutLines(const UniverseView& view)
    {
        std::vector<int> lines(std::size_t(view.messageLayout().lineCount()));
        std::iota(lines.begin(), lines.end(), view.messageLayout().firstLine());
        return lines;
    }

    // A message as the overlay shows it, its lines joined, without blanks
    // (those at the breaks go): the message itself when none was cut.
    static QString shownWithoutBlanks(const QStringList& lines)
    {
        return lines.join(QString()).remove(QLatin1Char(' '));
    }

    // A globe 1000 km in radius, 3000 km below the camera, in the catalog
    // and the scene under the name (UTF-8), and selected.
    CountedPtr<Body> selectGlobeBelow(const char* name)
    {
        auto globe = testsupport::makeFixedBody(name, Eigen::Vector3d(0.0, 0.0, kCameraDistance - 4000.0),
            makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d::Constant(1000.0)));
        m_catalog.addBody(QString::fromUtf8(name), globe.get(), nullptr);
        m_view->replaceEntity(globe, nullptr);
        m_view->setSelectedBody(globe.get());
        return globe;
    }

    // A white square facing the camera at its centre, halfSize pixels across half.
    void addWhiteSquare(double halfSize)
    {
        const double radius = halfSize / (kHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * kCameraDistance;
        m_view->replaceEntity(testsupport::makeFixedBody("Square", Eigen::Vector3d::Zero(),
                                  makeCounted<testsupport::FacingSquareGeometry>(float(radius), Spectrum(1, 1, 1))),
            nullptr);
    }
};

TEST_F(UniverseViewOverlay, TextFadesInUnderTheStartUpVeil)
{
    UniverseView& view = showWithSolidFonts();
    addWhiteSquare(40.0);
    view.tick(3.5);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_start_up_fade");

    // The time line's first glyph, right of centre at the top: blue at half
    // strength over black, under the veil of 0.3 (1 − 3.5 / 5).
    const int timeLeft = kWidth - 18 * kMediumWidth;
    const int firstBaseline = kHeight - kLargeHeight;
    const QRgb text = image.pixel(timeLeft + kMediumWidth / 2, kHeight - 1 - (firstBaseline + kMediumHeight / 2));
    EXPECT_NEAR(qBlue(text), 255 * 0.5 * 0.7, 2.0);
    EXPECT_NEAR(qGreen(text), 255 * 0.5 * 0.5 * 0.7, 2.0);
    EXPECT_NEAR(qRed(text), 255 * 0.3 * 0.5 * 0.7, 2.0);
    // The white square under the veil alone.
    EXPECT_NEAR(qRed(image.pixel(kWidth / 2, kHeight / 2)), 255 * 0.7, 2.0);
    // Nothing left of the time block.
    EXPECT_EQ(qBlue(image.pixel(timeLeft - 2, kHeight - 1 - (firstBaseline + kMediumHeight / 2))), 0);

    // Past five seconds the veil has lifted and the text is at full strength.
    view.tick(2.0);
    const QImage later = view.grabFrame();
    EXPECT_EQ(later.pixel(kWidth / 2, kHeight / 2), qRgb(255, 255, 255));
    EXPECT_NEAR(
        qBlue(later.pixel(timeLeft + kMediumWidth / 2, kHeight - 1 - (firstBaseline + kMediumHeight / 2))), 255, 2.0);
    EXPECT_FALSE(failed_c());
}

// A failure found while the program starts (a map server's, the
// announcement's) reaches the status line once the text has faded in, not
// under the start-up veil: set before the first tick, it waits for the first
// frame drawn after that, however late (a first load holds frames back), and
// shows for the time to read it from there: its 38 characters at 15 a
// second and the fade, 3.78 s.
TEST_F(UniverseViewOverlay, StatusFromTheStartShowsOnceTheTextIsIn)
{
    UniverseView& view = showWithSolidFonts();
    emit view.textureLoader()->mapLayerFailed(QStringLiteral("moon"), QStringLiteral("HTTP status 404"));
    EXPECT_EQ(view.statusMessage(), QStringLiteral("Map layer moon failed: HTTP status 404"));
    // The first message line below the time block (beside it, 96 pixels are
    // too few for the message): lit pixels and their strongest green, which
    // only the highlight colour of a message reaches.
    const auto statusLine = [](const QImage& image) {
        const int row = kHeight - 4 * kMediumHeight + kMediumHeight / 2;
        int lit = 0;
        int green = 0;
        for (int x = 0; x < kWidth; ++x) {
            lit += blueAt(image, x, row) > 128 ? 1 : 0;
            green = std::max(green, qGreen(image.pixel(x, kHeight - 1 - row)));
        }
        return std::pair(lit, green);
    };
    view.tick(2.0);
    EXPECT_EQ(statusLine(view.grabFrame()).first, 0);
    view.tick(6.0);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_status_from_the_start");
    const auto [lit, green] = statusLine(image);
    EXPECT_GT(lit, 10 * kMediumWidth);
    EXPECT_NEAR(green, 0.75 * 255, 2.0);
    view.tick(1.0);
    EXPECT_GT(statusLine(view.grabFrame()).first, 10 * kMediumWidth);
    view.tick(2.0);
    EXPECT_GT(statusLine(view.grabFrame()).first, 10 * kMediumWidth);
    view.tick(1.0);
    EXPECT_EQ(statusLine(view.grabFrame()).first, 0);
    EXPECT_FALSE(failed_c());
}

// Messages too long for the room left of the time block wrap onto the lines
// below, each line centred and ending before it, at the widths of common
// windows: a long path breaks after its slashes. Where that room would cut
// a message (past six lines), they start below the time block instead and
// take the view's width: at 800 pixels. Where even that cuts one, at 400, it
// ends in dots and the terminal has the whole text once. The test font
// draws every glyph 8 pixels wide and the blank as nothing: beside the time
// block a line holds 62 glyphs at 800 pixels, 90 at 1024 and 122 at 1280;
// below it 42 at 400 and 92 at 800.
TEST_F(UniverseViewOverlay, LongMessagesWrapBeforeTheTimeBlock)
{
    const QString status = QStringLiteral("Could not save the settings to ") + QStringLiteral("/mission").repeated(40);
    const QString spice = QStringLiteral("No Spice Data (bodies: ") + QStringLiteral("JUPITER BARYCENTER, ").repeated(10);
    const struct {
        int width;
        int firstLine;
        int spiceLines;
        int statusLines;
        QStringList cut;
    } cases[] = {
        { 400, 3, 6, 6, { status } },
        { 800, 3, 3, 4, {} },
        { 1024, 0, 3, 4, {} },
        { 1280, 0, 2, 3, {} },
    };
    for (const auto& c : cases) {
        const int width = c.width;
        UniverseView& view = showWithSolidFonts(width, kHeight);
        testsupport::passStartUpFade(view);
        testsupport::QtMessageCapture terminal;
        view.setSpiceMessage(spice);
        view.setStatusMessage(status);
        view.grabFrame();
        const QImage image = view.grabFrame();
        saveScreenshot(image, QStringLiteral("overlay_long_messages_%1").arg(width).toLatin1().constData());
        ASSERT_EQ(image.width(), width);

        const int timeLeft = width - 18 * kMediumWidth;
        // The SPICE lines first, then the status lines, the ones beside the
        // time and rate lines ending before them.
        std::vector<int> expected(std::size_t(c.spiceLines + c.statusLines));
        std::iota(expected.begin(), expected.end(), c.firstLine);
        EXPECT_EQ(litMessageLines(view, image), expected) << width;
        EXPECT_EQ(view.messageLayout().lines(0).size(), c.spiceLines) << width;
        EXPECT_EQ(view.messageLayout().lines(1).size(), c.statusLines) << width;
        for (int line : expected) {
            const int row = kHeight - (line + 1) * kMediumHeight + kMediumHeight / 2;
            int first = -1;
            int last = -1;
            for (int x = 0; x < width; ++x) {
                // Only the messages' highlight colour is this green.
                if (qGreen(image.pixel(x, kHeight - 1 - row)) > 0.65 * 255) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            EXPECT_NEAR(first + last + 1, width, 1) << width << " line " << line;
            if (line < 3) {
                EXPECT_LT(last, timeLeft - kMediumWidth) << width << " line " << line;
            }
        }
        // The time and rate lines' first glyphs keep the text colour, undimmed.
        for (int line = 0; line < 2; ++line) {
            const int row = kHeight - kLargeHeight - line * kMediumHeight + kMediumHeight / 2;
            EXPECT_NEAR(qGreen(image.pixel(timeLeft + kMediumWidth / 2, kHeight - 1 - row)), 0.5 * 255, 2)
                << width << " line " << line;
        }
        // A message cut on the screen is whole on the terminal, once.
        view.grabFrame();
        EXPECT_EQ(terminal.messages(QtInfoMsg), c.cut) << width;
        if (c.cut.isEmpty()) {
            EXPECT_EQ(shownWithoutBlanks(view.messageLayout().lines(1)), QString(status).remove(QLatin1Char(' ')));
        } else {
            EXPECT_TRUE(view.messageLayout().lines(1).back().endsWith(QLatin1String("..."))) << width;
        }
    }
    EXPECT_FALSE(failed_c());
}

// What a state URL leaves out, and why it refuses one, can be read whole in
// the program's fonts at 1280 pixels: each note a status line of its own,
// none cut, the limit of the view's reach in plain figures. Of more than
// three notes the view shows two and says how many more the terminal has.
TEST_F(UniverseViewOverlay, StateUrlNotesAreReadWholeAt1280Pixels)
{
    writeRealFonts();
    constexpr int width = 1280;
    UniverseView& view = show(makeView(width, kHeight));
    for (const auto& [name, position] : { std::pair("Earth", Eigen::Vector3d(0.0, 0.0, 0.0)),
             std::pair("Moon", Eigen::Vector3d(4e5, 0.0, 0.0)) }) {
        const CountedPtr<Entity> body = testsupport::makeFixedEntity(name, position);
        m_catalog.addBody(QLatin1String(name), body.get(), nullptr);
        view.replaceEntity(body, nullptr);
    }
    const struct {
        const char* url;
        int lines;
        int shown;
    } cases[] = {
        { "orrel:Earth?jd=2451545&qw=1&frame=fixed&ftarget=Moon&select=Mars%20Reconnaissance%20Orbiter&ts=1e9"
          "&fov=500&clouds=2.5&atm=abc&fvo=30&fov=40",
            9, 3 },
        { "orrel:Earth?jd=2451545&qw=1&frame=track&ts=abc&fov=abc", 3, 3 },
        { "orrel:Earth?jd=2451545&qw=1&z=1e15", 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        testsupport::QtMessageCapture terminal;
        view.setStateFromUrl(QUrl(QLatin1String(c.url), QUrl::TolerantMode));
        const QImage image = view.grabFrame();
        saveScreenshot(image, QStringLiteral("overlay_state_url_notes_%1").arg(c.lines).toLatin1().constData());
        EXPECT_EQ(litMessageLines(view, image).size(), std::size_t(c.shown));
        EXPECT_EQ(layoutLines(view), litMessageLines(view, image));
        const QStringList notes = view.statusMessage().split('\n');
        EXPECT_EQ(notes.size(), c.lines);
        for (int i = 0; i < c.shown; ++i) {
            EXPECT_EQ(view.messageLayout().lines(std::size_t(i)),
                QStringList(i + 1 < c.shown || c.shown == c.lines
                        ? notes[i]
                        : QStringLiteral("%1 more messages on the terminal").arg(c.lines - i)));
        }
        // A line cut on the screen goes whole to the terminal as information.
        EXPECT_EQ(terminal.messages(QtInfoMsg), QStringList());
        EXPECT_EQ(terminal.messages(QtDebugMsg).size(), c.lines);
        view.tick(3.0);
    }
    EXPECT_FALSE(failed_c());
}

// Every message the status line shows, with names and paths as long as
// users give them, is read whole in the program's fonts in its default
// window, 1024 pixels wide, and in one of 800: wrapped onto the lines below,
// where the room beside the time block is too narrow below it, none cut,
// and no line ends on the slash that starts a path. (A line cut on the
// screen would go whole to the terminal.)
TEST_F(UniverseViewOverlay, EveryStatusMessageIsReadWholeAt1024And800Pixels)
{
    writeRealFonts();
    const char* const body = "Comet 67P/Churyumov-Gerasimenko";
    const char* const messages[] = {
        // The camera and its commands.
        "Set center to %1",
        "Set fixed center to %1",
        "Set %1 fixed frame",
        "Tracking %1",
        "Go to %1",
        "Pointing camera at %1",
        "Jump to %1 Point of View",
        "Jump to %1 Point of View, brought within the view's reach of 500000000000 km",
        "Camera back on %1",
        "Camera back in its frame, which follows %1",
        "Camera back in its frame",
        "Camera stays: %1 does not exist at this time",
        "Camera stays: %1 has no orientation at this time",
        "Camera stays: it has no center for that frame",
        "Camera stays: that frame has no orientation at this time",
        "Camera stays: there is no Sun to go home to",
        "Camera stays: viewpoint \"Rosetta at %1, closest approach\" cannot be taken now",
        "%1 has no position at this time: camera held in place",
        "%1 does not exist at this time: camera held in place",
        "Camera stays: %1 has no position at this time (it moves about %1, which does not exist at this time)",
        "Camera stopped: its frame follows %1, which has no position at this time",
        "Camera stopped: its frame follows %1, which does not exist at this time",
        "Camera stopped: its frame has no orientation at this time",
        "Camera stopped: the motion cannot go on",
        "No viewpoint named \"Rosetta at %1, closest approach\"",
        "Motion canceled",
        "118.6° x 90.0° field of view",
        "Limiting magnitude 12.0",
        "Time stopped at the start of the time range",
        "Captured screenshot to clipboard",
        "Map layer earth-global failed: Host tiles.planetary-maps.example.org not found",
        "Map layer moon-lro-wac failed: the server answered \"LayerNotDefined: Layer 'lro_wac_mosaic_global_100m' is "
        "not served\"",
        // State URLs.
        "URL refused: %1 has no position at the URL's time",
        "URL refused: %1 does not exist at the URL's time",
        "URL refused: that frame has no orientation at the URL's time",
        "URL refused: the up direction of frame \"tracklev\" lies along the line from %1 to %1",
        "Central body \"%1\" from URL not found in catalog",
        "Frame target \"%1\" from URL not found in catalog",
        "URL item \"x\" puts the camera beyond the view's reach of 500000000000 km",
        "URL item \"select\": \"%1\" is not in the catalog; ignored",
        "URL item \"ftarget\" is the center itself; inertial frame taken",
        "Copied viewpoint URL to clipboard",
        "No state URL can be copied while the camera has no center",
        // The main window.
        "Could not save the screenshot to /proc/nope.png: Cannot open device for writing: Permission denied",
        "Could not save the screenshot to /home/astronomer/Pictures/Orrelis/2024-04-08 total solar eclipse "
        "over Dallas.png: Cannot open device for writing: No such file or directory",
        "Could not save the settings to /home/astronomer/.config/Halvorn/Orrelis.conf: Permission denied",
        "Announcement not received from https://announcements.orrelis.example.org: Host "
        "announcements.orrelis.example.org not found",
        "Unloaded rosetta-67p-mission.json: 14 bodies, 6 viewpoints, 12 visualizers, 3 annotation scripts, "
        "9 SPICE kernels and the surface feature labels of %1",
        "Bodies are driven from spice data",
        "Bodies are driven with default data",
        "Bodies are driven from spice data. %1 has no position at this time: camera held in place",
        "Bodies are driven with default data. %1 is not among them: camera on the Sun",
        "Bodies are driven from spice data. %1 does not exist at this time: camera held in place",
        "Bodies are driven from spice data. %1: the view could not be kept: camera held in place",
    };
    for (const int width : { 1024, 800 }) {
        UniverseView& view = show(makeView(width, kHeight));
        const TextureFont& font = *view.textFont(2);
        for (const char* words : messages) {
            const QString message = QString::fromUtf8(words).arg(QLatin1String(body));
            SCOPED_TRACE(message.toStdString());
            testsupport::QtMessageCapture terminal;
            view.setStatusMessage(message);
            const QImage image = view.grabFrame();
            EXPECT_EQ(terminal.messages(QtInfoMsg), QStringList()) << width;
            const QStringList lines = view.messageLayout().lines(0);
            EXPECT_EQ(shownWithoutBlanks(lines), QString(message).remove(QLatin1Char(' '))) << width;
            EXPECT_EQ(litMessageLines(view, image), layoutLines(view)) << width;
            for (const QString& line : lines) {
                EXPECT_FALSE(line.endsWith(QLatin1String(" /"))) << width << ": " << line.toStdString();
                EXPECT_LE(font.textWidthUtf8(line.toUtf8().toStdString()), width - 64) << width;
            }
            if (message.startsWith(QLatin1String("Could not save the screenshot to /home"))) {
                saveScreenshot(image, QStringLiteral("overlay_status_wrapped_at_%1").arg(width).toLatin1().constData());
            }
            view.tick(3.0);
        }
    }
    EXPECT_FALSE(failed_c());
}

// In a view 800 x 600 pixels the messages keep out of what covers it, as
// the panel document reports it: beside the find panel, below Earth's facts
// and the time block; on a first run, clear of the Welcome help and the
// start-up title. No pixel under a panel or the title changes when they
// come, the overlay's own texts keep theirs, and every message reads whole.
TEST_F(UniverseViewOverlay, MessagesKeepOutOfThePanelsAndTheTitleAt800Pixels)
{
    writeRealFonts();
    constexpr int width = 800;
    constexpr int height = 600;
    UniverseView& view = show(makeView(width, height));
    for (const auto& [name, position] : { std::pair("Moon", Eigen::Vector3d(4e5, 0.0, 0.0)) }) {
        const CountedPtr<Entity> body = testsupport::makeFixedEntity(name, position);
        m_catalog.addBody(QLatin1String(name), body.get(), nullptr);
        view.replaceEntity(body, nullptr);
    }
    const CountedPtr<Body> earth = selectGlobeBelow("Earth");
    const QString screenshot = QStringLiteral(
        "Could not save the screenshot to /home/astronomer/Pictures/Orrelis/2024-04-08 total solar eclipse over "
        "Dallas.png: Cannot open device for writing: No such file or directory");
    const QString spice = QStringLiteral("No Spice Data (bodies: JUPITER BARYCENTER, SATURN BARYCENTER, ...)");
    // Where the document puts the find panel, the help panel and the title beside it.
    const QRectF findPanel(32, 100, 350, 300);
    const QRectF helpPanel(32, 100, 400, 492);
    const QRectF title(460, 246, 313, 107);

    // The rows of a frame's lines in the messages' highlight colour that a
    // frame without them lacks (the body's name has that colour too).
    const auto newMessageLines = [&](const QImage& image, const QImage& before) {
        const int mediumLine = lineHeightOf(view, 2);
        std::vector<int> lines;
        for (int line = 0; (line + 1) * mediumLine < height; ++line) {
            const int baseline = height - (line + 1) * mediumLine;
            bool lit = false;
            for (int y = baseline + 1; y <= baseline + mediumLine / 2 && !lit; ++y) {
                for (int x = 0; x < width && !lit; ++x) {
                    const QRgb pixel = image.pixel(x, height - 1 - y);
                    lit = qGreen(pixel) > 0.65 * 255 && pixel != before.pixel(x, height - 1 - y);
                }
            }
            if (lit) {
                lines.push_back(line);
            }
        }
        return lines;
    };

    struct Case {
        const char* name;
        bool selected;
        QVector<QRectF> areas;
        // A state URL with notes, shown after the SPICE message, or else the screenshot's failure.
        const char* url;
        QStringList shown;
    };
    const Case cases[] = {
        { "find", true, { findPanel }, nullptr, { screenshot } },
        { "first_run", false, { helpPanel, title },
            "orrel:Earth?jd=2451545&qw=1&frame=fixed&ftarget=Moon&select=Mars%20Reconnaissance%20Orbiter&ts=1e9"
            "&fov=500&clouds=2.5&atm=abc&fvo=30&fov=40",
            { spice } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setSelectedBody(c.selected ? earth.get() : nullptr);
        view.setPanelAreas(c.areas);
        view.tick(40.0);
        testsupport::QtMessageCapture terminal;
        QStringList shown = c.shown;
        if (c.url) {
            ASSERT_TRUE(view.setStateFromUrl(QUrl(QLatin1String(c.url), QUrl::TolerantMode)));
            // Said at the URL's time: the time it leaves takes its SPICE line with it.
            view.setSpiceMessage(spice);
            const QStringList notes = view.statusMessage().split('\n');
            ASSERT_GT(notes.size(), 3);
            shown << notes[0] << notes[1] << QStringLiteral("%1 more messages on the terminal").arg(notes.size() - 2);
        } else {
            view.setStatusMessage(screenshot);
        }
        // The same frame without the messages, and with them.
        m_settings->setStatusMessagesVisibility(false);
        m_settings->setSpiceMessagesVisibility(false);
        const QImage before = view.grabFrame();
        m_settings->setStatusMessagesVisibility(true);
        m_settings->setSpiceMessagesVisibility(true);
        const QImage image = view.grabFrame();
        saveScreenshot(image,
            QStringLiteral("overlay_messages_beside_panels_%1").arg(QLatin1String(c.name)).toLatin1().constData());

        // Whole, none cut, each line where the layout put it.
        EXPECT_EQ(terminal.messages(QtInfoMsg), QStringList());
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shownWithoutBlanks(view.messageLayout().lines(std::size_t(i))),
                QString(shown[i]).remove(QLatin1Char(' ')));
        }
        EXPECT_EQ(newMessageLines(image, before), layoutLines(view));

        // Nothing drawn under the panels and the title, and the time block and facts as they were.
        for (const QRectF& area : c.areas) {
            for (int y = int(area.top()); y < int(area.bottom()) && y < height; ++y) {
                for (int x = int(area.left()); x < int(area.right()); ++x) {
                    ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << x << ", " << y;
                }
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = before.pixel(x, y);
                // The overlay's text colours: blue well above red.
                if (qBlue(pixel) > 128 && qRed(pixel) < qBlue(pixel) / 2) {
                    ASSERT_EQ(image.pixel(x, y), pixel) << x << ", " << y;
                }
            }
        }
    }
    EXPECT_FALSE(failed_c());
}

// A message stays at full strength for the time it takes to read it at 15
// characters a second, then fades over 1.25 s: six lines of 383 characters
// for 25.5 s, where every message used to be gone after 2.5 s. A newer
// status replaces it at once and takes its own time, 2.5 s for a short one.
TEST_F(UniverseViewOverlay, MessagesStayLongEnoughToReadThem)
{
    constexpr int width = 800;
    UniverseView& view = showWithSolidFonts(width, kHeight);
    testsupport::passStartUpFade(view);
    // 48 words of seven glyphs: eight to a line left of the time block.
    const QString status = QStringLiteral("abcdefg ").repeated(48).trimmed();
    ASSERT_EQ(status.size(), 383);
    const double reading = 383.0 / 15.0;
    view.setStatusMessage(status);
    // The strongest green of the messages' lines, only their highlight colour has.
    const auto messageGreen = [&](const QImage& image) {
        int green = 0;
        for (int line : litMessageLines(view, image)) {
            const int row = kHeight - (line + 1) * kMediumHeight + kMediumHeight / 2;
            for (int x = 0; x < width; ++x) {
                green = std::max(green, qGreen(image.pixel(x, kHeight - 1 - row)));
            }
        }
        return green;
    };
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_six_line_message");
    EXPECT_EQ(litMessageLines(view, image), std::vector<int>({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(shownWithoutBlanks(view.messageLayout().lines(0)), QString(status).remove(QLatin1Char(' ')));

    view.tick(reading - 0.05);
    EXPECT_NEAR(messageGreen(view.grabFrame()), 0.75 * 255, 2.0);
    EXPECT_EQ(litMessageLines(view, view.grabFrame()).size(), 6u);
    // Halfway through the fade the glyphs have half their strength over the sky.
    view.tick(0.05 + 0.625);
    const std::vector<int> lines = layoutLines(view);
    int green = 0;
    const QImage fading = view.grabFrame();
    for (int line : lines) {
        const int row = kHeight - (line + 1) * kMediumHeight + kMediumHeight / 2;
        for (int x = 0; x < width - 18 * kMediumWidth; ++x) {
            green = std::max(green, qGreen(fading.pixel(x, kHeight - 1 - row)));
        }
    }
    EXPECT_NEAR(green, 0.5 * 0.75 * 255, 2.0);
    view.tick(0.7);
    EXPECT_TRUE(litMessageLines(view, view.grabFrame()).empty());

    // A newer status, set while the long one shows, replaces it and lasts
    // its own 2.5 s, where the long one would still be at full strength.
    view.setStatusMessage(status);
    view.grabFrame();
    view.tick(1.0);
    view.setStatusMessage(QStringLiteral("Motion canceled"));
    const QImage replaced = view.grabFrame();
    EXPECT_EQ(litMessageLines(view, replaced), std::vector<int>({ 0 }));
    EXPECT_EQ(view.messageLayout().lines(0), QStringList(QStringLiteral("Motion canceled")));
    view.tick(1.2);
    EXPECT_EQ(litMessageLines(view, view.grabFrame()).size(), 1u);
    view.tick(1.4);
    EXPECT_TRUE(litMessageLines(view, view.grabFrame()).empty());
    EXPECT_FALSE(failed_c());
}

// Labels and bright bodies behind the overlay's texts are dimmed inside a
// box around each line, so they cannot break up its letters.
TEST_F(UniverseViewOverlay, TextLinesDimTheSceneBehindThem)
{
    UniverseView& view = showWithSolidFonts();
    testsupport::passStartUpFade(view);
    addWhiteSquare(kWidth);
    view.setStatusMessage(QStringLiteral("status"));
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_text_over_a_bright_scene");

    struct Case {
        const char* where;
        int x;
        int glY;
        double red;
    };
    // The scene in the boxes is dimmed to a tenth; glyphs are solid in their colour.
    const double dimmed = 0.1 * 255;
    const int timeLeft = kWidth - 18 * kMediumWidth;
    const int timeRow = kHeight - kLargeHeight + kMediumHeight / 2;
    const int statusLeft = kWidth / 2 - 3 * kMediumWidth;
    const int statusRow = kHeight - kMediumHeight + kMediumHeight / 2;
    const Case cases[] = {
        { "margin left of the time line", timeLeft - 2, timeRow, dimmed },
        { "margin below the rate line", timeLeft + 4, kHeight - kLargeHeight - kMediumHeight - 2, dimmed },
        { "scene left of the time line's box", timeLeft - 6, timeRow, 255 },
        { "glyph of the time line", timeLeft + kMediumWidth / 2, timeRow, 0.3 * 255 },
        { "margin left of the status line", statusLeft - 2, statusRow, dimmed },
        { "scene left of the status line's box", statusLeft - 6, statusRow, 255 },
        { "glyph of the status line", statusLeft + kMediumWidth / 2, statusRow, 0.45 * 255 },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(qRed(image.pixel(c.x, kHeight - 1 - c.glY)), c.red, 2) << c.where;
    }
    // The letters keep their own colour, blue over the dimmed white.
    EXPECT_NEAR(blueAt(image, timeLeft + kMediumWidth / 2, timeRow), 255, 2);
    EXPECT_NEAR(qGreen(image.pixel(statusLeft + kMediumWidth / 2, kHeight - 1 - statusRow)), 0.75 * 255, 2);
}

TEST_F(UniverseViewOverlay, SelectedBodyFactsNotesAndMessagesTakeTheirLines)
{
    // Wide enough that the messages in the middle clear the body's facts.
    constexpr int width = 2 * kWidth;
    UniverseView& view = showWithSolidFonts(width, kHeight);
    testsupport::passStartUpFade(view);
    // "Planéte", a name in UTF-8.
    selectGlobeBelow("Plan\xc3\xa9te");
    view.displayNote(QString::fromUtf8("\xce\x94"), 10.0);
    m_settings->setSpiceMessagesVisibility(false);
    view.setSpiceMessage(QStringLiteral("spice"));
    view.setStatusMessage(QStringLiteral("status"));

    auto script = makeCounted<AnnotationScript>(QStringLiteral("notes"));
    AnnotationText note;
    note.text = QStringLiteral("AB");
    note.usesScriptColor = false;
    note.color = Eigen::Vector3f(1.0f, 0.0f, 0.0f);
    script->addEntry(note, view.simulationTime() - 10.0, view.simulationTime() + 10.0);
    script->buildIndex();
    m_catalog.addAnnotationScript(script.get());

    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_facts_and_messages");
    EXPECT_FALSE(failed_c());

    const int firstBaseline = kHeight - kLargeHeight;
    const int factsEnd = width / 2 - 40;
    // The name in the large font and the highlight colour: seven glyphs.
    EXPECT_EQ(litSpan(image, firstBaseline + kLargeHeight / 2, factsEnd), std::pair(32, 32 + 7 * kLargeWidth - 1));
    const QRgb name = image.pixel(36, kHeight - 1 - (firstBaseline + kLargeHeight / 2));
    EXPECT_NEAR(qGreen(name), 0.75 * 255, 2.0);
    // Distance with the place (within five radii), then the radius line; no arc line.
    const int distanceRow = firstBaseline - kMediumHeight + kMediumHeight / 2;
    EXPECT_EQ(litSpan(image, distanceRow, factsEnd).first, 32);
    EXPECT_NEAR(qGreen(image.pixel(36, kHeight - 1 - distanceRow)), 0.5 * 255, 2.0);
    EXPECT_EQ(litSpan(image, distanceRow - kMediumHeight, factsEnd).first, 32);
    EXPECT_EQ(litSpan(image, distanceRow - 2 * kMediumHeight, factsEnd).first, -1);

    // Messages centred from the top: the note (Δ, one glyph), then the status
    // in the line the hidden SPICE message leaves.
    const int firstMessage = kHeight - kMediumHeight + kMediumHeight / 2;
    EXPECT_NEAR(blueAt(image, width / 2, firstMessage), 255, 2.0);
    EXPECT_EQ(blueAt(image, width / 2 + kMediumWidth, firstMessage), 0);
    const int secondMessage = firstMessage - kMediumHeight;
    EXPECT_NEAR(blueAt(image, width / 2 - 3 * kMediumWidth + 1, secondMessage), 255, 2.0);
    EXPECT_EQ(blueAt(image, width / 2 - 3 * kMediumWidth - 2, secondMessage), 0);
    // The annotation sits one line below the next free message line, in its own colour.
    const int annotation = firstMessage - 3 * kMediumHeight;
    const QRgb annotationPixel = image.pixel(width / 2, kHeight - 1 - annotation);
    EXPECT_NEAR(qRed(annotationPixel), 255, 2.0);
    EXPECT_EQ(qBlue(annotationPixel), 0);

    // The SPICE message shown: the status moves down a line.
    m_settings->setSpiceMessagesVisibility(true);
    const QImage both = view.grabFrame();
    const int thirdMessage = secondMessage - kMediumHeight;
    EXPECT_NEAR(qBlue(both.pixel(width / 2 - 3 * kMediumWidth + 1, kHeight - 1 - thirdMessage)), 255, 2.0);
    EXPECT_EQ(qBlue(both.pixel(width / 2 - 3 * kMediumWidth + 1, kHeight - 1 - secondMessage)), 0);
}

// Messages that would reach into the selected body's facts at the top left
// start below them instead, whole and in their order; the facts keep their
// pixels. Without the facts, or with messages that clear them, the messages
// keep the top lines.
TEST_F(UniverseViewOverlay, MessagesThatWouldCoverTheBodysFactsStartBelowThem)
{
    constexpr int width = 1024;
    UniverseView& view = showWithSolidFonts(width, kHeight);
    testsupport::passStartUpFade(view);
    selectGlobeBelow("Plan\xc3\xa9te");
    const QImage factsAlone = view.grabFrame();

    const QString status = QStringLiteral("Could not save the screenshot to ")
        + QStringLiteral("/home/astronomer/Pictures").repeated(6) + QStringLiteral(": Permission denied");
    view.setStatusMessage(status);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_messages_below_facts");

    // The facts' rows hold the facts alone, lit as without the message, up to the time block.
    const int timeLeft = width - 18 * kMediumWidth;
    int factsBottom = kHeight;
    for (int row = kHeight - 1; row >= 0; --row) {
        const std::pair<int, int> facts = litSpan(factsAlone, row, timeLeft);
        if (facts.first >= 0) {
            factsBottom = row;
            EXPECT_EQ(litSpan(image, row, timeLeft), facts) << "row " << row;
        }
    }
    ASSERT_LT(factsBottom, kHeight - kLargeHeight);

    // Below them, the wrapped message, its lines centred (the facts' are not)
    // and together, as wide as the view below the time block.
    const int lines = view.messageLayout().lineCount();
    ASSERT_EQ(lines, 2);
    const auto centred = [](const std::pair<int, int>& span) {
        return span.first >= 0 && std::abs(span.first + span.second + 1 - width) <= 1;
    };
    // The span of a row in the messages' highlight colour (the body's name has it too).
    const auto highlighted = [&](int row) {
        std::pair<int, int> span(-1, -1);
        for (int x = 0; x < width; ++x) {
            if (qGreen(image.pixel(x, kHeight - 1 - row)) > 0.65 * 255) {
                span.first = span.first < 0 ? x : span.first;
                span.second = x;
            }
        }
        return span;
    };
    int firstLine = -1;
    int shownLines = 0;
    for (int line = 0; line < 12; ++line) {
        const int row = kHeight - (line + 1) * kMediumHeight + kMediumHeight / 2;
        if (centred(highlighted(row))) {
            firstLine = firstLine < 0 ? line : firstLine;
            EXPECT_EQ(line, firstLine + shownLines);
            ++shownLines;
        }
    }
    EXPECT_EQ(shownLines, lines);
    // Its top row under the facts' lowest lit row, and no lower than the first line that clears them.
    const int messageTop = kHeight - firstLine * kMediumHeight - 1;
    EXPECT_LT(messageTop, factsBottom);
    EXPECT_GE(messageTop + 2 * kMediumHeight, factsBottom);

    // A short message clears the facts and takes the top line.
    view.setStatusMessage(QStringLiteral("Motion canceled"));
    const QImage shortMessage = view.grabFrame();
    const int topRow = kHeight - kMediumHeight + kMediumHeight / 2;
    EXPECT_NEAR(blueAt(shortMessage, width / 2, topRow), 255, 2.0);

    // Without the facts the long message starts at the top too.
    view.setSelectedBody(static_cast<Entity*>(nullptr));
    view.setStatusMessage(status);
    const QImage unselected = view.grabFrame();
    EXPECT_TRUE(centred(litSpan(unselected, topRow, timeLeft)));
    EXPECT_FALSE(failed_c());
}

// A body past the end of its chronology (the solar system's catalog ends at
// J2000.0 + 1000 years) is drawn nowhere: the overlay keeps its name and says
// on the next line that it does not exist then, with no distance, place or
// radius. "Does not exist at this time" is 22 glyphs (the spaces have none).
TEST_F(UniverseViewOverlay, ABodyPastItsLifetimeHasNoDistanceOrRadius)
{
    UniverseView& view = showWithSolidFonts();
    testsupport::passStartUpFade(view);
    const CountedPtr<Body> planet = selectGlobeBelow("Saturn");

    const int firstBaseline = kHeight - kLargeHeight;
    const int distanceRow = firstBaseline - kMediumHeight + kMediumHeight / 2;
    // The facts end where the time block starts, 18 glyphs from the right.
    const int factsEnd = kWidth - 18 * kMediumWidth;
    const std::pair<int, int> doesNotExist(32, 32 + 22 * kMediumWidth - 1);
    // Within its span: "Distance: 3,000.00 km" and the place, then the radius.
    const QImage alive = view.grabFrame();
    EXPECT_NE(litSpan(alive, distanceRow, factsEnd), doesNotExist);
    EXPECT_EQ(litSpan(alive, distanceRow - kMediumHeight, factsEnd).first, 32);

    // The same moment, the body's one arc now ending before it.
    planet->chronology()->setBeginning(view.simulationTime() - testsupport::kArcDuration - 1.0);
    const QImage gone = view.grabFrame();
    saveScreenshot(gone, "overlay_body_past_its_lifetime");
    EXPECT_EQ(litSpan(gone, firstBaseline + kLargeHeight / 2, factsEnd), std::pair(32, 32 + 6 * kLargeWidth - 1));
    EXPECT_EQ(litSpan(gone, distanceRow, factsEnd), doesNotExist);
    EXPECT_EQ(litSpan(gone, distanceRow - kMediumHeight, factsEnd).first, -1);
}

// Past the end of its data a body stands at the end's position: the
// distance stays, the next line says the position is held there, and the
// radius moves down a line. "Has its position held at the end of its data
// (2017 Jan 12, 13:46:39 UTC)" is 58 glyphs (the spaces have none).
TEST_F(UniverseViewOverlay, AHeldPositionIsSaidUnderTheDistance)
{
    // Wide enough for the line to end before the time block.
    constexpr int width = 3 * kWidth;
    UniverseView& view = showWithSolidFonts(width, kHeight);
    testsupport::passStartUpFade(view);
    const CountedPtr<Body> planet = selectGlobeBelow("Saturn");
    const double now = view.simulationTime();
    const Eigen::Vector3d position = planet->position(now);
    // At rest where it is, on data from 1e6 s before now to 1e6 s after.
    const double coefficients[] = { position.x(), 0.0, position.y(), 0.0, position.z(), 0.0 };
    testsupport::arcOf(*planet)->setTrajectory(
        makeCounted<ChebyshevPolyTrajectory>(coefficients, 1u, 1, now - 1e6, 2e6));

    const int firstBaseline = kHeight - kLargeHeight;
    const int distanceRow = firstBaseline - kMediumHeight + kMediumHeight / 2;
    const int factsEnd = width - 18 * kMediumWidth;
    const std::pair<int, int> held(32, 32 + 58 * kMediumWidth - 1);
    const QImage inside = view.grabFrame();
    EXPECT_EQ(litSpan(inside, distanceRow, factsEnd).first, 32);
    EXPECT_NE(litSpan(inside, distanceRow - kMediumHeight, factsEnd), held);
    EXPECT_EQ(litSpan(inside, distanceRow - 2 * kMediumHeight, factsEnd).first, -1);

    view.setSimulationTime(now + 2e6);
    const QImage past = view.grabFrame();
    saveScreenshot(past, "overlay_position_held");
    EXPECT_EQ(litSpan(past, distanceRow, factsEnd).first, 32);
    EXPECT_EQ(litSpan(past, distanceRow - kMediumHeight, factsEnd), held);
    EXPECT_EQ(litSpan(past, distanceRow - 2 * kMediumHeight, factsEnd).first, 32);
    EXPECT_EQ(litSpan(past, distanceRow - 3 * kMediumHeight, factsEnd).first, -1);
}

// The tails of "y" and "," reach into the band of the line below; neither
// that line's dimmed box nor the box of the text that follows on the same
// line may darken them ("Ganymede" would read "Ganvmede", "3,000" "3.000").
TEST_F(UniverseViewOverlay, DescendersAndCommasKeepTheirPixelsOverTheNextLinesBox)
{
    constexpr int width = 2 * kWidth;
    constexpr int descent = 4;
    UniverseView& view = showWithSolidFonts(width, kHeight, descent);
    testsupport::passStartUpFade(view);
    // "Distance: 3,000.00 km" and " (lat° N, lon° E)" after it, "Radius: 1,000 km" below.
    selectGlobeBelow("Ganymede");
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_descenders_and_commas");
    EXPECT_FALSE(failed_c());

    const auto litPixels = [&](int glY, int first, int end) {
        int lit = 0;
        for (int x = first; x < end; ++x) {
            lit += blueAt(image, x, glY) > 128 ? 1 : 0;
        }
        return lit;
    };
    // The name and the time line share the first baseline.
    const int firstBaseline = kHeight - (kLargeHeight + descent);
    const int distanceBaseline = firstBaseline - (kMediumHeight + descent);
    struct Case {
        const char* tails;
        int glY;
        int first;
        int end;
        int lit;
    };
    const Case cases[] = {
        { "the y of the name", firstBaseline - descent, 0, width / 2, kLargeWidth },
        { "the comma of the time line", firstBaseline - descent, width / 2, width, kMediumWidth },
        { "the commas of the distance and the place", distanceBaseline - descent, 0, width / 2, 2 * kMediumWidth },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(litPixels(c.glY, c.first, c.end), c.lit) << c.tails;
        EXPECT_EQ(litPixels(c.glY + descent - 1, c.first, c.end), c.lit) << c.tails << ", their top row";
    }

    // The distance and the place after it are one unbroken run of glyphs
    // (the spaces have none): the place's box leaves the distance's last column lit.
    const int distanceRow = distanceBaseline + kMediumHeight / 2;
    int firstLit = -1;
    int lastLit = -1;
    for (int x = 0; x < width / 2; ++x) {
        if (blueAt(image, x, distanceRow) > 128) {
            firstLit = firstLit < 0 ? x : firstLit;
            lastLit = x;
        }
    }
    EXPECT_EQ(firstLit, 32);
    EXPECT_GT(lastLit, firstLit + 20 * kMediumWidth);
    EXPECT_EQ(litPixels(distanceRow, firstLit, lastLit + 1), lastLit - firstLit + 1);
}

TEST_F(UniverseViewOverlay, ReticleRingsAfterANarrowingPinch)
{
    constexpr int size = 512;
    UniverseView& view = showWithSolidFonts(size, size);
    testsupport::passStartUpFade(view);
    m_settings->setInfoTextVisibility(false);
    view.setFOV(6.0 * kRadiansPerDegree);
    auto* pinch = new QPinchGesture;
    pinch->setLastScaleFactor(1.0);
    pinch->setScaleFactor(2.0);
    QGestureEvent event({ pinch });
    ASSERT_TRUE(view.gestureEvent(&event));
    delete pinch;
    ASSERT_NEAR(view.fovY() * kDegreesPerRadian, 3.0, 1e-9);

    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_reticle");
    const double centre = size / 2;
    // Where along a ray from the centre the ring is brightest, between 70 and 100 px.
    const auto brightestRadius = [&](double angleDegrees, int* peak) {
        const double angle = angleDegrees * kRadiansPerDegree;
        double best = 0.0;
        *peak = -1;
        for (double r = 70.0; r <= 100.0; r += 0.25) {
            const int x = int(std::floor(centre + r * std::cos(angle)));
            const int glY = int(std::floor(centre + r * std::sin(angle)));
            const int blue = blueAt(image, x, glY);
            if (blue > *peak) {
                *peak = blue;
                best = r;
            }
        }
        return best;
    };
    // The 1° ring, a third of the 3° field: 256 / 3 pixels out.
    for (const double angle : { 0.0, 45.0, 180.0, 270.0, 90.0 + 25.0, 90.0 - 25.0 }) {
        int peak = 0;
        EXPECT_NEAR(brightestRadius(angle, &peak), 256.0 / 3.0, 1.5) << angle;
        EXPECT_GT(peak, 60) << angle;
    }
    // The gap at the top, beside its label, stays dark.
    for (const double angle : { 90.0 + 10.0, 90.0 - 10.0 }) {
        int peak = 0;
        brightestRadius(angle, &peak);
        EXPECT_LT(peak, 20) << angle;
    }
    // The label "1°", two glyphs centred below the ring's top.
    const int labelRow = int(centre + 256.0 / 3.0) - 8 + kLabelHeight / 2;
    EXPECT_GT(blueAt(image, int(centre) - kLabelWidth + 1, labelRow), 60);
    EXPECT_GT(blueAt(image, int(centre) + kLabelWidth - 2, labelRow), 60);
    EXPECT_EQ(blueAt(image, int(centre) + kLabelWidth + 2, labelRow), 0);

    // A second later the reticle is gone.
    view.tick(1.0);
    const QImage later = view.grabFrame();
    EXPECT_EQ(qBlue(later.pixel(int(centre + 256.0 / 3.0), size - 1 - int(centre))), 0);
}

TEST_F(UniverseViewOverlay, CentreIndicatorMarksTheCentreOrTheFlightsTarget)
{
    UniverseView& view = showWithSolidFonts();
    testsupport::passStartUpFade(view);
    m_settings->setInfoTextVisibility(false);
    // A small body 100 pixels right of the centre, at the centre's distance.
    const double offset = 100.0 / (kHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * kCameraDistance;
    auto target = testsupport::makeFixedBody("Target", Eigen::Vector3d(offset, 0.0, 0.0), nullptr);
    m_universe->addEntity(target);

    m_settings->setCenterIndicatorVisibility(false);
    const QImage off = view.grabFrame();
    EXPECT_EQ(ringPixels(off, kWidth / 2, kHeight / 2), 0);

    m_settings->setCenterIndicatorVisibility(true);
    const QImage on = view.grabFrame();
    saveScreenshot(on, "overlay_centre_indicator");
    EXPECT_GT(ringPixels(on, kWidth / 2, kHeight / 2), 10);
    EXPECT_EQ(ringPixels(on, kWidth / 2 + 100, kHeight / 2), 0);

    // While a flight runs the indicator marks where it goes.
    view.gotoObject(target.get(), 100.0);
    ASSERT_NE(view.currentAction(), nullptr);
    const QImage flying = view.grabFrame();
    EXPECT_GT(ringPixels(flying, kWidth / 2 + 100, kHeight / 2), 10);
    EXPECT_EQ(ringPixels(flying, kWidth / 2, kHeight / 2), 0);
}

// Side by side, each eye's half marks the centre where that eye sees it
// (within a pixel of the half's middle: the eyes converge near the centre's
// distance), and nothing is drawn where the halves meet.
TEST_F(UniverseViewOverlay, SideBySideStereoMarksTheCentreInEachHalf)
{
    UniverseView& view = showWithSolidFonts(2 * kWidth, kHeight);
    testsupport::passStartUpFade(view);
    m_settings->setInfoTextVisibility(false);
    m_settings->setStereoMode(SimulationSettings::SideBySide);
    m_settings->setCenterIndicatorVisibility(true);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_centre_indicator_side_by_side");
    EXPECT_GT(ringPixels(image, kWidth / 2, kHeight / 2), 10);
    EXPECT_GT(ringPixels(image, kWidth + kWidth / 2, kHeight / 2), 10);
    EXPECT_EQ(ringPixels(image, kWidth, kHeight / 2), 0);
    // The two marks alike: each half draws the same arcs about its own middle.
    EXPECT_NEAR(ringPixels(image, kWidth / 2, kHeight / 2), ringPixels(image, kWidth + kWidth / 2, kHeight / 2), 6);
}

TEST_F(UniverseViewOverlay, ScreenshotsOfTheTimeFormatsWithRealFonts)
{
    writeRealFonts();
    m_settings->setPauseState(true);
    m_settings->setTimeScale(1234.5);
    // Wide enough that the time block clears the body's facts.
    constexpr int width = 2 * kWidth;
    UniverseView& view = show(makeView(width, kHeight));
    view.setSimulationTime(CalendarDate(2016, 12, 31, 23, 59, 60, 500000, TimeScale::UTC).toTdbSeconds());
    auto earth = testsupport::makeFixedBody("Earth", Eigen::Vector3d(0.0, 0.0, kCameraDistance - 9000.0),
        makeCounted<testsupport::EllipsoidGeometry>(Eigen::Vector3d(6378.137, 6378.137, 6356.752)));
    m_catalog.addBody(QStringLiteral("Earth"), earth.get(), nullptr);
    view.replaceEntity(earth, nullptr);
    view.setSelectedBody(earth.get());
    view.displayNote(QString::fromUtf8("\xce\x94v \xce\xb1"), 100.0);

    const struct {
        UniverseView::TimeDisplayMode mode;
        const char* name;
        int lines;
    } modes[] = { { UniverseView::TimeDisplayUtc, "overlay_time_utc", 2 },
        { UniverseView::TimeDisplayLocal, "overlay_time_local", 2 },
        { UniverseView::TimeDisplayMultiple, "overlay_time_multiple", 4 } };
    for (const auto& m : modes) {
        view.setTimeDisplay(m.mode);
        const QImage image = view.grabFrame();
        saveScreenshot(image, m.name);
        EXPECT_FALSE(failed_c());
        // Text rows in the time block: the lines of the mode and the rate.
        EXPECT_EQ(litBands(image, width / 2 + 40, width, kHeight / 2), m.lines) << m.name;
    }
}

// The selected body's facts end an "m" before the time block, however long
// they are: in the program's fonts at 800 pixels, a long name (cut at 60
// characters) in the large font and the sentence of a body that has no
// position because its centre does not exist wrap onto the lines below,
// whole, and every pixel of the time block's rows from there to the right
// edge stays as it is without the facts.
TEST_F(UniverseViewOverlay, TheSelectedBodysFactsStopShortOfTheTimeBlockAt800Pixels)
{
    constexpr int width = 800;
    constexpr int height = 600;
    UniverseView& view = showWithRealFonts(width, height);
    const CountedPtr<Entity> camera = addCameraOfAnEndedProbe(view);
    const QImage without = view.grabFrame();
    view.setSelectedBody(camera.get());
    const QImage with = view.grabFrame();
    saveScreenshot(with, "overlay_facts_beside_the_time_block_800");

    const TextureFont& medium = *view.textFont(2);
    const int largeLine = lineHeightOf(view, 1);
    const int mediumLine = lineHeightOf(view, 2);
    const int timeLeft = width - int(18.0f * medium.textWidth("m"));
    const int gapLeft = timeLeft - int(medium.textWidth("m")) / 2;
    // The time and rate lines, with the descent of the last.
    for (int y = 0; y < largeLine + 2 * mediumLine; ++y) {
        for (int x = gapLeft; x < width; ++x) {
            ASSERT_EQ(with.pixel(x, y), without.pixel(x, y)) << x << ", " << y;
        }
    }
    // Left of it, the facts: the name on two lines, the sentence on two at least.
    EXPECT_GE(litBands(with, 32, gapLeft, height / 2), 4);
    EXPECT_FALSE(failed_c());
}

// Names in Polish, in Russian and with typographic punctuation are labelled,
// and named in the selected body's heading, as wide as their ASCII twins in
// the program's fonts, within 6 % (Л is wider than L): no letter is left out,
// where one left out would take 10 % and more. A Chinese name shows one mark
// for each of its letters, drawn as a name of four marks is.
TEST_F(UniverseViewOverlay, NamesInOtherLettersAreWrittenWhole)
{
    constexpr int width = 640;
    constexpr int height = 480;
    constexpr double depth = 1000.0; // km in front of the camera
    m_settings->setLabelsVisibility(true);
    UniverseView& view = showWithRealFonts(width, height);
    const struct Pair {
        const char* name;
        const char* twin;
    } pairs[] = {
        { "Łódź Probe", "Lodz Probe" },
        { "Луна-25", "Luna-25" },
        { "Chang’e “5” – Relay", "Chang'e \"5\" - Relay" },
        { "嫦娥五号", "\uFFFD\uFFFD\uFFFD\uFFFD" },
    };
    // Names on the left, twins on the right, a row each below the overlay's lines.
    const int columns[2] = { 60, 360 };
    const auto rowOf = [](std::size_t pair) { return 280 + 45 * int(pair); };
    const double kmPerPixel = std::tan(UniverseView::DefaultFovY / 2.0) * depth / (height / 2.0);
    std::vector<CountedPtr<Entity>> bodies;
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        for (int side = 0; side < 2; ++side) {
            const Eigen::Vector3d position((columns[side] - width / 2.0) * kmPerPixel,
                (height / 2.0 - rowOf(i)) * kmPerPixel, kCameraDistance - depth);
            bodies.push_back(testsupport::makeFixedEntity(side == 0 ? pairs[i].name : pairs[i].twin, position));
            view.replaceEntity(bodies.back(), nullptr);
        }
    }
    const QImage labels = view.grabFrame();
    saveScreenshot(labels, "labels_in_other_letters");

    // The first and last columns right of a label's icon lit white within 15 rows of its point.
    const auto labelSpan = [&labels](int x, int y) {
        std::pair<int, int> span(-1, -1);
        for (int column = x + 4; column < x + 280; ++column) {
            for (int row = y - 15; row <= y + 15; ++row) {
                if (qRed(labels.pixel(column, row)) > 128) {
                    span.first = span.first < 0 ? column : span.first;
                    span.second = column;
                    break;
                }
            }
        }
        return span.second - span.first + 1;
    };
    for (std::size_t i = 0; i + 1 < std::size(pairs); ++i) {
        const int named = labelSpan(columns[0], rowOf(i));
        const int twin = labelSpan(columns[1], rowOf(i));
        EXPECT_GT(twin, 30) << pairs[i].twin;
        EXPECT_NEAR(named, twin, 0.06 * twin) << pairs[i].name;
    }
    // The Chinese name: its four marks, pixel for pixel (within 2/255).
    const int chinese = rowOf(std::size(pairs) - 1);
    EXPECT_GT(labelSpan(columns[1], chinese), 30);
    for (int row = chinese - 15; row <= chinese + 15; ++row) {
        for (int dx = 4; dx < 100; ++dx) {
            const QRgb named = labels.pixel(columns[0] + dx, row);
            const QRgb marks = labels.pixel(columns[1] + dx, row);
            ASSERT_NEAR(qRed(named), qRed(marks), 2) << dx << ", " << row;
            ASSERT_NEAR(qBlue(named), qBlue(marks), 2) << dx << ", " << row;
        }
    }

    // The heading of the selected body: the large font's highlight colour
    // (green 0.75) above its baseline, left of the middle.
    m_settings->setLabelsVisibility(false);
    const int headingBaseline = lineHeightOf(view, 1) - 1; // image row
    const auto headingWidth = [&](const char* name) {
        const auto body = std::find_if(
            bodies.begin(), bodies.end(), [name](const CountedPtr<Entity>& entity) { return entity->name() == name; });
        view.setSelectedBody(body->get());
        const QImage image = view.grabFrame();
        int first = -1;
        int last = -1;
        for (int column = 0; column < width / 2; ++column) {
            for (int row = 0; row <= headingBaseline; ++row) {
                if (qGreen(image.pixel(column, row)) > 160) {
                    first = first < 0 ? column : first;
                    last = column;
                    break;
                }
            }
        }
        EXPECT_TRUE(first >= 32 && first <= 36) << name << " starts at " << first;
        return last - first + 1;
    };
    for (const Pair& pair : pairs) {
        const int twin = headingWidth(pair.twin);
        EXPECT_GT(twin, 60) << pair.twin;
        EXPECT_NEAR(headingWidth(pair.name), twin, 0.06 * twin) << pair.name;
    }
    view.setSelectedBody(bodies.front().get());
    saveScreenshot(view.grabFrame(), "heading_in_other_letters");
}

// At 1,280 x 800 pixels the selected body's facts wrap short of an open
// panel beside them as of the time block: the Sensors list, centred below
// the top as the panel document places it, which they reach into without
// it, covers none of them (its pixels and an "m" left of it stay as without
// the facts) and they read on the lines below. Panels that leave them less
// than their least room (a left-hand panel), that lie below them (the
// distance read-out) or beyond the time block's start (the radiation gauge)
// change nothing of them.
TEST_F(UniverseViewOverlay, TheSelectedBodysFactsWrapShortOfAnOpenPanelBesideThem)
{
    constexpr int width = 1280;
    constexpr int height = 800;
    UniverseView& view = showWithRealFonts(width, height);
    const CountedPtr<Entity> camera = addCameraOfAnEndedProbe(view);
    const QImage without = view.grabFrame();
    view.setSelectedBody(camera.get());
    const QImage alone = view.grabFrame();
    const int em = int(std::ceil(view.textFont(2)->textWidth("m")));

    // The pixels of the rect that differ between the two frames.
    const auto differing = [](const QImage& a, const QImage& b, const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                count += a.pixel(x, y) != b.pixel(x, y);
            }
        }
        return count;
    };
    struct Case {
        const char* name;
        QRect panel;
        bool beside;
    };
    const Case cases[] = {
        { "sensors", QRect((width - 220) / 2, 30, 220, 90), true },
        { "left_hand_panel", QRect(32, 100, 350, 300), false },
        { "distance_readout", QRect((width - 400) / 2, height - 120, 400, 90), false },
        { "radiation_gauge", QRect(width - 210, 100, 180, 220), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setPanelAreas({ QRectF(c.panel) });
        const QImage image = view.grabFrame();
        saveScreenshot(
            image, QStringLiteral("overlay_facts_beside_%1").arg(QLatin1String(c.name)).toLatin1().constData());
        if (!c.beside) {
            EXPECT_EQ(differing(image, alone, image.rect()), 0);
            continue;
        }
        const QRect covered = c.panel.adjusted(-em, 0, 0, 0);
        ASSERT_GT(differing(alone, without, covered), 0) << "the facts do not reach the panel without it";
        EXPECT_EQ(differing(image, without, covered), 0);
        // The name on one line, the sentence of its absence on three at least.
        EXPECT_GE(litBands(image, 32, covered.left(), height / 2), 4);
        EXPECT_GT(litBands(image, 32, covered.left(), height / 2), litBands(alone, 32, covered.left(), height / 2));
    }
    EXPECT_FALSE(failed_c());
}

// In a view of 200 x 150 pixels a SPICE message and a status keep within
// the view, below the time block (whose pixels stay as they are), cut to
// fewer lines where six lines each would run over the time and off the
// bottom; each goes whole to the terminal.
TEST_F(UniverseViewOverlay, MessagesStayWithinATinyView)
{
    constexpr int width = 200;
    constexpr int height = 150;
    UniverseView& view = showWithRealFonts(width, height);
    const QImage quiet = view.grabFrame();
    const QString spice = QStringLiteral("No Spice Data (bodies: ") + QStringLiteral("JUPITER BARYCENTER, ").repeated(8)
        + QStringLiteral("...)");
    const QString status = QStringLiteral(
        "Could not save the settings to /home/astronomer/.config/Halvorn/Orrelis.conf: Permission denied");
    testsupport::QtMessageCapture terminal;
    view.setSpiceMessage(spice);
    view.setStatusMessage(status);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_messages_in_a_tiny_view");

    const int largeLine = lineHeightOf(view, 1);
    const int mediumLine = lineHeightOf(view, 2);
    const MessageLayout& layout = view.messageLayout();
    ASSERT_GE(layout.lineCount(), 2);
    EXPECT_FALSE(layout.lines(0).isEmpty());
    EXPECT_FALSE(layout.lines(1).isEmpty());
    EXPECT_LE((layout.firstLine() + layout.lineCount()) * mediumLine, height);
    EXPECT_EQ(litMessageLines(view, image), layoutLines(view));
    for (int y = 0; y < largeLine + mediumLine; ++y) {
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(image.pixel(x, y), quiet.pixel(x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(terminal.messages(QtInfoMsg), (QStringList { spice, status }));
    EXPECT_FALSE(failed_c());
}

} // namespace

// A message cut on the screen goes whole to the terminal: a body's name in
// it is quoted there too, so that a line break in a catalog's name cannot
// print a second, genuine-looking line of its own.
TEST_F(UniverseViewOverlay, ACutMessageGoesToTheTerminalWithNamesOnOneLine)
{
    // Narrow enough that the message is cut even below the time block.
    UniverseView& view = showWithSolidFonts(160);
    testsupport::passStartUpFade(view);
    const std::string forged = "Probe\nWarning Item 'Earth': FORGED terminal line" + std::string(3000, 'x');
    const CountedPtr<Entity> probe = testsupport::makeFixedEntity(forged, Eigen::Vector3d(1e6, 0.0, 0.0));
    m_universe->addEntity(probe);
    const QString status = QStringLiteral("Set center to Probe\\nWarning Item 'Earth': FORGED terminal line")
        + QString(11, 'x') + QStringLiteral("...");
    testsupport::QtMessageCapture terminal;
    view.setBodyToObserverCenter(probe.get());
    ASSERT_EQ(view.statusMessage(), status);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "overlay_cut_message_with_a_quoted_name");
    EXPECT_EQ(terminal.messages(QtInfoMsg), QStringList { status });
}
