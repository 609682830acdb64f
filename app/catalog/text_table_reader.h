#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>

class QIODevice;

// One record of a text table: a Julian date (TDB) and the numbers after it.
struct TextTableRecord {
    static constexpr int MostValues = 6;
    double time = 0.0; // TDB seconds since J2000.0
    std::array<double, MostValues> values {};
    // What a unit of each value's last digit is worth, as written: the value
    // is known to half of it (see TextTokenizer::numberResolution).
    std::array<double, MostValues> resolutions {};
    // Where messages name it: its number, from 0, and the line it begins on.
    qint64 number = 0;
    int line = 0;
};

// What a table holds and how its messages name it.
struct TextTableFormat {
    // As in "Error in <name>, record 4 (line 7)".
    const char* name;
    // As in "a record of a <suffix> file holds 7".
    const char* suffix;
    // Numbers after the Julian date, at most TextTableRecord::MostValues.
    int valueCount;
    // Whether a time before the previous record's is refused and a repeated
    // one dropped with a warning.
    bool timesIncrease;
    // Why a record's values are refused, or an empty string; may be empty.
    std::function<QString(const TextTableRecord&)> check;
};

// Where a table reader's messages go when its caller names the table's item:
// the reader then writes nothing to the debug log, and each message begins
// with the file's path and ": ".
struct TextTableMessages {
    QString error;
    QStringList warnings;
};

// Reads the records of a text table from an open device in file order,
// handing each to `add`; returns the first error, or an empty string when
// the device held whole records only (none at all included). White space
// separates numbers, "#" starts a comment to the end of its line, and a
// UTF-8 byte-order mark at the start is passed over. Records may run across
// lines. A record is counted from 0 and named at the line it begins on,
// "Error in <name>, record 4 (line 7): <reason>", with the line of the fault
// added where it lies further on: "record 4 (line 7), at line 8: ...".
// A Julian date outside the program's dates, 0001-01-01 to 9999-01-01, is
// refused, as is a value that is not finite, a word such as "nan" and what
// only looks like a number (see TextTokenizer). At most maxBytes are read
// from the device: one that holds more, a file that grew since it was
// opened, is refused where the cap is reached.
//
// When a record reads wrong, or the numbers run out within one, the layout
// of the lines before it is judged, and a line that breaks it is named
// instead of the fault it led to. The first group of lines from one that
// begins a record to the first that ends one tells the layout:
// - one line of whole records, or one record wrapped over a few lines: the
//   table is laid out in lines, and every line must begin and end with a
//   record, save those of a record wrapped over lines, which must lie as the
//   first such record does (as many lines, as many numbers on each). Named
//   is the line that departs from that, "record 4 (line 10), at line 12:
//   line 12 holds 2 numbers where the records before it hold 3: they lie
//   over lines of 1, 3 and 3 numbers; a record of a .xyzv file holds 7", or
//   else the first line that begins a record and is not made up to whole
//   records by the lines after it, "record 4 (line 7): line 7 holds 6
//   numbers; a record of a .xyzv file holds 7". So is the first line when
//   the line after it holds whole records, or when it is the only one;
// - no line end closes whole records, as where the first record is the one
//   broken and every record after it reads shifted: up to 16 lines after
//   the fault are read, and where they lie alike, each record over the same
//   lines with the same counts, the first line that departs from that is
//   named: "record 0 (line 1), at line 2: line 2 holds 2 numbers where the
//   records after it hold 3: they lie over lines of 4 and 3 numbers; ...";
// - several records over several lines: the records run on regardless of
//   line ends, and the fault is named as it is, save where every line holds
//   the same count short of a record: "record 0 (line 1): lines 1 to 3 hold
//   2 numbers each; a record of a .rad file holds 3".
// No layout is named for a lexical error, whose line is not read to its end.
// Warnings go to `warn`.
QString readTextTable(QIODevice& device, const TextTableFormat& format, qint64 maxRecords, qint64 maxBytes,
    const std::function<void(const TextTableRecord&)>& add, const std::function<void(const QString&)>& warn);

// Reads the table at the open `file` as readTextTable does, at most maxBytes
// of it, and hands its messages on (see reportTextTableError); false after
// an error. A caller that names the table's item, by giving `messages`, is
// refused a table without a record, as it would show nothing of what the
// item claims; without one, such a table reads as empty.
bool readTextTableFile(QIODevice& file, const QString& path, const TextTableFormat& format, qint64 maxRecords,
    qint64 maxBytes, const std::function<void(const TextTableRecord&)>& add, TextTableMessages* messages);

// The refusal of a table without a record, for a caller that names its item.
QString noRecordRefusal(const TextTableFormat& format);

// Hands a reader's message to the caller's `messages` after the file's path,
// or writes it to the debug log without one when there is no caller to name
// the table's item.
void reportTextTableError(const QString& message, const QString& path, TextTableMessages* messages);
void reportTextTableWarning(const QString& message, const QString& path, TextTableMessages* messages);
