#include "app/ephemeris/sampled_table_files.h"

#include "app/catalog/data_file.h"
#include "app/catalog/text_tokenizer.h"
#include "common/constants.h"

#include <QDebug>
#include <QFile>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kMostValuesPerRecord = 6;

struct Record {
    double time; // TDB seconds since J2000.0
    std::array<double, kMostValuesPerRecord> values;
};

struct TableFormat {
    const char* name; // as in "Error in <name>, record N (line L)"
    int valueCount;
    // Returns why the values are refused, or an empty string.
    std::function<QString(const Record&)> check;
    const char* fileKind = "trajectory file"; // as in "Unable to open <fileKind> ..."
};

bool isNumber(TextTokenizer::TokenKind kind)
{
    return kind == TextTokenizer::Integer || kind == TextTokenizer::Real;
}

// Why a token that should be a number is not: the tokenizer's message after a
// lexical error, nothing for a record cut short or a word.
QString notANumber(const TextTokenizer& tokenizer)
{
    return tokenizer.currentToken() == TextTokenizer::Error ? tokenizer.errorMessage() : QString();
}

// Gives each record of a table to `add` in file order; false after a message,
// which also goes to `error` when it is given, there naming the file.
bool readTable(const QString& path, const TableFormat& format, qint64 maxRecords,
    const std::function<void(const Record&)>& add, QString* error)
{
    QFile file(path);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxSampledTableBytes);
    if (opening != DataFileOpening::Opened) {
        // The plain message for a file that is not there; the reason when it is no data file.
        const QString message = QStringLiteral("Unable to open %1 \"%2\"").arg(QLatin1String(format.fileKind), path)
            + (opening != DataFileOpening::Unavailable ? ": " + reason : QString());
        qDebug().noquote() << message;
        if (error) {
            *error = message;
        }
        return false;
    }

    TextTokenizer tokenizer(&file);
    std::optional<double> previousTime;
    // Records read so far, those dropped included.
    qint64 recordsRead = 0;
    // The record being read as an author counts it, from 1, and the line of its last token.
    const auto where
        = [&]() { return QString("record %1 (line %2)").arg(recordsRead + 1).arg(tokenizer.lineNumber()); };
    auto refuse = [&](const QString& reason) {
        QString message = QString("Error in %1, %2").arg(QLatin1String(format.name), where());
        if (!reason.isEmpty()) {
            message += ": " + reason;
        }
        qDebug().noquote() << message;
        if (error) {
            *error = path + ": " + message;
        }
        return false;
    };

    while (tokenizer.nextToken() != TextTokenizer::EndOfStream) {
        if (recordsRead == maxRecords) {
            return refuse(QString("the table holds more than %1 records").arg(maxRecords));
        }
        if (!isNumber(tokenizer.currentToken())) {
            return refuse(notANumber(tokenizer));
        }
        const double julianDate = tokenizer.numberValue();
        Record record { (julianDate - kJ2000JulianDate) * kSecondsPerDay, {} };
        for (int i = 0; i < format.valueCount; ++i) {
            if (!isNumber(tokenizer.nextToken())) {
                return refuse(notANumber(tokenizer));
            }
            record.values[i] = tokenizer.numberValue();
        }

        bool finite = std::isfinite(record.time);
        for (int i = 0; i < format.valueCount; ++i) {
            finite = finite && std::isfinite(record.values[i]);
        }
        if (!finite) {
            return refuse("a value is not finite");
        }
        if (format.check) {
            const QString problem = format.check(record);
            if (!problem.isEmpty()) {
                return refuse(problem);
            }
        }
        if (previousTime && record.time < *previousTime) {
            return refuse("time earlier than the previous record's");
        }
        // A zero time step would divide the velocity estimates and the angular
        // velocity of the end pair by zero.
        if (previousTime && record.time == *previousTime) {
            qWarning().noquote() << QString("Warning in %1, %2: same time as the previous record; dropped")
                                        .arg(QLatin1String(format.name), where());
        } else {
            add(record);
            previousTime = record.time;
        }
        ++recordsRead;
    }
    return true;
}

} // namespace

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzFile(const QString& path, qint64 maxRecords, QString* error)
{
    std::vector<InterpolatedStateTrajectory::PositionSample> samples;
    const TableFormat format { "xyz trajectory file", 3, nullptr };
    const bool read = readTable(path, format, maxRecords, [&](const Record& record) {
        samples.push_back({ record.time, Eigen::Vector3d(record.values[0], record.values[1], record.values[2]) });
    }, error);
    return read ? tavril::makeCounted<InterpolatedStateTrajectory>(samples) : nullptr;
}

tavril::CountedPtr<InterpolatedStateTrajectory> loadXyzvFile(const QString& path, qint64 maxRecords, QString* error)
{
    std::vector<InterpolatedStateTrajectory::StateSample> samples;
    const TableFormat format { "xyzv trajectory file", 6, nullptr };
    const bool read = readTable(path, format, maxRecords, [&](const Record& record) {
        const auto& v = record.values;
        samples.push_back(
            { record.time, tavril::StateVector(Eigen::Vector3d(v[0], v[1], v[2]), Eigen::Vector3d(v[3], v[4], v[5])) });
    }, error);
    return read ? tavril::makeCounted<InterpolatedStateTrajectory>(samples) : nullptr;
}

tavril::CountedPtr<InterpolatedRotation> loadQuaternionFile(
    const QString& path, int compatibility, qint64 maxRecords, QString* error)
{
    auto length = [](const Record& record) {
        return Eigen::Vector4d(record.values[0], record.values[1], record.values[2], record.values[3]).stableNorm();
    };
    auto nonZero
        = [&length](const Record& record) { return length(record) > 0.0 ? QString() : QString("zero quaternion"); };
    const Eigen::Quaterniond rx90(std::sqrt(0.5), std::sqrt(0.5), 0.0, 0.0);
    std::vector<InterpolatedRotation::Sample> samples;
    const TableFormat format { ".q orientation file", 4, nonZero, "rotation file" };
    const bool read = readTable(path, format, maxRecords, [&](const Record& record) {
        const auto& v = record.values;
        Eigen::Quaterniond q(v[0], v[1], v[2], v[3]);
        q.coeffs() /= length(record);
        samples.push_back({ record.time, compatibility == 1 ? (rx90 * q).conjugate() : q });
    }, error);
    return read ? tavril::makeCounted<InterpolatedRotation>(samples) : nullptr;
}
