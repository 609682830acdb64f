/*
 * Checks the atmosphere table tool in two ways: functions from tools/atmosphere_table.h are
 * compared with closed formulas, and files written by make_atmosphere_table are read back and
 * judged by their physics. readAtmScat fills an AtmScatFile using Qt alone, and its complete flag
 * has to be true before t or s is used, since neither checks its indices. The prepared Earth
 * table, when there is one, goes through the same reader and the same depth check as a small table
 * made on the spot.
 */
#include "tests/tools/data_tool.h"

#include "common/constants.h"
#include "tools/atmosphere_table.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An "atmscatr" file read by its published layout (little-endian).
struct AtmScatFile {
    QByteArray magic;
    uint32_t version = 0;
    float rayleighScaleHeight = 0, rayleigh[3] = {}, mieScaleHeight = 0, mieCoefficient = 0, mieAsymmetry = 0;
    float further[3] = {}, planetRadius = 0;
    uint32_t transmittanceWidth = 0, transmittanceHeight = 0, scatterWidth = 0, scatterHeight = 0, scatterDepth = 0;
    std::vector<float> transmittance, scatter;
    // Stays false when the file can't be opened, its size disagrees with its header or the stream
    // reports an error; the vectors may then be empty.
    bool complete = false;

    // Stored row by row, three floats per entry: in a 32x8 table the last value, t(31, 7, 2), is
    // at (7 * 32 + 31) * 3 + 2 = 767 of 768.
    float t(uint32_t column, uint32_t row, int channel) const
    {
        return transmittance[(std::size_t(row) * transmittanceWidth + column) * 3 + channel];
    }
    // x runs fastest, then y, then z, with four floats per entry; the checks below take x as the
    // Sun's height, y as the view direction and z as altitude.
    float s(uint32_t x, uint32_t y, uint32_t z, int channel) const
    {
        return scatter[((std::size_t(z) * scatterHeight + y) * scatterWidth + x) * 4 + channel];
    }
};

AtmScatFile readAtmScat(const QString& path)
{
    AtmScatFile f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return f;
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    // Both settings are needed: QDataStream defaults to big-endian, and to double precision, with
    // which it would take eight bytes for each float.
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    f.magic = bytes.left(8);
    // left(8) copies the magic without moving the stream, so the stream has to step over it
    // separately.
    in.skipRawData(8);
    in >> f.version >> f.rayleighScaleHeight >> f.rayleigh[0] >> f.rayleigh[1] >> f.rayleigh[2] >> f.mieScaleHeight
        >> f.mieCoefficient >> f.mieAsymmetry >> f.further[0] >> f.further[1] >> f.further[2] >> f.planetRadius
        >> f.transmittanceWidth >> f.transmittanceHeight >> f.scatterWidth >> f.scatterHeight >> f.scatterDepth;
    // The header takes 76 bytes: 8 of magic, the version, 11 floats and 5 sizes. With tables of
    // 32x8 and 8x16x4 the file has 76 + 3072 + 8192 = 11340 bytes.
    const qint64 expected = 76 + 12 * qint64(f.transmittanceWidth) * f.transmittanceHeight
        + 16 * qint64(f.scatterWidth) * f.scatterHeight * f.scatterDepth;
    // Compared before the resizes, so that a cut file doesn't get vectors its bytes can't fill.
    if (bytes.size() != expected)
        return f;
    f.transmittance.resize(std::size_t(3) * f.transmittanceWidth * f.transmittanceHeight);
    for (float& v : f.transmittance)
        in >> v;
    f.scatter.resize(std::size_t(4) * f.scatterWidth * f.scatterHeight * f.scatterDepth);
    for (float& v : f.scatter)
        in >> v;
    f.complete = in.status() == QDataStream::Ok;
    return f;
}

// Sets only the Rayleigh coefficients, per metre for red, green and blue; the other values are the
// struct's defaults, which the tests below rely on.
AtmosphereParameters earth()
{
    AtmosphereParameters p;
    p.rayleighCoefficients = { 5.8e-6, 13.5e-6, 33.1e-6 };
    return p;
}

// Transmittance to space decreases with depth: from every row (altitude) to
// the one below it, for every colour and every direction at or above the
// horizon (rays below it end on the ground, nearer from lower down).
void expectTransmittanceFallsWithDepth(const AtmScatFile& f)
{
    for (uint32_t row = 1; row < f.transmittanceHeight; ++row)
        for (uint32_t column = 0; column < f.transmittanceWidth; ++column) {
            // The shaders' view-cosine coordinate, inverted.
            const double y = ((column + 0.5) / f.transmittanceWidth - 0.5) / 0.55;
            // Inverts u = 0.5 + 0.55 m / (0.1 + |m|), where m = mu + 0.15, at the column's centre.
            // With 32 columns, column 26 gives about -0.002 and is skipped, while column 27 gives
            // about 0.04 and is checked.
            if (0.1 * y / (1.0 - std::abs(y)) - 0.15 < 0.0)
                continue;
            // The slack of 1e-6 absorbs float rounding. A failed ASSERT leaves only this helper;
            // the calling test goes on.
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(f.t(column, row - 1, c), f.t(column, row, c) + 1e-6f)
                    << "column " << column << " row " << row << " channel " << c;
        }
}

} // namespace

// The vertical optical depth of an exponential atmosphere is βH(1 - e^(-top/H));
// the horizontal one from the ground is close to Chapman's βH·sqrt(πR / 2H).
TEST(AtmosphereTable, OpticalDepthsMatchTheExponentialAtmosphere)
{
    const AtmosphereParameters p = earth();
    const double top = p.atmosphereHeight();
    ASSERT_DOUBLE_EQ(top, 64.0);
    for (int c = 0; c < 3; ++c) {
        // Coefficients are per metre and heights in km, hence the factor 1000: blue gives 33.1e-6
        // * 1000 * 8 = 0.265.
        const double rayleigh = p.rayleighCoefficients[c] * 1000.0 * p.rayleighScaleHeight;
        const double mie = p.mieCoefficient / 0.9 * 1000.0 * p.mieScaleHeight;
        const double vertical = rayleigh * (1.0 - std::exp(-top / p.rayleighScaleHeight))
            + mie * (1.0 - std::exp(-top / p.mieScaleHeight));
        EXPECT_NEAR(opticalDepthToBoundary(p, p.planetRadius, 1.0)[c], vertical, 1e-3 * vertical) << c;
        const double horizontal = rayleigh * std::sqrt(kPi * p.planetRadius / (2.0 * p.rayleighScaleHeight))
            + mie * std::sqrt(kPi * p.planetRadius / (2.0 * p.mieScaleHeight));
        // Starting a hair above the ground keeps the level ray clear of it. Chapman's formula is
        // an approximation, so 3% is allowed here against 0.1% for the vertical depth.
        EXPECT_NEAR(opticalDepthToBoundary(p, p.planetRadius + 1e-9, 0.0)[c], horizontal, 0.03 * horizontal) << c;
    }
    // A ray that meets the ground stops there: looking straight down from
    // 10 km crosses only the lowest 10 km.
    const double down = opticalDepthToBoundary(p, p.planetRadius + 10.0, -1.0)[2];
    // The 8.0 and 1.2 in the exponents repeat the default scale heights and have to change along
    // with them.
    const double expected = p.rayleighCoefficients[2] * 1000.0 * p.rayleighScaleHeight * (1.0 - std::exp(-10.0 / 8.0))
        + p.mieCoefficient / 0.9 * 1000.0 * p.mieScaleHeight * (1.0 - std::exp(-10.0 / 1.2));
    EXPECT_NEAR(down, expected, 1e-3 * expected);
}

TEST(AtmosphereTable, CoordinatesInvertTheShaderLookups)
{
    // The cosine -0.15 maps to u = 0.5, where the formula changes sign; 0 maps to 0.83. For 1 the
    // result is 1.006, slightly past the table's edge, and it still has to invert.
    for (double mu : { -1.0, -0.5, -0.15, 0.0, 0.3, 1.0 }) {
        const double m = mu + 0.15;
        const double u = 1.1 * m / (0.1 + std::abs(m)) * 0.5 + 0.5;
        EXPECT_NEAR(viewCosineAt(u), mu, 1e-9) << mu;
    }
    // The ends of this list are the ends of the coordinate: -0.3 gives u = 0 and 1 gives u = 1.
    for (double muS : { -0.3, 0.0, 0.5, 1.0 }) {
        const double u = (1.0 - std::exp(-2.0 * muS - 0.6)) / (1.0 - std::exp(-2.6));
        EXPECT_NEAR(sunCosineAt(u), muS, 1e-9) << muS;
    }
    // 16 is 0.5 squared times 64: the middle coordinate lies at a quarter of the height, not at
    // half.
    EXPECT_DOUBLE_EQ(altitudeAt(0.5, 64.0), 16.0);
}

TEST(AtmosphereTable, ToolWritesTablesThatParseAndScatterBlueLight)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("earth.atmscat"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_atmosphere_table"),
        { QStringLiteral("--transmittance-size"), QStringLiteral("32x8"), QStringLiteral("--scatter-size"),
            QStringLiteral("8x16x4"), path });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const AtmScatFile f = readAtmScat(path);
    // Has to stay fatal, because the lookups below index the vectors unchecked.
    ASSERT_TRUE(f.complete);
    EXPECT_EQ(f.magic, QByteArray("atmscatr"));
    EXPECT_EQ(f.version, 1u);
    EXPECT_EQ(f.transmittanceWidth, 32u);
    EXPECT_EQ(f.transmittanceHeight, 8u);
    EXPECT_EQ(f.scatterWidth, 8u);
    EXPECT_EQ(f.scatterHeight, 16u);
    EXPECT_EQ(f.scatterDepth, 4u);
    EXPECT_FLOAT_EQ(f.rayleighScaleHeight, 8.0f);
    EXPECT_FLOAT_EQ(f.mieScaleHeight, 1.2f);
    EXPECT_FLOAT_EQ(f.mieAsymmetry, 0.76f);
    EXPECT_FLOAT_EQ(f.planetRadius, 6378.14f);
    // Rayleigh's λ⁻⁴: blue scatters (440/650)⁻⁴ ≈ 4.8 times as much as red.
    EXPECT_NEAR(f.rayleigh[2] / f.rayleigh[0], std::pow(650.0 / 440.0, 4.0), 1e-3);
    // The ratio above would also hold if all coefficients were scaled alike; this pins their
    // absolute size.
    EXPECT_NEAR(f.rayleigh[1], 1.09e-5, 0.01e-5);

    expectTransmittanceFallsWithDepth(f);
    for (uint32_t column = 0; column < f.transmittanceWidth; ++column)
        for (int c = 0; c < 3; ++c) {
            EXPECT_GT(f.t(column, 0, c), 0.0f);
            EXPECT_LE(f.t(column, 0, c), 1.0f);
        }
    // Along the zenith the ground sees more red than blue light of the Sun.
    EXPECT_GT(f.t(f.transmittanceWidth - 1, 0, 0), f.t(f.transmittanceWidth - 1, 0, 2));

    // The daytime sky from the ground, looking up with the Sun high: blue,
    // and much brighter than with the Sun far below the horizon.
    const uint32_t sunHigh = f.scatterWidth - 1, up = f.scatterHeight - 1;
    EXPECT_GT(f.s(sunHigh, up, 0, 2), f.s(sunHigh, up, 0, 1));
    EXPECT_GT(f.s(sunHigh, up, 0, 1), f.s(sunHigh, up, 0, 0));
    EXPECT_GT(f.s(sunHigh, up, 0, 3), 0.0f);
    EXPECT_GT(f.s(sunHigh, up, 0, 2), 20.0f * f.s(0, up, 0, 2));
}

TEST(AtmosphereTable, PreparedEarthTableParsesAndDimsWithDepth)
{
    const QString path = datatest::dataDirectoryFile(QStringLiteral("atmospheres/earth.atmscat"));
    if (path.isEmpty())
        GTEST_SKIP() << "scripts/prepare-data.sh has not made atmospheres/earth.atmscat";
    const AtmScatFile f = readAtmScat(path);
    ASSERT_TRUE(f.complete);
    EXPECT_EQ(f.magic, QByteArray("atmscatr"));
    expectTransmittanceFallsWithDepth(f);
}

TEST(AtmosphereTable, ToolRefusesUnusableParameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.atmscat"));
    // In order: a missing third dimension, a width of one, an asymmetry above 1 and a negative
    // scale height.
    const QStringList cases[] = {
        { QStringLiteral("--scatter-size"), QStringLiteral("8x16"), path },
        { QStringLiteral("--transmittance-size"), QStringLiteral("1x8"), path },
        { QStringLiteral("--mie-asymmetry"), QStringLiteral("1.5"), path },
        { QStringLiteral("--rayleigh-scale-height"), QStringLiteral("-8"), path },
    };
    for (const QStringList& arguments : cases) {
        const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_atmosphere_table"), arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
        // The cases share one path, so a file left behind by one would fail the later ones too.
        EXPECT_FALSE(QFile::exists(path));
    }
}
