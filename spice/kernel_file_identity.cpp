/*
 * Tells what kind of kernel a file is from its first bytes, which the caller has already read. The
 * first eight are compared with the transfer, DAF and DAS words in turn, and bytes that match none
 * leave the default result, a text kernel. A DAF also has its byte order and two summary counts
 * read from the file record; the counts settle the kind when the word itself names none. The
 * functions share no state, so they can be called in any order.
 */
#include "spice/kernel_file_identity.h"

#include "spice/text_utilities.h"

#include <cstdint>
#include <cstring>

namespace spice {

namespace {

// DAF file record: ND and NI at bytes 8 and 12, the byte order word at 88.
constexpr std::size_t kNdOffset = 8;
constexpr std::size_t kNiOffset = 12;
constexpr std::size_t kFormatOffset = 88;

// Builds the number from its most significant byte down, so the result does not depend on the
// machine's own byte order: 02 00 00 00 gives 2 as little-endian and 33554432 as big-endian. The
// caller must make sure that four bytes are there.
std::int32_t readInt32(const unsigned char* bytes, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned char byte = bigEndian ? bytes[i] : bytes[3 - i];
        value = (value << 8) | byte;
    }
    return static_cast<std::int32_t>(value);
}

// The bounds every DAF's summary format obeys.
bool plausibleSummaryFormat(std::int32_t nd, std::int32_t ni)
{
    // Two integers share the room of one double, hence the rounding up: 2 doubles and 6 integers
    // take 2 + 3 = 5 of the 125 places.
    return nd >= 0 && nd <= 124 && ni >= 2 && ni <= 250 && nd + (ni + 1) / 2 <= 125;
}

bool readSummaryFormat(
    const unsigned char* bytes, std::size_t count, bool& bigEndian, std::int32_t& nd, std::int32_t& ni)
{
    if (count < kNiOffset + 4) {
        return false;
    }
    if (count >= kFormatOffset + 8) {
        const std::string format(reinterpret_cast<const char*>(bytes + kFormatOffset), 8);
        if (format == "BIG-IEEE" || format == "LTL-IEEE") {
            bigEndian = format == "BIG-IEEE";
            nd = readInt32(bytes + kNdOffset, bigEndian);
            ni = readInt32(bytes + kNiOffset, bigEndian);
            return plausibleSummaryFormat(nd, ni);
        }
    }
    // Files older than the byte order word: the order that gives sound counts.
    for (bool big : { false, true }) {
        // At most one order can pass. A sound ni fits in the lowest byte, so the wrong order moves
        // it to the top one: 6 becomes 100663296, far above 250.
        nd = readInt32(bytes + kNdOffset, big);
        ni = readInt32(bytes + kNiOffset, big);
        if (plausibleSummaryFormat(nd, ni)) {
            bigEndian = big;
            return true;
        }
    }
    return false;
}

} // namespace

KernelFileIdentity identifyKernelFile(const unsigned char* bytes, std::size_t count)
{
    KernelFileIdentity identity;
    // A file of fewer than eight bytes gives a shorter head, which the comparisons below handle as
    // a mismatch; an empty file therefore ends up as text.
    const std::string head(reinterpret_cast<const char*>(bytes), count < 8 ? count : 8);
    const std::string word = trimRight(head);
    if (head.compare(0, 6, "DAFETF") == 0 || head.compare(0, 6, "DASETF") == 0) {
        identity.architecture = KernelFileIdentity::Architecture::Transfer;
        identity.kind = KernelKind::Unknown;
        identity.idWord = head.substr(0, 6);
        return identity;
    }
    if (word.compare(0, 4, "DAF/") == 0 || word == "NAIF/DAF") {
        identity.architecture = KernelFileIdentity::Architecture::Daf;
        identity.idWord = word;
        identity.kind = KernelKind::Unknown;
        std::int32_t nd = 0;
        std::int32_t ni = 0;
        // Done for each DAF because it also sets the byte order. Unsound counts do not reject the
        // file here; they just keep a "NAIF/DAF" file at kind Unknown.
        const bool sound = readSummaryFormat(bytes, count, identity.bigEndian, nd, ni);
        const std::string type = word.substr(word.find('/') + 1);
        if (type == "SPK") {
            identity.kind = KernelKind::Spk;
        } else if (type == "CK") {
            identity.kind = KernelKind::Ck;
        } else if (type == "PCK") {
            identity.kind = KernelKind::Pck;
        } else if (word == "NAIF/DAF" && sound) {
            // Before type words, SPK summaries had 2 doubles and 6 integers, binary PCK ones 2 and 5.
            if (nd == 2 && ni == 6) {
                identity.kind = KernelKind::Spk;
            } else if (nd == 2 && ni == 5) {
                identity.kind = KernelKind::Pck;
            }
        }
        return identity;
    }
    if (word.compare(0, 4, "DAS/") == 0 || word == "NAIF/DAS") {
        identity.architecture = KernelFileIdentity::Architecture::Das;
        identity.idWord = word;
        const std::string type = word.substr(word.find('/') + 1);
        identity.kind = type == "EK" ? KernelKind::Ek : type == "DSK" ? KernelKind::Dsk : KernelKind::Unknown;
        return identity;
    }
    return identity;
}

const char* kernelKindName(KernelKind kind)
{
    switch (kind) {
    case KernelKind::Text:
        return "text";
    case KernelKind::Meta:
        return "meta-kernel";
    case KernelKind::Spk:
        return "SPK";
    case KernelKind::Ck:
        return "CK";
    case KernelKind::Pck:
        return "PCK";
    case KernelKind::Ek:
        return "EK";
    case KernelKind::Dsk:
        return "DSK";
    case KernelKind::Unknown:
        break;
    }
    return "unknown";
}

} // namespace spice
