#pragma once

#include <cstddef>
#include <string>

namespace spice {

enum class KernelKind { Text, Meta, Spk, Ck, Pck, Ek, Dsk, Unknown };

// What the first bytes of a file say it is: the file type word of binary
// kernels ("DAF/SPK ", the older "NAIF/DAF" whose kind the DAF file record
// tells), transfer files, or anything else, which can only be a text kernel.
struct KernelFileIdentity {
    enum class Architecture { Text, Daf, Das, Transfer };

    Architecture architecture = Architecture::Text;
    KernelKind kind = KernelKind::Text;
    // The file type word as written, trailing blanks removed ("DAF/SPK", "NAIF/DAF").
    std::string idWord;
    // Byte order of a DAF's numbers, from its file record.
    bool bigEndian = false;
};

// Identifies a file from its first bytes (up to one 1024-byte DAF file record).
KernelFileIdentity identifyKernelFile(const unsigned char* bytes, std::size_t count);

// "text", "meta-kernel", "SPK", "CK", "PCK", "EK", "DSK" or "unknown".
const char* kernelKindName(KernelKind kind);

} // namespace spice
