#include "spice/mapped_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spice {

namespace {

// The innermost guarded read of this thread. Initial-exec TLS, so that the
// signal handler reads it without a call that could allocate.
__attribute__((tls_model("initial-exec"))) thread_local MappedFile::Guard* t_activeGuard = nullptr;

// The handler that was in place before ours, for faults that are not ours.
struct sigaction g_previousHandler;
long g_pageSize = 4096;

} // namespace

MappedFile::Guard::Guard(const void* start, std::size_t size)
    : m_start(start)
    , m_size(size)
    , m_outer(t_activeGuard)
{
    t_activeGuard = this;
    // The reads that follow must not be moved before the guard is in place.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

MappedFile::Guard::~Guard()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_activeGuard = m_outer;
}

void MappedFile::onBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard* guard = t_activeGuard; guard != nullptr; guard = guard->m_outer) {
        const auto start = reinterpret_cast<std::uintptr_t>(guard->m_start);
        if (address < start || address - start >= guard->m_size) {
            continue;
        }
        // The page is gone from the file: put a page of zeros in its place,
        // so that the faulting read completes, and let the reader know.
        const std::uintptr_t page = address & ~static_cast<std::uintptr_t>(g_pageSize - 1);
        void* zeros = mmap(reinterpret_cast<void*>(page), static_cast<std::size_t>(g_pageSize), PROT_READ,
            MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            guard->m_faulted = 1;
            return;
        }
        break;
    }
    if (g_previousHandler.sa_flags & SA_SIGINFO) {
        g_previousHandler.sa_sigaction(signal, info, context);
        return;
    }
    if (g_previousHandler.sa_handler != SIG_DFL && g_previousHandler.sa_handler != SIG_IGN) {
        g_previousHandler.sa_handler(signal);
        return;
    }
    // Returning re-executes the faulting access, which now ends the program as it would have without us.
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof defaultAction);
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGBUS, &defaultAction, nullptr);
}

void MappedFile::installBusErrorHandler()
{
    // Once, when the first file is mapped; handlers installed earlier (sanitizers, fuzzers) get the faults that are not
    // ours.
    static const bool installed = [] {
        g_pageSize = sysconf(_SC_PAGESIZE);
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &MappedFile::onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previousHandler) == 0;
    }();
    (void)installed;
}

std::unique_ptr<MappedFile> MappedFile::open(const std::string& path, std::string& error)
{
    installBusErrorHandler();
    // Non-blocking, so that a pipe put in the file's place cannot stall the open.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = std::string("it could not be opened for reading (") + std::strerror(errno) + ")";
        return nullptr;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        error = "it is not a regular file";
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* bytes = nullptr;
    if (size > 0) {
        bytes = mmap(nullptr, size, PROT_READ, MAP_SHARED, descriptor, 0);
        if (bytes == MAP_FAILED) {
            const int reason = errno;
            ::close(descriptor);
            error = std::string("it could not be mapped into memory (") + std::strerror(reason) + ")";
            return nullptr;
        }
    }
    // The mapping keeps the file; the descriptor is not needed any more.
    ::close(descriptor);
    return std::unique_ptr<MappedFile>(new MappedFile(bytes, size));
}

MappedFile::~MappedFile()
{
    if (m_size > 0) {
        munmap(const_cast<void*>(m_bytes), m_size);
    }
}

} // namespace spice
