/*
 * Runs the make_images command through datatest::runTool and judges it by its exit code, its
 * messages and the pixels of the pictures it writes. Synthetic inputs are painted into a temporary
 * directory with colours that mark known places, so a wrong layout shows up as a wrong colour. Two
 * tests look at the prepared textures instead and skip when these are absent. The sky tests share
 * skyLayerOrientation(): one uses it to turn image pixels into sky directions, the other applies
 * its conjugate to go from catalogue positions to pixels.
 */
#include "tests/tools/data_tool.h"

#include "common/constants.h"
#include "tavril/scene/inertial_frame.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The sky layer's orientation as the view sets it: the galactic frame, turned
// by 2 x 0.03383081208551172 rad about (-0.5411, -0.6441, 0.5406).
Eigen::Quaterniond skyLayerOrientation()
{
    // A rotation quaternion holds the cosine and sine of half its angle, so the constant is used
    // undoubled here; the full turn is 0.0677 rad, about 3.88 degrees.
    const double half = 0.03383081208551172, s = std::sin(half);
    // Eigen's constructor takes the scalar part first. The axis is rounded to four decimals and
    // its squared length is about 0.9999, hence the normalisation below.
    const Eigen::Quaterniond tilt(std::cos(half), -0.5411 * s, -0.6441 * s, 0.5406 * s);
    // The right-hand factor acts first: a layer vector goes through the galactic orientation, then
    // the tilt turns the result about an axis given in ICRF. Swapping the factors would read that
    // axis in galactic coordinates.
    return tilt.normalized() * tavril::InertialFrame::galactic()->orientation();
}

// ICRF right ascension and declination (degrees) shown at a pixel of a sky
// image laid out like a globe map: s = 0.5 + longitude / 2π, t = 0.5 - latitude / π.
void skyDirectionAt(const QImage& image, double x, double y, double& rightAscension, double& declination)
{
    // x and y are continuous image coordinates, where pixel i spans i to i + 1. In a 720 x 360
    // image, (360, 180) is longitude 0, latitude 0.
    const double longitude = (x / image.width() - 0.5) * 2.0 * kPi;
    const double latitude = (0.5 - y / image.height()) * kPi;
    const Eigen::Vector3d layer(
        std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude));
    const Eigen::Vector3d icrf = skyLayerOrientation() * layer;
    // atan2 answers in -180 to 180 degrees, while the catalogue values compared with it run from 0
    // to 360: the galactic centre comes out near -93.6 and must become 266.4.
    rightAscension = std::atan2(icrf.y(), icrf.x()) / kRadiansPerDegree;
    if (rightAscension < 0.0)
        rightAscension += 360.0;
    declination = std::asin(icrf.z()) / kRadiansPerDegree;
}

// Centroid of the pixels whose channel exceeds half of that channel's maximum.
QPointF brightCentroid(const QImage& image, int channel)
{
    // Channel 0 is red, 1 is green and any other number is blue.
    auto value = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
    };
    // The threshold depends on the brightest pixel, so the peak needs a pass of its own before the
    // weighted sums.
    int peak = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            peak = std::max(peak, value(x, y));
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (value(x, y) > peak / 2) {
                // Adding a half places the weight at the pixel's centre, in the same continuous
                // coordinates skyDirectionAt() takes. Columns are averaged without wrapping, so a
                // spot must not straddle the left and right edges: its centroid would land
                // mid-image.
                sx += (x + 0.5) * value(x, y);
                sy += (y + 0.5) * value(x, y);
                sw += value(x, y);
            }
    // In a channel that is zero everywhere nothing exceeds the peak of 0, so the weight stays 0
    // and (-1, -1) reports that no spot was found.
    return sw > 0 ? QPointF(sx / sw, sy / sw) : QPointF(-1, -1);
}

// The tolerance holds for each channel separately, and alpha is ignored. The tiles are JPEG files,
// whose lossy coding rules out exact comparison.
bool near(QRgb pixel, QColor expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QImage load(const QString& path)
{
    // A non-fatal check is used because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value. A null image measures 0 x 0, so a caller that asserts the size stops
    // there.
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return image;
}

} // namespace

// A map in four quadrants: north-west red, south-west green, north-east blue,
// south-east white. Level-0 tiles are the west and east halves with north at
// the top; at level 1 rows count northward, so row 1 is the northern band.
TEST(MakeImages, TilesCutTheMapByColumnEastwardAndRowNorthward)
{
    QTemporaryDir dir;
    // At level 0 a tile spans 32 x 32 map pixels, at level 1 it spans 16 x 16. Neither equals the
    // tile size of 24, so the tool has to resample in both cases.
    QImage map(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            map.setPixel(x, y,
                x < 32 ? (y < 16 ? qRgb(255, 0, 0) : qRgb(0, 255, 0)) : (y < 16 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    const QString mapPath = dir.filePath(QStringLiteral("map.png"));
    ASSERT_TRUE(map.save(mapPath));

    const QString tiles = dir.filePath(QStringLiteral("tiles"));
    for (const char* level : { "0", "1" }) {
        const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"),
            { QStringLiteral("tiles"), QStringLiteral("--layer"), QStringLiteral("bmng-03"), QStringLiteral("--level"),
                QLatin1String(level), QStringLiteral("--tile-size"), QStringLiteral("24"), mapPath, tiles });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    }

    struct Case {
        const char* file;
        QColor top, bottom;
    };
    // The numbers in a file name are level, column and row. Level 1 has four columns and two rows,
    // so 1_3_0 is the easternmost column of the southern band and must be white from top to
    // bottom.
    const Case cases[] = {
        { "bmng-03_0_0_0.jpg", Qt::red, Qt::green },
        { "bmng-03_0_1_0.jpg", Qt::blue, Qt::white },
        { "bmng-03_1_0_1.jpg", Qt::red, Qt::red },
        { "bmng-03_1_3_0.jpg", Qt::white, Qt::white },
        { "bmng-03_1_2_1.jpg", Qt::blue, Qt::blue },
    };
    for (const Case& c : cases) {
        const QImage tile = load(QDir(tiles).filePath(QLatin1String(c.file)));
        ASSERT_EQ(tile.size(), QSize(24, 24)) << c.file;
        // Rows 3 and 20 keep well away from row 12, where the two colours of a level-0 tile meet
        // and resampling blends them.
        EXPECT_TRUE(near(tile.pixel(12, 3), c.top, 40)) << c.file << " top " << std::hex << tile.pixel(12, 3);
        EXPECT_TRUE(near(tile.pixel(12, 20), c.bottom, 40)) << c.file << " bottom " << std::hex << tile.pixel(12, 20);
    }
    // Columns at level 1 run from 0 to 3, so a column 4 would mean the tool ran past the map's
    // eastern edge.
    EXPECT_FALSE(QFile::exists(QDir(tiles).filePath(QStringLiteral("bmng-03_1_4_0.jpg"))));
}

// A 16 x 8 map (22.5 degrees a pixel) in each source layout, every pixel a
// colour of its own: each output pixel must hold the source pixel that shows
// the same longitude and latitude, found from the layouts' geography.
TEST(MakeImages, MapLaysOutEverySourceLayoutAsTheGlobesDo)
{
    QTemporaryDir dir;
    QImage source(16, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            source.setPixel(x, y, qRgb(x * 16, y * 32, 77));
    const QString input = dir.filePath(QStringLiteral("source.png"));
    ASSERT_TRUE(source.save(input));

    struct Case {
        QStringList options;
        double leftEdge; // east longitude at the source's left edge
        bool southUp;
    };
    // The left edges differ from -180 by whole multiples of 22.5 degrees, so each layout is a
    // shift by whole pixels and needs no interpolation: 67.5 is a shift of 11 columns.
    const Case cases[] = {
        { {}, -180.0, false },
        { { QStringLiteral("--left-edge-longitude=0") }, 0.0, false },
        { { QStringLiteral("--left-edge-longitude"), QStringLiteral("-90") }, -90.0, false },
        { { QStringLiteral("--south-up") }, -180.0, true },
        { { QStringLiteral("--south-up"), QStringLiteral("--left-edge-longitude=0") }, 0.0, true },
        { { QStringLiteral("--left-edge-longitude=67.5"), QStringLiteral("--south-up") }, 67.5, true },
    };
    for (const Case& c : cases) {
        // The trace adds the options to any failure below, which would otherwise name only a
        // pixel.
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString output = dir.filePath(QStringLiteral("map.png"));
        const datatest::ToolRun run
            = datatest::runTool(QStringLiteral("make_images"), QStringList { QStringLiteral("map") } + c.options + QStringList { input, output });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QImage map = load(output);
        ASSERT_EQ(map.size(), source.size());
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Taking pixel centres puts the quotients below at a half, such as 10.5, so
                // truncation to an index cannot be tipped over by rounding errors.
                const double longitude = -180.0 + (x + 0.5) * 22.5, latitude = 90.0 - (y + 0.5) * 22.5;
                // South up, east longitude grows leftward and rows run northward.
                const double sense = c.southUp ? -1.0 : 1.0;
                // fmod keeps the sign of its argument, so 720 is added to make it positive first.
                // South up with the left edge at 67.5, output pixel (0, 0) shows longitude -168.75
                // and latitude 78.75: 236.25 degrees from the edge gives column 10, and 168.75 /
                // 22.5 gives row 7.
                const double fromLeftEdge = std::fmod(sense * (longitude - c.leftEdge) + 720.0, 360.0);
                const int column = int(fromLeftEdge / 22.5), row = int((90.0 - sense * latitude) / 22.5);
                EXPECT_EQ(map.pixel(x, y), source.pixel(column, row)) << "pixel " << x << "," << y;
            }
        }
    }

    // The first value is no number at all; the second can be parsed as one but is no usable angle.
    // Both must be refused as usage errors, exit code 2, before a file is written.
    for (const char* bad : { "--left-edge-longitude=east", "--left-edge-longitude=inf" }) {
        const datatest::ToolRun run = datatest::runTool(
            QStringLiteral("make_images"), { QStringLiteral("map"), QLatin1String(bad), input, dir.filePath(QStringLiteral("bad.png")) });
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.png")))) << bad;
    }
}

// The first input becomes the western, left half and the second the eastern, right half. The
// output is white throughout, and only its opacity carries the brightness of the source.
TEST(MakeImages, CloudLayerJoinsTheHalvesWithOpacityFromBrightness)
{
    QTemporaryDir dir;
    QImage west(8, 8, QImage::Format_RGB32), east(8, 8, QImage::Format_RGB32);
    west.fill(qRgb(200, 200, 200));
    east.fill(qRgb(255, 0, 0)); // luminance 0.2126 x 255
    ASSERT_TRUE(west.save(dir.filePath(QStringLiteral("w.png"))));
    ASSERT_TRUE(east.save(dir.filePath(QStringLiteral("e.png"))));
    const QString output = dir.filePath(QStringLiteral("clouds.png"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"),
        { QStringLiteral("clouds"), dir.filePath(QStringLiteral("w.png")), dir.filePath(QStringLiteral("e.png")), output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QImage clouds = load(output);
    ASSERT_EQ(clouds.size(), QSize(16, 8));
    ASSERT_TRUE(clouds.hasAlphaChannel());
    // The luminance weights add up to 1, so grey 200 gives opacity 200. Pure red gives 0.2126 x
    // 255 = 54.2, stored as 54. Columns 2 and 12 lie inside the two 8-pixel halves, clear of the
    // seam.
    EXPECT_EQ(clouds.pixel(2, 4), qRgba(255, 255, 255, 200));
    EXPECT_EQ(clouds.pixel(12, 4), qRgba(255, 255, 255, 54));

    // One row more than the western half: the images cannot be joined side by side. This is a
    // fault of the inputs and not of the command line, so the exit code is 1 where a bad option
    // gives 2.
    QImage tall(8, 9, QImage::Format_RGB32);
    tall.fill(Qt::black);
    ASSERT_TRUE(tall.save(dir.filePath(QStringLiteral("tall.png"))));
    const datatest::ToolRun mismatch = datatest::runTool(QStringLiteral("make_images"),
        { QStringLiteral("clouds"), dir.filePath(QStringLiteral("w.png")), dir.filePath(QStringLiteral("tall.png")),
            dir.filePath(QStringLiteral("bad.png")) });
    EXPECT_EQ(mismatch.exitCode, 1);
    EXPECT_TRUE(mismatch.output.contains(QStringLiteral("differ in height"))) << mismatch.output.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bad.png"))));
}

// A panorama in the source's layout (right ascension 90° at the left edge,
// decreasing eastward; declination +90° at the top) with a red spot on the
// galactic centre and a green one on the Orion nebula: after the sky layer's
// own rotation both must show where they are in the sky.
TEST(MakeImages, SkyImageShowsTheGalacticCentreWhereItBelongsAfterTheLayerRotation)
{
    QTemporaryDir dir;
    // Half a degree a pixel in both directions, so the tolerance of one degree below amounts to
    // two pixels.
    QImage panorama(720, 360, QImage::Format_RGB32);
    panorama.fill(Qt::black);
    auto spot = [&panorama](double ra, double dec, QRgb color) {
        double u = (90.0 - ra) / 360.0;
        // Subtracting the floor brings the fraction into 0 to 1 for either sign. For right
        // ascension 266.40 it is -0.49, which becomes 0.51 and column 367.
        u -= std::floor(u);
        const int cx = int(u * panorama.width()), cy = int((90.0 - dec) / 180.0 * panorama.height());
        // The spot is 3 x 3 pixels, so that it survives resampling. Columns wrap around the seam
        // but rows do not, so a spot must stay at least a pixel away from the poles.
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                panorama.setPixel((x + panorama.width()) % panorama.width(), y, color);
    };
    spot(266.40, -28.94, qRgb(255, 0, 0));
    spot(83.82, -5.39, qRgb(0, 255, 0));
    const QString input = dir.filePath(QStringLiteral("panorama.png"));
    ASSERT_TRUE(panorama.save(input));
    const QString output = dir.filePath(QStringLiteral("milkyway.png"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"),
        { QStringLiteral("sky"), QStringLiteral("--width"), QStringLiteral("720"), QStringLiteral("--height"),
            QStringLiteral("360"), input, output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QImage sky = load(output);
    ASSERT_EQ(sky.size(), QSize(720, 360));

    struct Case {
        int channel;
        double rightAscension, declination;
    };
    // The channel picks out the spot by the colour it was painted with: 0 finds the red galactic
    // centre, 1 the green Orion nebula.
    for (const Case& c : { Case { 0, 266.40, -28.94 }, Case { 1, 83.82, -5.39 } }) {
        const QPointF at = brightCentroid(sky, c.channel);
        double ra, dec;
        skyDirectionAt(sky, at.x(), at.y(), ra, dec);
        EXPECT_NEAR(ra, c.rightAscension, 1.0) << "channel " << c.channel;
        EXPECT_NEAR(dec, c.declination, 1.0) << "channel " << c.channel;
    }
    // Without the tilt the galactic centre would sit on the layer's own
    // longitude 0; the turn moves it by about 3.9 degrees.
    const QPointF centre = brightCentroid(sky, 0);
    // (360, 180) is the layer's longitude 0, latitude 0. At two pixels a degree the turn moves the
    // spot by nearly 8 pixels, so a distance above 4 shows that the tilt was applied while leaving
    // room for resampling.
    EXPECT_GT(std::hypot(centre.x() - 360.0, centre.y() - 180.0), 4.0);
}

// The real Milky Way: compact bright objects of the panorama must lie where
// the sky layer's rotation puts their catalogue positions.
TEST(MakeImages, PreparedMilkyWayShowsBrightObjectsAtTheirCataloguePositions)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("textures/milkyway.jpg"));
    if (path.isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made textures/milkyway.jpg";
    const QImage sky = load(path).convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* name;
        double rightAscension, declination;
    };
    const Case objects[] = {
        { "Orion nebula", 83.82, -5.39 },
        { "omega Centauri", 201.70, -47.48 },
        { "47 Tucanae", 6.02, -72.08 },
        { "30 Doradus", 84.68, -69.10 },
    };
    for (const Case& c : objects) {
        const Eigen::Vector3d icrf(
            std::cos(c.declination * kRadiansPerDegree) * std::cos(c.rightAscension * kRadiansPerDegree),
            std::cos(c.declination * kRadiansPerDegree) * std::sin(c.rightAscension * kRadiansPerDegree),
            std::sin(c.declination * kRadiansPerDegree));
        // The conjugate of a unit quaternion is its inverse, so this goes from ICRF to the layer,
        // opposite to skyDirectionAt(). The two lines after it invert that function's pixel
        // formula.
        const Eigen::Vector3d layer = skyLayerOrientation().conjugate() * icrf;
        const int ex = int((0.5 + std::atan2(layer.y(), layer.x()) / (2.0 * kPi)) * sky.width());
        const int ey = int((0.5 - std::asin(layer.z()) / kPi) * sky.height());
        // Starting at -1 lets even a black pixel take the lead. Since only a strictly brighter
        // pixel replaces it, a featureless window keeps its first corner, 5.7 pixels from the
        // expected place, and fails the check below.
        int bx = ex, by = ey, best = -1;
        for (int y = ey - 4; y <= ey + 4; ++y)
            for (int x = ex - 4; x <= ex + 4; ++x) {
                // Columns wrap around the seam and rows stop at the poles.
                const QRgb p = sky.pixel((x + sky.width()) % sky.width(), std::clamp(y, 0, sky.height() - 1));
                const int v = qRed(p) + qGreen(p) + qBlue(p);
                if (v > best) {
                    best = v;
                    // The unwrapped column is kept, so a peak found across the seam still measures
                    // as a near neighbour and not as almost a full image width away.
                    bx = x;
                    by = y;
                }
            }
        EXPECT_LE(std::hypot(bx - ex, by - ey), 2.5) << c.name << ": peak at " << bx << "," << by << ", expected "
                                                     << ex << "," << ey;
    }
}

// The prepared maps of the globes: a feature of each map, at the place the
// IAU/USGS Gazetteer of Planetary Nomenclature gives it (planetocentric
// latitude, east longitude), must stand out from the places where a map laid
// out otherwise would show it: rolled by half a turn, mirrored east to west or
// north to south, or turned about (drawn about the other pole).
TEST(MakeImages, PreparedGlobeMapsShowFeaturesWhereTheGazetteerPutsThem)
{
    // The Milky Way stands for the whole set of textures: once it is there, a globe map that
    // cannot be loaded is a failure and no longer a reason to skip.
    if (datatest::dataDirectoryFile(QStringLiteral("textures/milkyway.jpg")).isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made the textures";
    using Measure = double (*)(QRgb);
    // Lambdas without captures convert to plain function pointers, which lets each row of the
    // table name its own measure.
    const Measure brightness = [](QRgb p) { return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p); };
    const Measure redness = [](QRgb p) { return double(qRed(p) - qBlue(p)); };
    struct Case {
        const char* map;
        const char* feature;
        double latitude, longitude, radius; // degrees
        Measure measure;
        int sense; // +1: the feature is brighter (redder), -1: darker
    };
    const Case cases[] = {
        { "io.png", "Pele's red ring", -18.71, 104.72, 12.0, redness, 1 },
        { "europa.png", "Pwyll", -25.2, 88.6, 4.0, brightness, 1 },
        { "callisto.png", "Valhalla's bright centre", 14.7, 304.0, 5.0, brightness, 1 },
        { "mercury.png", "Kuiper", -11.3363, 328.6797, 3.0, brightness, 1 },
        { "pluto.png", "Sputnik Planitia", 19.51, 178.69, 10.0, brightness, 1 },
        { "ariel.png", "Laica", -21.3, 44.4, 3.0, brightness, 1 },
        { "miranda.png", "Argier Rupes", -43.2, 322.8, 2.5, brightness, 1 },
        { "oberon.png", "Caesar", -26.6, 61.1, 2.0, brightness, 1 },
    };
    // Comparing unit vectors avoids any care for how a longitude is written: 304 degrees east in
    // the table and -56 in the map are the same direction.
    auto unit = [](double latitude, double longitude) {
        const double la = latitude * kRadiansPerDegree, lo = longitude * kRadiansPerDegree;
        return Eigen::Vector3d(std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        const QImage map = load(datatest::dataDirectoryFile(QStringLiteral("textures/") + QLatin1String(c.map)));
        ASSERT_FALSE(map.isNull());
        // Mean of the measure over the pixels within the radius of a place.
        auto discMean = [&](double latitude, double longitude) {
            const Eigen::Vector3d centre = unit(latitude, longitude);
            // The dot product of two unit vectors is the cosine of the angle between them, so at
            // least this value means within the radius. The disc therefore keeps its true shape
            // near the poles and across the map's seam.
            const double limit = std::cos(c.radius * kRadiansPerDegree);
            double sum = 0.0;
            int count = 0;
            for (int y = 0; y < map.height(); ++y)
                for (int x = 0; x < map.width(); ++x) {
                    const double pixelLongitude = -180.0 + (x + 0.5) * 360.0 / map.width();
                    const double pixelLatitude = 90.0 - (y + 0.5) * 180.0 / map.height();
                    if (unit(pixelLatitude, pixelLongitude).dot(centre) >= limit) {
                        sum += c.measure(map.pixel(x, y));
                        ++count;
                    }
                }
            return count > 0 ? sum / count : 0.0;
        };
        const double atFeature = discMean(c.latitude, c.longitude);
        // The eight combinations include the feature's own place (no roll, no mirroring), which
        // the overlap test skips. It also drops close neighbours: Sputnik Planitia at 178.69
        // mirrors to -178.69, under 3 degrees away and well inside its doubled radius of 20.
        for (double roll : { 0.0, 180.0 })
            for (double east : { 1.0, -1.0 })
                for (double north : { 1.0, -1.0 }) {
                    const double latitude = north * c.latitude, longitude = east * c.longitude + roll;
                    // Places that overlap the feature's own tell nothing.
                    if (unit(latitude, longitude).dot(unit(c.latitude, c.longitude))
                        > std::cos(2.0 * c.radius * kRadiansPerDegree))
                        continue;
                    const double elsewhere = discMean(latitude, longitude);
                    // The sense turns "darker" into "brighter" so that one comparison serves both.
                    // The margin is 10 steps of the 0 to 255 scale.
                    EXPECT_GT(c.sense * (atFeature - elsewhere), 10.0)
                        << c.feature << ": " << atFeature << " at its place, " << elsewhere << " at " << latitude << ", "
                        << longitude;
                }
    }
}

// The Sun's glare keeps its light in the colour and the opacity alike and
// has a wide halo; a particle's sprite is white, its own colour tinting it,
// and fades well before its edge.
TEST(MakeImages, SpritesFallOffFromTheCentreToNothingAtTheEdge)
{
    // The opacity range at 12 pixels tells the two shapes apart. For the glare only the lower
    // limit has any effect, as 255 is the highest opacity there is.
    const struct {
        const char* command;
        bool colourFollowsOpacity;
        int atTwelvePixels[2]; // opacity range 12 pixels from the centre
    } cases[] = {
        { "glare", true, { 9, 255 } },
        { "particle", false, { 75, 110 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh directory for each command keeps the first sprite from being mistaken for the
        // second one's output.
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("sprite.png"));
        const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"),
            { QLatin1String(c.command), QStringLiteral("--size"), QStringLiteral("64"), output });
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        const QImage sprite = load(output);
        ASSERT_EQ(sprite.size(), QSize(64, 64));
        ASSERT_TRUE(sprite.hasAlphaChannel());
        // In an image 64 pixels wide the middle falls between pixels 31 and 32, so this pixel lies
        // slightly off centre and need not be fully opaque.
        EXPECT_GE(qAlpha(sprite.pixel(32, 32)), 220);
        // One more than the highest opacity, so the first pixel passes; from there on the opacity
        // may stay level but never rise.
        int previous = 256;
        for (int x = 32; x < 64; ++x) {
            const QRgb p = sprite.pixel(x, 32);
            EXPECT_LE(qAlpha(p), previous) << "x " << x;
            // The particle must stay white even where its opacity is 0, so its colour cannot be
            // stored multiplied by the opacity.
            const int colour = c.colourFollowsOpacity ? qAlpha(p) : 255;
            EXPECT_EQ(qRed(p), colour);
            EXPECT_EQ(qBlue(p), colour);
            previous = qAlpha(p);
        }
        EXPECT_EQ(qAlpha(sprite.pixel(63, 32)), 0);
        EXPECT_EQ(qAlpha(sprite.pixel(0, 0)), 0);
        EXPECT_GE(qAlpha(sprite.pixel(32 + 12, 32)), c.atTwelvePixels[0]);
        EXPECT_LE(qAlpha(sprite.pixel(32 + 12, 32)), c.atTwelvePixels[1]);
    }
}

TEST(MakeImages, ThumbnailShowsTheHemisphereFacingLongitudeZero)
{
    QTemporaryDir dir;
    // West half dark, east half bright: seen from above longitude 0 with
    // north up, east is on the right.
    QImage map(64, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            map.setPixel(x, y, x < 32 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    ASSERT_TRUE(map.save(dir.filePath(QStringLiteral("map.png"))));
    const QString output = dir.filePath(QStringLiteral("thumb.png"));
    datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"),
        { QStringLiteral("thumbnail"), QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--map"),
            dir.filePath(QStringLiteral("map.png")), output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    QImage thumbnail = load(output);
    EXPECT_EQ(qAlpha(thumbnail.pixel(0, 0)), 0);
    // Columns 8 and 23 mirror each other about the middle of 32 pixels, so a thumbnail flipped
    // east to west would fail both checks. The loose limits leave room for shading and smoothing.
    EXPECT_LT(qRed(thumbnail.pixel(8, 16)), 20);
    EXPECT_GT(qRed(thumbnail.pixel(23, 16)), 150);

    // A plain colour takes the place of the map. The output path is the same, so this run has to
    // replace the first thumbnail.
    run = datatest::runTool(QStringLiteral("make_images"),
        { QStringLiteral("thumbnail"), QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--color"),
            QStringLiteral("#ff8000"), output });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    thumbnail = load(output);
    // The colour must be exact in the middle of the disc (hex 80 is 128), so any shading has to
    // leave the centre untouched.
    EXPECT_EQ(thumbnail.pixel(16, 16), qRgba(255, 128, 0, 255));
    EXPECT_EQ(qAlpha(thumbnail.pixel(31, 31)), 0);
}

// Exit code 1 stands for an input that cannot be read, 2 for a command line that makes no sense;
// in the second case the output is searched for a piece of the usage text.
TEST(MakeImages, RefusesMissingOrUnreadableInputs)
{
    QTemporaryDir dir;
    datatest::writeFile(dir.filePath(QStringLiteral("broken.jpg")), "not a picture");
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    // The third case passes both a level the tool refuses and a broken picture. Expecting code 2
    // fixes the order: arguments are checked before the image is opened.
    const Case cases[] = {
        { { QStringLiteral("tiles"), QStringLiteral("--layer"), QStringLiteral("x"), dir.filePath(QStringLiteral("broken.jpg")), dir.path() }, 1, "cannot read the image" },
        { { QStringLiteral("sky"), dir.filePath(QStringLiteral("missing.png")), dir.filePath(QStringLiteral("o.jpg")) }, 1, "cannot read the image" },
        { { QStringLiteral("tiles"), QStringLiteral("--layer"), QStringLiteral("x"), QStringLiteral("--level"), QStringLiteral("9"), dir.filePath(QStringLiteral("broken.jpg")), dir.path() }, 2, "tiles --layer" },
        { { QStringLiteral("unknown") }, 2, "thumbnail" },
    };
    for (const Case& c : cases) {
        const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_images"), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message))) << run.output.toStdString();
    }
}
