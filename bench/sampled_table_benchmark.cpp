/*
 * Writes a table of computed orbit states into a temporary folder and times loading it back
 * through loadXyzvFile. The two variants hold the same numbers and differ only in a line break or
 * a space after each date, so their times compare the two layouts. A load that gives another
 * number of records, or any warning, ends the benchmark with an error.
 */
#include "app/catalog/text_table_reader.h"
#include "app/ephemeris/interpolated_state_trajectory.h"
#include "app/ephemeris/sampled_table_files.h"
#include "common/constants.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A table of states of a craft in a 90-minute circular orbit, a record a
// minute, as mission tools write them: one record a line, or each record
// wrapped after its date.
QString writeOrbitTable(const QTemporaryDir& folder, int records, bool wrapped)
{
    const QString path = folder.filePath(wrapped ? QStringLiteral("wrapped.xyzv") : QStringLiteral("lines.xyzv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    QTextStream out(&file);
    // Seventeen significant digits bring a double back exactly. With the stream's default of six,
    // Julian dates a minute (about 0.0007 days) apart would be written alike.
    out.setRealNumberPrecision(17);
    out << "# Julian date (TDB), position (km), velocity (km/s)\n";
    const double radius = 6778.0;
    const double rate = kTwoPi / 5400.0;
    for (int i = 0; i < records; ++i) {
        const double t = 60.0 * i;
        const double angle = rate * t;
        out << kJ2000JulianDate + t / kSecondsPerDay << (wrapped ? "\n" : " ");
        out << radius * std::cos(angle) << ' ' << radius * std::sin(angle) << " 0 "
            << -radius * rate * std::sin(angle) << ' ' << radius * rate * std::cos(angle) << " 0\n";
    }
    // The stream, declared after the file, is destroyed before it, so its buffered text is written
    // out before the caller opens the path.
    return path;
}

void loadStatesTable(benchmark::State& state, bool wrapped)
{
    // Removes the folder with the table when it goes out of scope, so it has to outlive the loop.
    const QTemporaryDir folder;
    const int records = int(state.range(0));
    const QString path = writeOrbitTable(folder, records, wrapped);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the table");
        return;
    }
    for (auto _ : state) {
        TextTableMessages messages;
        const auto trajectory = loadXyzvFile(path, MaxSampledTableRecords, &messages);
        if (!trajectory || trajectory->sampleCount() != unsigned(records) || !messages.warnings.isEmpty()) {
            state.SkipWithError("the table did not load whole and without a word");
            return;
        }
        benchmark::DoNotOptimize(trajectory.get());
    }
    state.SetItemsProcessed(state.iterations() * records);
}

} // namespace

// A day and a year of minutes.
BENCHMARK_CAPTURE(loadStatesTable, lines, false)->Arg(1440)->Arg(525600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(loadStatesTable, wrapped, true)->Arg(1440)->Arg(525600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
