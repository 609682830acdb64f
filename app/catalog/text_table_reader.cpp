#include "app/catalog/text_table_reader.h"

#include "app/catalog/capped_device.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/text_tokenizer.h"
#include "common/constants.h"

#include <QIODevice>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Lines read past a fault to find how the records after it lie: a record
// wraps over at most as many lines as it has values, seven, and two of them
// show the layout.
constexpr std::size_t LookAheadLines = 16;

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

// Where the lines of a table stop following the layout of its records. Lines
// are grouped from one that begins a record to the first that ends one: a
// line of whole records is a group of its own, a record wrapped over lines a
// group of those lines. The first group tells the layout. When it is one
// line, or one record over several, the table is laid out in lines: every
// group must close, and every record wrapped over lines must lie over them
// as the first such record does (as many lines, as many values on each). A
// first group of several records over several lines runs its records on
// regardless of line ends, and its lines are judged only where all of them
// hold the same count, short of a record. Lines without values are not
// counted.
class LineLayout {
public:
    enum class BreakKind {
        // A line begins a record and is not made up to whole records by the
        // lines after it.
        NoWholeRecords,
        // A line of a wrapped record departs from how the records before it lie.
        UnlikeTheRecordsBefore,
        // Every line holds the same count, short of a record.
        LinesShortOfARecord,
        // A line of the first record departs from how the records after it lie.
        UnlikeTheRecordsAfter,
    };

    struct Break {
        BreakKind kind = BreakKind::NoWholeRecords;
        int line = 0; // the line named: the one that breaks the layout, or the first of the short ones
        int values = 0;
        qint64 record = 0; // the record under way at the line's start
        int recordLine = 0; // the line that record begins on
        int expected = 0; // values the records before (or after) it hold on that line
        std::vector<int> wrapped; // the values on each line of those records
        int lastLine = 0; // the last of the short lines
        qint64 lineCount = 0; // and how many there are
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
            m_current = Line { line, 0, m_values / m_recordSize, m_values % m_recordSize == 0 ? line : m_recordLine };
        }
        if (m_values % m_recordSize == 0) {
            m_recordLine = line;
        }
        ++m_current.values;
        ++m_values;
    }

    // The first line that breaks the layout, counting the current line as
    // whole; none where the lines read follow it, or the table is not laid
    // out in lines.
    std::optional<Break> breakingLine() const
    {
        LineLayout finished = *this;
        finished.finishLine();
        return finished.firstBreak();
    }

    // Whether no line end has yet closed whole records, as where a line of
    // the first record is short or long and every record after it reads
    // shifted.
    bool firstGroupOpen() const { return m_layout == Layout::Unknown && m_values % m_recordSize != 0; }

    // Where the first group never closed: the lines after it (`later`, the
    // values on each line read past the current one) may show how the table
    // lies, each record over the same lines with the same counts, twice at
    // least up to the last line read. The first line that departs from that
    // is named; none where the lines show no such layout or hold whole
    // records before it.
    std::optional<Break> departureFromLaterLines(const std::vector<int>& later) const
    {
        LineLayout finished = *this;
        finished.finishLine();
        if (finished.m_unclosedCut) {
            return std::nullopt;
        }
        std::vector<int> counts;
        for (const Line& line : finished.m_unclosed) {
            counts.push_back(line.values);
        }
        counts.insert(counts.end(), later.begin(), later.end());
        const std::size_t known = finished.m_unclosed.size();
        const std::size_t total = counts.size();
        qint64 valuesBefore = 0;
        for (std::size_t start = 1; start < total; ++start) {
            valuesBefore += counts[start - 1];
            std::vector<int> pattern;
            int sum = 0;
            for (std::size_t i = start; i < total && sum < m_recordSize; ++i) {
                pattern.push_back(counts[i]);
                sum += counts[i];
            }
            const std::size_t period = pattern.size();
            if (sum != m_recordSize || total - start < 2 * period) {
                continue;
            }
            bool repeats = true;
            for (std::size_t i = start + period; i < total && repeats; ++i) {
                repeats = counts[i] == pattern[(i - start) % period];
            }
            if (!repeats || valuesBefore % m_recordSize == 0) {
                continue;
            }
            for (std::size_t i = 0; i < start && i < known; ++i) {
                if (counts[i] == pattern[i % period]) {
                    continue;
                }
                const Line& line = finished.m_unclosed[i];
                if (period == 1) {
                    return Break { BreakKind::NoWholeRecords, line.line, line.values, line.record, line.recordLine,
                        0, {}, 0, 0 };
                }
                return Break { BreakKind::UnlikeTheRecordsAfter, line.line, line.values, line.record,
                    line.recordLine, pattern[i % period], pattern, 0, 0 };
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    struct Line {
        int line = 0;
        int values = 0;
        qint64 record = 0;
        int recordLine = 0;
    };

    enum class Layout {
        Unknown, // the first group is still open
        InLines,
        RunOn,
    };

    std::optional<Break> firstBreak() const
    {
        if (m_departure) {
            return m_departure;
        }
        if (m_open && !m_followingWrapped) {
            // A first group still open is one line short or long where the
            // line after it holds whole records, or where it is the only one.
            const bool inLines = m_layout == Layout::InLines
                || (m_layout == Layout::Unknown && (m_lines == 1 || m_secondLineValues % m_recordSize == 0));
            if (inLines) {
                return Break { BreakKind::NoWholeRecords, m_open->line, m_open->values, m_open->record,
                    m_open->recordLine, 0, {}, 0, 0 };
            }
        }
        if (m_layout != Layout::InLines && m_lines > 1 && m_sameCount && m_firstLineValues < m_recordSize) {
            return Break { BreakKind::LinesShortOfARecord, m_firstLine, m_firstLineValues, 0, m_firstLine, 0, {},
                m_lastLine, m_lines };
        }
        return std::nullopt;
    }

    void depart(const Line& line, int expected)
    {
        if (!m_departure) {
            m_departure = Break { BreakKind::UnlikeTheRecordsBefore, line.line, line.values, line.record,
                line.recordLine, expected, m_wrapped, 0, 0 };
        }
        m_followingWrapped = 0;
    }

    void finishLine()
    {
        const Line line = m_current;
        if (line.line == 0) {
            return;
        }
        m_current = Line {};
        ++m_lines;
        if (m_lines == 1) {
            m_firstLine = line.line;
            m_firstLineValues = line.values;
        } else if (m_lines == 2) {
            m_secondLineValues = line.values;
        }
        m_sameCount = m_sameCount && line.values == m_firstLineValues;
        m_lastLine = line.line;
        if (m_layout == Layout::Unknown) {
            if (m_unclosed.size() < MaxUnclosedLines) {
                m_unclosed.push_back(line);
            } else {
                m_unclosedCut = true;
            }
        }

        const bool beginsGroup = (m_values - line.values) % m_recordSize == 0;
        const bool endsGroup = m_values % m_recordSize == 0;
        if (beginsGroup) {
            m_groupLines = 0;
            m_groupValues = 0;
            m_groupCounts.clear();
            m_followingWrapped = 0;
            if (!endsGroup && m_layout == Layout::InLines && !m_wrapped.empty()) {
                if (line.values == m_wrapped[0]) {
                    m_followingWrapped = 1;
                } else {
                    depart(line, m_wrapped[0]);
                }
            }
        } else if (m_followingWrapped > 0) {
            if (line.values == m_wrapped[std::size_t(m_followingWrapped)]) {
                ++m_followingWrapped;
            } else {
                depart(line, m_wrapped[std::size_t(m_followingWrapped)]);
            }
        }
        ++m_groupLines;
        m_groupValues += line.values;
        // Only a group of one record can set how wrapped records lie: no
        // more lines than a record has values.
        if (m_groupCounts.size() < std::size_t(m_recordSize)) {
            m_groupCounts.push_back(line.values);
        }

        if (endsGroup) {
            m_open.reset();
            m_followingWrapped = 0;
            closeGroup();
        } else if (!m_open) {
            m_open = line;
        }
    }

    void closeGroup()
    {
        const bool oneRecordWrapped = m_groupLines > 1 && m_groupValues == m_recordSize;
        if (m_layout == Layout::Unknown) {
            m_layout = m_groupLines == 1 || oneRecordWrapped ? Layout::InLines : Layout::RunOn;
        }
        if (m_layout == Layout::InLines && oneRecordWrapped && m_wrapped.empty()) {
            m_wrapped = m_groupCounts;
        }
    }

    int m_recordSize;
    qint64 m_values = 0;
    int m_recordLine = 0;
    Line m_current;
    Layout m_layout = Layout::Unknown;
    qint64 m_lines = 0;
    int m_firstLine = 0;
    int m_firstLineValues = 0;
    int m_secondLineValues = 0;
    int m_lastLine = 0;
    bool m_sameCount = true;
    // The group under way.
    qint64 m_groupLines = 0;
    qint64 m_groupValues = 0;
    std::vector<int> m_groupCounts;
    std::optional<Line> m_open;
    // How many lines of the group under way lie as those of the first
    // wrapped record, while they do; 0 otherwise.
    int m_followingWrapped = 0;
    std::vector<int> m_wrapped;
    std::optional<Break> m_departure;
    // The lines of the first group while it is open. A broken first record
    // shows within a few lines; past this many the table runs on.
    static constexpr std::size_t MaxUnclosedLines = 1024;
    std::vector<Line> m_unclosed;
    bool m_unclosedCut = false;
};

} // namespace

QString readTextTable(QIODevice& device, const TextTableFormat& format, qint64 maxRecords, qint64 maxBytes,
    const std::function<void(const TextTableRecord&)>& add, const std::function<void(const QString&)>& warn)
{
    const int recordSize = format.valueCount + 1;
    CappedDevice capped(device, maxBytes);
    skipByteOrderMark(capped);
    TextTokenizer tokenizer(&capped);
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
    const QString recordHolds
        = QStringLiteral("a record of a %1 file holds %2").arg(QLatin1String(format.suffix), QString::number(recordSize));
    // The refusal of the first line that breaks the layout, if one does;
    // where no line end has closed whole records, the lines after the
    // current one (up to LookAheadLines of them) may show the layout.
    const auto layoutRefusal = [&](bool readAhead) -> std::optional<QString> {
        std::optional<LineLayout::Break> broken = layout.breakingLine();
        if (!broken && layout.firstGroupOpen()) {
            // The token read last, past the line of the fault, is not counted yet.
            std::vector<int> later;
            int line = 0;
            for (TextTokenizer::TokenKind kind = tokenizer.currentToken(); readAhead
                 && kind != TextTokenizer::EndOfStream && kind != TextTokenizer::Error && later.size() <= LookAheadLines;
                 kind = tokenizer.nextToken()) {
                if (later.empty() || tokenizer.lineNumber() != line) {
                    line = tokenizer.lineNumber();
                    later.push_back(0);
                }
                ++later.back();
            }
            // The last line may be cut by the cap on lines read.
            if (later.size() > LookAheadLines) {
                later.pop_back();
            }
            broken = layout.departureFromLaterLines(later);
        }
        if (!broken) {
            return std::nullopt;
        }
        const QString line = QString::number(broken->line);
        switch (broken->kind) {
        case LineLayout::BreakKind::NoWholeRecords:
            break;
        case LineLayout::BreakKind::UnlikeTheRecordsBefore:
        case LineLayout::BreakKind::UnlikeTheRecordsAfter: {
            QStringList counts;
            for (int count : broken->wrapped) {
                counts.append(QString::number(count));
            }
            const QString last = counts.takeLast();
            return refusal(broken->record, broken->recordLine, broken->line,
                QStringLiteral("line %1 holds %2 where the records %3 it hold %4: they lie over lines of %5 and "
                               "%6 numbers; %7")
                    .arg(line, numbersWords(broken->values),
                        broken->kind == LineLayout::BreakKind::UnlikeTheRecordsBefore ? QStringLiteral("before")
                                                                                      : QStringLiteral("after"),
                        QString::number(broken->expected), counts.join(QStringLiteral(", ")), last, recordHolds));
        }
        case LineLayout::BreakKind::LinesShortOfARecord:
            return refusal(broken->record, broken->recordLine, broken->recordLine,
                QStringLiteral("lines %1 %2 %3 hold %4 each; %5")
                    .arg(line, broken->lineCount == 2 ? QStringLiteral("and") : QStringLiteral("to"),
                        QString::number(broken->lastLine), numbersWords(broken->values), recordHolds));
        }
        return refusal(broken->record, broken->recordLine, broken->recordLine,
            QStringLiteral("line %1 holds %2; %3").arg(line, numbersWords(broken->values), recordHolds));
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
            if (const std::optional<QString> message = layoutRefusal(true)) {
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
                return layoutRefusal(false).value_or(
                    refusal(recordsRead, recordLine, recordLine, QStringLiteral("the file ends within the record")));
            }
            if (kind == TextTokenizer::Error) {
                // The rest of the line is not read: its layout is not judged.
                return refusal(recordsRead, recordLine, tokenizer.lineNumber(),
                    capped.failed() ? capped.errorString() : notANumber(tokenizer));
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
                record.resolutions[std::size_t(i - 1)] = tokenizer.numberResolution();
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
    qint64 maxBytes, const std::function<void(const TextTableRecord&)>& add, TextTableMessages* messages)
{
    bool anyRecord = false;
    const QString error = readTextTable(
        file, format, maxRecords, maxBytes,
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
