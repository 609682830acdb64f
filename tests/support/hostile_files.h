#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// Paths that a reader of named data files must refuse without blocking or
// allocating from what they claim: FIFOs, directories and empty files, made
// in a directory of the caller's.
class HostileFiles {
public:
    explicit HostileFiles(const QString& directory);
    ~HostileFiles();
    HostileFiles(const HostileFiles&) = delete;
    HostileFiles& operator=(const HostileFiles&) = delete;

    // A FIFO that no process writes to: opening it for reading waits for ever.
    QString fifoWithoutWriter(const QString& name);
    // A FIFO that already holds `bytes` (at most a pipe buffer) and stays open
    // for writing while this object lives, so a reader sees them and then waits.
    QString fifoHolding(const QString& name, const QByteArray& bytes);
    QString directory(const QString& name);
    QString emptyFile(const QString& name);
    // A file of `size` bytes, all a hole: it costs no disk, read it would.
    QString sparseFile(const QString& name, qint64 size);
    // A symbolic link to `target`, such as a file of /proc, which reports a
    // size of 0 whatever it holds.
    QString link(const QString& name, const QString& target);

    // Ends every wait of a reader on these FIFOs, in open() or in read(): each
    // gets a writer that leaves at once, and the held bytes lose theirs.
    void releaseReaders();

    // Runs `load` on a thread of its own and returns whether it finished
    // within a generous deadline. When it did not, releaseReaders() lets it
    // finish, so that the test fails rather than hangs.
    bool finishesBeforeDeadline(const std::function<void()>& load);

    // Loads a FIFO without a writer, a FIFO holding `pipeBytes`, a directory,
    // an empty file and links to two files of /proc that report a size of 0,
    // one holding text (the process's maps) and one that cannot be read from
    // its start (its memory), each through `load` (true when it returned an
    // object), and expects each refused before the deadline with the one
    // debug message `message`(path, reason), the reasons being "not a
    // regular file", "it is a directory", "the file is empty", "the file
    // reports a size of 0 but holds data (a special file, such as those under
    // /proc)" and the system's text of EIO. With a
    // reader's cap `maxBytes`, a sparse file one byte larger is refused too,
    // with "the file is larger than <maxBytes> bytes". The names end in
    // `suffix`, for readers that choose a format by it.
    void expectEachRefused(const std::function<bool(const QString&)>& load,
        const std::function<QString(const QString& path, const QString& reason)>& message,
        const QByteArray& pipeBytes, const QString& suffix = QString(), qint64 maxBytes = 0);

private:
    QString m_directory;
    int m_sets = 0;
    QStringList m_fifos;
    int m_writer = -1;
};

} // namespace testsupport
