/*
 * Makes files that a careless reader would hang on or misread, and checks that a loader refuses
 * each of them in time and with the right message. expectEachRefused() builds a numbered set of
 * paths and runs the loader on each through finishesBeforeDeadline(), which uses a thread of its
 * own. FIFO paths are remembered in m_fifos and the one writing end in m_writer, so that
 * releaseReaders() can free a thread stuck on any of them.
 */
#include "tests/support/hostile_files.h"

#include "tests/support/qt_message_capture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Long enough for a sanitised build on a busy machine to open and refuse a file.
constexpr std::chrono::seconds kDeadline(60);

} // namespace

HostileFiles::HostileFiles(const QString& directory)
    : m_directory(directory)
{
}

HostileFiles::~HostileFiles()
{
    releaseReaders();
}

QString HostileFiles::fifoWithoutWriter(const QString& name)
{
    const QString path = QDir(m_directory).filePath(name);
    // mkfifo fails when the name exists, so a name can be used just once in a directory.
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
    m_fifos << path;
    return path;
}

QString HostileFiles::fifoHolding(const QString& name, const QByteArray& bytes)
{
    const QString path = fifoWithoutWriter(name);
    // m_writer holds a single descriptor, so an earlier writer must be closed by releaseReaders()
    // before another FIFO is filled.
    EXPECT_LT(m_writer, 0) << "one writing FIFO per HostileFiles";
    // Opening a FIFO for reading and writing does not wait for a partner on Linux.
    m_writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(m_writer, 0) << path.toStdString();
    // The descriptor does not block, so bytes beyond the pipe's capacity give a short count and a
    // failed expectation rather than a hang.
    EXPECT_EQ(::write(m_writer, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    return path;
}

QString HostileFiles::directory(const QString& name)
{
    const QString path = QDir(m_directory).filePath(name);
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

QString HostileFiles::emptyFile(const QString& name)
{
    const QString path = QDir(m_directory).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    return path;
}

QString HostileFiles::sparseFile(const QString& name, qint64 size)
{
    const QString path = QDir(m_directory).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size)) << path.toStdString();
    return path;
}

QString HostileFiles::link(const QString& name, const QString& target)
{
    const QString path = QDir(m_directory).filePath(name);
    EXPECT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0)
        << path.toStdString();
    return path;
}

void HostileFiles::releaseReaders()
{
    // Once the last writer is gone, a reader waiting in read() gets the end of the file after the
    // held bytes.
    if (m_writer >= 0) {
        ::close(m_writer);
        m_writer = -1;
    }
    for (const QString& fifo : m_fifos) {
        // Without blocking, this open fails when nobody has the FIFO open for reading, so a
        // negative result means that no reader needs freeing. Otherwise it completes a reader's
        // pending open(), and the close that follows gives that reader the end of the file.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
}

bool HostileFiles::finishesBeforeDeadline(const std::function<void()>& load)
{
    std::packaged_task<void()> task(load);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool finished = done.wait_for(kDeadline) == std::future_status::ready;
    if (!finished) {
        releaseReaders();
    }
    // The thread has to end before this returns, since load may refer to the caller's local
    // variables and destroying an unjoined thread would terminate the process.
    thread.join();
    return finished;
}

void HostileFiles::expectEachRefused(const std::function<bool(const QString&)>& load,
    const std::function<QString(const QString& path, const QString& reason)>& message, const QByteArray& pipeBytes,
    const QString& suffix, qint64 maxBytes)
{
    // A FIFO holding bytes keeps its writer until released, so each set releases the one before.
    releaseReaders();
    // The number keeps names apart when the function is called again on one object: with the
    // suffix ".dat" the first FIFO is "silent1.dat", then "silent2.dat".
    const QString set = QString::number(++m_sets);
    struct Case {
        const char* name;
        QString path;
        QString reason;
    };
    std::vector<Case> cases = {
        { "FIFO without a writer", fifoWithoutWriter("silent" + set + suffix), "not a regular file" },
        { "pipe holding data", fifoHolding("pipe" + set + suffix, pipeBytes), "not a regular file" },
        { "directory", directory("folder" + set + suffix), "it is a directory" },
        { "empty file", emptyFile("empty" + set + suffix), "the file is empty" },
        { "file of /proc holding text", link("maps" + set + suffix, "/proc/self/maps"),
            "the file reports a size of 0 but holds data (a special file, such as those under /proc)" },
        // Address 0 of the process is never mapped.
        { "file of /proc failing to read", link("memory" + set + suffix, "/proc/self/mem"),
            QString::fromLocal8Bit(std::strerror(EIO)) },
    };
    if (maxBytes > 0) {
        // One byte over is the smallest size that must be refused: a cap of 1000 gives a file of
        // 1001 bytes.
        cases.push_back({ "file past the cap", sparseFile("large" + set + suffix, maxBytes + 1),
            QStringLiteral("the file is larger than %1 bytes").arg(maxBytes) });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QtMessageCapture messages;
        // Starts as true, so a load that throws before assigning a result still fails the check
        // below.
        bool loaded = true;
        EXPECT_TRUE(finishesBeforeDeadline([&] { loaded = load(c.path); }));
        EXPECT_FALSE(loaded);
        // Comparing the whole list makes a missing message fail as well as an additional one. The
        // loading thread has been joined by now, so its messages are all in.
        EXPECT_EQ(messages.messages(), QStringList { message(c.path, c.reason) });
    }
}

} // namespace testsupport
