// Writes a single-scattering atmosphere table ("atmscatr") for a globe. The
// defaults describe the Earth's clear atmosphere (see atmosphere_table.h for
// the physics and data/CREDITS for the sources of the numbers).

#include "tools/atmosphere_table.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

namespace {

// Air at sea level, 15 °C: refractive index and molecules per cubic metre,
// the values the globes' default Rayleigh colours are computed with.
constexpr double kAirRefractiveIndex = 1.00027712;
constexpr double kAirMoleculesPerCubicMetre = 2.546962249347475e25;
// Red, green and blue wavelengths of the tables' channels, metres.
constexpr double kWavelengths[3] = { 650e-9, 550e-9, 440e-9 };
// Table sizes are kept below a few hundred megabytes.
constexpr uint32_t kMaximumSide = 512;

// An option that is not given counts as success and leaves the value as the caller set it. A given
// one must parse and lie strictly between 0 and 1e9, which also turns away infinity and NaN. The
// value is overwritten even on failure, so the caller must not go on with it.
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, double& value)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    value = parser.value(option).toDouble(&ok);
    return ok && value > 0.0 && value < 1e9;
}

// Splits on a lower-case x and wants exactly count parts: "256x64" with count 2 gives 256 and 64,
// while "256" or "256x64x2" fails. An empty part, as in "256x", fails to parse. On failure the
// first values may already be written, so the array is usable only after a true result.
bool readSize(const QString& text, int count, uint32_t* values)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        // Each side runs from 2 to kMaximumSide, both included.
        if (!ok || value < 2 || value > kMaximumSide)
            return false;
        values[i] = value;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object has to exist before the parser processes its arguments.
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a single-scattering atmosphere table (atmscatr)."));
    parser.addHelpOption();
    // The figures in brackets are help text only. An option left out keeps the value its structure
    // was constructed with, so a changed default has to be changed in this text as well.
    const QCommandLineOption radiusOption(QStringLiteral("planet-radius"), QStringLiteral("km (6378.14)."), QStringLiteral("km"));
    const QCommandLineOption rayleighHeightOption(QStringLiteral("rayleigh-scale-height"), QStringLiteral("km (8)."), QStringLiteral("km"));
    const QCommandLineOption mieHeightOption(QStringLiteral("mie-scale-height"), QStringLiteral("km (1.2)."), QStringLiteral("km"));
    const QCommandLineOption mieOption(QStringLiteral("mie-coefficient"), QStringLiteral("Aerosol scattering per metre at the surface (4e-6)."), QStringLiteral("value"));
    const QCommandLineOption asymmetryOption(QStringLiteral("mie-asymmetry"), QStringLiteral("Henyey-Greenstein g (0.76)."), QStringLiteral("value"));
    const QCommandLineOption transmittanceOption(QStringLiteral("transmittance-size"), QStringLiteral("WxH (256x64)."), QStringLiteral("size"));
    const QCommandLineOption scatterOption(QStringLiteral("scatter-size"), QStringLiteral("XxYxZ (32x128x32)."), QStringLiteral("size"));
    parser.addOptions({ radiusOption, rayleighHeightOption, mieHeightOption, mieOption, asymmetryOption,
        transmittanceOption, scatterOption });
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The table file to write."));
    parser.process(application);
    // showHelp ends the program, so the code below can count on exactly one output path.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    AtmosphereParameters parameters;
    // These coefficients come only from the fixed air constants and the three wavelengths. No
    // option changes them, so a table for another gas needs other constants.
    for (int c = 0; c < 3; ++c)
        parameters.rayleighCoefficients[c]
            = rayleighCoefficient(kAirRefractiveIndex, kAirMoleculesPerCubicMetre, kWavelengths[c]);
    AtmosphereTableSize size;
    uint32_t transmittance[2], scatter[3];
    // The checks run from left to right and stop at the first failure, so the asymmetry is
    // compared with 1 only after it was read. Zero is refused for each of these options, including
    // the aerosol coefficient and g.
    if (!readNumber(parser, radiusOption, parameters.planetRadius)
        || !readNumber(parser, rayleighHeightOption, parameters.rayleighScaleHeight)
        || !readNumber(parser, mieHeightOption, parameters.mieScaleHeight)
        || !readNumber(parser, mieOption, parameters.mieCoefficient)
        || !readNumber(parser, asymmetryOption, parameters.mieAsymmetry) || parameters.mieAsymmetry >= 1.0)
        return reportFailure(QStringLiteral("every physical parameter must be a positive number (g below 1)"));
    // The size is touched only when the option is given and valid; the local arrays have no value
    // before that.
    if (parser.isSet(transmittanceOption)) {
        if (!readSize(parser.value(transmittanceOption), 2, transmittance))
            return reportFailure(QStringLiteral("--transmittance-size must be WxH, each 2 to %1").arg(kMaximumSide));
        size.transmittanceWidth = transmittance[0];
        size.transmittanceHeight = transmittance[1];
    }
    // The cost grows with the product of the three sides: 32x128x32 is 131072 cells, and
    // 512x512x512 is about 134 million.
    if (parser.isSet(scatterOption)) {
        if (!readSize(parser.value(scatterOption), 3, scatter))
            return reportFailure(QStringLiteral("--scatter-size must be XxYxZ, each 2 to %1").arg(kMaximumSide));
        size.scatterWidth = scatter[0];
        size.scatterHeight = scatter[1];
        size.scatterDepth = scatter[2];
    }

    // The tables are finished in memory before the output is opened, so a long computation holds
    // no half-written file.
    const QByteArray bytes = encodeAtmScat(computeAtmosphereTables(parameters, size));
    const QString output = parser.positionalArguments().first();
    QSaveFile file(output);
    // The order matters: open, then write in full, then commit. A short write skips the commit,
    // and an earlier table at that path is kept.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return reportFailure(QStringLiteral("cannot write %1: %2").arg(output, file.errorString()));
    std::printf("%s: %d bytes\n", qPrintable(output), int(bytes.size()));
    return 0;
}
