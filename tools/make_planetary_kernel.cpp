// Writes an SPK of the Sun, the planets' barycentres, the Earth and the Moon
// from the fitted planetary ephemeris in the DE406 record layout, so that
// bodies can be driven through SPICE without outside kernels. The Chebyshev
// coefficients go over unchanged as type 2 segments (J2000 axes, kilometres):
//   1-9 planetary barycentres and 10 the Sun, relative to the solar-system
//       barycentre (0);
//   301 the Moon and 399 the Earth relative to the Earth-Moon barycentre (3),
//       the geocentric Moon scaled by μ/(1+μ) and -1/(1+μ), μ the file's
//       Earth/Moon mass ratio;
//   199, 299 and 499, Mercury, Venus and Mars relative to their barycentres:
//       zero (Mercury and Venus have no moons; Phobos and Deimos move the
//       barycentre of Mars by less than a metre).

#include "common/constants.h"
#include "tools/de406_reader.h"
#include "tools/spk_writer.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kMoon = 9;

struct Segment {
    int deBody;
    int target;
    int center;
    const char* name;
};

const Segment kBarycentricSegments[] = {
    { 10, 10, 0, "SUN" },
    { 0, 1, 0, "MERCURY BARYCENTER" },
    { 1, 2, 0, "VENUS BARYCENTER" },
    { 2, 3, 0, "EARTH BARYCENTER" },
    { 3, 4, 0, "MARS BARYCENTER" },
    { 4, 5, 0, "JUPITER BARYCENTER" },
    { 5, 6, 0, "SATURN BARYCENTER" },
    { 6, 7, 0, "URANUS BARYCENTER" },
    { 7, 8, 0, "NEPTUNE BARYCENTER" },
    { 8, 9, 0, "PLUTO BARYCENTER" },
};

SpkWriter::Type2Segment segmentOf(const De406Reader& de, int body, double scale, int target, int center,
    const std::string& name)
{
    SpkWriter::Type2Segment s;
    s.target = target;
    s.center = center;
    s.startEt = (de.startJd() - kJ2000JulianDate) * kSecondsPerDay;
    const int subintervals = de.subintervalCount(body);
    s.intervalLength = de.spanDays() * kSecondsPerDay / subintervals;
    s.coefficientCount = de.coefficientCount(body);
    s.name = name;
    for (int record = 0; record < de.recordCount(); ++record)
        for (int sub = 0; sub < subintervals; ++sub)
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < s.coefficientCount; ++k)
                    s.coefficients.push_back(scale * de.coefficient(record, body, sub, axis, k));
    return s;
}

SpkWriter::Type2Segment zeroOffset(const De406Reader& de, int target, int center, const std::string& name)
{
    SpkWriter::Type2Segment s;
    s.target = target;
    s.center = center;
    s.startEt = (de.startJd() - kJ2000JulianDate) * kSecondsPerDay;
    s.intervalLength = de.spanDays() * de.recordCount() * kSecondsPerDay;
    s.coefficientCount = 3;
    s.coefficients.assign(9, 0.0);
    s.name = name;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes an SPK of the Sun, planets, Earth and Moon from a DE406-layout ephemeris."));
    parser.addHelpOption();
    const QCommandLineOption ephemerisOption(QStringLiteral("ephemeris"),
        QStringLiteral("The ephemeris in the DE406 layout (de406_1800-2100.dat)."), QStringLiteral("file"));
    parser.addOption(ephemerisOption);
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The SPK file to write."));
    parser.process(application);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(ephemerisOption))
        parser.showHelp(1);

    De406Reader de;
    QString error;
    if (!de.load(parser.value(ephemerisOption), error))
        return reportFailure(error);

    SpkWriter writer("ORRELIS PLANETS FROM DE406 LAYOUT");
    for (const Segment& segment : kBarycentricSegments)
        writer.addSegment(segmentOf(de, segment.deBody, 1.0, segment.target, segment.center, segment.name));
    const double ratio = de.earthMoonMassRatio();
    writer.addSegment(segmentOf(de, kMoon, ratio / (1.0 + ratio), 301, 3, "MOON"));
    writer.addSegment(segmentOf(de, kMoon, -1.0 / (1.0 + ratio), 399, 3, "EARTH"));
    writer.addSegment(zeroOffset(de, 199, 1, "MERCURY"));
    writer.addSegment(zeroOffset(de, 299, 2, "VENUS"));
    writer.addSegment(zeroOffset(de, 499, 4, "MARS"));
    const QString output = parser.positionalArguments().first();
    if (!writer.write(output, error))
        return reportFailure(error);
    std::printf("%s: 15 segments, JD %.1f to %.1f\n", qPrintable(output), de.startJd(),
        de.startJd() + de.spanDays() * de.recordCount());
    return 0;
}
