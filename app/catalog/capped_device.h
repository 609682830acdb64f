#pragma once

#include <QIODevice>

// Holds a file to the bytes it was opened under: reads its source up to
// maxBytes and fails the read past them while the source holds more, so a
// file that grows while it is read is not read past its cap. The source
// stays open and owned by the caller; after a failed read errorString()
// says why ("the file grew while it was read and is larger than N bytes",
// or the source's own reason) and every later read fails too.
class CappedDevice : public QIODevice {
public:
    CappedDevice(QIODevice& source, qint64 maxBytes);

    bool isSequential() const override { return true; }
    // A failed read is not the end of the file.
    bool atEnd() const override { return !m_failed && QIODevice::atEnd(); }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail(const QString& reason);

    QIODevice& m_source;
    qint64 m_maxBytes;
    qint64 m_read = 0;
    bool m_failed = false;
};
