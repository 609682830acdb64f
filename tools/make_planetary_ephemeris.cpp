// Samples the Sun, the planets, Pluto, the Earth–Moon barycentre and the Moon
// with swetest and fits them into a DE406-layout binary ephemeris.

#include "tools/chebyshev_fit.h"
#include "tools/de406_writer.h"
#include "tools/swetest_sampler.h"
#include "tools/tool_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Earth/Moon mass ratio of DE431, the JPL ephemeris behind the Swiss Ephemeris files.
constexpr double earthMoonMassRatio = 81.3005690741906;
// Each record covers this many days, and a body's subintervals divide it evenly: eight
// subintervals are 8 days each.
constexpr double recordSpanDays = 64.0;
// Both indices count in the order of the sources table, which is also the order of
// De406Writer::layout.
constexpr int embIndex = 2;
constexpr int moonIndex = 9;

// Says how one body is asked of swetest and how it is named in the report.
struct BodySource {
    const char* name;
    const char* swetestBody; // for the barycentre: the Earth, corrected with the Moon
    // Handed to the sampler with the body; false for the Moon alone, whose positions are
    // geocentric.
    bool barycentric;
};

// One index selects a body here, in De406Writer::layout, in the fitted bodies and in
// setCoefficients, so entries must not be reordered on their own.
const BodySource sources[De406Writer::bodyCount] = {
    { "Mercury", "2", true },
    { "Venus", "3", true },
    { "Earth-Moon barycentre", "C", true },
    { "Mars", "4", true },
    { "Jupiter", "5", true },
    { "Saturn", "6", true },
    { "Uranus", "7", true },
    { "Neptune", "8", true },
    { "Pluto", "9", true },
    { "Moon (geocentric)", "1", false },
    { "Sun", "0", true },
};

// Ends the program with the status from reportFailure, so callers need no return after it.
// std::exit does not destroy the local objects of main.
void fail(const QString& message)
{
    std::exit(reportFailure(message));
}

// Julian dates change at noon and calendar days at midnight, hence the half day: 2378512.5 becomes
// day 2378513, printed as 1800 JAN 17. The C locale keeps the month names English on every
// machine.
QString epochText(double jd)
{
    const QDate date = QDate::fromJulianDay(static_cast<qint64>(std::floor(jd + 0.5)));
    return QLocale::c().toString(date, QStringLiteral("yyyy MMM dd")).toUpper();
}

// Holds one body's samples, its fitted pieces and the error figures for the report. The samples
// outlive the fit because the barycentre needs those of the Moon.
struct FittedBody {
    double stepDays = 0.0;
    // Counts both ends, so it is one more than the number of intervals.
    int samplesPerSubinterval = 0;
    // In time order from the start date, stepDays apart. Neighbouring subintervals share the
    // sample on their boundary.
    std::vector<Eigen::Vector3d> samples;
    // One matrix for each subinterval in time order, with a row for each coefficient and the
    // columns x, y and z.
    std::vector<Eigen::MatrixX3d> segments;
    double largestError = 0.0;
    double largestErrorJd = 0.0;
    double largestJump = 0.0;
    // Stays zero unless --check is given.
    double largestCheckError = 0.0;
};

// Finds the subinterval that holds jd and sums its Chebyshev series there. The segments must
// already be fitted.
Eigen::Vector3d evaluate(const FittedBody& body, double startJd, double jd)
{
    const double segmentDays = body.stepDays * (body.samplesPerSubinterval - 1);
    const int last = int(body.segments.size()) - 1;
    // The clamp keeps a time at the very end in the last segment, where tau is 1, instead of one
    // past it.
    const int index = std::min(last, std::max(0, int(std::floor((jd - startJd) / segmentDays))));
    // Maps the segment to -1..1. With 8-day segments, a time 10 days after the start falls in
    // segment 1, 2 days in, so tau is 2 * 2 / 8 - 1 = -0.5.
    const double tau = 2.0 * (jd - startJd - index * segmentDays) / segmentDays - 1.0;
    const Eigen::MatrixX3d& c = body.segments[index];
    return (ChebyshevFit::polynomials(tau, int(c.rows())) * c).transpose();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fits swetest positions into a DE406-layout ephemeris file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The ephemeris file to write."));
    const QCommandLineOption startOption(QStringLiteral("start-jd"),
        QStringLiteral("Start, Julian date (TDB); default 2378512.5 (1800-01-17)."), QStringLiteral("jd"),
        QStringLiteral("2378512.5"));
    const QCommandLineOption endOption(QStringLiteral("end-jd"),
        QStringLiteral("Covered at least up to this Julian date; default 2488434.5 (2101-01-01)."),
        QStringLiteral("jd"), QStringLiteral("2488434.5"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"),
        QStringLiteral("Sample intervals per fitted subinterval; default 32."), QStringLiteral("count"),
        QStringLiteral("32"));
    const QCommandLineOption checkOption(
        QStringLiteral("check"), QStringLiteral("Also compare the fit with positions halfway between the samples."));
    const QCommandLineOption swetestOption(QStringLiteral("swetest"), QStringLiteral("The swetest program."),
        QStringLiteral("path"), QStringLiteral("swetest"));
    parser.addOptions({ startOption, endOption, samplesOption, checkOption, swetestOption });
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);
    const QString outputPath = parser.positionalArguments().first();

    bool startOk = false, endOk = false, samplesOk = false;
    const double startJd = parser.value(startOption).toDouble(&startOk);
    const double endJd = parser.value(endOption).toDouble(&endOk);
    const int intervalsPerSubinterval = parser.value(samplesOption).toInt(&samplesOk);
    // The limit of 1e6 days keeps the run to at most 15625 records.
    if (!startOk || !endOk || !std::isfinite(startJd) || !std::isfinite(endJd) || endJd <= startJd
        || endJd - startJd > 1e6)
        fail(QStringLiteral("the dates must be Julian dates with the end after the start (at most 1e6 days)"));
    // At least as many samples as coefficients; the Moon's 8-day step must stay above a minute.
    if (!samplesOk || intervalsPerSubinterval < 16 || intervalsPerSubinterval > 2048)
        fail(QStringLiteral("--samples must be between 16 and 2048"));
    // Rounds up to whole records, so the file may end later than asked. The default range of
    // 109922 days needs 1718 records and ends at JD 2488464.5.
    const int recordCount = int(std::ceil((endJd - startJd) / recordSpanDays));

    SwetestSampler sampler(parser.value(swetestOption));
    // Asked before any sampling, so a program that cannot be run is reported at once; the text
    // also goes into the file's title.
    const QString swetestVersion = sampler.version();
    if (swetestVersion.isEmpty())
        fail(QStringLiteral("cannot run %1: %2").arg(parser.value(swetestOption), sampler.error()));

    // Buffered, and flushed when main returns. Nothing is written to it until the last possible
    // call of fail(), which would skip that flush.
    QTextStream report(stdout);
    std::vector<FittedBody> bodies(De406Writer::bodyCount);
    // The Moon comes first because the barycentre is computed from its samples and step; the other
    // bodies do not depend on each other.
    for (int b : { moonIndex, 0, 1, embIndex, 3, 4, 5, 6, 7, 8, 10 }) {
        FittedBody& body = bodies[b];
        const De406Writer::BodyLayout layout = De406Writer::layout[b];
        // With 8 subintervals and 32 intervals in each, the step is 64 / 256 = 0.25 days.
        body.stepDays = recordSpanDays / (layout.subintervals * intervalsPerSubinterval);
        body.samplesPerSubinterval = intervalsPerSubinterval + 1;
        // The extra sample closes the last subinterval; the others end on the first sample of the
        // next one.
        const int sampleCount = recordCount * layout.subintervals * intervalsPerSubinterval + 1;
        if (!sampler.sample(QLatin1String(sources[b].swetestBody), sources[b].barycentric, startJd, body.stepDays,
                sampleCount, body.samples))
            fail(sampler.error());
        if (b == embIndex) {
            // Barycentre = Earth + Moon/(1 + mass ratio); the Moon's samples include these times.
            const FittedBody& moon = bodies[moonIndex];
            // All bodies use the same number of intervals per subinterval, so the ratio of steps
            // is that of the subinterval lengths and must be whole. Steps of 1 and 0.25 days give
            // 4, so sample i matches the Moon's sample 4i.
            const int ratio = int(std::lround(body.stepDays / moon.stepDays));
            for (std::size_t i = 0; i < body.samples.size(); ++i)
                body.samples[i] += moon.samples[i * ratio] / (1.0 + earthMoonMassRatio);
        }

        // Built once for each body, since all its subintervals have the same sample spacing and
        // number of coefficients.
        const ChebyshevFit fit(layout.coefficients, body.samplesPerSubinterval);
        const int segmentCount = recordCount * layout.subintervals;
        body.segments.reserve(segmentCount);
        for (int s = 0; s < segmentCount; ++s) {
            Eigen::MatrixX3d samples(body.samplesPerSubinterval, 3);
            // Segment s starts at sample s * intervals: with 32 intervals, segment 0 takes samples
            // 0 to 32 and segment 1 takes 32 to 64.
            for (int i = 0; i < body.samplesPerSubinterval; ++i)
                samples.row(i) = body.samples[std::size_t(s) * intervalsPerSubinterval + i].transpose();
            body.segments.push_back(fit.fit(samples));
            // Gives one distance in space for each sample time, not an error for each axis.
            const Eigen::VectorXd errors = (fit.evaluateAtSamples(body.segments.back()) - samples).rowwise().norm();
            Eigen::Index worst = 0;
            if (errors.maxCoeff(&worst) > body.largestError) {
                body.largestError = errors(worst);
                // For s = 3, 32 intervals and worst = 5, this is sample 101; at 0.25 days a step
                // it lies 25.25 days after the start.
                body.largestErrorJd = startJd + (double(s) * intervalsPerSubinterval + worst) * body.stepDays;
            }
            // Neighbouring pieces are fitted separately, so the previous one at tau = 1 and this
            // one at tau = -1 can differ at their shared time. The first segment has no
            // predecessor.
            if (s > 0) {
                const Eigen::MatrixX3d& previous = body.segments[s - 1];
                const Eigen::Vector3d end
                    = (ChebyshevFit::polynomials(1.0, layout.coefficients) * previous).transpose();
                const Eigen::Vector3d begin
                    = (ChebyshevFit::polynomials(-1.0, layout.coefficients) * body.segments[s]).transpose();
                body.largestJump = std::max(body.largestJump, (end - begin).norm());
            }
        }

        if (parser.isSet(checkOption)) {
            // Halfway between the samples; the barycentre's halfway times are Moon sample times.
            std::vector<Eigen::Vector3d> check;
            // One time falls inside each interval, hence one fewer than the samples and none past
            // the end.
            if (!sampler.sample(QLatin1String(sources[b].swetestBody), sources[b].barycentric,
                    startJd + body.stepDays / 2, body.stepDays, sampleCount - 1, check))
                fail(sampler.error());
            for (std::size_t i = 0; i < check.size(); ++i) {
                const double jd = startJd + (i + 0.5) * body.stepDays;
                if (b == embIndex) {
                    const FittedBody& moon = bodies[moonIndex];
                    const int ratio = int(std::lround(body.stepDays / moon.stepDays));
                    // With a ratio of 4, i = 3 gives the Moon's sample 14, at 3.5 days for a
                    // quarter-day step, which is the middle of the fourth interval.
                    check[i] += moon.samples[i * ratio + ratio / 2] / (1.0 + earthMoonMassRatio);
                }
                body.largestCheckError
                    = std::max(body.largestCheckError, (evaluate(body, startJd, jd) - check[i]).norm());
            }
        }
    }

    De406Writer writer(startJd, recordSpanDays, recordCount, SwetestSampler::kilometresPerAu, earthMoonMassRatio);
    // The fitting order no longer matters here; this loop follows the body order of the file.
    for (int b = 0; b < De406Writer::bodyCount; ++b) {
        const De406Writer::BodyLayout layout = De406Writer::layout[b];
        for (int s = 0; s < int(bodies[b].segments.size()); ++s) {
            const Eigen::MatrixX3d& c = bodies[b].segments[s];
            std::vector<double> xyz(3 * layout.coefficients);
            // Turns the matrix into all x coefficients, then all y, then all z. With 13
            // coefficients, y's number 2 lands at 13 + 2 = 15.
            for (int axis = 0; axis < 3; ++axis)
                for (int k = 0; k < layout.coefficients; ++k)
                    xyz[axis * layout.coefficients + k] = c(k, axis);
            // Splits the running segment number into record and subinterval: with 8 subintervals,
            // segment 19 is record 2, subinterval 3.
            writer.setCoefficients(s / layout.subintervals, b, s % layout.subintervals, xyz.data());
        }
    }
    writer.setTitle({
        QStringLiteral("Planetary ephemeris in JPL's DE406 layout, fitted to Swiss Ephemeris data (DE431)"),
        QStringLiteral("Start Epoch: JED=%1 %2 00:00:00; sampled with swetest %3")
            .arg(startJd, 11, 'f', 1)
            .arg(epochText(startJd), swetestVersion),
        QStringLiteral("Final Epoch: JED=%1 %2 00:00:00; data of Debian's swe-basic-data")
            .arg(writer.endJd(), 11, 'f', 1)
            .arg(epochText(writer.endJd())),
    });
    QString error;
    if (!writer.write(outputPath, error))
        fail(error);

    // The end date comes from the writer, since rounding up to whole records can move it past the
    // requested one.
    report << QStringLiteral("%1 records of %2 days from JD %3 to %4, %5 samples per subinterval\n")
                  .arg(recordCount)
                  .arg(recordSpanDays)
                  .arg(startJd, 0, 'f', 1)
                  .arg(writer.endJd(), 0, 'f', 1)
                  .arg(intervalsPerSubinterval + 1);
    report << QStringLiteral("body                    step (d)  largest fit error (km)   at JD      jump (km)%1\n")
                  .arg(parser.isSet(checkOption) ? QStringLiteral("  halfway error (km)") : QString());
    for (int b = 0; b < De406Writer::bodyCount; ++b) {
        const FittedBody& body = bodies[b];
        // The negative width aligns the name to the left; the widths must match the heading
        // printed above.
        report << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QLatin1String(sources[b].name), -22)
                      .arg(body.stepDays, 9, 'f', 4)
                      .arg(body.largestError, 22, 'f', 4)
                      .arg(body.largestErrorJd, 12, 'f', 2)
                      .arg(body.largestJump, 12, 'f', 4);
        if (parser.isSet(checkOption))
            report << QStringLiteral(" %1").arg(body.largestCheckError, 19, 'f', 4);
        report << '\n';
    }
    return 0;
}
