#include "app/catalog/data_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tooLargeReason(qint64 maxBytes)
{
    return QStringLiteral("the file is larger than %1 bytes").arg(maxBytes);
}

QString emptyReason()
{
    return QStringLiteral("the file is empty");
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Files of /proc and /sys report a size of 0 whatever they hold, and reading
// them may give data or fail: one byte read tells an empty file from them.
// They are refused either way, since their size cannot bound a reader.
DataFileOpening sizeZeroFile(int descriptor, QString& reason)
{
    char byte = 0;
    const ssize_t got = ::read(descriptor, &byte, 1);
    if (got == 0) {
        reason = emptyReason();
        return DataFileOpening::Empty;
    }
    reason = got < 0 ? systemReason(errno)
                     : QStringLiteral("the file reports a size of 0 but holds data (a special file, such as those "
                                      "under /proc)");
    return DataFileOpening::Refused;
}

} // namespace

DataFileOpening openDataFile(QFile& file, QString& reason, qint64 maxBytes)
{
    // Resources are compiled into the program: neither FIFOs nor devices.
    if (file.fileName().startsWith(QLatin1Char(':'))) {
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
            return DataFileOpening::Unavailable;
        }
        if (file.size() == 0) {
            reason = emptyReason();
            file.close();
            return DataFileOpening::Empty;
        }
        if (file.size() > maxBytes) {
            reason = tooLargeReason(maxBytes);
            file.close();
            return DataFileOpening::Refused;
        }
        return DataFileOpening::Opened;
    }
    const QByteArray path = QFile::encodeName(file.fileName());
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        reason = systemReason(error);
        return error == ENOENT || error == ENOTDIR ? DataFileOpening::Unavailable : DataFileOpening::Refused;
    }
    struct stat status;
    DataFileOpening refusal = DataFileOpening::Refused;
    if (::fstat(descriptor, &status) != 0) {
        reason = systemReason(errno);
    } else if (!S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? QStringLiteral("it is a directory") : QStringLiteral("not a regular file");
    } else if (status.st_size == 0) {
        refusal = sizeZeroFile(descriptor, reason);
    } else if (status.st_size > maxBytes) {
        reason = tooLargeReason(maxBytes);
    } else {
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0
            && file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            return DataFileOpening::Opened;
        }
        reason = file.errorString();
    }
    ::close(descriptor);
    return refusal;
}

namespace {

// Reads the whole file into bytes, which has resize() and data(), once the
// file has passed openDataFile and the cap.
template <typename Bytes>
bool readWholeDataFile(const QString& path, qint64 maxBytes, Bytes& bytes, QString& reason)
{
    QFile file(path);
    // A QByteArray holds at most INT_MAX bytes.
    const qint64 largest = qint64(std::min<std::uint64_t>(
        std::uint64_t(std::numeric_limits<typename Bytes::size_type>::max()), std::uint64_t(maxBytes)));
    if (openDataFile(file, reason, largest) != DataFileOpening::Opened) {
        return false;
    }
    const qint64 size = file.size();
    bytes.resize(static_cast<typename Bytes::size_type>(size));
    auto* target = reinterpret_cast<char*>(bytes.data());
    qint64 done = 0;
    while (done < size) {
        const qint64 got = file.read(target + done, size - done);
        if (got <= 0) {
            // Cut short while it was read.
            reason = got < 0 ? file.errorString() : QStringLiteral("the file ended early");
            return false;
        }
        done += got;
    }
    return true;
}

} // namespace

bool readDataFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& reason)
{
    return readWholeDataFile(path, maxBytes, bytes, reason);
}

bool readDataFile(const QString& path, qint64 maxBytes, std::vector<unsigned char>& bytes, QString& reason)
{
    return readWholeDataFile(path, maxBytes, bytes, reason);
}
