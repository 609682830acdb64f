#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary directory for files a test writes, removed with it.
class ScratchDirectory {
public:
    QString path(const QString& name) const;
    // Writes the bytes to the named file, replacing it, and returns its path.
    QString write(const QString& name, const QByteArray& bytes);

private:
    QTemporaryDir m_directory;
};

} // namespace testsupport
