#include "app/catalog/text_table_reader.h"

#include "app/catalog/catalog_values.h"
#include "app/catalog/text_tokenizer.h"
#include "common/constants.h"

#include <QIODevice>
#include <QtDebug>

#include <cmath>
#include <optional>

namespace {

bool isNumber(TextTokenizer::TokenKind kind)
{
    return kind == TextTokenizer::Integer || kind == TextTokenizer::Real;
}

// Why a token that should be a number is not: the tokenizer's message after a
// lexical error, nothing for a word or a bracket.
QString notANumber(const TextTokenizer& tokenizer)
{
    return tokenizer.currentToken() == TextTokenizer::Error ? tokenizer.errorMessage() : QString();
}

QString numbersWords(int count)
{
    return count == 1 ? QStringLiteral("1 number") : QStringLiteral("%1 numbers").arg(count);
}

// Whether the table is laid out one record a line, from the numbers on its
// first two lines that hold any: the first holds one record, or it is off by
// less than a record while the second holds one (or there is no second).
// Scans at most those two lines and leaves the device where it was; a
// sequential device is not scanned and reads as records across lines.
bool readByLines(QIODevice& device, int recordSize)
{
    if (device.isSequential()) {
        return false;
    }
    const qint64 start = device.pos();
    TextTokenizer tokenizer(&device);
    int firstLine = 0;
    int secondLine = 0;
    int first = 0;
    int second = 0;
    while (isNumber(tokenizer.nextToken()) && first < 2 * recordSize) {
        const int line = tokenizer.lineNumber();
        if (firstLine == 0 || line == firstLine) {
            firstLine = line;
            ++first;
        } else if (secondLine == 0 || line == secondLine) {
            secondLine = line;
            ++second;
        } else {
            break;
        }
    }
    device.seek(start);
    return first == recordSize || (first < 2 * recordSize && (second == 0 || second == recordSize));
}

} // namespace

QString readTextTable(QIODevice& device, const TextTableFormat& format, qint64 maxRecords,
    const std::function<void(const TextTableRecord&)>& add, const std::function<void(const QString&)>& warn)
{
    const int recordSize = format.valueCount + 1;
    const bool byLines = readByLines(device, recordSize);
    TextTokenizer tokenizer(&device);
    std::optional<double> previousTime;
    // Records read so far, those dropped included: the number of the next one.
    qint64 recordsRead = 0;
    // The numbers read on the line of the last one.
    int countedLine = 0;
    int numbersOnLine = 0;
    const auto where = [&](int line) { return QStringLiteral("record %1 (line %2)").arg(recordsRead).arg(line); };
    const auto refusal = [&](int line, const QString& reason) {
        QString message = QStringLiteral("Error in %1, %2").arg(QLatin1String(format.name), where(line));
        if (!reason.isEmpty()) {
            message += QStringLiteral(": ") + reason;
        }
        return message;
    };
    const auto countNumber = [&]() {
        if (tokenizer.lineNumber() != countedLine) {
            countedLine = tokenizer.lineNumber();
            numbersOnLine = 0;
        }
        ++numbersOnLine;
    };

    while (tokenizer.nextToken() != TextTokenizer::EndOfStream) {
        const int recordLine = tokenizer.lineNumber();
        if (recordsRead == maxRecords) {
            return refusal(recordLine, QStringLiteral("the table holds more than %1 records").arg(maxRecords));
        }
        if (!isNumber(tokenizer.currentToken())) {
            return refusal(recordLine, notANumber(tokenizer));
        }
        countNumber();
        const double julianDate = tokenizer.numberValue();
        TextTableRecord record;
        record.time = (julianDate - kJ2000JulianDate) * kSecondsPerDay;
        for (int i = 0; i < format.valueCount; ++i) {
            const TextTokenizer::TokenKind kind = tokenizer.nextToken();
            if (byLines && (kind == TextTokenizer::EndOfStream || tokenizer.lineNumber() != recordLine)) {
                return refusal(recordLine,
                    QStringLiteral("line %1 holds %2; a record of a %3 file holds %4")
                        .arg(QString::number(recordLine), numbersWords(numbersOnLine), QLatin1String(format.suffix),
                            QString::number(recordSize)));
            }
            if (kind == TextTokenizer::EndOfStream) {
                return refusal(recordLine, QStringLiteral("the file ends within the record"));
            }
            if (!isNumber(kind)) {
                return refusal(tokenizer.lineNumber(), notANumber(tokenizer));
            }
            countNumber();
            record.values[std::size_t(i)] = tokenizer.numberValue();
        }

        bool finite = std::isfinite(record.time);
        for (int i = 0; i < format.valueCount; ++i) {
            finite = finite && std::isfinite(record.values[std::size_t(i)]);
        }
        if (!finite) {
            return refusal(recordLine, QStringLiteral("a value is not finite"));
        }
        if (record.time < minimumSimulationTime() || record.time > maximumSimulationTime()) {
            return refusal(recordLine,
                QStringLiteral("Julian date %1 lies outside the program's dates, 0001-01-01 to 9999-01-01; a record "
                               "begins with a Julian date (TDB)")
                    .arg(QString::number(julianDate, 'g', 16)));
        }
        if (format.check) {
            const QString problem = format.check(record);
            if (!problem.isEmpty()) {
                return refusal(recordLine, problem);
            }
        }
        if (format.timesIncrease && previousTime && record.time < *previousTime) {
            return refusal(recordLine, QStringLiteral("time earlier than the previous record's"));
        }
        // A zero time step would divide the velocity estimates and the angular
        // velocity of the end pair by zero.
        if (format.timesIncrease && previousTime && record.time == *previousTime) {
            warn(QStringLiteral("Warning in %1, %2: same time as the previous record; dropped")
                     .arg(QLatin1String(format.name), where(recordLine)));
        } else {
            add(record);
            previousTime = record.time;
        }
        ++recordsRead;
    }
    return QString();
}

void reportTextTableError(const QString& message, const QString& path, TextTableMessages* messages)
{
    if (!messages) {
        qDebug().noquote() << message;
        return;
    }
    messages->error = path.isEmpty() ? message : path + QStringLiteral(": ") + message;
}

void reportTextTableWarning(const QString& message, const QString& path, TextTableMessages* messages)
{
    if (!messages) {
        qWarning().noquote() << message;
        return;
    }
    messages->warnings.append(path.isEmpty() ? message : path + QStringLiteral(": ") + message);
}
