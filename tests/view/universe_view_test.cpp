#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/viewpoint.h"
#include "app/ephemeris/spice_error.h"
#include "app/shell/prompts.h"
#include "app/textures/network_texture_loader.h"
#include "app/view/body_names.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "common/constants.h"
#include "tavril/geometry/celestial_coordinate_grid.h"
#include "tavril/geometry/constellation_figure_table.h"
#include "tavril/geometry/constellations_layer.h"
#include "tavril/geometry/sky_image_layer.h"
#include "tavril/geometry/star_catalog.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/glare_overlay.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/observer.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tavril/visualizers/sky_label_layer.h"
#include "tavril/visualizers/vector_visualizer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/facing_square_geometry.h"
#include "tests/support/scene_builders.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/view_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QQmlError>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace tavril;
using testsupport::FacingSquareGeometry;
using testsupport::ScratchDirectory;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr double kObserverDistance = 1e9; // where the view puts its camera, km from the centre

// Screenshots go to the build tree's test folder, for a look.
void saveScreenshot(const QImage& image, const char* name)
{
    // The directory macro expands to a string literal, which the compiler joins with the text
    // after it. The "%1" is then filled with the name.
    image.save(QStringLiteral(ORRELIS_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

// First and last column of a row whose channel exceeds half brightness; -1 when none.
std::pair<int, int> litSpan(const QImage& image, int y, int channel, int x0 = 0, int x1 = -1)
{
    // A negative end stands for the full width, which a default argument cannot name. The end is
    // exclusive, so 0 to 400 and 400 to 801 share no column.
    if (x1 < 0) {
        x1 = image.width();
    }
    int first = -1;
    int last = -1;
    for (int x = x0; x < x1; ++x) {
        const QRgb pixel = image.pixel(x, y);
        const int value = channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel);
        // Half brightness decides for a pixel at a blended edge, which keeps the measured edge
        // within about a pixel of the true one.
        if (value > 128) {
            if (first < 0) {
                first = x;
            }
            last = x;
        }
    }
    // Dark columns between the two ends do not matter: what comes back is the outermost lit
    // pixels, not a proof that all between them are lit.
    return { first, last };
}

// The centre in pixel edges, where a pixel covers x to x + 1. Columns 180 to 219 give (180 + 219 +
// 1) / 2 = 200. An empty span of -1, -1 gives -0.5, which is far from the centres the tests
// expect.
double spanCentre(const std::pair<int, int>& span)
{
    return (span.first + span.second + 1) / 2.0;
}

class UniverseViewTest : public testsupport::ViewFixture {
protected:
    // Adds the window size of this file to the fixture's method of the same name, which it hides;
    // hence the qualified call.
    UniverseView& makeView(int width = kWidth, int height = kHeight) { return ViewFixture::makeView(width, height); }

    UniverseView& showView(int width = kWidth, int height = kHeight) { return show(makeView(width, height)); }

    // A white square facing the camera, `pixels` half-size at the view's centre
    // distance, `depth` km in front of the camera.
    void addSquare(const std::string& name, double depth, double halfSizePixels, int viewHeight = kHeight)
    {
        // Turns pixels into km at the given depth. With 40 pixels in a view 300 high the square
        // reaches 40 / 150 of tan(half the field of view) times the depth to either side.
        const double radius = halfSizePixels / (viewHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * depth;
        // The camera starts on the +z axis and looks at the origin, so the square's z is the
        // camera's distance less the depth. A depth equal to that distance puts it at the origin
        // itself.
        m_view->replaceEntity(testsupport::makeFixedBody(name, Eigen::Vector3d(0, 0, kObserverDistance - depth),
                                  makeCounted<FacingSquareGeometry>(float(radius), Spectrum(1, 1, 1))),
            nullptr);
    }

};

TEST_F(UniverseViewTest, TicksMoveTheSimulationTimeByTheScaleWithinItsRange)
{
    UniverseView& view = makeView();
    // The bound lies in the last year that a date with four digits can show.
    const double maximum = maximumSimulationTime();
    EXPECT_EQ(CalendarDate::fromTdbSeconds(maximum).year(), 9999);
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        bool paused;
        double scale;
        double start;
        double dt;
        double expected;
        double expectedAfterSecondTick;
    };
    // A tick adds scale times dt: 100 + 10 * 0.5 = 105, and 110 after the second. Steps past a
    // bound stop at it. A step that is not finite leaves the time alone, and that includes
    // infinity times 0, which is NaN and not 0.
    const Case cases[] = {
        { "paused", true, 1.0, 100.0, 1.0, 100.0, 100.0 },
        { "running", false, 10.0, 100.0, 0.5, 105.0, 110.0 },
        { "held at the upper bound", false, 1e9, maximum - 10.0, 1.0, maximum, maximum },
        { "backwards to the lower bound", false, -1e20, 0.0, 1.0, minimumSimulationTime(), minimumSimulationTime() },
        { "NaN scale", false, std::nan(""), 100.0, 0.5, 100.0, 100.0 },
        { "infinite scale, no time passed", false, infinity, 100.0, 0.0, 100.0, 100.0 },
        { "infinite scale", false, infinity, 100.0, 0.5, 100.0, 100.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.setSimulationTime(c.start);
        m_settings->setPauseState(c.paused);
        m_settings->setTimeScale(c.scale);
        // The spy is made after the start time is set, so the signal of that change is not counted
        // among those of the ticks.
        QSignalSpy changed(&view, &UniverseView::simulationDateTimeChanged);
        view.tick(c.dt);
        EXPECT_EQ(view.simulationTime(), c.expected);
        view.tick(c.dt);
        EXPECT_EQ(view.simulationTime(), c.expectedAfterSecondTick);
        // A running clock signals on each tick even if the time does not move, as at a bound or
        // with a NaN scale. A paused one stays silent.
        if (c.paused) {
            EXPECT_TRUE(changed.isEmpty());
        } else {
            ASSERT_EQ(changed.size(), 2);
            EXPECT_EQ(changed.at(0).at(0).toDouble(), c.expected);
            EXPECT_EQ(changed.at(1).at(0).toDouble(), c.expectedAfterSecondTick);
        }
    }
    // NaN is ignored and the time stays at the 100 of the last row. A huge finite time is treated
    // differently: it is brought to the bound.
    view.setSimulationTime(std::nan(""));
    EXPECT_EQ(view.simulationTime(), 100.0);
    view.setSimulationTime(1e300);
    EXPECT_EQ(view.simulationTime(), maximum);
}

// A clock held at an end of the range would read as stuck while the rate
// still shows: the status line says so once, as the clock comes to rest.
TEST_F(UniverseViewTest, TimeStoppingAtAnEndOfItsRangeIsSaidOnce)
{
    UniverseView& view = makeView();
    const QString end = QStringLiteral("Time stopped at the end of the time range");
    const QString start = QStringLiteral("Time stopped at the start of the time range");
    struct Case {
        const char* what;
        double start;
        double scale;
        QString first; // after one tick of a second; "-": nothing said
        QString second; // after the next
    };
    // The third row steps 10 seconds from 10 seconds before the end and lands on it. Nothing has
    // been cut off yet, so the message waits until the next tick, which cannot move on.
    const Case cases[] = {
        { "forward past the end", maximumSimulationTime() - 10.0, 1e8, end, "-" },
        { "backward past the start", minimumSimulationTime() + 10.0, -1e8, start, "-" },
        // Reaching the end exactly, it stops only at the next tick.
        { "onto the end exactly", maximumSimulationTime() - 10.0, 10.0, "-", end },
        { "within the range", 100.0, 1e8, "-", "-" },
        { "an infinite step", 100.0, std::numeric_limits<double>::infinity(), "-", "-" },
    };
    m_settings->setPauseState(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.setSimulationTime(c.start);
        m_settings->setTimeScale(c.scale);
        // A tick of no length at the new place lets the view see a clock that is not being held,
        // before the marker is set. Whatever it might say is then overwritten.
        view.tick(0.0);
        // The marker stays if the tick says nothing, which tells silence apart from a message that
        // was cleared.
        view.setStatusMessage("-");
        view.tick(1.0);
        EXPECT_EQ(view.statusMessage(), c.first);
        // Held there, the clock is not announced again.
        view.setStatusMessage("-");
        view.tick(1.0);
        EXPECT_EQ(view.statusMessage(), c.second);
    }
    // Off the end and back onto it, it is said again.
    view.setSimulationTime(maximumSimulationTime() - 10.0);
    m_settings->setTimeScale(1e8);
    view.tick(1.0);
    m_settings->setTimeScale(-1.0);
    view.tick(1.0);
    // One second back at a rate of -1 leaves the end, and it is this that makes the next stop
    // worth announcing again.
    EXPECT_EQ(view.simulationTime(), maximumSimulationTime() - 1.0);
    view.setStatusMessage("-");
    m_settings->setTimeScale(1e8);
    view.tick(1.0);
    EXPECT_EQ(view.statusMessage(), end);
}

TEST_F(UniverseViewTest, VeilFadesAtItsRateAndStopsAtTheTarget)
{
    UniverseView& view = makeView();
    // A target of 2 over one second gives a rate of 2 per second: 0.5 after a quarter of a second
    // and 1.0 after half. There it stops, since the opacity does not go above 1.
    view.fadeToOpacity(2.0f, 1.0);
    view.tick(0.25);
    EXPECT_FLOAT_EQ(view.veilOpacity(), 0.5f);
    view.tick(0.25);
    EXPECT_FLOAT_EQ(view.veilOpacity(), 1.0f);
    view.tick(0.25);
    EXPECT_FLOAT_EQ(view.veilOpacity(), 1.0f);

    // A duration below zero means no fade at all: the first tick, however short, takes the veil to
    // its target.
    view.fadeToOpacity(0.0f, -5.0);
    view.tick(0.01);
    EXPECT_FLOAT_EQ(view.veilOpacity(), 0.0f);
}

TEST_F(UniverseViewTest, TickAdvancesTheCameraActionAndLeavesItsFrameSetting)
{
    UniverseView& view = makeView();
    Observer* observer = view.observer();
    const CountedPtr<Entity> body = testsupport::makeFixedEntity("Target", Eigen::Vector3d(5e4, 0.0, 0.0));

    // Runs at the real time the tick is given.
    const Eigen::Quaterniond start = observer->orientation();
    // A turn of 3 radians in 2 seconds from real time 100. The tick at 101 finds it half done,
    // which is the 1.5 radians expected; the tick at 102 ends it and the view lets go of it.
    view.setCurrentAction(makeCounted<RotateObserverAction>(observer, Eigen::Vector3d::UnitY(), 3.0, 2.0, 100.0));
    // A setting that a turn has no reason to touch. It must still be there when the action is
    // over.
    m_settings->setObserverFrame(SimulationSettings::Synodic);
    view.tick(0.0, 101.0);
    EXPECT_TRUE(testsupport::rotationsNear(
        observer->orientation(), start * Eigen::Quaterniond(Eigen::AngleAxisd(1.5, Eigen::Vector3d::UnitY())), 1e-12));
    ASSERT_NE(view.currentAction(), nullptr);
    view.tick(0.0, 102.0);
    EXPECT_EQ(view.currentAction(), nullptr);
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Synodic);

    // The last group of actions change the centre and with it the frame, which the setting has to
    // follow. Their durations are zero, so that one tick starts and finishes them.
    struct Case {
        const char* what;
        CountedPtr<ObserverAction> action;
        SimulationSettings::ObserverFrame setting;
    } cases[] = {
        { "jump", makeCounted<JumpToPovObserverAction>(observer, body, Eigen::Vector3d(0.0, 0.0, 9000.0),
                      -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY()),
            SimulationSettings::BodyFixed },
        { "go-to", makeCounted<GotoObserverAction>(observer, body, 0.0, 0.0, 0.0, 2e4), SimulationSettings::Inertial },
        { "point at", makeCounted<PointAtObserverAction>(observer, body, 0.0, 0.0, 0.0), SimulationSettings::Locked },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back for each row so that the jump and the go-to have to change it. The third row
        // expects this very value, so there it shows that the setting ends up here, not that it
        // was written.
        m_settings->setObserverFrame(SimulationSettings::Locked);
        view.setCurrentAction(c.action);
        view.tick(0.0);
        EXPECT_EQ(view.currentAction(), nullptr);
        EXPECT_EQ(m_settings->observerFrame(), c.setting);
        EXPECT_EQ(observer->center(), body.get());
        // A cast to the frame class looks past the setting at the frame the camera really uses. Of
        // the three, the jump alone stands in the body's turning axes.
        EXPECT_EQ(dynamic_cast<BodyFixedFrame*>(observer->pointingFrame()) != nullptr,
            c.setting == SimulationSettings::BodyFixed);
    }
}

TEST_F(UniverseViewTest, RealTimeCountsFromMidnightAndNeverDecreases)
{
    UniverseView& view = makeView();
    // The tolerance of one second below allows for the time between this reading and the view's
    // own.
    const double midnightSeconds = QTime::currentTime().msecsSinceStartOfDay() * 0.001;
    double previous = view.realTime();
    EXPECT_NEAR(previous, midnightSeconds, 1.0);
    // Many readings in a tight loop catch a clock that steps back by a fraction of a millisecond,
    // which a few readings would probably miss.
    for (int i = 0; i < 10000; ++i) {
        const double now = view.realTime();
        ASSERT_GE(now, previous);
        previous = now;
    }
    // The view keeps the real time of its last tick. Two ticks in quick succession may give the
    // same value, so equality is allowed.
    const double tickTime = view.tickRealTime();
    view.onTick();
    view.onTick();
    EXPECT_GE(view.tickRealTime(), tickTime);
}

TEST(UniverseViewSettings, AntialiasingSamplesAndFontSuffixes)
{
    // A stored count comes from a settings file and can be anything: it is held between 1 and 8,
    // so 0 and -3 give 1 and 12 gives 8.
    const std::pair<int, int> samples[] = { { 0, 1 }, { 1, 1 }, { -3, 1 }, { 4, 4 }, { 12, 8 } };
    for (const auto& [stored, expected] : samples) {
        EXPECT_EQ(antialiasingSampleCount(stored), expected) << stored;
    }
    // The large fonts start at a pixel ratio of 2. A ratio of 1.5 still takes the small ones.
    EXPECT_EQ(textureFontSuffix(1.0), "-1x.txf");
    EXPECT_EQ(textureFontSuffix(1.5), "-1x.txf");
    EXPECT_EQ(textureFontSuffix(2.0), "-2x.txf");
}

TEST(UniverseViewSettings, SpiceStatusTextNamesWhatFitsInItsLine)
{
    const QStringList longBodies = { "MARS RECONNAISSANCE ORBITER", "CASSINI", "CASSINI", "HUYGENS", "NEW HORIZONS",
        "JUNO" };
    struct Case {
        QStringList bodies;
        QStringList frames;
        QString expected;
    };
    // A name is listed once however often it failed. In the row with both lists, "bodies: CASSINI"
    // has 15 characters, and 15 + 7 + 7 is not below 27, so an ellipsis takes the place of
    // HUYGENS. "frames: F1" has 10, and F2 still fits.
    const Case cases[] = {
        { {}, {}, "No Spice Data" },
        { { "a", "b" }, {}, "No Spice Data (bodies: a, b)" },
        { { "a", "a" }, { "IAU_MARS" }, "No Spice Data (bodies: a; frames: IAU_MARS)" },
        // "bodies: MARS RECONNAISSANCE ORBITER" is 35 long: 35 + 7 + 7 < 56, then 44 + 7 + 7 < 56 fails.
        { longBodies, {}, "No Spice Data (bodies: MARS RECONNAISSANCE ORBITER, CASSINI, ...)" },
        // With both lists each part has 27 characters.
        { { "CASSINI", "HUYGENS", "JUNO" }, { "F1", "F2" },
            "No Spice Data (bodies: CASSINI, ...; frames: F1, F2)" },
        // Catalog names are quoted: a line break or an override shows as its code.
        { { "Pro\nbe", "Ma\u202Ers" }, {}, "No Spice Data (bodies: Pro\\nbe, Ma\\u202ers)" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spiceStatusText(c.bodies, c.frames), c.expected);
    }
}

TEST_F(UniverseViewTest, LoadsTheDataDirectorysFontsAndReadsTheStoredSampleCount)
{
    QProcess tool;
    // The fonts are made by the project's own tool into the data directory. That has to happen
    // before the view is shown, which loads them from there.
    tool.start(QStringLiteral(ORRELIS_TOOL_DIR "/make_texture_fonts"),
        { "--font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_dataDirectory.path(QString()) });
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // Twelve is more than the view will ask for, so the format shows both that the stored value
    // was read and that it was limited to 8.
    QSettings().setValue("AntialiasingSamples", 12);

    UniverseView& view = showView();
    // The view read the key while it was being made. It can go at once, before an assertion that
    // fails might leave it behind for other tests.
    QSettings().remove("AntialiasingSamples");
    EXPECT_EQ(view.requestedFormat().samples(), 8);

    struct Case {
        int which;
        const char* file;
    };
    // The "-1x" names hold for a screen with a pixel ratio below 2, as textureFontSuffix() has it.
    const Case cases[] = { { 0, "sans-label-1x.txf" }, { 1, "sans-large-1x.txf" }, { 2, "sans-medium-1x.txf" } };
    for (const Case& c : cases) {
        QFile file(m_dataDirectory.path(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TextureFont expected;
        // The expected font is loaded from the same file by hand, without the view. An equal
        // ascent and glyph count then show that the view's number leads to that file.
        ASSERT_TRUE(expected.loadTxf(DataChunk(bytes.constData(), std::uint64_t(bytes.size()))));
        ASSERT_GT(view.textFont(c.which)->glyphs().size(), 0u) << c.file;
        EXPECT_EQ(view.textFont(c.which)->maxAscent(), expected.maxAscent()) << c.file;
        EXPECT_EQ(view.textFont(c.which)->glyphs().size(), expected.glyphs().size()) << c.file;
    }
}

TEST_F(UniverseViewTest, DrawsABodyAtTheCentreAtItsPredictedSize)
{
    UniverseView& view = showView();
    addSquare("square", kObserverDistance, 40.0);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "universe_view_mono");

    // Forty pixels to either side of the middle are columns 160 to 239. The last lit column is
    // counted inclusively, so 1 is added before it is compared with the edge at 240.
    const auto row = litSpan(image, kHeight / 2, 1);
    EXPECT_NEAR(row.first, kWidth / 2 - 40, 1);
    EXPECT_NEAR(row.second + 1, kWidth / 2 + 40, 1);
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(255, 255, 255));
    // A dark corner rules out that the middle is white merely because the whole frame is.
    EXPECT_EQ(qGreen(image.pixel(20, 20)), 0);
}

TEST_F(UniverseViewTest, FinishedFlightShowsItsBodyInTheMiddle)
{
    UniverseView& view = showView();
    constexpr double finalDistance = 1e6;
    constexpr double halfSizePixels = 40.0;
    // The size is reckoned for the distance at which the flight ends, so the body measures 40
    // pixels to either side only if the camera stops at the right range.
    const double radius = halfSizePixels / (kHeight / 2.0) * std::tan(UniverseView::DefaultFovY / 2.0) * finalDistance;
    const CountedPtr<Body> body = testsupport::makeFixedBody("square", Eigen::Vector3d(4e8, 1e8, 5e8),
        makeCounted<FacingSquareGeometry>(float(radius), Spectrum(1, 1, 1)));
    view.replaceEntity(body, nullptr);
    // Before the flight the body stands off the axis and the middle is dark. Without this check
    // the later one could pass with a camera that had not moved.
    EXPECT_EQ(qGreen(view.grabFrame().pixel(kWidth / 2, kHeight / 2)), 0);

    // The third argument is a duration of zero, so the single tick that follows brings the camera
    // to the end of its flight.
    view.setCurrentAction(makeCounted<GotoObserverAction>(
        view.observer(), body, 0.0, view.realTime(), view.simulationTime(), finalDistance));
    view.tick(0.0);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "universe_view_after_goto");

    const auto row = litSpan(image, kHeight / 2, 1);
    EXPECT_NEAR(row.first, kWidth / 2 - halfSizePixels, 1);
    EXPECT_NEAR(row.second + 1, kWidth / 2 + halfSizePixels, 1);
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(255, 255, 255));
    EXPECT_EQ(qGreen(image.pixel(20, 20)), 0);
}

// Horizontal pixel offset of an item `depth` km in front of one eye from the
// centre of that eye's viewport, for eyes at ±D / 60 converging at 0.85 D.
double predictedEyeShift(double depth, double aspect, int viewportWidth, double eyeSign)
{
    // The eye stands off the axis by its share of the distance, and its frustum is skewed so that
    // both views agree at the convergence depth. There the two terms cancel and the shift is 0.
    const double eye = kObserverDistance / UniverseView::StereoEyeOffsetDivisor;
    const double shift = eye / (UniverseView::StereoConvergence * kObserverDistance);
    // At half the centre's distance the terms are 1/51 and 1/30, so the bracket is about -0.0137.
    // With a sign of -1 the left eye sees the item to the right of its centre, as it must for
    // things nearer than the convergence.
    const double ndc = eyeSign * (shift - eye / depth) / (aspect * std::tan(UniverseView::DefaultFovY / 2.0));
    return ndc * viewportWidth / 2.0;
}

TEST_F(UniverseViewTest, SideBySideStereoDrawsEachEyeInItsHalf)
{
    // An odd width cannot be halved evenly. The checks take 400 columns for each eye and let the
    // tolerance of a pixel cover the odd one.
    const int width = 801;
    UniverseView& view = showView(width, kHeight);
    m_settings->setStereoMode(SimulationSettings::SideBySide);
    const double depth = kObserverDistance / 2.0;
    addSquare("square", depth, 20.0);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "universe_view_side_by_side");

    // The proportions of one half: 801 / 300 / 2 = 1.335. The shift is worked out with the aspect
    // of an eye's viewport, not of the window.
    const double aspect = double(width) / kHeight / 2.0;
    const double left = 200.0 + predictedEyeShift(depth, aspect, 400, -1.0);
    const double right = 600.0 + predictedEyeShift(depth, aspect, 400, 1.0);
    // Guards the test itself: a shift of more than 3 pixels is well beyond the tolerance of 1
    // below, so eyes drawn the wrong way round cannot pass.
    EXPECT_GT(left - 200.0, 3.0);
    EXPECT_NEAR(spanCentre(litSpan(image, kHeight / 2, 1, 0, 400)), left, 1.0);
    EXPECT_NEAR(spanCentre(litSpan(image, kHeight / 2, 1, 400, width)), right, 1.0);
    // Each half keeps the window's proportions: the square is still 40 pixels wide.
    const auto span = litSpan(image, kHeight / 2, 1, 0, 400);
    EXPECT_NEAR(span.second - span.first + 1, 40.0, 2.0);
    EXPECT_EQ(qGreen(image.pixel(400, kHeight / 2)), 0);
}

TEST_F(UniverseViewTest, AnaglyphModesGiveEachEyeItsColours)
{
    UniverseView& view = showView();
    const double depth = kObserverDistance / 2.0;
    addSquare("square", depth, 30.0);
    const double aspect = double(kWidth) / kHeight;
    const double leftEye = kWidth / 2.0 + predictedEyeShift(depth, aspect, kWidth, -1.0);
    const double rightEye = kWidth / 2.0 + predictedEyeShift(depth, aspect, kWidth, 1.0);
    // With the two images more than 4 pixels apart and a tolerance of 1 for each, a channel cannot
    // match the centre of the wrong eye.
    ASSERT_GT(leftEye - rightEye, 4.0);

    struct Case {
        SimulationSettings::StereoMode mode;
        const char* screenshot;
        double redCentre;
        double cyanCentre;
    };
    // The first colour in a mode's name goes to the left eye. The two rows expect the same two
    // centres with the colours exchanged.
    const Case cases[] = {
        { SimulationSettings::AnaglyphRedCyan, "universe_view_red_cyan", leftEye, rightEye },
        { SimulationSettings::AnaglyphCyanRed, "universe_view_cyan_red", rightEye, leftEye },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        m_settings->setStereoMode(c.mode);
        const QImage image = view.grabFrame();
        saveScreenshot(image, c.screenshot);
        // Channel 0 is red, and 1 and 2 are green and blue, which together make cyan. The square
        // is white, so each eye's image shows fully in the channels it is allowed.
        EXPECT_NEAR(spanCentre(litSpan(image, kHeight / 2, 0)), c.redCentre, 1.0);
        EXPECT_NEAR(spanCentre(litSpan(image, kHeight / 2, 1)), c.cyanCentre, 1.0);
        EXPECT_NEAR(spanCentre(litSpan(image, kHeight / 2, 2)), c.cyanCentre, 1.0);
    }
}

TEST_F(UniverseViewTest, StereoAtTheCentreItselfHasNoEyeOffset)
{
    UniverseView& view = showView();
    m_settings->setStereoMode(SimulationSettings::AnaglyphRedCyan);
    // Eye offset and convergence are both fractions of the distance to the centre, which is zero
    // here. The skew between them would be 0 / 0 without a case of its own.
    view.observer()->setPosition(Eigen::Vector3d::Zero());
    m_view->replaceEntity(testsupport::makeFixedBody("square", Eigen::Vector3d(0, 0, -1e3),
                              makeCounted<FacingSquareGeometry>(100.0f, Spectrum(1, 1, 1))),
        nullptr);
    const QImage image = view.grabFrame();
    const auto red = litSpan(image, kHeight / 2, 0);
    // Red belongs to one eye and green to the other. Equal spans mean that both eyes drew from the
    // same place.
    EXPECT_EQ(red, litSpan(image, kHeight / 2, 1));
    EXPECT_NEAR(spanCentre(red), kWidth / 2.0, 1.0);
}

TEST_F(UniverseViewTest, PanelsDrawOverTheSceneInTheStateQtQuickExpects)
{
    // A red rectangle in an otherwise transparent item: the scene has to show through everywhere
    // else.
    m_dataDirectory.write("panel.qml",
        "import QtQuick 2.15\n"
        "Item { Rectangle { x: 10; y: 10; width: 60; height: 40; color: \"#ff0000\" } }\n");
    UniverseView& view = makeView();
    view.setQmlSource(QUrl::fromLocalFile(m_dataDirectory.path("panel.qml")).toString());
    // QML errors are checked before the window is shown, since a panel that failed to load would
    // look like one that was not drawn.
    ASSERT_TRUE(view.errors().isEmpty());

    // The fields start with the opposite of what is expected, so that a handler that never ran
    // cannot pass for a tidy state. The error field cannot do this, which is one reason for
    // "seen".
    struct GlState {
        GLboolean depthTest = GL_TRUE;
        GLboolean cullFace = GL_TRUE;
        GLboolean lighting = GL_TRUE;
        GLint program = -1;
        GLint arrayBuffer = -1;
        GLenum error = GL_NO_ERROR;
        bool seen = false;
    } state;
    // Connected after the view's own handler, so it sees the state the pass leaves.
    QObject::connect(
        &view, &QQuickWindow::beforeRendering, &view,
        [&state] {
            // Runs inside the signal through the direct connection, where the window's context is
            // current. A queued call would ask about GL state at some later moment.
            state.depthTest = glIsEnabled(GL_DEPTH_TEST);
            state.cullFace = glIsEnabled(GL_CULL_FACE);
            state.lighting = glIsEnabled(GL_LIGHTING);
            glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
            state.error = glGetError();
            state.seen = true;
        },
        Qt::DirectConnection);

    QSignalSpy ready(&view, &UniverseView::readyToDisplay);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
    // The signal may already have come while the window was being exposed. Waiting for a second
    // one would then run into the time limit.
    if (ready.isEmpty()) {
        ASSERT_TRUE(ready.wait(60000));
    }
    // The view starts behind a veil that fades away. Colours are compared exactly below, so the
    // fade has to be over.
    testsupport::passStartUpFade(view);
    addSquare("square", kObserverDistance, 40.0);
    const QImage image = view.grabFrame();
    saveScreenshot(image, "universe_view_panel");

    ASSERT_TRUE(state.seen);
    EXPECT_FALSE(state.depthTest);
    EXPECT_FALSE(state.cullFace);
    EXPECT_FALSE(state.lighting);
    EXPECT_EQ(state.program, 0);
    EXPECT_EQ(state.arrayBuffer, 0);
    EXPECT_EQ(state.error, GLenum(GL_NO_ERROR));
    // The point (30, 30) lies inside the panel's rectangle, which spans 10 to 70 across and 10 to
    // 50 down. The middle is outside it and shows the scene.
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(kWidth / 2, kHeight / 2), qRgb(255, 255, 255));
}

TEST_F(UniverseViewTest, VeilDarkensTheSceneByItsOpacity)
{
    UniverseView& view = showView();
    addSquare("square", kObserverDistance, 40.0);
    const QImage clear = view.grabFrame();
    // The negative duration makes the change immediate, so a tick of zero length is enough and no
    // real time has to pass.
    view.fadeToOpacity(0.5f, -1.0);
    view.tick(0.0);
    const QImage veiled = view.grabFrame();
    saveScreenshot(veiled, "universe_view_veil");
    // The middle and a point 30 pixels up and to the right, both inside the 40 pixel half-size.
    // Two points show that the veil covers an area and not just the centre.
    for (const QPoint& point : { QPoint(kWidth / 2, kHeight / 2), QPoint(kWidth / 2 + 30, kHeight / 2 - 30) }) {
        EXPECT_NEAR(qGreen(veiled.pixel(point)), qGreen(clear.pixel(point)) * 0.5, 2.0);
        EXPECT_NEAR(qRed(veiled.pixel(point)), qRed(clear.pixel(point)) * 0.5, 2.0);
    }
}

TEST_F(UniverseViewTest, ClipboardGetsTheFinishedFrame)
{
    UniverseView& view = showView();
    addSquare("square", kObserverDistance, 40.0);
    // Emptied before the spy is made, so that neither an old image nor the signal of the clearing
    // can be taken for the copy.
    QGuiApplication::clipboard()->clear();
    // This only asks for a copy, and the message appears with the request. The image is taken from
    // the next frame, which update() calls for further down.
    view.copyNextFrameToClipboard();
    EXPECT_EQ(view.statusMessage(), "Captured screenshot to clipboard");
    QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    view.update();
    ASSERT_TRUE(changed.wait(60000));
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage frame = view.grabFrame();
    ASSERT_FALSE(copied.isNull());
    // Both images are brought to one format first, as the clipboard may return another one than
    // the grab. The comparison is then pixel by pixel.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));
    // The mask drops the top byte, which need not mean anything in a format without alpha.
    EXPECT_EQ(copied.pixel(kWidth / 2, kHeight / 2) & 0xffffff, 0xffffffu);
}

TEST_F(UniverseViewTest, SpiceFailuresOfAFrameBecomeItsStatusLine)
{
    UniverseView& view = showView();
    SpiceError* spiceError = SpiceError::instance();
    // The error record is one object for the whole program. Failures left there by earlier tests
    // would turn up in the message.
    spiceError->clearFailures();
    spiceError->addFailedBody("a");
    spiceError->addFailedBody("b");
    spiceError->checkError();
    // Drawing the frame takes the names into the status text and empties the record. The checks
    // after it make sure that the next frame does not report them again.
    view.grabFrame();
    EXPECT_EQ(view.spiceMessage(), "No Spice Data (bodies: a, b)");
    EXPECT_FALSE(spiceError->hasFailed());
    EXPECT_TRUE(spiceError->failedBodies().isEmpty());
    EXPECT_TRUE(spiceError->failedFrames().isEmpty());
}

// A map layer's name comes from catalogs and its failure from the server:
// the status line shows both on one line, the name quoted as every name is.
TEST_F(UniverseViewTest, AFailedMapLayerIsNamedOnOneLine)
{
    UniverseView& view = makeView();
    // The loader's signal is sent by hand, so no server is needed. The name holds a line break and
    // a character that reverses the text direction, which could make one failure look like two.
    emit view.textureLoader()->mapLayerFailed(QStringLiteral("moon\nMap layer earth failed: forged\u202e"),
        QStringLiteral("the server answered \"bad\r\nrequest\""));
    // The break shows as a backslash and an n, and U+202E as its code. The text therefore stays on
    // one line and reads in the order in which it was written.
    EXPECT_EQ(view.statusMessage(),
        QStringLiteral("Map layer moon\\nMap layer earth failed: forged\\u202e failed: the server answered "
                       "\"bad\\r\\nrequest\""));
}

TEST_F(UniverseViewTest, AdmissionReplacesByNameAndLightsTheSun)
{
    UniverseView& view = makeView();
    // The flare has to be in the data directory before the Sun is admitted, as that is when its
    // light is given the texture.
    ASSERT_TRUE(QDir().mkpath(m_dataDirectory.path("textures")));
    QImage flare(8, 8, QImage::Format_RGB32);
    flare.fill(Qt::white);
    ASSERT_TRUE(flare.save(m_dataDirectory.path("textures/flare.png")));
    // Catalogs given later may change the current directory.
    ScratchDirectory elsewhere;
    // Leaves the current directory pointing elsewhere. A flare found through a relative path would
    // now be looked for in the wrong place.
    QDir::setCurrent(elsewhere.path(QString()));

    auto firstMars = testsupport::makeFixedEntity("Mars", Eigen::Vector3d(1, 0, 0));
    auto secondMars = testsupport::makeFixedEntity("Mars", Eigen::Vector3d(2, 0, 0));
    auto moon = testsupport::makeFixedEntity("Earth/Moon", Eigen::Vector3d(3, 0, 0));
    auto lowerSun = testsupport::makeFixedEntity("sun", Eigen::Vector3d(4, 0, 0));
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    // The order matters for the list checked below: the second Mars takes the first one out and
    // goes to the end, behind the Moon, not into the old place.
    view.replaceEntity(firstMars, nullptr);
    view.replaceEntity(moon, nullptr);
    view.replaceEntity(secondMars, nullptr);
    view.replaceEntity(lowerSun, nullptr);
    // A catalog may have left the loader with a search path of its own. The Sun's flare must be
    // found all the same, and the path must read the same afterwards.
    view.textureLoader()->setLocalSearchPath("/nowhere");
    view.replaceEntity(sun, nullptr);

    const std::vector<CountedPtr<Entity>>& entities = m_universe->entityList();
    // Five bodies were admitted and one of them replaced, which leaves four. "sun" and "Sun" are
    // different names and both stay.
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(entities[0], moon.get());
    EXPECT_EQ(entities[1], secondMars.get());
    EXPECT_EQ(entityDisplayName(*moon), "Moon");
    EXPECT_EQ(entityDisplayName(*sun), "Sun");

    // The light goes by the exact name, so the lower-case body stays dark.
    EXPECT_EQ(lowerSun->lightSource(), nullptr);
    LightSource* light = sun->lightSource();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type(), 0);
    EXPECT_TRUE(light->glare());
    EXPECT_EQ(light->color().head<3>(), Eigen::Vector3f(1, 1, 1));
    ASSERT_NE(light->glareTexture(), nullptr);
    // An absolute path under the data directory shows that neither the current directory nor the
    // loader's search path had a say.
    EXPECT_EQ(QString::fromStdString(light->glareTexture()->name()),
        QDir(m_dataDirectory.path(QString())).absoluteFilePath("textures/flare.png"));
    EXPECT_EQ(view.textureLoader()->localSearchPath(), "/nowhere");
}

TEST_F(UniverseViewTest, AdmissionLabelsBodiesWithTheDiskIcon)
{
    UniverseView& view = makeView();
    // The icon is a resource built into the program. A transparent corner and an opaque white
    // middle show that it is a disk, which can then take on a label's colour.
    const QImage disk(QStringLiteral(":/icons/disk.png"));
    ASSERT_FALSE(disk.isNull());
    EXPECT_EQ(qAlpha(disk.pixel(0, 0)), 0);
    EXPECT_EQ(disk.pixel(disk.width() / 2, disk.height() / 2), qRgba(255, 255, 255, 255));

    auto moon = testsupport::makeFixedEntity("Earth/Moon", Eigen::Vector3d(3, 0, 0));
    // Null stands for a body without catalog information: its label is white, carries the last
    // part of its name and follows the switch.
    view.replaceEntity(moon, nullptr);
    auto* label = dynamic_cast<LabelVisualizer*>(moon->visualizer("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->labelGeometry()->text(), "Moon");
    EXPECT_EQ(label->labelGeometry()->color(), Spectrum(1, 1, 1));
    ASSERT_NE(label->labelGeometry()->icon(), nullptr);
    EXPECT_EQ(label->labelGeometry()->icon()->name(), ":/icons/disk.png");
    EXPECT_FALSE(label->isVisible()) << "the body-labels switch starts off";

    // The catalog's colour and fade size; hidden text keeps the icon.
    m_settings->setLabelsVisibility(true);
    auto info = makeCounted<BodyInfo>();
    // The fourth component is zero, and the label shows the colour nonetheless: the three colour
    // values are what is compared below.
    info->labelColor = Eigen::Vector4f(1.0f, 0.5f, 0.0f, 0.0f);
    info->labelFadeSize = 50.0;
    info->labelTextShown = false;
    auto probe = testsupport::makeFixedEntity("probe", Eigen::Vector3d(3, 0, 0));
    // Admitted after the switch was turned on. The new label has to take up the switch's present
    // state, as no later change will tell it.
    view.replaceEntity(probe, info.get());
    label = dynamic_cast<LabelVisualizer*>(probe->visualizer("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->labelGeometry()->text(), "");
    EXPECT_NE(label->labelGeometry()->icon(), nullptr);
    EXPECT_EQ(label->labelGeometry()->color(), Spectrum(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(label->labelGeometry()->fadeSize(), 50.0f);
}

TEST_F(UniverseViewTest, ClosesCleanlyWhileTexturesLoad)
{
    // The rounds draw 0, 1 and 2 frames before the view goes, so that the texture is caught at
    // different stages between the request and the upload.
    for (int round = 0; round < 3; ++round) {
        QImage flare(64, 64, QImage::Format_RGB32);
        flare.fill(Qt::yellow);
        ASSERT_TRUE(QDir().mkpath(m_dataDirectory.path("textures")));
        ASSERT_TRUE(flare.save(m_dataDirectory.path("textures/flare.png")));
        UniverseView& view = showView();
        auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
        view.replaceEntity(sun, nullptr);
        ASSERT_NE(sun->lightSource(), nullptr);
        // Asks for the texture at once, so that the loader has work in hand when the view is
        // destroyed.
        view.textureLoader()->makeResident(sun->lightSource()->glareTexture());
        for (int i = 0; i < round; ++i) {
            view.grabFrame();
            QCoreApplication::processEvents();
        }
        // The Sun still holds its light and the flare while the view and its loader go, so the
        // texture outlives the loader that made it.
        m_view.reset();
        // Events that the loader posted before its end are delivered here, where a handler that
        // still used the destroyed view would show.
        QCoreApplication::processEvents();
    }
    // The scene goes last, after three views have been made and destroyed on it.
    m_universe = nullptr;
}

// The sky layers of the universe, as the view sets them up from the settings.
TEST_F(UniverseViewTest, SkyLayersComeFromTheSettingsAndTheStarCatalog)
{
    auto catalog = makeCounted<StarCatalog>();
    // The stars are the two ends of the first figure line, which gives that line its places. They
    // are enough to see one line made.
    const ConstellationFigurePair& pair = constellationFigurePairs[0];
    catalog->addStar(pair.first, 1.0f, 0.5f, 2.0f, 0.6f);
    catalog->addStar(pair.second, 1.1f, 0.4f, 2.5f, 0.6f);
    // Stars are looked up by number through this index, so it is built once the last star is in
    // and before the view asks for any.
    catalog->buildCatalogIndex();
    m_universe->setStarCatalog(catalog);
    // Turned on before the view exists. The grid must read visible below, while the ecliptic,
    // which nobody turned on, must not.
    m_settings->setEquatorialGridVisibility(true);
    makeView();

    std::vector<std::string> names;
    for (const auto& entry : m_universe->layers()) {
        names.push_back(entry.first);
    }
    // The names are compared in alphabetical order, as the container gives them. "star names" is
    // not among them, since the view does not add that layer.
    EXPECT_EQ(names,
        (std::vector<std::string> {
            "constellation figures", "constellation names", "ecliptic", "equatorial grid", "milky way", "stars" }));

    auto* grid = dynamic_cast<CelestialCoordinateGrid*>(m_universe->layer("equatorial grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->style(), CelestialCoordinateGrid::FullGrid);
    EXPECT_EQ(grid->color(), Spectrum(0.2f, 0.2f, 0.5f));
    EXPECT_TRUE(grid->isVisible());

    auto* ecliptic = dynamic_cast<CelestialCoordinateGrid*>(m_universe->layer("ecliptic"));
    ASSERT_NE(ecliptic, nullptr);
    EXPECT_EQ(ecliptic->style(), CelestialCoordinateGrid::EquatorOnly);
    // The angle between the two orientations is compared and not their components, because a
    // quaternion and its negative are the same rotation.
    EXPECT_LT(ecliptic->orientation().angularDistance(InertialFrame::eclipticJ2000()->orientation(0.0)), 1e-12);
    EXPECT_EQ(ecliptic->color(), Spectrum(0.6f, 0.0f, 0.0f));
    EXPECT_FALSE(ecliptic->isVisible());

    auto* stars = dynamic_cast<StarsLayer*>(m_universe->layer("stars"));
    ASSERT_NE(stars, nullptr);
    // The default limit of 8 is above 4, the point up to which the stars are hidden, so the layer
    // starts visible.
    EXPECT_EQ(stars->limitingMagnitude(), 8.0f);
    EXPECT_EQ(stars->spikeBrightness(), 0.0f);
    EXPECT_TRUE(stars->isVisible());

    auto* milkyWay = dynamic_cast<SkyImageLayer*>(m_universe->layer("milky way"));
    ASSERT_NE(milkyWay, nullptr);
    EXPECT_EQ(milkyWay->opacity(), 0.45f);
    EXPECT_EQ(milkyWay->drawOrder(), -1);
    EXPECT_LT(milkyWay->orientation().angularDistance(milkyWayOrientation()), 1e-12);
    ASSERT_NE(milkyWay->texture(), nullptr);
    EXPECT_EQ(QString::fromStdString(milkyWay->texture()->name()),
        QDir(m_dataDirectory.path(QString())).absoluteFilePath("textures/milkyway.jpg"));
    // The image runs once around the sky, so its left and right edges have to join. Top and bottom
    // are the poles and must not blend into each other.
    EXPECT_EQ(milkyWay->texture()->properties().addressS, TextureProperties::Wrap);
    EXPECT_EQ(milkyWay->texture()->properties().addressT, TextureProperties::Clamp);
    EXPECT_FALSE(milkyWay->isVisible());

    auto* figures = dynamic_cast<ConstellationsLayer*>(m_universe->layer("constellation figures"));
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->color(), Spectrum(0.0f, 0.2f, 0.5f));
    // Two entries are the two ends of one line. Figure lines whose stars are not in the catalog
    // are left out.
    EXPECT_EQ(figures->lines().size(), 2u);
    EXPECT_FALSE(figures->isVisible());

    // One name per constellation, Serpens twice, drawn at any zoom and even
    // where the name's point is just off screen.
    auto* constellationNames = dynamic_cast<SkyLabelLayer*>(m_universe->layer("constellation names"));
    ASSERT_NE(constellationNames, nullptr);
    EXPECT_FALSE(constellationNames->isVisible());
    EXPECT_FALSE(constellationNames->cullOffscreen());
    EXPECT_EQ(constellationNames->font(), m_view->textFont(2));
    // There are 88 constellations, and Serpens, which lies in two separate parts, is named once
    // for each: 89 labels.
    ASSERT_EQ(constellationNames->labels().size(), 89u);
    const SkyLabelLayer::SkyLabel* ursaMinor = nullptr;
    for (const SkyLabelLayer::SkyLabel& label : constellationNames->labels()) {
        EXPECT_EQ(label.color, Spectrum(0.2f, 0.1f, 0.6f)) << label.text;
        // The angle is just short of pi, so the label is shown whatever the field of view.
        EXPECT_EQ(label.visibilityAngle, 3.141592f) << label.text;
        if (label.text == "Ursa Minor") {
            ursaMinor = &label;
        }
    }
    EXPECT_EQ(constellationNames->labels().front().text, "Andromeda");
    EXPECT_EQ(constellationNames->labels().back().text, "Vulpecula");
    // 15 h is 225 degrees. With cos 77.69984° = 0.2130, x and y are 0.99 * 0.2130 * cos 225° =
    // -0.1491, and z is 0.99 * sin 77.69984° = 0.9673.
    ASSERT_NE(ursaMinor, nullptr);
    // 15 h, +77.69984° at 0.99 of the sky sphere.
    EXPECT_NEAR(ursaMinor->position.x(), -0.1491308, 1e-6);
    EXPECT_NEAR(ursaMinor->position.y(), -0.1491308, 1e-6);
    EXPECT_NEAR(ursaMinor->position.z(), 0.9672745, 1e-6);
}

// A star straight ahead (on the sky pass's view axis, where the unit sphere
// meets a far plane at 1 exactly) over the data directory's Milky Way image (a
// uniform grey here), seen through the whole frame: texture loader, renderer, sky pass.
TEST_F(UniverseViewTest, StarsShowOverTheMilkyWay)
{
    ASSERT_TRUE(QDir().mkpath(m_dataDirectory.path("textures")));
    QImage sky(64, 32, QImage::Format_RGB32);
    sky.fill(qRgb(200, 200, 200));
    // The top JPEG quality keeps the grey within the tolerance of 3 used for the background.
    ASSERT_TRUE(sky.save(m_dataDirectory.path("textures/milkyway.jpg"), "JPG", 100));

    auto catalog = makeCounted<StarCatalog>();
    // The catalog is handed over empty, so that the universe has it when the view is made. The
    // star can be placed only afterwards, since its direction comes from the view's camera.
    m_universe->setStarCatalog(catalog);
    UniverseView& view = makeView();
    // The camera looks along its own -z axis. Turning that axis into space gives the direction
    // that falls on the middle of the frame.
    const Eigen::Vector3d ahead
        = view.observer()->absoluteOrientation(view.simulationTime()) * Eigen::Vector3d(0.0, 0.0, -1.0);
    // Turns the direction into the catalog's angles: right ascension from x and y, declination
    // from the height z of the unit vector.
    catalog->addStar(1, float(std::atan2(ahead.y(), ahead.x())), float(std::asin(ahead.z())), 0.0f, 0.65f);
    // Has to come before the view is shown, which draws its first frame.
    catalog->buildCatalogIndex();
    show(view);
    m_universe->layer("milky way")->setVisible(true);
    // A wrong value on purpose. The last check of the test expects the frames to have put the
    // window's own ratio back.
    view.renderer()->setLineWidthScale(3.0f);

    // The image loads on the loader's thread and is uploaded by a later frame.
    QImage image;
    QElapsedTimer waited;
    waited.start();
    // Frames are drawn until the sky is no longer black. After a minute the loop gives up and
    // keeps its last image, so the checks below report the failure.
    for (;;) {
        image = view.grabFrame();
        if (qGreen(image.pixel(20, 20)) > 0 || waited.elapsed() > 60000) {
            break;
        }
        QTest::qWait(10);
    }
    saveScreenshot(image, "universe_view_sky");

    const QRgb background = image.pixel(20, 20);
    // The layer's opacity of 0.45 over black makes 90 out of the image's 200.
    EXPECT_NEAR(qRed(background), 0.45 * 200, 3);
    EXPECT_NEAR(qGreen(background), 0.45 * 200, 3);
    EXPECT_NEAR(qBlue(background), 0.45 * 200, 3);
    const QRgb star = image.pixel(kWidth / 2, kHeight / 2);
    // The star is not pure white, so the three channels have limits of their own. Blue has only to
    // stand clearly above the sky, at about 150 or more.
    EXPECT_GT(qRed(star), 240);
    EXPECT_GT(qGreen(star), 200);
    EXPECT_GT(qBlue(star), qBlue(background) + 60);
    // The frame's pixel scale is the window's device pixel ratio.
    EXPECT_EQ(view.renderer()->lineWidthScale(), float(view.devicePixelRatio()));
}

TEST_F(UniverseViewTest, SunGlareFollowsItsSwitchAndGivesBackItsQueriesAtTeardown)
{
    ASSERT_TRUE(QDir().mkpath(m_dataDirectory.path("textures")));
    QImage flare(64, 64, QImage::Format_RGB32);
    flare.fill(Qt::white);
    ASSERT_TRUE(flare.save(m_dataDirectory.path("textures/flare.png")));
    UniverseView& view = showView();
    // The counted pointer keeps the overlay alive after the view is gone, so that the end of the
    // test can see what was released.
    CountedPtr<GlareOverlay> overlay(view.glareOverlay());
    ASSERT_NE(overlay, nullptr);
    // A Sun 10 pixels in radius at the centre.
    addSquare("Sun", kObserverDistance, 10.0);
    // The brightness of a glare rests on queries whose answers arrive some frames later. Several
    // frames with a short wait between them give the answers time to come in.
    const auto frames = [&view](int count) {
        QImage image;
        for (int frame = 0; frame < count; ++frame) {
            image = view.grabFrame();
            QTest::qWait(10);
        }
        return image;
    };
    // Fourteen pixels from the middle is outside the Sun's disk of 10 and within the glare, whose
    // size is 400 / 20 = 20. The point is dark without glare and lit with it.
    const QPoint besideTheSun(kWidth / 2 + 14, kHeight / 2);

    // A few frames with the switch as it starts. The name "Sun" has already given the body its
    // light, so only the switch keeps the glare away.
    const QImage withoutGlare = frames(3);
    EXPECT_TRUE(overlay->glares().empty());
    EXPECT_EQ(qGreen(withoutGlare.pixel(besideTheSun)), 0);
    EXPECT_EQ(overlay->glareSize(), kWidth / 20.0f);

    m_settings->setSunGlareVisibility(true);
    const QImage image = frames(20);
    saveScreenshot(image, "universe_view_glare");
    // One light, one glare. Its brightness of 1 means that nothing hides the Sun.
    ASSERT_EQ(overlay->glares().size(), 1u);
    EXPECT_FLOAT_EQ(overlay->glares()[0].brightness, 1.0f);
    EXPECT_GT(qGreen(image.pixel(besideTheSun)), 100);

    // GL queries can be deleted only while the view's context still exists, so the view has to
    // give them back as it is destroyed.
    m_view.reset();
    EXPECT_TRUE(overlay->freeQueries().empty());
    // The records may outlive the view, but none may keep the number of a query that is gone; 0
    // stands for no query.
    for (const GlareRecord& record : overlay->glares()) {
        EXPECT_EQ(record.pendingQuery, 0u);
    }
}

} // namespace

namespace {

// Answers the view's modal dialogs: sets the named fields of the dialog and
// the unit box, then closes it with the result; for Accepted it presses OK,
// and cancels a dialog that stays open.
class DialogAnswer : public Prompts {
public:
    // From here until the object is destroyed, dialogs that ask through Prompts come to this
    // object. A test therefore declares it before its first command and lets it live to the end.
    DialogAnswer() { Prompts::setCurrent(this); }
    ~DialogAnswer() override { Prompts::setCurrent(nullptr); }

    int runDialog(QDialog* dialog) override
    {
        // Counted before anything else, so that a test can tell a dialog that was cancelled from
        // one that did not open.
        ++openings;
        // Comes before the fields and the OK, so the dialog is accepted in a program whose state
        // has already changed under it.
        if (whileOpen) {
            whileOpen();
        }
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QLineEdit* edit = dialog->findChild<QLineEdit*>(it.key());
            EXPECT_NE(edit, nullptr) << it.key().toStdString();
            // An unknown field name has failed the test by now; the check keeps it from also
            // crashing.
            if (edit) {
                edit->setText(it.value());
            }
        }
        if (unitIndex >= 0) {
            dialog->findChild<QComboBox*>(QStringLiteral("units"))->setCurrentIndex(unitIndex);
        }
        if (result != QDialog::Accepted) {
            return result;
        }
        // Accepting does not always close the dialog: it checks its fields first and may stay open
        // with a reason. The outcome is therefore read back from result().
        dialog->accept();
        // Read after the OK, which is when the dialog writes it. A dialog without such a line
        // counts as one that gave no reason.
        const QLabel* reasonLine = dialog->findChild<QLabel*>(QStringLiteral("reason"));
        reason = reasonLine ? reasonLine->text() : QString();
        // The dialog refused its input. The user is played as giving up, so the view is told that
        // it was rejected, and the refusal is counted.
        if (dialog->result() != QDialog::Accepted) {
            ++refusals;
            return QDialog::Rejected;
        }
        return QDialog::Accepted;
    }

    // Object names of the line edits and the text for them. Fields that are not listed keep what
    // the dialog puts there itself.
    QMap<QString, QString> fields;
    // What happens in the program while the user fills the dialog in.
    std::function<void()> whileOpen;
    // -1 leaves the unit as it is. In the tests below index 1 stands for miles.
    int unitIndex = -1;
    int result = QDialog::Accepted;
    int openings = 0;
    int refusals = 0;
    // What the dialog's reason line said after the last OK.
    QString reason;
};

} // namespace

TEST_F(UniverseViewTest, JumpToPointOfViewPlacesTheCameraInTheSelectedBodysFrame)
{
    UniverseView& view = makeView();
    DialogAnswer answer;
    // Without a selected body there are no axes to jump in, so the command returns before it opens
    // the dialog.
    view.jumpToPointOfView();
    EXPECT_EQ(answer.openings, 0) << "no body is selected";

    // Mars turned a quarter about its z axis, selected by a viewpoint centred on it.
    const Eigen::Vector3d marsPosition(2.0e8, 1.0e7, -3.0e6);
    auto mars = testsupport::makeFixedEntity("Solar System/Mars", marsPosition);
    testsupport::arcOf(*mars)->setRotationModel(makeCounted<FixedRotationModel>(testsupport::rotationZ(kHalfPi)));
    auto sun = testsupport::makeFixedEntity("Sun", Eigen::Vector3d::Zero());
    view.replaceEntity(mars, nullptr);
    view.replaceEntity(sun, nullptr);
    // The viewpoint is centred on Mars and refers to the Sun. Taking it selects the centre and not
    // the reference body.
    auto viewpoint = makeCounted<Viewpoint>(mars, 5.0e4);
    viewpoint->setReferenceBody(sun);
    view.setViewpoint(viewpoint.get());
    ASSERT_EQ(view.selectedEntity(), mars.get());

    const Eigen::Vector3d before = view.observer()->absolutePosition(view.simulationTime());
    // Cancelled: the camera must not move at all, which the tolerance of zero below insists on,
    // and neither message nor frame may change.
    answer.result = QDialog::Rejected;
    view.jumpToPointOfView();
    EXPECT_EQ(answer.openings, 1);
    EXPECT_TRUE(testsupport::vectorsNear(view.observer()->absolutePosition(view.simulationTime()), before, 0.0));
    EXPECT_TRUE(view.statusMessage().isEmpty());
    EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::Inertial);

    struct Case {
        QMap<QString, QString> fields;
        int unitIndex;
        Eigen::Vector3d position; // km in Mars's fixed axes
        Eigen::Vector3d look; // unit, in Mars's fixed axes
        Eigen::Vector3d up;
    };
    // In the second row 100 and 50 miles become 160.9344 and 80.4672 km. Its up (0, 0.5, 3) loses
    // the part along the look direction and becomes +z. The third has lengths whose squares leave
    // the range of a double, so they must be scaled before they are normalised.
    const Case cases[] = {
        // The dialog's own values: 10000 km along +x looking back at the centre, +z up.
        { {}, -1, { 10000.0, 0.0, 0.0 }, { -1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0 } },
        { { { "posX", "100" }, { "posY", "0" }, { "posZ", "50" }, { "lookX", "0" }, { "lookY", "-2" }, { "lookZ", "0" },
              { "upX", "0" }, { "upY", "0.5" }, { "upZ", "3" } },
            1, { 160.9344, 0.0, 80.4672 }, { 0.0, -1.0, 0.0 }, { 0.0, 0.0, 1.0 } },
        // Directions whose squares underflow and overflow.
        { { { "lookX", "0" }, { "lookY", "1e-300" }, { "upX", "-1e300" }, { "upZ", "1e300" } }, -1,
            { 10000.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { -std::sqrt(0.5), 0.0, std::sqrt(0.5) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position.x());
        // Both are set to what the jump must change, so each row proves the change anew and does
        // not live on the one before it.
        m_settings->setObserverFrame(SimulationSettings::Inertial);
        m_settings->setCenterIndicatorVisibility(true);
        answer.fields = c.fields;
        answer.unitIndex = c.unitIndex;
        answer.result = QDialog::Accepted;
        view.jumpToPointOfView();
        // The jump is a camera action, carried out at the next tick.
        ASSERT_NE(view.currentAction(), nullptr);
        view.tick(0.0);
        EXPECT_EQ(view.currentAction(), nullptr);

        Observer* observer = view.observer();
        const double t = view.simulationTime();
        EXPECT_EQ(observer->center(), mars.get());
        EXPECT_NE(dynamic_cast<BodyFixedFrame*>(observer->positionFrame()), nullptr);
        // Position and pointing share one frame object, which keeps the camera still relative to
        // the ground as the body turns.
        EXPECT_EQ(observer->pointingFrame(), observer->positionFrame());
        EXPECT_TRUE(testsupport::vectorsNear(observer->position(), c.position, 1e-9));
        // The camera looks along its -z axis with +y up.
        const Eigen::Quaterniond& q = observer->orientation();
        EXPECT_TRUE(testsupport::vectorsNear(q * Eigen::Vector3d(0, 0, -1), c.look, 1e-12));
        EXPECT_TRUE(testsupport::vectorsNear(q * Eigen::Vector3d(0, 1, 0), c.up, 1e-12));
        // In space: Mars's +x is the inertial +y.
        const Eigen::Quaterniond turn = testsupport::rotationZ(kHalfPi);
        // The body's axes are a quarter turn from the inertial ones. The place typed is turned
        // with them before Mars's own position is added.
        EXPECT_TRUE(testsupport::vectorsNear(observer->absolutePosition(t), marsPosition + turn * c.position, 1e-6));
        EXPECT_TRUE(testsupport::vectorsNear(
            observer->absoluteOrientation(t) * Eigen::Vector3d(0, 0, -1), turn * c.look, 1e-12));

        // The message names the body by the last part of "Solar System/Mars".
        EXPECT_EQ(view.statusMessage(), QStringLiteral("Jump to Mars Point of View"));
        EXPECT_EQ(m_settings->observerFrame(), SimulationSettings::BodyFixed);
        EXPECT_FALSE(m_settings->centerIndicatorVisibility());
    }
    EXPECT_EQ(answer.refusals, 0);

    // A look direction of zero is refused: the user cancels, the camera stays.
    const Eigen::Vector3d position = view.observer()->position();
    // Kept for the comparison after the refusal, which allows no difference, not even one of
    // rounding.
    const Eigen::Quaterniond orientation = view.observer()->orientation();
    view.setStatusMessage(QString());
    // The dialog's own look direction is (-1, 0, 0). Setting its x to 0 is enough to make the
    // whole vector zero.
    answer.fields = { { "lookX", "0" } };
    answer.unitIndex = -1;
    view.jumpToPointOfView();
    EXPECT_EQ(answer.refusals, 1);
    EXPECT_EQ(view.currentAction(), nullptr);
    view.tick(0.0);
    EXPECT_TRUE(testsupport::vectorsNear(view.observer()->position(), position, 0.0));
    EXPECT_TRUE(view.observer()->orientation().isApprox(orientation, 0.0));
    EXPECT_TRUE(view.statusMessage().isEmpty());
    // One cancelled dialog, three accepted and one refused make five. The first command, without a
    // body, opened none.
    EXPECT_EQ(answer.openings, 5);
}

namespace {

// Attitude data that end: the body's axes until `end` (TDB seconds), none after.
class AttitudeUntil : public RotationModel {
public:
    // The end is a time in the view's own scale and belongs to the interval: at exactly that time
    // there are still axes.
    explicit AttitudeUntil(double end)
        : m_end(end)
    {
    }
    Eigen::Quaterniond orientation(double t) const override
    {
        // noAxes() is the value that stands for an orientation that does not exist. It is no
        // rotation, so whoever reads it has to test for it before turning anything by it.
        return t <= m_end ? testsupport::rotationZ(kHalfPi) : tavril::noAxes();
    }

private:
    double m_end;
};

} // namespace

// The camera stands in the fixed frame of the body it jumps to: a body with
// no axes now (a camera past its attitude data) is refused with that reason
// before the dialog opens, as a body that does not exist or has no position
// is, and so is one that loses them while the dialog is open. So are the
// script's moves and turns in a body's axes. The camera stays where it was,
// and no later message takes the refusal's place. The same body with axes
// is jumped to.
TEST_F(UniverseViewTest, JumpsAndTurnsInABodysAxesRefuseABodyWithoutAxesWithTheReason)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    DialogAnswer answer;
    const double attitudeEnd = 1000.0;
    // Makes a body whose axes end at 1000 and admits it. The returned pointer keeps it alive for
    // the table below.
    const auto withAttitude = [&](const std::string& name, const Eigen::Vector3d& position) {
        auto body = testsupport::makeFixedEntity(name, position);
        testsupport::arcOf(*body)->setRotationModel(makeCounted<AttitudeUntil>(attitudeEnd));
        view.replaceEntity(body, nullptr);
        return body;
    };
    const auto camera = withAttitude("Camera", Eigen::Vector3d(1e8, 0.0, 0.0));
    // Its axes are there at time 500, so the position that is not a number is the only ground for
    // refusing it.
    const auto lost = withAttitude("Lost", Eigen::Vector3d(std::nan(""), 0.0, 0.0));
    const auto departed = withAttitude("Departed", Eigen::Vector3d(1e8, 1e5, 0.0));
    // The body exists until time 100. The row that uses it asks at 500, when it has both a
    // position and axes on paper but is gone.
    testsupport::setLifetime(*departed, -1e6, 100.0);
    const auto jump = [&view] { view.jumpToPointOfView(); };
    // The two script commands name their body directly and take a duration of zero. They need
    // neither a selection nor a dialog.
    const auto scriptedMove = [&view, &camera] {
        view.moveToPointOfView(camera.get(), Eigen::Vector3d(0.0, 0.0, 1e4), -Eigen::Vector3d::UnitZ(),
            Eigen::Vector3d::UnitY(), 0.0);
    };
    const auto scriptedTurn = [&view, &camera] {
        view.adjustObserverOrientation(camera.get(), -Eigen::Vector3d::UnitZ(), Eigen::Vector3d::UnitY(), 0.0);
    };
    const QString noOrientation = "Camera stays: Camera has no orientation at this time";

    struct Case {
        const char* what;
        std::function<void()> command;
        CountedPtr<Entity> body;
        double time;
        // Where the clock stands once the user closes the dialog.
        double timeAtOk;
        int openings;
        QString status;
    };
    // The columns after the body are the time of the command, the time at which OK is pressed and
    // the number of dialogs opened. In the second row the clock goes from 500 to 2000, past the
    // end at 1000, while the dialog is open, so the check must be made again after it closes.
    const Case cases[] = {
        { "past its attitude data", jump, camera, 2000.0, 2000.0, 0, noOrientation },
        { "attitude data end while the dialog is open", jump, camera, 500.0, 2000.0, 1, noOrientation },
        { "no position", jump, lost, 500.0, 500.0, 0, "Camera stays: Lost has no position at this time" },
        { "not existing", jump, departed, 500.0, 500.0, 0, "Camera stays: Departed does not exist at this time" },
        { "script's move past its attitude data", scriptedMove, camera, 2000.0, 2000.0, 0, noOrientation },
        { "script's turn past its attitude data", scriptedTurn, camera, 2000.0, 2000.0, 0, noOrientation },
        { "within its attitude data", jump, camera, 500.0, 500.0, 1, "Jump to Camera Point of View" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.setSimulationTime(c.time);
        // Whatever the row before left running is dropped, so that an action seen later can only
        // come from this row's command.
        view.setCurrentAction(nullptr);
        // Lets go of the body of an earlier jump. The refused rows expect no centre afterwards,
        // and the place set next is then not relative to a body.
        view.releaseObserverCenter();
        view.observer()->setPosition(Eigen::Vector3d(1e4, -2e4, 3e4));
        view.setSelectedBody(c.body.get());
        view.setStatusMessage(QString());
        const Eigen::Vector3d position = view.observer()->position();
        const Eigen::Quaterniond orientation = view.observer()->orientation();
        const int openings = answer.openings;
        // Stands for the clock running on behind the dialog. The row is captured by reference,
        // which holds because the hook is replaced on each pass before a command can call it.
        answer.whileOpen = [&view, &c] { view.setSimulationTime(c.timeAtOk); };

        c.command();
        EXPECT_EQ(answer.openings, openings + c.openings);
        EXPECT_EQ(view.statusMessage().toStdString(), c.status.toStdString());
        view.tick(0.0);
        // Checked a second time after a tick, since a refusal that the next frame wrote over would
        // never be read.
        EXPECT_EQ(view.statusMessage().toStdString(), c.status.toStdString());
        // The row that succeeds expects the opposite of the others: the body as the centre and its
        // turning axes as the frame.
        if (c.status.startsWith("Jump")) {
            EXPECT_EQ(view.observer()->center(), c.body.get());
            EXPECT_EQ(view.observerFrameMode(), SimulationSettings::BodyFixed);
            continue;
        }
        EXPECT_EQ(view.currentAction(), nullptr);
        EXPECT_EQ(view.observer()->center(), nullptr);
        // Exact equality is meant: a refused command must not write the position back, not even
        // with a rounding error.
        EXPECT_EQ(view.observer()->position(), position);
        EXPECT_EQ(view.observer()->orientation().coeffs(), orientation.coeffs());
        EXPECT_EQ(view.observerFrameMode(), SimulationSettings::Inertial);
    }
}

// However far the place typed, no length overflows: a place beyond the
// view's reach of the body is refused in the dialog, which says why. From a
// body far out, a place within that reach may still lie beyond the reach of
// the origin: the camera is brought back along the line from the body, and
// the status line says so.
TEST_F(UniverseViewTest, JumpToPointOfViewBeyondTheViewsReachIsRefusedOrBroughtWithin)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    DialogAnswer answer;
    // At 4e11 km the body is itself within the 5e11 km that the view reaches from the origin, but
    // a place near it may not be.
    const Eigen::Vector3d farPosition(4e11, 0.0, 0.0);
    auto far = testsupport::makeFixedEntity("Far", farPosition);
    view.replaceEntity(far, nullptr);
    view.setSelectedBody(far.get());
    const double reach = UniverseView::MaximumObserverDistance;
    const QString beyond = QStringLiteral("Enter a position within 500,000,000,000 km of the body");
    // Just below the largest double. One such number is still finite, but its square is not, and
    // neither is its product with the km in a mile.
    const double huge = std::numeric_limits<double>::max() / 1.0000001;

    struct Case {
        const char* what;
        QMap<QString, QString> fields;
        int unitIndex;
        QString reason; // empty where the dialog takes the place
        Eigen::Vector3d place; // absolute, km
        QString status;
    };
    const QString jumped = QStringLiteral("Jump to Far Point of View");
    // The jump is made and its message kept, with the shortening added to it. This differs from a
    // refusal, where the camera stays.
    const QString broughtWithin
        = QStringLiteral("Jump to Far Point of View, brought within the view's reach of 500,000,000,000 km");
    // The limit in miles is 5e11 / 1.609344, rounded down. In the last two rows the place lies
    // beyond the origin's reach: 9e11 is cut to 5e11 along x, and (4e11, 4e11) moves back along y
    // to 3e11, where 4, 3 and 5 make a right triangle.
    const Case cases[] = {
        { "1e300 km", { { "posX", "1e300" } }, -1, beyond, {}, {} },
        { "1e12 km", { { "posX", "1e12" } }, -1, beyond, {}, {} },
        { "components near the largest double",
            { { "posX", QString::number(-huge, 'g', 17) }, { "posY", QString::number(huge, 'g', 17) } }, -1, beyond, {},
            {} },
        { "miles beyond the doubles", { { "posX", QString::number(huge, 'g', 17) } }, 1,
            QStringLiteral("Enter a position within 310,685,596,118 mi of the body"), {}, {} },
        { "toward the origin", { { "posX", "-2e11" } }, -1, {}, farPosition - Eigen::Vector3d(2e11, 0.0, 0.0), jumped },
        { "at the body's reach, beyond the origin's", { { "posX", "5e11" } }, -1, {}, Eigen::Vector3d(reach, 0.0, 0.0),
            broughtWithin },
        { "beyond the origin's reach, askew", { { "posX", "0" }, { "posY", "4e11" } }, -1, {},
            Eigen::Vector3d(4e11, 3e11, 0.0), broughtWithin },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.setStatusMessage(QString());
        const Eigen::Vector3d before = view.observer()->absolutePosition(view.simulationTime());
        answer.fields = c.fields;
        answer.unitIndex = c.unitIndex;
        const int refusals = answer.refusals;
        view.jumpToPointOfView();
        // Empty for the rows that the dialog accepts, so the same line also shows that no old
        // reason was left standing.
        EXPECT_EQ(answer.reason.toStdString(), c.reason.toStdString());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(answer.refusals, refusals + 1);
            // A refusal must leave nothing behind for the tick that follows, which would otherwise
            // still carry the camera off.
            EXPECT_EQ(view.currentAction(), nullptr);
            view.tick(0.0);
            EXPECT_TRUE(
                testsupport::vectorsNear(view.observer()->absolutePosition(view.simulationTime()), before, 0.0));
            EXPECT_TRUE(view.statusMessage().isEmpty());
            continue;
        }
        EXPECT_EQ(view.statusMessage().toStdString(), c.status.toStdString());
        view.tick(0.0);
        EXPECT_EQ(view.observer()->center(), far.get());
        // At 5e11 km neighbouring doubles are about 6e-5 km apart. The tolerance of 1e-3 km leaves
        // room for a few roundings.
        EXPECT_TRUE(testsupport::vectorsNear(view.observer()->absolutePosition(view.simulationTime()), c.place, 1e-3));
    }
}

// An up direction too close to the look direction gives a camera no roll
// and a level frame no axes of its own. The Point of View dialog and the
// reader of "tracklev" URLs refuse it by one rule, the frames' own, and say
// why; an up just clear of it is taken by both. For the URL the look
// direction is the line from its centre to its target.
TEST_F(UniverseViewTest, AnUpAlongTheLookDirectionIsRefusedByTheDialogAndByStateUrls)
{
    UniverseView& view = makeView();
    m_settings->setPauseState(true);
    DialogAnswer answer;
    const Eigen::Vector3d earthPosition(1e8, 0.0, 0.0);
    auto earth = testsupport::makeFixedEntity("Earth", earthPosition);
    // The body goes into both the universe and the catalog, as the URL refers to it by name while
    // the dialog takes it from the selection.
    m_universe->addEntity(earth);
    m_catalog.addBody(QStringLiteral("Earth"), earth.get(), nullptr);
    view.setSelectedBody(earth.get());
    const QString dialogReason = QStringLiteral("Enter an up direction that is not along the look direction");
    const QString urlRefusal
        = QStringLiteral("URL refused: the up direction of frame \"tracklev\" lies along the line from Earth to Moon");

    struct Case {
        const char* what;
        Eigen::Vector3d look;
        Eigen::Vector3d up;
        bool tooClose;
    };
    // The rows at 1e-12 and 2e-12 stand on either side of the limit. The lengths vary on purpose,
    // as with (0, 0, 2) against (0, 0, -0.5): only the angle between the two directions may count.
    const Case cases[] = {
        { "along", { 1.0, 0.0, 0.0 }, { 3.0, 0.0, 0.0 }, true },
        { "against", { 0.0, 0.0, 2.0 }, { 0.0, 0.0, -0.5 }, true },
        { "askew, against", { 0.6, 0.0, 0.8 }, { -3.0, 0.0, -4.0 }, true },
        { "1e-12 across", { 1.0, 0.0, 0.0 }, { 1.0, 1e-12, 0.0 }, true },
        { "2e-12 across", { 1.0, 0.0, 0.0 }, { 1.0, 2e-12, 0.0 }, false },
        { "1e-9 across", { 0.0, -1.0, 0.0 }, { 0.0, -1.0, 1e-9 }, false },
        { "at right angles", { 0.6, 0.0, 0.8 }, { 0.0, 1.0, 0.0 }, false },
    };
    // Seventeen significant digits bring a double back unchanged from its text. Fewer could blur
    // the tiny components on which the rows near the limit depend.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All nine fields are filled in, so that no value of the dialog's own enters the
        // comparison. The place is an ordinary one that is not refused itself.
        answer.fields = { { "posX", "1e4" }, { "posY", "0" }, { "posZ", "0" }, { "lookX", number(c.look.x()) },
            { "lookY", number(c.look.y()) }, { "lookZ", number(c.look.z()) }, { "upX", number(c.up.x()) },
            { "upY", number(c.up.y()) }, { "upZ", number(c.up.z()) } };
        const int refusals = answer.refusals;
        // Selected again on each pass, because the URL applied in the pass before may have left
        // another selection.
        view.setSelectedBody(earth.get());
        view.jumpToPointOfView();
        EXPECT_EQ(answer.refusals, refusals + (c.tooClose ? 1 : 0));
        EXPECT_EQ(answer.reason.toStdString(), c.tooClose ? dialogReason.toStdString() : std::string());
        view.tick(0.0);

        // The same directions as a level-locked view of a Moon along the look direction.
        auto moon = testsupport::makeFixedEntity("Moon", earthPosition + 4e5 * c.look);
        // The Moon is 4e5 km along the look direction, or twice that where the look has length 2.
        // The line from Earth to it is then the same direction that the dialog was given.
        m_universe->addEntity(moon);
        m_catalog.addBody(QStringLiteral("Moon"), moon.get(), nullptr);
        view.setStatusMessage(QString());
        // The camera is put 10000 km along the frame's z with no turn of its own, so its place in
        // space depends on the frame's axes alone.
        const QString url = QStringLiteral("orrel:Earth?ftarget=Moon&upx=%1&upy=%2&upz=%3&frame=tracklev&jd=2451545.0"
                                           "&x=0&y=0&z=10000&qw=1&qx=0&qy=0&qz=0")
                                .arg(number(c.up.x()), number(c.up.y()), number(c.up.z()));
        const bool applied = view.setStateFromUrl(QUrl(url, QUrl::TolerantMode));
        // The URL must be taken exactly when the dialog took the same directions, which is how the
        // shared rule shows.
        EXPECT_EQ(applied, !c.tooClose);
        if (c.tooClose) {
            EXPECT_EQ(view.statusMessage().toStdString(), urlRefusal.toStdString());
        } else {
            // 10,000 km along the frame's +z: on the centre's far side from the Moon.
            EXPECT_EQ(view.observerFrameMode(), SimulationSettings::LockedLevel);
            // The frame's z points from the Moon to the centre and beyond. The look direction is
            // normalised because one row has length 2, while the distance stays 10000 km.
            EXPECT_TRUE(testsupport::vectorsNear(view.observer()->absolutePosition(view.simulationTime()),
                earthPosition - 1e4 * c.look.normalized(), 1e-3));
        }
        // The next pass adds a Moon in another place. With this one still there, the name could
        // lead to either.
        m_catalog.removeBody(QStringLiteral("Moon"));
        m_universe->removeEntity(moon);
    }
}

TEST_F(UniverseViewTest, OwnsItsFrameAndVectorDialogs)
{
    // Set before the view is made, so the scale has to come from the stored setting and not from a
    // change that is signalled later.
    m_settings->setVectorScaleFactor(0.25f);
    UniverseView& view = makeView();
    auto body = testsupport::makeFixedEntity("Probe", Eigen::Vector3d::Zero());
    FrameDialog* frames = view.frameDialog();
    frames->setBody(body.get());
    frames->loadFrameList();
    // The list is found by its object name inside the dialog. It has to be filled first, which
    // loadFrameList() does for the body just set.
    QListWidget* list = frames->findChild<QListWidget*>(QStringLiteral("listWidget"));
    const QList<QListWidgetItem*> j2000 = list->findItems(QStringLiteral("J2000"), Qt::MatchExactly);
    ASSERT_EQ(j2000.size(), 1);
    // Checking the entry has the same effect as a click: the dialog puts the frame's arrows on the
    // body, named after the frame and the axis.
    j2000.first()->setCheckState(Qt::Checked);
    // The arrows take their scale from the view's settings; without geometry they are one unit long.
    auto* arrow = dynamic_cast<VectorVisualizer*>(body->visualizer("J2000: Z"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_DOUBLE_EQ(arrow->scale(), 0.25);
    EXPECT_DOUBLE_EQ(arrow->vectorGeometry()->size(), 1.0);

    // The second dialog is handed the arrow that the first one made, so the two are seen to work
    // on the same object.
    view.vectorPropertiesDialog()->setVisualizer(CountedPtr<VectorVisualizer>(arrow));
    EXPECT_EQ(view.vectorPropertiesDialog()->visualizer(), arrow);
    // Asking the view for a dialog and filling it must not open it: both stay hidden until someone
    // shows them.
    EXPECT_FALSE(frames->isVisible());
    EXPECT_FALSE(view.vectorPropertiesDialog()->isVisible());
}
