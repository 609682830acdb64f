#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <vector>

class QFile;

enum class DataFileOpening {
    Opened,
    // The file does not exist or cannot be opened for reading.
    Unavailable,
    // It opened, but it is no regular file (a directory, a FIFO, a device)
    // or it is empty, so it cannot hold data.
    Refused,
};

// Opens the named file for reading as a reader of data files needs it: a
// regular file with at least one byte and at most maxBytes. A FIFO without
// a writer or a device never blocks the call: the file is opened without
// waiting and checked before anything reads it. A Qt resource name (":/...")
// is opened as it is. `file` names the path; on failure it stays closed and
// `reason` says why, for a message that names the file (a larger file is
// Refused with "the file is larger than <maxBytes> bytes").
DataFileOpening openDataFile(
    QFile& file, QString& reason, qint64 maxBytes = std::numeric_limits<qint64>::max());

// The whole of a data file opened with openDataFile, if it holds at most
// maxBytes. False, with `reason` for a message that names the file, when it
// cannot be opened or read, is refused, or is larger; a larger file is not
// read.
bool readDataFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason);
// The same into a byte vector, sized once to the file and read into in
// place, for readers that hand the bytes on without copying them.
bool readDataFile(const QString& path, qint64 maxBytes, std::vector<unsigned char>& bytes, QString& reason);
