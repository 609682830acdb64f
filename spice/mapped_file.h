#pragma once

#include <csignal>
#include <cstddef>
#include <memory>
#include <string>

namespace spice {

// A regular file mapped read-only into memory, for random reads that cost no
// system call. The mapping follows the file on disk: a file replaced by a
// rename keeps the mapped contents, one rewritten in place shows the new
// bytes, and one that shrinks makes reads past its new end raise SIGBUS.
// Reads made through read() are guarded against that: the missing pages read
// as zeros, read() reports the fault, and from then on the file counts as
// damaged and every read fails. (Bytes past the new end within its last page
// read as zeros without a fault, as the system gives them.)
class MappedFile {
public:
    // Maps the whole file; null with the reason in `error` when it cannot be
    // opened, is not a regular file, or cannot be mapped.
    static std::unique_ptr<MappedFile> open(const std::string& path, std::string& error);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's size when it was mapped.
    std::size_t size() const { return m_size; }

    // Calls read(bytes) with the file's first byte (reads must stay within
    // size() bytes); false when the file was found shorter than when it was
    // mapped, during this read or an earlier one.
    template <class Read> bool read(Read&& read) const
    {
        if (m_damaged) {
            return false;
        }
        Guard guard(m_bytes, m_size);
        read(static_cast<const unsigned char*>(m_bytes));
        m_damaged = guard.faulted();
        return !m_damaged;
    }

    // Marks the calling thread as reading [start, start + size) until it goes
    // out of scope, so that the bus error handler can tell its faults from others.
    class Guard {
    public:
        Guard(const void* start, std::size_t size);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool faulted() const { return m_faulted != 0; }

    private:
        friend class MappedFile;
        const void* m_start;
        std::size_t m_size;
        Guard* m_outer;
        volatile std::sig_atomic_t m_faulted = 0;
    };

private:
    MappedFile(const void* bytes, std::size_t size)
        : m_bytes(bytes)
        , m_size(size)
    {
    }

    static void onBusError(int signal, siginfo_t* info, void* context);
    static void installBusErrorHandler();

    const void* m_bytes;
    std::size_t m_size;
    mutable bool m_damaged = false;
};

} // namespace spice
