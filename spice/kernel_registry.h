#pragma once

#include "spice/kernel_file_identity.h"
#include "spice/kernel_pool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spice {

class DafFile;
class TextKernelParser;

// The data a reader of one kind of binary kernel keeps for a loaded file.
class BinaryKernel {
public:
    virtual ~BinaryKernel() = default;
    // The DAF the kernel's arrays are read from; null for kinds that are not DAFs.
    virtual const DafFile* dafFile() const { return nullptr; }
};

struct LoadedKernel {
    // The name given to furnsh_c, or the resolved name from a meta-kernel.
    std::string name;
    KernelKind kind = KernelKind::Text;
    // The meta-kernel that loaded this one, or empty.
    std::string source;
    // Unique per load; text kernels own their pool assignments under it.
    KernelPool::Owner owner = 0;
    std::shared_ptr<BinaryKernel> binary;
    // The file's handle, unique per load; 0 for text kernels and meta-kernels.
    int handle = 0;
};

// The loaded kernels in priority order (the last loaded wins). Loading a
// file that is already loaded reloads it at the top; unloading removes what
// it brought, and for a meta-kernel the files it loaded.
class KernelRegistry {
public:
    // Opens a binary kernel of one kind; returns null after signalling an error.
    using BinaryOpener = std::shared_ptr<BinaryKernel> (*)(const std::string& path, const KernelFileIdentity& identity);

    // Files that can be loaded at once, as in the toolkit.
    static constexpr std::size_t kMaxKernels = 5000;
    // Larger text kernels are refused before they are read: the pool holds a
    // few MB of values (KernelPool's caps), and the text is read a byte at a
    // time on the caller's thread.
    static constexpr std::uintmax_t kMaxTextKernelBytes = std::uintmax_t(64) << 20;

    static KernelRegistry& instance();

    // Loads a kernel; failures are signalled through the error subsystem.
    void furnish(const std::string& file);
    // Unloads a kernel; a name that is not loaded is ignored.
    void unload(const std::string& file);

    // In load order: the last entry has the highest priority.
    const std::vector<LoadedKernel>& kernels() const { return m_kernels; }
    // The loaded binary kernel with that handle; null when none has it.
    const LoadedKernel* findHandle(int handle) const;
    // Counts loads and unloads, so that readers can keep derived data until the set changes.
    std::uint64_t generation() const { return m_generation; }

    // Installs the reader of a binary kind; without one such files are refused.
    void setBinaryOpener(KernelKind kind, BinaryOpener opener);

private:
    KernelRegistry() = default;

    bool load(const std::string& file, const std::string& source);
    bool loadBinary(const std::string& file, const std::string& source, const KernelFileIdentity& identity);
    bool loadText(const std::string& file, const std::string& source, std::istream& input);
    bool loadMetaKernel(const std::string& file, const TextKernelParser& parser);
    LoadedKernel& addEntry(const std::string& file, KernelKind kind, const std::string& source);
    void removeEntry(const std::string& file);

    std::vector<LoadedKernel> m_kernels;
    std::vector<std::pair<KernelKind, BinaryOpener>> m_openers;
    KernelPool::Owner m_nextOwner = 1;
    int m_nextHandle = 1;
    std::uint64_t m_generation = 0;
};

} // namespace spice
