/*
 * Passes a source's bytes through up to a cap and makes any failure permanent.
 */
#include "app/catalog/capped_device.h"

#include <algorithm>

CappedDevice::CappedDevice(QIODevice& source, qint64 maxBytes)
    : m_source(source)
    , m_maxBytes(maxBytes)
{
    open(QIODevice::ReadOnly);
}

qint64 CappedDevice::readData(char* data, qint64 size)
{
    if (m_failed) {
        return -1;
    }
    // With a cap of 100, a source of exactly 100 bytes ends normally here, while a 101st byte
    // makes the read fail.
    if (m_read == m_maxBytes) {
        char byte = 0;
        const qint64 beyond = m_source.read(&byte, 1);
        if (beyond == 0) {
            return 0;
        }
        return fail(beyond > 0
                ? QStringLiteral("the file grew while it was read and is larger than %1 bytes").arg(m_maxBytes)
                : m_source.errorString());
    }
    // The clamp keeps m_read from passing the cap, so the equality test above suffices.
    const qint64 got = m_source.read(data, std::min(size, m_maxBytes - m_read));
    if (got < 0) {
        return fail(m_source.errorString());
    }
    m_read += got;
    return got;
}

qint64 CappedDevice::fail(const QString& reason)
{
    m_failed = true;
    setErrorString(reason);
    return -1;
}
