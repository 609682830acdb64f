/*
 * Loads and unloads kernel files and keeps the list of those loaded, in order of priority. A load
 * checks the table and the file, identifies it from its first bytes, and passes it to an installed
 * opener if it is a binary DAF or to the text parser otherwise. Text assignments go to the kernel
 * pool under an owner number that belongs to this one load, which is how an unload finds them
 * again. A meta-kernel is entered first and then loads its listed files through the same path,
 * each marked with the meta-kernel as its source. Failures are signalled where they are found, and
 * the false return merely stops the callers.
 */
#include "spice/kernel_registry.h"

#include "spice/error_subsystem.h"
#include "spice/text_kernel_parser.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace spice {

namespace {

// One DAF file record: enough to tell every kind of kernel apart.
constexpr std::size_t kIdentityBytes = 1024;

const char* const kKernelsToLoad = "KERNELS_TO_LOAD";
const char* const kPathValues = "PATH_VALUES";
const char* const kPathSymbols = "PATH_SYMBOLS";

bool isMetaVariable(const std::string& name)
{
    return name == kKernelsToLoad || name == kPathValues || name == kPathSymbols;
}

std::string listedIn(const std::string& source)
{
    return source.empty() ? std::string() : " (listed in the meta-kernel '" + source + "')";
}

// Joins values ending in the continuation marker "+" with the value after them.
std::vector<std::string> joinContinued(const std::vector<std::string>& values)
{
    // The pieces "/data/ker+" and "nels/a.bsp" give one name, "/data/kernels/a.bsp". A marker on
    // the last value has nothing to join, so what was gathered is kept as it is.
    std::vector<std::string> joined;
    std::string pending;
    bool continuing = false;
    for (const std::string& value : values) {
        std::string piece = trim(value);
        const bool continues = !piece.empty() && piece.back() == '+';
        if (continues) {
            piece.pop_back();
        }
        pending += piece;
        continuing = continues;
        if (!continuing) {
            joined.push_back(pending);
            pending.clear();
        }
    }
    if (continuing) {
        joined.push_back(pending);
    }
    return joined;
}

// Replaces "$SYMBOL" by its path; unknown symbols stay as written.
std::string substituteSymbols(
    const std::string& name, const std::vector<std::string>& symbols, const std::vector<std::string>& paths)
{
    std::string result;
    std::size_t pos = 0;
    while (pos < name.size()) {
        if (name[pos] != '$') {
            result += name[pos++];
            continue;
        }
        // The symbol is the longest run of letters, digits and underscores, so "$ABC" is looked up
        // as ABC and never as AB followed by a C. A lone "$" gives an empty symbol and is copied.
        std::size_t end = pos + 1;
        while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '_')) {
            ++end;
        }
        const std::string symbol = name.substr(pos + 1, end - pos - 1);
        // Case is ignored, and the first match wins if a symbol is listed twice. With KERNELS
        // paired with "/data", "$kernels/a.tls" becomes "/data/a.tls".
        auto match = std::find_if(symbols.begin(), symbols.end(),
            [&symbol](const std::string& candidate) { return toUpper(trim(candidate)) == toUpper(symbol); });
        if (symbol.empty() || match == symbols.end()) {
            result += name.substr(pos, end - pos);
        } else {
            // The index is valid because loadMetaKernel has checked that both lists have the same
            // length. The path goes straight to the result, so a "$" inside it is not substituted
            // again.
            result += paths[static_cast<std::size_t>(match - symbols.begin())];
        }
        pos = end;
    }
    return result;
}

} // namespace

KernelRegistry& KernelRegistry::instance()
{
    static KernelRegistry* const registry = new KernelRegistry;
    return *registry;
}

void KernelRegistry::furnish(const std::string& file)
{
    load(trim(file), std::string());
}

void KernelRegistry::unload(const std::string& file)
{
    removeEntry(trim(file));
}

const LoadedKernel* KernelRegistry::findHandle(int handle) const
{
    // Text kernels and meta-kernels all carry handle 0, so without this test the search would
    // return the first of them.
    if (handle == 0) {
        return nullptr;
    }
    const auto found = std::find_if(
        m_kernels.begin(), m_kernels.end(), [handle](const LoadedKernel& kernel) { return kernel.handle == handle; });
    return found == m_kernels.end() ? nullptr : &*found;
}

void KernelRegistry::setBinaryOpener(KernelKind kind, BinaryOpener opener)
{
    // A kind has one opener at most: installing another replaces it, and installing null makes
    // loadBinary refuse the kind.
    for (auto& entry : m_openers) {
        if (entry.first == kind) {
            entry.second = opener;
            return;
        }
    }
    m_openers.emplace_back(kind, opener);
}

bool KernelRegistry::load(const std::string& file, const std::string& source)
{
    // A reload takes the place of its old entry, so it is allowed even when the table is full.
    const bool reload = std::any_of(
        m_kernels.begin(), m_kernels.end(), [&file](const LoadedKernel& kernel) { return kernel.name == file; });
    if (m_kernels.size() >= kMaxKernels && !reload) {
        signalError("SPICE(KERNELTABLEFULL)",
            "The kernel '" + file + "'" + listedIn(source) + " cannot be loaded: " + std::to_string(kMaxKernels)
                + " kernels are loaded already.");
        return false;
    }

    std::error_code error;
    // The overload with an error code does not throw; a path whose status cannot be found out is
    // reported below as an error instead.
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) {
        signalError("SPICE(NOSUCHFILE)", "The file '" + file + "'" + listedIn(source) + " could not be located.");
        return false;
    }
    // Checked before opening, since directories can behave oddly as streams and opening a named
    // pipe may block.
    if (!std::filesystem::is_regular_file(status)) {
        signalError("SPICE(FILEOPENFAILED)",
            "The file '" + file + "'" + listedIn(source) + " is not a regular file, so it cannot be a kernel.");
        return false;
    }
    std::ifstream input(file, std::ios::binary);
    unsigned char head[kIdentityBytes];
    input.read(reinterpret_cast<char*>(head), sizeof head);
    // A file shorter than 1024 bytes sets both the end and the fail flag, which is fine: gcount
    // tells how much arrived. Failing without reaching the end means that the file did not open or
    // could not be read.
    if (input.bad() || (!input && !input.eof())) {
        signalError("SPICE(FILEOPENFAILED)", "The file '" + file + "'" + listedIn(source) + " could not be read.");
        return false;
    }
    const KernelFileIdentity identity = identifyKernelFile(head, static_cast<std::size_t>(input.gcount()));

    switch (identity.architecture) {
    case KernelFileIdentity::Architecture::Transfer:
        signalError("SPICE(NOTSUPPORTED)",
            "The file '" + file + "'" + listedIn(source) + " is a transfer file (" + identity.idWord
                + "); convert it to a binary kernel before loading it.");
        return false;
    case KernelFileIdentity::Architecture::Das:
        signalError("SPICE(NOTSUPPORTED)",
            "The file '" + file + "'" + listedIn(source) + " is a DAS file (" + identity.idWord
                + "); EK and DSK kernels are not read by this program.");
        return false;
    case KernelFileIdentity::Architecture::Daf:
        return loadBinary(file, source, identity);
    case KernelFileIdentity::Architecture::Text:
        break;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // If the size cannot be determined, the load goes on without the limit. A file of exactly 64
    // MiB is still accepted.
    if (!error && size > kMaxTextKernelBytes) {
        signalError("SPICE(NOTSUPPORTED)",
            "The text kernel '" + file + "'" + listedIn(source) + " holds " + std::to_string(size)
                + " bytes, more than the " + std::to_string(kMaxTextKernelBytes >> 20)
                + " MiB this program reads from a text kernel.");
        return false;
    }
    // A short file has left the fail flag set, and seekg does nothing while it is; the flags must
    // be cleared before going back to the start for the parser.
    input.clear();
    input.seekg(0);
    return loadText(file, source, input);
}

bool KernelRegistry::loadBinary(const std::string& file, const std::string& source, const KernelFileIdentity& identity)
{
    if (identity.kind == KernelKind::Unknown) {
        signalError("SPICE(UNKNOWNKERNELTYPE)",
            "The file '" + file + "'" + listedIn(source) + " is a DAF file (" + identity.idWord
                + ") whose data are not of a kind of kernel: neither SPK, CK nor PCK.");
        return false;
    }
    auto opener = std::find_if(
        m_openers.begin(), m_openers.end(), [&identity](const auto& entry) { return entry.first == identity.kind; });
    if (opener == m_openers.end() || opener->second == nullptr) {
        signalError("SPICE(NOTSUPPORTED)",
            "The file '" + file + "'" + listedIn(source) + " is a binary " + kernelKindName(identity.kind) + " kernel ("
                + identity.idWord + "); binary kernels are not supported yet.");
        return false;
    }
    // The opener runs before the entry is added, so if a reload fails here, the kernel loaded
    // earlier stays in place. The opener has signalled its own error when it returns null.
    std::shared_ptr<BinaryKernel> binary = opener->second(file, identity);
    if (!binary) {
        return false;
    }
    LoadedKernel& entry = addEntry(file, identity.kind, source);
    entry.binary = std::move(binary);
    // Handles count up and are not given out again after an unload, so an old handle finds nothing
    // rather than another file.
    entry.handle = m_nextHandle++;
    return true;
}

bool KernelRegistry::loadText(const std::string& file, const std::string& source, std::istream& input)
{
    TextKernelParser parser(file);
    const bool parsed = parser.parse(input);
    // Either sign is enough: a file type word without control lines passes, and so do control
    // lines without a type word.
    if (!parser.hasControlWords() && parser.idWord().empty()) {
        signalError("SPICE(UNKNOWNKERNELTYPE)",
            "The file '" + file + "'" + listedIn(source)
                + " is not a SPICE kernel: it starts with no file type word (such as KPL/FK or DAF/SPK) and has no "
                  "\\begindata or \\begintext line.");
        return false;
    }
    const auto& assignments = parser.assignments();
    // The type word is not required: a text kernel that assigns KERNELS_TO_LOAD is treated as a
    // meta-kernel too.
    const bool isMeta = parser.idWord() == "KPL/MK"
        || std::any_of(assignments.begin(), assignments.end(),
            [](const TextKernelAssignment& a) { return a.name == kKernelsToLoad; });
    // Tested before the entry is added, so a refused file does not disturb the table. It also
    // stops a meta-kernel that lists itself from loading without end.
    if (isMeta && !source.empty()) {
        signalError("SPICE(RECURSIVELOADING)",
            "The meta-kernel '" + source + "' lists the meta-kernel '" + file
                + "'; a meta-kernel cannot load another meta-kernel.");
        return false;
    }

    // The owner is copied out at once, because the reference from addEntry points into a vector
    // that later loads change. The new number is higher than those before it, and its
    // contributions go to the end of each variable's list.
    const KernelPool::Owner owner = addEntry(file, isMeta ? KernelKind::Meta : KernelKind::Text, source).owner;
    KernelPool& pool = KernelPool::instance();
    for (const TextKernelAssignment& assignment : assignments) {
        // These three steer the loading and stay out of the pool. In a text kernel that is not a
        // meta-kernel, PATH_VALUES and PATH_SYMBOLS are ordinary variables.
        if (isMeta && isMetaVariable(assignment.name)) {
            continue;
        }
        std::string shortMessage;
        std::string longMessage;
        // A refusal ends the load here, but the entry and the assignments already made stay until
        // the file is unloaded or loaded again.
        if (!pool.assign(owner, assignment.name, assignment.op, assignment.values, shortMessage, longMessage)) {
            signalError(shortMessage, longMessage + " The assignment is in the text kernel '" + file + "'.");
            return false;
        }
    }
    // A parse error is signalled after the loop, so the assignments the parser did deliver are in
    // the pool by then.
    if (!parsed) {
        signalError(parser.shortMessage(), parser.longMessage());
        return false;
    }
    return isMeta ? loadMetaKernel(file, parser) : true;
}

bool KernelRegistry::loadMetaKernel(const std::string& file, const TextKernelParser& parser)
{
    std::vector<std::string> values[3];
    const char* const names[3] = { kKernelsToLoad, kPathValues, kPathSymbols };
    for (const TextKernelAssignment& assignment : parser.assignments()) {
        for (int i = 0; i < 3; ++i) {
            if (assignment.name != names[i]) {
                continue;
            }
            if (assignment.values.numeric) {
                signalError("SPICE(TYPEMISMATCH)",
                    std::string("The variable ") + names[i] + " of the meta-kernel '" + file
                        + "' has numeric values; it must list file or path names as strings.");
                return false;
            }
            // Follows the pool's rule, "=" replacing and "+=" extending, since these variables
            // never reach the pool.
            if (assignment.op == KernelPool::Operator::Assign) {
                values[i].clear();
            }
            values[i].insert(values[i].end(), assignment.values.strings.begin(), assignment.values.strings.end());
        }
    }
    const std::vector<std::string> kernels = joinContinued(values[0]);
    const std::vector<std::string> paths = joinContinued(values[1]);
    const std::vector<std::string>& symbols = values[2];
    // This case gets a message of its own; the size test after it catches the other mismatches,
    // including paths without symbols.
    if (!symbols.empty() && paths.empty()) {
        signalError(
            "SPICE(NOPATHVALUE)", "The meta-kernel '" + file + "' defines PATH_SYMBOLS but no PATH_VALUES for them.");
        return false;
    }
    // Paths are counted after continued pieces are joined, so a path split over three strings
    // still pairs with one symbol.
    if (symbols.size() != paths.size()) {
        signalError("SPICE(PATHMISMATCH)",
            "The meta-kernel '" + file + "' has " + std::to_string(symbols.size()) + " PATH_SYMBOLS but "
                + std::to_string(paths.size()) + " PATH_VALUES; they must pair up.");
        return false;
    }
    // The files load after the meta-kernel's own assignments, so they have priority over them. The
    // first failure ends the loop; files loaded before it stay, and unloading the meta-kernel
    // removes them.
    for (const std::string& kernel : kernels) {
        if (!load(substituteSymbols(kernel, symbols, paths), file)) {
            return false;
        }
    }
    return true;
}

LoadedKernel& KernelRegistry::addEntry(const std::string& file, KernelKind kind, const std::string& source)
{
    // A file loaded again leaves its old entry for one at the top.
    removeEntry(file);
    // The source is set anew on each load. A file that came from a meta-kernel and is then
    // furnished directly gets an empty source, so it survives when that meta-kernel is unloaded.
    LoadedKernel entry;
    entry.name = file;
    entry.kind = kind;
    entry.source = source;
    entry.owner = m_nextOwner++;
    m_kernels.push_back(std::move(entry));
    ++m_generation;
    return m_kernels.back();
}

void KernelRegistry::removeEntry(const std::string& file)
{
    auto found = std::find_if(
        m_kernels.begin(), m_kernels.end(), [&file](const LoadedKernel& kernel) { return kernel.name == file; });
    if (found == m_kernels.end()) {
        return;
    }
    // Read now because erasing the entry makes the iterator invalid; the owner is used before the
    // erase for the same reason.
    const bool isMeta = found->kind == KernelKind::Meta;
    KernelPool::instance().removeOwner(found->owner);
    m_kernels.erase(found);
    if (isMeta) {
        // Going backwards keeps the indices right, since an erase moves just the entries already
        // visited. One pass is enough: a listed file cannot be a meta-kernel, so it has no files
        // of its own.
        for (std::size_t i = m_kernels.size(); i-- > 0;) {
            if (m_kernels[i].source == file) {
                KernelPool::instance().removeOwner(m_kernels[i].owner);
                m_kernels.erase(m_kernels.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    ++m_generation;
}

} // namespace spice
