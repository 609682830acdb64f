#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <vector>

class QFile;

enum class DataFileOpening {
    Opened,
    // There is no file of that name (nor a folder on its path).
    Unavailable,
    // There is one, but it holds no data to read: it is no regular file (a
    // directory, a FIFO, a device), it is larger than the cap, it cannot be
    // opened or read (no permission, say), or it reports a size of 0 while
    // holding data, as the files of /proc do.
    Refused,
    // A regular file without a byte: some readers take it as a table
    // without entries, the others refuse it.
    Empty,
};

// Opens the named file for reading as a reader of data files needs it: a
// regular file with at least one byte and at most maxBytes. A FIFO without
// a writer or a device never blocks the call: the file is opened without
// waiting and checked before anything reads it. A Qt resource name (":/...")
// is opened as it is. `file` names the path; on failure it stays closed and
// `reason` says why, for a message that names the file: "it is a
// directory", "not a regular file", "the file is larger than <maxBytes>
// bytes", "the file is empty", the system's reason ("Permission denied")
// and, for a special file that reports a size of 0 and holds data, "the
// file reports a size of 0 but holds data (a special file, such as those
// under /proc)".
DataFileOpening openDataFile(QFile& file, QString& reason, qint64 maxBytes = std::numeric_limits<qint64>::max());

// The whole of a data file opened with openDataFile, if it holds at most
// maxBytes. False, with `reason` for a message that names the file, when it
// cannot be opened or read, is refused, or is larger; a larger file is not
// read.
bool readDataFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason);
// The same into a byte vector, sized once to the file and read into in
// place, for readers that hand the bytes on without copying them.
bool readDataFile(const QString& path, qint64 maxBytes, std::vector<unsigned char>& bytes, QString& reason);
