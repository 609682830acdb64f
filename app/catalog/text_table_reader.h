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
// the device held whole records only. White space separates numbers and "#"
// starts a comment to the end of its line. Records are counted from 0 and
// named at the line they begin on: "Error in <name>, record 4 (line 7): ...".
// A table whose first line holds one record (or whose first line is short or
// long by less than a record while its second holds one) is read by its
// lines: a record that runs past its line's end is refused there as short.
// Records may otherwise run across lines. A Julian date outside the
// program's dates, 0001-01-01 to 9999-01-01, is refused, as is a value that
// is not finite. Warnings go to `warn`.
QString readTextTable(QIODevice& device, const TextTableFormat& format, qint64 maxRecords,
    const std::function<void(const TextTableRecord&)>& add, const std::function<void(const QString&)>& warn);

// Hands a reader's message to the caller's `messages` after the file's path,
// or writes it to the debug log without one when there is no caller to name
// the table's item.
void reportTextTableError(const QString& message, const QString& path, TextTableMessages* messages);
void reportTextTableWarning(const QString& message, const QString& path, TextTableMessages* messages);
