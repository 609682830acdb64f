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

// Why a token that should be a number is not.
QString notANumber(const TextTokenizer& tokenizer)
{
    switch (tokenizer.currentToken()) {
    case TextTokenizer::Error:
        return tokenizer.errorMessage();
    case TextTokenizer::Name:
        if (TextTokenizer::namesNonFiniteNumber(tokenizer.stringValue())) {
            return TextTokenizer::nonFiniteNumberMessage(tokenizer.stringValue());
        }
        return QStringLiteral("\"%1\" is no number").arg(tokenizer.stringValue());
    case TextTokenizer::String:
        return QStringLiteral("a quoted text is no number");
    case TextTokenizer::OpenBrace:
        return QStringLiteral("\"{\" is no number");
    case TextTokenizer::CloseBrace:
        return QStringLiteral("\"}\" is no number");
    case TextTokenizer::OpenBracket:
        return QStringLiteral("\"[\" is no number");
    case TextTokenizer::CloseBracket:
        return QStringLiteral("\"]\" is no number");
    default:
        return QString();
    }
}

QString numbersWords(int count)
{
    return count == 1 ? QStringLiteral("1 number") : QStringLiteral("%1 numbers").arg(count);
}

// Editors on some systems begin a UTF-8 text with these bytes.
void skipByteOrderMark(QIODevice& device)
{
    static const QByteArray byteOrderMark("\xEF\xBB\xBF");
    if (device.peek(byteOrderMark.size()) == byteOrderMark) {
        device.skip(byteOrderMark.size());
    }
}

// The values of a table by line, to find where its lines stop making whole
// records. Lines are grouped from one that begins a record to the first that
// ends one (a record a line makes groups of one line, a record wrapped over
// lines a group of its lines); a group that never closes began at the line to
// name. That holds for a table laid out in lines, one with a line of whole
// records or with a single line; in a table of records run on across lines
// regardless of their ends, the group would name a line whose record is whole.
// Lines without values are not counted.
class LineLayout {
public:
    struct Line {
        int line = 0;
        int values = 0;
        qint64 record = 0; // the record under way at its start, begun on it where it opens a group
    };

    explicit LineLayout(int recordSize)
        : m_recordSize(recordSize)
    {
    }

    // One more value (a number, or a word where one belongs) at `line`.
    void count(int line)
    {
        if (line != m_current.line) {
            finishLine();
            m_current = Line { line, 0, m_values / m_recordSize };
        }
        ++m_current.values;
        ++m_values;
    }

    // The first line of the group still open, counting the current line as
    // whole; none when the lines counted end with a whole record or the table
    // is not laid out in lines.
    std::optional<Line> breakingLine() const
    {
        LineLayout finished = *this;
        finished.finishLine();
        if (!finished.m_lineOfWholeRecords && finished.m_lines > 1) {
            return std::nullopt;
        }
        return finished.m_open;
    }

private:
    void finishLine()
    {
        if (m_current.line == 0) {
            return;
        }
        ++m_lines;
        m_lineOfWholeRecords = m_lineOfWholeRecords || m_current.values % m_recordSize == 0;
        if (m_values % m_recordSize == 0) {
            m_open.reset();
        } else if (!m_open) {
            m_open = m_current;
        }
    }

    int m_recordSize;
    qint64 m_values = 0;
    qint64 m_lines = 0;
    bool m_lineOfWholeRecords = false;
    Line m_current;
    std::optional<Line> m_open;
};

} // namespace

QString readTextTable(QIODevice& device, const TextTableFormat& format, qint64 maxRecords,
    const std::function<void(const TextTableRecord&)>& add, const std::function<void(const QString&)>& warn)
{
    const int recordSize = format.valueCount + 1;
    skipByteOrderMark(device);
    TextTokenizer tokenizer(&device);
    LineLayout layout(recordSize);
    std::optional<double> previousTime;
    // Records read so far, those dropped included: the number of the next one.
    qint64 recordsRead = 0;
    const auto refusal = [&](qint64 record, int line, int faultLine, const QString& reason) {
        QString message = QStringLiteral("Error in %1, record %2 (line %3)")
                              .arg(QLatin1String(format.name), QString::number(record), QString::number(line));
        if (faultLine != line) {
            message += QStringLiteral(", at line %1").arg(faultLine);
        }
        if (!reason.isEmpty()) {
            message += QStringLiteral(": ") + reason;
        }
        return message;
    };
    // The refusal of the first line that breaks the layout, if one does.
    const auto layoutRefusal = [&]() -> std::optional<QString> {
        const std::optional<LineLayout::Line> open = layout.breakingLine();
        if (!open) {
            return std::nullopt;
        }
        return refusal(open->record, open->line, open->line,
            QStringLiteral("line %1 holds %2; a record of a %3 file holds %4")
                .arg(QString::number(open->line), numbersWords(open->values), QLatin1String(format.suffix),
                    QString::number(recordSize)));
    };
    // Counts the values left on the line of a fault, words among them, so that
    // the layout is judged on whole lines; false when the rest of the line
    // does not read.
    const auto countRestOfLine = [&](int line) {
        for (;;) {
            const TextTokenizer::TokenKind kind = tokenizer.nextToken();
            if (kind == TextTokenizer::EndOfStream || tokenizer.lineNumber() != line) {
                return true;
            }
            if (kind == TextTokenizer::Error) {
                return false;
            }
            layout.count(line);
        }
    };
    // A fault in the record begun at `recordLine`, found at the last token
    // read: the layout's refusal where the lines do not split into whole
    // records, else `reason` at `faultLine`.
    const auto faultRefusal = [&](int recordLine, int faultLine, const QString& reason) {
        if (countRestOfLine(tokenizer.lineNumber())) {
            if (const std::optional<QString> message = layoutRefusal()) {
                return *message;
            }
        }
        return refusal(recordsRead, recordLine, faultLine, reason);
    };

    while (tokenizer.nextToken() != TextTokenizer::EndOfStream) {
        const int recordLine = tokenizer.lineNumber();
        if (recordsRead == maxRecords) {
            return refusal(recordsRead, recordLine, recordLine,
                QStringLiteral("the table holds more than %1 records").arg(maxRecords));
        }
        TextTableRecord record;
        record.number = recordsRead;
        record.line = recordLine;
        double julianDate = 0.0;
        for (int i = 0; i < recordSize; ++i) {
            const TextTokenizer::TokenKind kind = i == 0 ? tokenizer.currentToken() : tokenizer.nextToken();
            if (kind == TextTokenizer::EndOfStream) {
                // A short record at the end leaves the last group of lines open.
                return layoutRefusal().value_or(
                    refusal(recordsRead, recordLine, recordLine, QStringLiteral("the file ends within the record")));
            }
            if (kind == TextTokenizer::Error) {
                // The rest of the line is not read: its layout is not judged.
                return refusal(recordsRead, recordLine, tokenizer.lineNumber(), notANumber(tokenizer));
            }
            const int line = tokenizer.lineNumber();
            layout.count(line);
            if (!isNumber(kind)) {
                return faultRefusal(recordLine, line, notANumber(tokenizer));
            }
            if (i == 0) {
                julianDate = tokenizer.numberValue();
            } else {
                record.values[std::size_t(i - 1)] = tokenizer.numberValue();
            }
        }
        record.time = (julianDate - kJ2000JulianDate) * kSecondsPerDay;

        bool finite = std::isfinite(record.time);
        for (int i = 0; i < format.valueCount; ++i) {
            finite = finite && std::isfinite(record.values[std::size_t(i)]);
        }
        if (!finite) {
            return faultRefusal(recordLine, recordLine, QStringLiteral("a value is not finite"));
        }
        if (record.time < minimumSimulationTime() || record.time > maximumSimulationTime()) {
            return faultRefusal(recordLine, recordLine,
                QStringLiteral("Julian date %1 lies outside the program's dates, 0001-01-01 to 9999-01-01; a record "
                               "begins with a Julian date (TDB)")
                    .arg(QString::number(julianDate, 'g', 16)));
        }
        if (format.check) {
            const QString problem = format.check(record);
            if (!problem.isEmpty()) {
                return faultRefusal(recordLine, recordLine, problem);
            }
        }
        if (format.timesIncrease && previousTime && record.time < *previousTime) {
            return faultRefusal(recordLine, recordLine, QStringLiteral("time earlier than the previous record's"));
        }
        // A zero time step would divide the velocity estimates and the angular
        // velocity of the end pair by zero.
        if (format.timesIncrease && previousTime && record.time == *previousTime) {
            warn(QStringLiteral("Warning in %1, record %2 (line %3): same time as the previous record; dropped")
                     .arg(QLatin1String(format.name), QString::number(recordsRead), QString::number(recordLine)));
        } else {
            add(record);
            previousTime = record.time;
        }
        ++recordsRead;
    }
    return QString();
}

QString noRecordRefusal(const TextTableFormat& format)
{
    return QStringLiteral("Error in %1: the file holds no record").arg(QLatin1String(format.name));
}

bool readTextTableFile(QIODevice& file, const QString& path, const TextTableFormat& format, qint64 maxRecords,
    const std::function<void(const TextTableRecord&)>& add, TextTableMessages* messages)
{
    bool anyRecord = false;
    const QString error = readTextTable(
        file, format, maxRecords,
        [&](const TextTableRecord& record) {
            anyRecord = true;
            add(record);
        },
        [&](const QString& warning) { reportTextTableWarning(warning, path, messages); });
    if (!error.isEmpty()) {
        reportTextTableError(error, path, messages);
        return false;
    }
    if (!anyRecord && messages) {
        reportTextTableError(noRecordRefusal(format), path, messages);
        return false;
    }
    return true;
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
