/*
 * Gives tests paths inside a temporary directory and writes files there; a failed open or short
 * write fails the running test, yet the path is still returned.
 */
#include "tests/support/scratch_directory.h"

#include <QFile>

#include <gtest/gtest.h>

namespace testsupport {

QString ScratchDirectory::path(const QString& name) const
{
    return m_directory.filePath(name);
}

QString ScratchDirectory::write(const QString& name, const QByteArray& bytes)
{
    const QString filePath = path(name);
    // Closed when the function returns, so a caller can open the path at once and find the bytes
    // flushed.
    QFile file(filePath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << filePath.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return filePath;
}

} // namespace testsupport
