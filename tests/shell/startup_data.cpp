/*
 * Fills a data directory for the start-up tests by copying the committed files, running the data
 * tools and writing the star file directly. The steps are chained so that the first failure ends
 * the work: it is recorded as a test failure and comes back as false. Their order counts, since
 * the planetary kernel is made from the ephemeris file written just before it. makeProgramRoot()
 * adds the bin and data folders around this and chooses the present day.
 */
#include "tests/shell/startup_data.h"

#include "tests/tools/data_tool.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace startupdata {

namespace {

bool runDataTool(const QString& tool, const QStringList& arguments)
{
    // ADD_FAILURE does not leave the function, so callers have to act on the returned bool. The
    // tool's own output goes into the message.
    const datatest::ToolRun run = datatest::runTool(tool, arguments);
    if (run.exitCode != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << run.output.toStdString();
        return false;
    }
    return true;
}

bool copyCommittedFiles(const QString& directory)
{
    const QDir source(QStringLiteral(ORRELIS_DATA_DIR));
    const QDir target(directory);
    const QStringList files = { QStringLiteral("solarsys.json"), QStringLiteral("solarsys_nospice.json"),
        QStringLiteral("start-viewpoints.json"), QStringLiteral("gallery/gallery.json"),
        QStringLiteral("kernels/iau_rotation_2009.tpc") };
    // Each name is relative to both directories, and its subfolder is made first. QFile::copy()
    // does not overwrite, so filling the same directory a second time fails here.
    for (const QString& file : files) {
        target.mkpath(QFileInfo(file).path());
        if (!QFile::copy(source.filePath(file), target.filePath(file))) {
            ADD_FAILURE() << "cannot copy " << source.filePath(file).toStdString();
            return false;
        }
    }
    return true;
}

} // namespace

bool writePlanetaryEphemeris(const QString& path, double startJd, double endJd)
{
    // Fixed notation with one decimal keeps the half day: the default format has six significant
    // digits and would turn 2459000.5 into 2.459e+06.
    return runDataTool(QStringLiteral("make_planetary_ephemeris"),
        { QStringLiteral("--start-jd"), QString::number(startJd, 'f', 1), QStringLiteral("--end-jd"),
            QString::number(endJd, 'f', 1), path });
}

bool writeStarFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return false;
    }
    // Without single precision the stream would write each float as eight bytes. With it a star
    // takes 20 bytes: the identifier and four floats.
    QDataStream stream(&file);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // A Fibonacci lattice: evenly over the sphere, magnitudes 0 to 6.
    const double goldenAngle = 180.0 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < kStarCount; ++i) {
        // Equal steps in z cut the sphere into bands of equal area. With 400 stars z runs from
        // 0.9975 to -0.9975, so no star sits on a pole.
        const double z = 1.0 - (2.0 * i + 1.0) / kStarCount;
        const float declination = float(std::asin(z) * 180.0 / M_PI);
        const float rightAscension = float(std::fmod(i * goldenAngle, 360.0));
        // 7 and 61 share no factor, so 61 stars in a row take each magnitude from 0.0 to 6.0 once.
        // In the same way the colour index goes through -0.2 to 1.7 in 20 stars.
        const float magnitude = float((i * 7) % 61) * 0.1f;
        const float colorIndex = float((i * 13) % 20) * 0.1f - 0.2f;
        stream << qint32(1000 + i) << rightAscension << declination << magnitude << colorIndex;
    }
    return stream.status() == QDataStream::Ok;
}

bool makeDataDirectory(const QString& directory, double aroundJd)
{
    const QDir data(directory);
    data.mkpath(QStringLiteral("kernels"));
    // The planetary file's records span 64 days; the program reads what covers the day.
    const double startJd = std::floor(aroundJd) - 2.5;
    // For 2459000.75 the file runs from 2458997.5 to 2459002.5, midnight to midnight, which leaves
    // more than a day and a half on either side. Folders are made before the tools that write into
    // them.
    return copyCommittedFiles(directory)
        && runDataTool(QStringLiteral("make_texture_fonts"),
            { QStringLiteral("--font"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), directory })
        && writePlanetaryEphemeris(data.filePath(QStringLiteral("de406_1800-2100.dat")), startJd, startJd + 5.0)
        && runDataTool(QStringLiteral("make_planetary_kernel"),
            { QStringLiteral("--ephemeris"), data.filePath(QStringLiteral("de406_1800-2100.dat")),
                data.filePath(QStringLiteral("kernels/planets_1800-2100.bsp")) })
        && writeStarFile(data.filePath(QStringLiteral("tycho2.stars"))) && datatest::writeFeatureCatalogs(directory)
        && data.mkpath(QStringLiteral("textures"))
        && runDataTool(QStringLiteral("make_images"),
            { QStringLiteral("glare"), QStringLiteral("--size"), QStringLiteral("64"),
                data.filePath(QStringLiteral("textures/flare.png")) })
        && data.mkpath(QStringLiteral("atmospheres"))
        && runDataTool(QStringLiteral("make_atmosphere_table"),
            { QStringLiteral("--transmittance-size"), QStringLiteral("16x8"), QStringLiteral("--scatter-size"),
                QStringLiteral("4x8x4"), data.filePath(QStringLiteral("atmospheres/earth.atmscat")) });
}

bool makeProgramRoot(const QString& root)
{
    const QDir top(root);
    top.mkpath(QStringLiteral("bin"));
    top.mkpath(QStringLiteral("data"));
    // 2440587.5 is the Julian date of the Unix epoch. This is UTC, about a minute from TDB, which
    // is nothing against the margins of the planetary file.
    const double nowJd = 2440587.5 + QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() / 86400000.0;
    return makeDataDirectory(top.filePath(QStringLiteral("data")), nowJd);
}

} // namespace startupdata
