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

} // namespace

DataFileOpening openDataFile(QFile& file, QString& reason, qint64 maxBytes)
{
    // Resources are compiled into the program: neither FIFOs nor devices.
    if (file.fileName().startsWith(QLatin1Char(':'))) {
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
            return DataFileOpening::Unavailable;
        }
        if (file.size() == 0 || file.size() > maxBytes) {
            reason = file.size() == 0 ? QStringLiteral("the file is empty") : tooLargeReason(maxBytes);
            file.close();
            return DataFileOpening::Refused;
        }
        return DataFileOpening::Opened;
    }
    const QByteArray path = QFile::encodeName(file.fileName());
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return DataFileOpening::Unavailable;
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return DataFileOpening::Unavailable;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? QStringLiteral("it is a directory") : QStringLiteral("not a regular file");
        ::close(descriptor);
        return DataFileOpening::Refused;
    }
    if (status.st_size == 0 || status.st_size > maxBytes) {
        reason = status.st_size == 0 ? QStringLiteral("the file is empty") : tooLargeReason(maxBytes);
        ::close(descriptor);
        return DataFileOpening::Refused;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(descriptor);
        return DataFileOpening::Unavailable;
    }
    return DataFileOpening::Opened;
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
