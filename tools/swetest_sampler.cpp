/*
 * Runs the swetest program as a child process and turns its text output into position vectors.
 * sample() splits a long series into runs, passes each to runOnce(), and checks every line for
 * form, date and number before the series counts as complete. version() uses the same runOnce() on
 * the help text. The calls block until the program ends, and m_error is not cleared on success, so
 * it is meaningful only after a failure.
 */
#include "tools/swetest_sampler.h"

#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace {

// swetest stops after 36525 output lines per run.
constexpr int maxStepsPerRun = 30000;
// The limit applies to each run, so a series of several runs may take a multiple of it.
constexpr int runTimeoutMs = 300000;

} // namespace

SwetestSampler::SwetestSampler(const QString& program)
    : m_program(program)
{
}

bool SwetestSampler::runOnce(const QStringList& arguments, QByteArray& output)
{
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    // Error text is merged into the output, so it shows up in the failure message below, and in
    // sample() a stray warning fails the line check.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted()) {
        m_error = QStringLiteral("cannot run %1: %2").arg(m_program, process.errorString());
        return false;
    }
    if (!process.waitForFinished(runTimeoutMs)) {
        process.kill();
        // The killed process is awaited so that the QProcess is not destroyed while its child is
        // still running.
        process.waitForFinished();
        m_error = QStringLiteral("%1 did not finish within %2 s").arg(m_program, QString::number(runTimeoutMs / 1000));
        return false;
    }
    output = process.readAll();
    // Both tests are needed: a crash is reported by the exit status, an orderly failure by the
    // exit code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2 failed: %3")
                      .arg(m_program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(output.left(500)));
        return false;
    }
    return true;
}

bool SwetestSampler::sample(const QString& body, bool barycentric, double startJd, double stepDays, int count,
    std::vector<Eigen::Vector3d>& positions)
{
    // Old contents are dropped at once. After a failure the vector may hold the positions read so
    // far, so callers should use it only when the result is true.
    positions.clear();
    positions.reserve(count);
    // A count of 70000 is split into runs of 30000, 30000 and 10000. A count of 0 starts no
    // process and succeeds with an empty vector.
    for (int first = 0; first < count; first += maxStepsPerRun) {
        const int steps = std::min(maxStepsPerRun, count - first);
        // Computing each run's start from startJd keeps rounding errors from adding up between
        // runs.
        const double chunkStart = startJd + first * stepDays;
        // The start is passed with six decimals of a day, under a tenth of a second. The step gets
        // 17 significant digits, enough to restore the same double, because the program multiplies
        // it over thousands of rows.
        QStringList arguments { QStringLiteral("-bj%1").arg(chunkStart, 0, 'f', 6), QStringLiteral("-n%1").arg(steps),
            QStringLiteral("-s%1").arg(stepDays, 0, 'g', 17), QStringLiteral("-p") + body, QStringLiteral("-fJx"),
            QStringLiteral("-eswe"), QStringLiteral("-j2000"), QStringLiteral("-icrs"), QStringLiteral("-nonut"),
            QStringLiteral("-true"), QStringLiteral("-noaberr"), QStringLiteral("-nodefl"), QStringLiteral("-ep"),
            QStringLiteral("-head") };
        if (barycentric)
            arguments << QStringLiteral("-bary");
        QByteArray output;
        if (!runOnce(arguments, output))
            return false;

        const QList<QByteArray> lines = output.split('\n');
        int row = 0;
        for (const QByteArray& line : lines) {
            // simplified() reduces runs of blanks to one space, so split() produces no empty
            // fields between the columns.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (line.trimmed().isEmpty())
                continue;
            // A valid line has the date and then x, y and z. The loop stops at the first field
            // that is not a number.
            bool ok = fields.size() == 4;
            double values[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                values[i] = fields[i].toDouble(&ok);
            // Anything else (a warning that the program fell back to a less
            // precise theory, for instance) makes the whole sampling fail.
            if (!ok || !std::isfinite(values[1]) || !std::isfinite(values[2]) || !std::isfinite(values[3])) {
                m_error = QStringLiteral("unexpected output from %1 for body %2: %3")
                              .arg(m_program, body, QString::fromLocal8Bit(line.left(200)));
                return false;
            }
            // The expected date is derived from the row number, so a skipped or repeated row is
            // noticed. The tolerance of 0.01 day, or 14.4 minutes, absorbs the rounding of printed
            // dates.
            const double expectedJd = chunkStart + row * stepDays;
            if (row >= steps || std::abs(values[0] - expectedJd) > 0.01) {
                m_error = QStringLiteral("%1 gave an unexpected date %2 for body %3 (expected %4)")
                              .arg(m_program, QString::number(values[0], 'f', 5), body,
                                  QString::number(expectedJd, 'f', 5));
                return false;
            }
            positions.emplace_back(
                values[1] * kilometresPerAu, values[2] * kilometresPerAu, values[3] * kilometresPerAu);
            ++row;
        }
        // Surplus rows were refused inside the loop; this catches output that ended early.
        if (row != steps) {
            m_error = QStringLiteral("%1 gave %2 positions of body %3 instead of %4")
                          .arg(m_program, QString::number(row), body, QString::number(steps));
            return false;
        }
    }
    return true;
}

QString SwetestSampler::version()
{
    QByteArray output;
    if (!runOnce({ QStringLiteral("-h") }, output))
        return QString();
    // The capture takes the first run of non-blank characters after "Version:". Without a match
    // the result is empty, just as when the program fails.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Version:\\s*(\\S+)")).match(QString::fromLocal8Bit(output));
    return match.hasMatch() ? match.captured(1) : QString();
}
