/*
 * Supports the tests of the command line data tools: it runs the tools as child processes, writes
 * small input samples in the formats they read, and decodes the binary files they write. The
 * feature catalogue path ties these together, turning the sample lists into files, running the
 * Python script on them and returning the result unless prepared data already exists. Several
 * helpers report failures through GoogleTest and then return, so they belong inside a running test
 * and their callers must still expect an empty or zero result.
 */
#include "tests/tools/data_tool.h"

#include "common/constants.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datatest {

namespace {

// Waits up to ten minutes. If the program cannot be started or runs out of time, the output is
// Qt's error text and exitCode keeps the value ToolRun starts with; leaving the function then ends
// a process that is still running. Error output is merged into the normal output, so a failing
// test can print both in one piece.
ToolRun runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(600000)) {
        run.output = process.errorString();
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    // After a crash the process has no meaningful exit code, so -1 stands in and cannot be
    // mistaken for success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace

// The tool directory is a macro set by the build and has to be a string literal, as QStringLiteral
// accepts nothing else.
ToolRun runTool(const QString& tool, const QStringList& arguments)
{
    return runProgram(QDir(QStringLiteral(ORRELIS_TOOL_DIR)).filePath(tool), arguments);
}

// The script's path goes first and the caller's arguments after it, so the script does not have to
// be executable itself.
ToolRun runPythonTool(const QString& script, const QStringList& arguments)
{
    return runProgram(QStringLiteral("/usr/bin/python3"),
        QStringList { QDir(QStringLiteral(ORRELIS_SOURCE_DIR "/tools")).filePath(script) } + arguments);
}

// Gives an empty string when the file is absent, so that callers can skip a check or fall back to
// samples instead of failing.
QString dataDirectoryFile(const QString& name)
{
    const QString path = QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(name);
    return QFile::exists(path) ? path : QString();
}

// An existing file is overwritten. The ASSERT macros return from this function only, which is why
// it returns nothing and why a caller carries on after a failure unless it checks for one.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

// Writes eight main records and three supplement records. Fields are separated by bars and padded
// to fixed widths, so an edit must keep the spaces. Some records are split over several string
// literals, and a line ends only at "\n". Records marked X leave the mean position blank and have
// just the position near the end of the line, and the last two share their first two numbers,
// differing in the component.
void writeTycho2Sample(const QString& directory)
{
    // Copied from the catalogue: tau Cet, 61 Cyg A and Polaris (no mean
    // position), delta Eri, epsilon Eri, Alcor, and xi UMa (listed without
    // its Hipparcos number, as two components).
    const QByteArray main
        = "5855 02292 1|X|            |            |       |       |   |   |    |    |       |       |  |   |   |   |  "
          " | 4.380|0.014| 3.572|0.009|999| |  8102   | 26.02116000|-15.93950444|1.66|1.47|  3.3|  3.5| |-0.2\n"
          "3168 02800 1|X|            |            |       |       |   |   |    |    |       |       |  |   |   |   |  "
          " | 6.711|0.014| 5.349|0.009|306| |104214   |316.71237222| 38.74193417|1.63|1.73|  3.4|  3.4| | 0.0\n"
          "5303 01320 1| | 55.81208985| -9.76339431|  -93.0|  742.5|  3|  4| 0.4| "
          "0.4|1990.63|1990.20|23|1.0|1.8|1.0|1.8| 4.694|0.014| 3.622|0.009|999|T| 17378   | 55.81230528| "
          "-9.76511639|1.77|1.65|  3.3|  3.6| |-0.1\n"
          "5296 01533 1| | 53.23268481| -9.45826300| -976.1|   18.1|  3|  4| 0.3| "
          "0.4|1990.45|1989.78|25|1.0|1.0|1.3|1.0| 4.846|0.014| 3.814|0.009|999|T| 16537   | 53.23494694| "
          "-9.45830472|1.77|1.64|  3.2|  3.6| |-0.1\n"
          "3850 01384 1| |201.30640150| 54.98795585|  119.0|  -18.3|  3|  3| 1.0| "
          "1.0|1991.57|1991.55|10|0.3|1.0|0.4|0.9| 4.203|0.014| 4.007|0.009|999|T| 65477   |201.30592361| "
          "54.98799833|1.71|1.68|  3.2|  3.2| |-0.2\n"
          "4628 00237 1|X|            |            |       |       |   |   |    |    |       |       |  |   |   |   |  "
          " | 2.708|0.014| 2.038|0.009|999|T| 11767   | 37.94661861| 89.26413528|1.69|1.75|  3.2|  3.2| | 0.1\n"
          "2520 02634 1|P|169.54548201| 31.52919433| -453.7| -591.4|  3|  4| 4.4| 4.1|1991.75|1991.57| "
          "3|0.0|2.0|0.2|2.0| 4.920|0.014| 4.327|0.009| 10| |         |169.54664306| 31.53051583|1.75|1.60|  3.3|  "
          "3.5|D| 0.1\n"
          "2520 02634 2|P|169.54548201| 31.52919433| -453.7| -591.4|  3|  4| 4.4| 4.1|1991.75|1991.57| "
          "3|0.0|2.0|0.2|2.0| 5.530|0.014| 4.804|0.009| 10| |         |169.54684333| 31.53072611|1.76|1.59|  3.4|  "
          "3.7|D| 0.1\n";
    // Sirius and Vega (Hipparcos magnitude only), Betelgeuse.
    const QByteArray supplement = "5949 02777 1|H|101.28854105|-16.71314306| -546.0|-1223.1|  1.2|  1.0|  1.3|  1.2|H| "
                                  "     |     |-1.088|0.002|999| | 32349 \n"
                                  "3105 02070 1|H|279.23410832|+38.78299311|  201.0|  287.5|  0.5|  0.5|  0.6|  0.6|H| "
                                  "     |     | 0.087|0.002|999| | 91262 \n"
                                  "0129 01873 1|H|088.79287161|+07.40703634|   27.3|   10.9|  1.5|  1.1|  2.3|  1.5| | "
                                  "2.849|0.009| 0.769|0.019|999|T| 27989 \n";
    writeFile(QDir(directory).filePath(QStringLiteral("tyc2.dat")), main);
    writeFile(QDir(directory).filePath(QStringLiteral("suppl_1.dat")), supplement);
}

// Writes the records as a plain sequence with no field names, so order and type decide how the
// bytes are read back. QDataStream writes big-endian by default, and angles are turned into
// radians: 23.63 degrees becomes about 0.4124.
QByteArray placemarkList(const std::vector<Placemark>& places)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << quint32(0x31415926) << quint32(13);
    for (const Placemark& place : places) {
        // The C++ type of each value sets its width in the stream: 0.0 and -1.0 take eight bytes,
        // and the casts fix the size at eight and the last three values at one. Changing a literal
        // to an integer would shift all that follows.
        stream << place.name << place.longitude * kRadiansPerDegree << place.latitude * kRadiansPerDegree << 0.0
               << place.kind << QStringLiteral("A description.") << QString() << QString() << -1.0 << qint64(place.size)
               << quint8(0) << quint8(0) << quint8(0);
    }
    return bytes;
}

// Built on the first call and kept until the program ends, so the reference stays valid and tests
// can compare results with the same list that was written. Longitude comes before latitude.
const std::vector<Placemark>& moonTerrainSample()
{
    // Records of the list (Mare Imbrium and Bench without a size, as there),
    // and a name it gives in brackets.
    static const std::vector<Placemark> places = { { QStringLiteral("Tycho"), -11.1, -43.4, QStringLiteral("c"), 102000 },
        { QStringLiteral("Copernicus"), -20.1, 9.7, QStringLiteral("c"), 93000 },
        { QStringLiteral("Abbot"), 54.8, 5.6, QStringLiteral("c"), 10000 },
        { QStringLiteral("Abbe"), 175.2, -57.3, QStringLiteral("c"), 66000 },
        { QStringLiteral("Mare Tranquillitatis"), 31.4, 8.5, QStringLiteral("a"), 873000 },
        { QStringLiteral("Lacus Mortis"), 27.2, 45.0, QStringLiteral("a"), 151000 },
        { QStringLiteral("Mare Imbrium"), -15.6, 32.8, QStringLiteral("a"), 0 },
        { QStringLiteral("Bench"), -23.4, -3.2, QStringLiteral("o"), 0 },
        { QStringLiteral("Mons Rümker"), -58.1, 40.8, QStringLiteral("m"), 70000 },
        { QStringLiteral("[Homer]"), 133.6, -24.3, QStringLiteral("c"), 0 } };
    return places;
}

// All sizes are -1 here, while the terrain list uses 0 for a missing size, so readers meet both
// forms. Luna 9's 295.63 stands for 295.63 - 360 = -64.37 degrees.
const std::vector<Placemark>& moonLandingSiteSample()
{
    // Records of the list; Luna 9's longitude is written as its 0-360 form.
    static const std::vector<Placemark> places = { { QStringLiteral("North Pole"), 0.0, 90.0, QStringLiteral("P"), -1 },
        { QStringLiteral("Apollo 11"), 23.63, 0.71, QStringLiteral("h"), -1 },
        { QStringLiteral("Apollo 12"), -23.42, -3.01, QStringLiteral("h"), -1 },
        { QStringLiteral("Ranger 7"), -20.6, -10.63, QStringLiteral("i"), -1 },
        { QStringLiteral("Luna 9"), 295.63, 7.13, QStringLiteral("u"), -1 },
        { QStringLiteral("Luna 17"), -35.0, 38.28, QStringLiteral("r"), -1 },
        { QStringLiteral("Surveyor 3"), -23.34, -2.94, QStringLiteral("u"), -1 } };
    return places;
}

// Fields are separated by tabs, with latitude before longitude, the reverse of the placemark
// samples, and longitudes run from 0 to 360. Tycho's 348.7847 is -11.2153, close to the -11.1 in
// the terrain sample.
QByteArray nomenclatureSample()
{
    // Lines of the list (Bohar twice, as there).
    return "#\n# Nomenclature for Solar system bodies\n#\n"
           "Moon\t6163\t_(\"Tycho\",\"crater\")\tAA\t-43.295800\t348.784700\t85.2938\n"
           "Mars\t4453\t_(\"Olympus Mons\",\"mons\")\tMO\t18.652800\t226.197500\t610.13\n"
           "Mars\t2071\t_(\"Gale\",\"crater\")\tAA\t-5.367200\t137.811000\t154.084\n"
           "Mars\t5795\t_(\"Syrtis Major\",\"albedo feature\")\tAL\t9.885000\t70.000000\t0\n"
           "Mars\t2432\t_(\"Hellas Planitia\",\"planitia\")\tPL\t-42.430100\t70.502500\t2299.16\n"
           "Mars\t999\t_(\"Candor Chaos\",\"chaos\")\tCH\t-6.936700\t287.415000\t0\n"
           "Mars\t16054\t_(\"Bohar\",\"crater\")\tAA\t55.350000\t253.550000\t11\n"
           "Mars\t16054\t_(\"Bohar\",\"crater\")\tAA\t55.350000\t253.550000\t11\n";
}

// Takes the three radii of a body where the file lists exactly three, otherwise its single radius
// for all axes. If the file cannot be opened, the parsed list is empty and the search ends in the
// failure below, with zero radii returned so that the test can go on.
Eigen::Vector3d solarSystemRadii(const QString& body)
{
    QFile file(QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(QStringLiteral("solarsys.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
    for (const QJsonValue& item : items) {
        if (item.toObject().value(QStringLiteral("name")).toString() != body)
            continue;
        const QJsonObject geometry = item.toObject().value(QStringLiteral("geometry")).toObject();
        const QJsonArray radii = geometry.value(QStringLiteral("radii")).toArray();
        if (radii.size() == 3)
            return Eigen::Vector3d(radii[0].toDouble(), radii[1].toDouble(), radii[2].toDouble());
        return Eigen::Vector3d::Constant(geometry.value(QStringLiteral("radius")).toDouble());
    }
    ADD_FAILURE() << "solarsys.json defines no " << body.toStdString();
    return Eigen::Vector3d::Zero();
}

// Puts the three samples beside the future output, runs the script with the directory as its last
// argument, and deletes the samples even when the run failed, so that only generated files remain.
// A failed run is both reported to GoogleTest and returned as false.
bool writeFeatureCatalogs(const QString& directory)
{
    const QDir target(directory);
    const QString terrain = target.filePath(QStringLiteral("moonterrain.cache"));
    const QString sites = target.filePath(QStringLiteral("moonlandingsites.cache"));
    const QString nomenclature = target.filePath(QStringLiteral("nomenclature.dat"));
    writeFile(terrain, placemarkList(moonTerrainSample()));
    writeFile(sites, placemarkList(moonLandingSiteSample()));
    writeFile(nomenclature, nomenclatureSample());
    const ToolRun run = runPythonTool(QStringLiteral("make_feature_labels.py"),
        { QStringLiteral("--moon-terrain"), terrain, QStringLiteral("--moon-landing-sites"), sites,
            QStringLiteral("--nomenclature"), nomenclature, directory });
    for (const QString& sample : { terrain, sites, nomenclature })
        QFile::remove(sample);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return run.exitCode == 0;
}

// Prepared data wins, and then the script is not run and the directory stays untouched. If there
// is none and generation fails too, the returned path is the empty one from the lookup. Tests may
// therefore see the full catalogue or only the samples.
QString moonFeatureCatalog(const QString& directory)
{
    const QString prepared = dataDirectoryFile(QStringLiteral("features/moon.json"));
    if (!prepared.isEmpty() || !writeFeatureCatalogs(directory))
        return prepared;
    return QDir(directory).filePath(QStringLiteral("features/moon.json"));
}

// The caller must make sure that four bytes follow the offset. Bytes 00 00 01 02 give 258. The
// cast to uint8_t matters because char may be signed, and a byte such as FF would otherwise set
// all higher bits.
uint32_t bigEndianUint32(const QByteArray& bytes, qint64 offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | uint8_t(bytes[int(offset + i)]);
    return value;
}

double bigEndianDouble(const QByteArray& bytes, qint64 offset)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | uint8_t(bytes[int(offset + i)]);
    double value;
    // Copying the bits gives the number without the undefined behaviour of reading it through a
    // pointer of another type. The bytes 3F F0 followed by six zeros become 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Splits the file into records of 20 bytes, one unsigned number and four floats, all big-endian. A
// file that cannot be opened gives an empty list, just as an empty file does.
std::vector<StarFileRecord> readStarFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    auto real = [&bytes](qint64 offset) {
        const uint32_t bits = bigEndianUint32(bytes, offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::vector<StarFileRecord> records;
    // The bound keeps each read inside the data and leaves out an incomplete record at the end: 50
    // bytes give two records.
    for (qint64 at = 0; at + 20 <= bytes.size(); at += 20)
        records.push_back({ bigEndianUint32(bytes, at), real(at + 4), real(at + 8), real(at + 12), real(at + 16) });
    return records;
}

// Packs the three parts into separate decimal places: 3168, 2800, 1 becomes 1028003168. They stay
// apart as long as tyc1 is below 10000 and tyc2 below 100000. The sum is unsigned because a tyc3
// of 3 already exceeds a signed 32-bit number.
uint32_t packTycho(int tyc1, int tyc2, int tyc3)
{
    return uint32_t(tyc1) + 10000u * uint32_t(tyc2) + 1000000000u * uint32_t(tyc3);
}

// Takes and returns degrees. Right ascensions on both sides of 0 need no special care, since the
// squared sine repeats: 359.9 and 0.1 on the equator are 0.2 apart.
double separationDegrees(double ra1, double dec1, double ra2, double dec2)
{
    // Haversine: well conditioned for the small separations the tests compare.
    const double a = std::pow(std::sin((dec2 - dec1) * kRadiansPerDegree / 2), 2)
        + std::cos(dec1 * kRadiansPerDegree) * std::cos(dec2 * kRadiansPerDegree)
            * std::pow(std::sin((ra2 - ra1) * kRadiansPerDegree / 2), 2);
    // Rounding can lift the sum slightly above 1 for opposite points, where asin would give NaN,
    // so it is capped. A quarter turn along the equator gives 0.5, then 45 degrees, doubled to 90.
    return 2.0 * std::asin(std::sqrt(std::min(1.0, a))) / kRadiansPerDegree;
}

} // namespace datatest
