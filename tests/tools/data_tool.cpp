#include "tests/tools/data_tool.h"

#include "common/constants.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace datatest {

ToolRun runTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(QStringLiteral(ORRELIS_TOOL_DIR)).filePath(tool), arguments);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(600000)) {
        run.output = process.errorString();
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

QString dataDirectoryFile(const QString& name)
{
    const QString path = QDir(QStringLiteral(ORRELIS_DATA_DIR)).filePath(name);
    return QFile::exists(path) ? path : QString();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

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
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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
    for (qint64 at = 0; at + 20 <= bytes.size(); at += 20)
        records.push_back({ bigEndianUint32(bytes, at), real(at + 4), real(at + 8), real(at + 12), real(at + 16) });
    return records;
}

uint32_t packTycho(int tyc1, int tyc2, int tyc3)
{
    return uint32_t(tyc1) + 10000u * uint32_t(tyc2) + 1000000000u * uint32_t(tyc3);
}

double separationDegrees(double ra1, double dec1, double ra2, double dec2)
{
    // Haversine: well conditioned for the small separations the tests compare.
    const double a = std::pow(std::sin((dec2 - dec1) * kRadiansPerDegree / 2), 2)
        + std::cos(dec1 * kRadiansPerDegree) * std::cos(dec2 * kRadiansPerDegree)
            * std::pow(std::sin((ra2 - ra1) * kRadiansPerDegree / 2), 2);
    return 2.0 * std::asin(std::sqrt(std::min(1.0, a))) / kRadiansPerDegree;
}

} // namespace datatest
