/*
 * Writes small DAF files in memory, sound or deliberately damaged, and checks how they are opened,
 * listed, read and released. Some tests hold a DafFile directly, through the fixture's open helper
 * or DafFile::open, while others go through the toolkit's load, search and unload calls.
 * sampleWriter and word share one formula for the contents, so a value read back tells which array
 * and index it came from. Damage to the structure must be refused at opening, whereas a file
 * shortened afterwards must fail when it is read. Tests that expect a failure take the error
 * before they go on to the next step.
 */
#include "spice/daf_file.h"

#include "SpiceUsr.h"
#include "spice/binary_kernel_readers.h"
#include "spice/daf_array.h"
#include "spice/kernel_file_identity.h"
#include "spice/kernel_registry.h"

#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

using spice::DafFile;

namespace {

constexpr int kArrays = 30;
constexpr int kWordsPerArray = 200;

// Indices stay below 200, so no two arrays share a value. The quarter is exact in binary, which
// lets tests compare with equality, and it keeps the value from passing as a whole-number count.
double word(int array, int index)
{
    return array * 1000.0 + index + 0.25;
}

// 30 SPK-like arrays of 200 words: two summary records, arrays across record boundaries.
testsupport::DafWriter sampleWriter(bool bigEndian, bool oldStyle = false)
{
    // Two doubles and six integers pack into 2 + 3 = 5 words. A summary record has 125 words after
    // its three control words, room for 25 summaries, so 30 arrays need a second record with the
    // last five.
    testsupport::DafWriter writer(oldStyle ? "NAIF/DAF" : "DAF/SPK", 2, 6, bigEndian);
    writer.setOldStyle(oldStyle);
    for (int a = 0; a < kArrays; ++a) {
        std::vector<double> words;
        for (int w = 0; w < kWordsPerArray; ++w) {
            words.push_back(word(a, w));
        }
        // Only four of the six integers are given here. The last two are the array's first and
        // last word addresses, which depend on the file's layout.
        writer.addArray({ -1e6 * a, 1e6 * a + 0.5 }, { 1000 + a, -a, 1, 2 }, "ARRAY " + std::to_string(a), words);
    }
    return writer;
}

class DafFileTest : public testsupport::SpiceToolkitFixture {
protected:
    std::unique_ptr<DafFile> open(
        const std::string& name, const std::string& bytes, std::size_t maxArrays = DafFile::kMaxArrays)
    {
        const std::string path = writeFile(name, bytes);
        // Identification sees at most the first 1024 bytes, the file record, and the minimum keeps
        // it inside the buffer when a test passes fewer.
        const spice::KernelFileIdentity identity = spice::identifyKernelFile(
            reinterpret_cast<const unsigned char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1024));
        return DafFile::open(path, identity, maxArrays);
    }

    // Writes in the host's byte order, so the file being changed must have that order too. The
    // damaged cases start from the little-endian sample.
    static void putInteger(std::string& bytes, std::size_t offset, int value)
    {
        std::memcpy(&bytes[offset], &value, 4);
    }
    static void putDouble(std::string& bytes, std::size_t offset, double value)
    {
        std::memcpy(&bytes[offset], &value, 8);
    }

    // The handle kdata_c gives the loaded binary kernel of that name; 0 when none.
    static SpiceInt handleOf(const std::string& path)
    {
        SpiceInt count = 0;
        ktotal_c("ALL", &count);
        // kdata_c counts loaded kernels from zero, so the last valid index is count - 1.
        for (SpiceInt which = 0; which < count; ++which) {
            char file[512];
            char type[8];
            char source[8];
            SpiceInt handle = 0;
            SpiceBoolean found = SPICEFALSE;
            kdata_c(which, "ALL", sizeof file, sizeof type, sizeof source, file, type, source, &handle, &found);
            if (found && file == path) {
                return handle;
            }
        }
        return 0;
    }
};

} // namespace

TEST_F(DafFileTest, SummariesNamesAndWordsReadBackInEitherByteOrder)
{
    // Ties the two writers' outputs together: the big-endian file is the little-endian one with
    // its numbers swapped, so both orders below hold the same data.
    ASSERT_EQ(sampleWriter(true).bytes(), testsupport::swapDafByteOrder(sampleWriter(false).bytes()));
    struct Case {
        bool bigEndian;
        bool oldStyle;
    };
    // The old-style files carry no byte-order word, so the order has to be found from other
    // contents of the file record and still be reported correctly.
    for (const Case c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } }) {
        SCOPED_TRACE(std::string(c.bigEndian ? "big" : "little") + (c.oldStyle ? ", no byte-order word" : ""));
        const std::unique_ptr<DafFile> file = open("sample.bsp", sampleWriter(c.bigEndian, c.oldStyle).bytes());
        ASSERT_NE(file, nullptr) << takeError().longMessage;
        EXPECT_EQ(file->bigEndian(), c.bigEndian);
        EXPECT_EQ(file->internalName(), "ORRELIS TEST FILE");
        ASSERT_EQ(file->summaries().size(), static_cast<std::size_t>(kArrays));
        for (int a = 0; a < kArrays; ++a) {
            const spice::DafSummary& summary = file->summaries()[static_cast<std::size_t>(a)];
            EXPECT_EQ(summary.doubles, (std::vector<double> { -1e6 * a, 1e6 * a + 0.5 }));
            ASSERT_EQ(summary.integers.size(), 6u);
            EXPECT_EQ(summary.integers[0], 1000 + a);
            EXPECT_EQ(summary.integers[1], -a);
            EXPECT_EQ(summary.name, "ARRAY " + std::to_string(a));
            // Both addresses are inclusive, hence the + 1: an array from word 641 to word 840 has
            // 200 words.
            EXPECT_EQ(summary.lastAddress() - summary.firstAddress() + 1, kWordsPerArray);
        }
        // Words 100 to 299 of array 7 and the start of array 8 span several records.
        const spice::DafSummary& seventh = file->summaries()[7];
        // Starts at index 100 of array 7 and runs through 150 words of array 8. It relies on the
        // arrays lying back to back, with no padding between them.
        std::vector<double> values(250);
        ASSERT_TRUE(file->readDoubles(seventh.firstAddress() + 100, 250, values.data()));
        for (int i = 0; i < 250; ++i) {
            // At i = 99 the value is the last of array 7, word(7, 199), and at i = 100 it is the
            // first of array 8, word(8, 0).
            EXPECT_EQ(values[static_cast<std::size_t>(i)], i < 100 ? word(7, 100 + i) : word(8, i - 100)) << i;
        }
    }
}

TEST_F(DafFileTest, DamagedFilesFailWithAClearMessage)
{
    const testsupport::DafWriter writer = sampleWriter(false);
    const std::string good = writer.bytes();
    const std::size_t firstSummaryRecord = writer.summaryRecordOffset(0);
    const std::size_t secondSummaryRecord = writer.summaryRecordOffset(1);
    // Integers 5 and 6 of the first summary: the array's first and last addresses.
    const std::size_t firstFirstAddress = firstSummaryRecord + 24 + 16 + 16;
    // The offset is 24 bytes of control words, 16 of doubles and five 4-byte integers, so the last
    // address sits 60 bytes into the summary record.
    const std::size_t firstLastAddress = firstSummaryRecord + 24 + 16 + 20;
    struct Case {
        const char* what;
        std::string bytes;
        const char* shortMessage;
        const char* inLongMessage;
    };
    // Each case changes its own copy of the good file, so one kind of damage does not carry over
    // into the next.
    auto changed = [&good](auto change) {
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    // Three doubles and six integers are a valid DAF layout, so this file fails only because an
    // SPK needs two and six.
    testsupport::DafWriter wrongFormat("DAF/SPK", 3, 6);
    wrongFormat.addArray({ 0, 1, 2 }, { 1, 2, 1, 2 }, "THREE DOUBLES", { 1, 2, 3 });
    // A record holds 128 words, so word 400 is in record 4 (385 to 512) and word 600 in record 5
    // (513 to 640). A count of 26 would need 3 + 26 * 5 = 133 words, more than a record has.
    // Writing 2 as the second summary record's forward pointer leads back to the first. Byte 76 of
    // the file record holds the number of the first summary record, and byte 8 the count of
    // doubles in a summary.
    const Case cases[] = {
        { "truncated in its last array", good.substr(0, good.size() - 3000), "SPICE(FILECORRUPTED)", "truncated" },
        { "shorter than a file record", good.substr(0, 500), "SPICE(FILECORRUPTED)", "fewer than the 1024" },
        { "cut after its first summary record", good.substr(0, 2048), "SPICE(FILECORRUPTED)", "name record" },
        { "first summary record outside", changed([](std::string& b) { putInteger(b, 76, 99); }),
            "SPICE(FILECORRUPTED)", "record 99" },
        { "summary records in a loop", changed([&](std::string& b) { putDouble(b, secondSummaryRecord, 2.0); }),
            "SPICE(FILECORRUPTED)", "loops" },
        { "too many summaries in a record",
            changed([&](std::string& b) { putDouble(b, firstSummaryRecord + 16, 26.0); }), "SPICE(FILECORRUPTED)",
            "summary count 26" },
        { "summary count not a number", changed([&](std::string& b) {
             // NaN compares false with any bound, so a check that only asks whether the count is
             // too small or too large would let it through.
             putDouble(b, firstSummaryRecord + 16, std::numeric_limits<double>::quiet_NaN());
         }),
            "SPICE(FILECORRUPTED)", "control words" },
        { "array ending before it starts", changed([&](std::string& b) { putInteger(b, firstLastAddress, 10); }),
            "SPICE(FILECORRUPTED)", "spans words" },
        { "array ending past the file", changed([&](std::string& b) { putInteger(b, firstLastAddress, 2000000000); }),
            "SPICE(FILECORRUPTED)", "spans words" },
        // Summary records are records 2 and 4, each followed by its name record.
        { "array over the file record", changed([&](std::string& b) { putInteger(b, firstFirstAddress, 1); }),
            "SPICE(FILECORRUPTED)", "overlap the file record" },
        { "array over a summary record", changed([&](std::string& b) { putInteger(b, firstFirstAddress, 400); }),
            "SPICE(FILECORRUPTED)", "overlap summary record 4" },
        { "array over a name record", changed([&](std::string& b) { putInteger(b, firstFirstAddress, 600); }),
            "SPICE(FILECORRUPTED)", "overlap name record 5" },
        { "copied as text", changed([](std::string& b) { b[699 + 9] = ' '; }), "SPICE(FILECORRUPTED)",
            "FTP validation string" },
        { "impossible summary format", changed([](std::string& b) { putInteger(b, 8, 200); }), "SPICE(FILECORRUPTED)",
            "no DAF can have" },
        { "summaries of the wrong size for an SPK", wrongFormat.bytes(), "SPICE(INVALIDFORMAT)", "2 and 6" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("damaged.bsp", c.bytes);
        // Here loading itself must fail, before any array is read, and the message must name the
        // file.
        EXPECT_FALSE(load(path));
        const std::string message = expectError(c.shortMessage);
        EXPECT_NE(message.find(c.inLongMessage), std::string::npos) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
}

// Each array listed costs memory and a segment reader whatever its data: a
// chain of summary records is read only up to the cap.
TEST_F(DafFileTest, FilesListingMoreArraysThanTheCapAreRefused)
{
    testsupport::DafWriter writer = sampleWriter(false);
    // Gives each summary a record of its own, so counting the arrays means following the chain
    // from record to record.
    writer.setSummariesPerRecord(1);
    const std::string bytes = writer.bytes();
    // The count is read under the default cap and then used as the limit, so the test does not
    // depend on a fixed number.
    const std::size_t arrays = open("sample.bsp", bytes)->summaries().size();
    ASSERT_GT(arrays, 1u);
    // The cap is inclusive: a file with exactly that many arrays opens, and lowering the cap by
    // one refuses it.
    EXPECT_NE(open("sample.bsp", bytes, arrays), nullptr);
    EXPECT_EQ(open("sample.bsp", bytes, arrays - 1), nullptr);
    EXPECT_NE(expectError("SPICE(NOTSUPPORTED)").find("it lists more than " + std::to_string(arrays - 1) + " arrays"),
        std::string::npos);
}

TEST_F(DafFileTest, ReadsOutsideTheFileOrTheArrayAreRefused)
{
    const std::unique_ptr<DafFile> file = open("sample.bsp", sampleWriter(false).bytes());
    ASSERT_NE(file, nullptr);
    double value = 0.0;
    // Word addresses start at 1, so 0 is already outside. The last valid address is wordCount()
    // itself, so two words from there run one past the end while one word still fits.
    EXPECT_FALSE(file->readDoubles(0, 1, &value));
    expectError("SPICE(DAFBADADDRESS)");
    EXPECT_FALSE(file->readDoubles(file->wordCount(), 2, &value));
    expectError("SPICE(DAFBADADDRESS)");
    EXPECT_TRUE(file->readDoubles(file->wordCount(), 1, &value));

    const spice::DafSummary& summary = file->summaries()[3];
    const spice::DafArray array(*file, summary.firstAddress(), summary.lastAddress(), "test array");
    // Offsets in a DafArray count from zero at the array's start, unlike file addresses, so
    // kWordsPerArray - 1 is its last word.
    EXPECT_TRUE(array.read(kWordsPerArray - 1, 1, &value));
    EXPECT_EQ(value, word(3, kWordsPerArray - 1));
    // The second word belongs to array 4 and exists in the file, so DafFile alone would read it.
    // The array's own bounds are what refuse it, with a segment error naming the array.
    EXPECT_FALSE(array.read(kWordsPerArray - 1, 2, &value));
    EXPECT_NE(expectError("SPICE(INVALIDSEGMENT)").find("test array"), std::string::npos);
    std::int64_t count = 0;
    // The last word of array 3 is 3 * 1000 + 199 + 0.25 = 3199.25. It is neither a whole number
    // nor within 0 to 1000, so it cannot serve as a count.
    EXPECT_FALSE(array.readCountFromEnd(1, 0, 1000, "state count", count));
    EXPECT_NE(expectError("SPICE(INVALIDSEGMENT)").find("state count is 3199.25"), std::string::npos);
}

TEST_F(DafFileTest, AFileThatShrinksAfterLoadingFailsToRead)
{
    const std::string bytes = sampleWriter(false).bytes();
    const std::string path = writeFile("shrinking.bsp", bytes);
    const spice::KernelFileIdentity identity
        = spice::identifyKernelFile(reinterpret_cast<const unsigned char*>(bytes.data()), 1024);
    const std::unique_ptr<DafFile> file = DafFile::open(path, identity);
    ASSERT_NE(file, nullptr);
    // 8 KB leaves 1024 words. Array 29 has 29 * 200 = 5800 data words before it, so it lies wholly
    // beyond the new end.
    std::filesystem::resize_file(path, 8 * 1024);
    std::vector<double> values(kWordsPerArray);
    const spice::DafSummary& last = file->summaries().back();
    EXPECT_FALSE(file->readDoubles(last.firstAddress(), kWordsPerArray, values.data()));
    EXPECT_NE(expectError("SPICE(FILEREADFAILED)").find("changed"), std::string::npos);
}

namespace {

// The descriptors this process holds, and the mappings of one file.
std::size_t openDescriptorCount()
{
    std::size_t count = 0;
    // The iteration holds a descriptor of its own, which is counted too. It is there at every
    // call, so comparing two counts remains valid.
    for (auto entry = std::filesystem::directory_iterator("/proc/self/fd");
         entry != std::filesystem::directory_iterator(); ++entry) {
        ++count;
    }
    return count;
}

std::size_t mappingCount(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    for (std::string line; std::getline(maps, line);) {
        // Matches the path anywhere in the line, since the other columns of /proc/self/maps hold
        // addresses, permissions and the inode.
        count += line.find(path) != std::string::npos ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(DafFileTest, LoadingAndUnloadingManyTimesLeavesNoMappingOrDescriptor)
{
    const std::string path = writeFile("reloaded.bsp", sampleWriter(false).bytes());
    ASSERT_TRUE(load(path));
    EXPECT_EQ(mappingCount(path), 1u);
    // One full cycle runs before the descriptors are counted, so anything opened once at the first
    // load is not mistaken for a leak.
    unload_c(path.c_str());
    const std::size_t descriptors = openDescriptorCount();
    // One cycle more than the registry holds kernels: an unload that kept the
    // kernel's entry would make the last load fail.
    for (std::size_t i = 0; i <= spice::KernelRegistry::kMaxKernels; ++i) {
        furnsh_c(path.c_str());
        unload_c(path.c_str());
    }
    // The toolkit's error status stays set until it is reset, so one check after the loop catches
    // a failure in any cycle.
    EXPECT_FALSE(failed_c()) << takeError().longMessage;
    EXPECT_EQ(mappingCount(path), 0u);
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(DafFileTest, AKernelTruncatedAfterLoadingFailsToReadAndStaysFailed)
{
    // Cut to 16 KB: array 29 lies past the new end, array 2 before it.
    const std::string bytes = sampleWriter(true).bytes();
    const std::string path = writeFile("truncated-later.bsp", bytes);
    const spice::KernelFileIdentity identity
        = spice::identifyKernelFile(reinterpret_cast<const unsigned char*>(bytes.data()), 1024);
    const std::unique_ptr<DafFile> file = DafFile::open(path, identity);
    ASSERT_NE(file, nullptr);
    const spice::DafSummary& last = file->summaries().back();
    const spice::DafSummary& early = file->summaries()[2];
    std::vector<double> values(kWordsPerArray);
    // Reads array 2 while the file is whole. An earlier success with the same words must not make
    // them readable again after the file has shrunk.
    ASSERT_TRUE(file->readDoubles(early.firstAddress(), kWordsPerArray, values.data()));
    EXPECT_EQ(values.back(), word(2, kWordsPerArray - 1));

    std::filesystem::resize_file(path, 16 * 1024);
    // 16 KB is 2048 words. This read of array 29 beyond them is where the shortening is noticed.
    EXPECT_FALSE(file->readDoubles(last.firstAddress(), kWordsPerArray, values.data()));
    const std::string message = expectError("SPICE(FILEREADFAILED)");
    EXPECT_NE(message.find("changed since it was loaded"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    // Once found shorter, the file is not trusted for the words it still has either.
    EXPECT_FALSE(file->readDoubles(early.firstAddress(), kWordsPerArray, values.data()));
    expectError("SPICE(FILEREADFAILED)");
}

TEST_F(DafFileTest, ALoadedFileIsSearchedArrayByArrayInEitherByteOrder)
{
    spice::installBinaryKernelReaders();
    for (const bool bigEndian : { false, true }) {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        const std::string path = writeFile(bigEndian ? "big.bsp" : "little.bsp", sampleWriter(bigEndian).bytes());
        ASSERT_TRUE(load(path));
        const SpiceInt handle = handleOf(path);
        // Starts a forward search that daffna_c advances by one array at a time. dafgs_c then
        // gives the packed summary of the current array, so it must follow a daffna_c that found
        // one.
        dafbfs_c(handle);
        SpiceBoolean found = SPICEFALSE;
        for (int a = 0; a < kArrays; ++a) {
            daffna_c(&found);
            ASSERT_TRUE(found) << a;
            SpiceDouble summary[5];
            SpiceDouble doubles[2];
            SpiceInt integers[6];
            dafgs_c(summary);
            // Splits the five packed words into two doubles and six integers. The values must
            // match in both passes, so the packed form has to arrive in the host's byte order.
            dafus_c(summary, 2, 6, doubles, integers);
            ASSERT_FALSE(failed_c()) << takeError().longMessage;
            EXPECT_EQ(std::vector<double>(doubles, doubles + 2), (std::vector<double> { -1e6 * a, 1e6 * a + 0.5 }));
            EXPECT_EQ(std::vector<int>(integers, integers + 4), (std::vector<int> { 1000 + a, -a, 1, 2 })) << a;
            EXPECT_EQ(integers[5] - integers[4] + 1, kWordsPerArray);
        }
        // The call after the last array reports no more and leaves no array current, which is why
        // dafgs_c fails next.
        daffna_c(&found);
        EXPECT_FALSE(found);
        SpiceDouble summary[5];
        dafgs_c(summary);
        expectError("SPICE(NOCURRENTARRAY)");
        unload_c(path.c_str());
        // The search still refers to the kernel just unloaded, so continuing it must give an error
        // and not touch the released file.
        daffna_c(&found);
        expectError("SPICE(NOSUCHHANDLE)");
    }
    // Text kernels have no handle.
    dafbfs_c(0);
    expectError("SPICE(NOSUCHHANDLE)");
}

TEST_F(DafFileTest, AnOddIntegerCountUnpacksWithoutTheFillWord)
{
    spice::installBinaryKernelReaders();
    testsupport::DafWriter writer("DAF/PCK", 2, 5);
    // Three integers are given and the two addresses complete the five. The ten words of data show
    // up as the address span checked below.
    writer.addArray({ 10.0, 20.0 }, { 3000, 17, 2 }, "ORIENTATION", std::vector<double>(10, 1.0));
    const std::string path = writeFile("odd.bpc", writer.bytes());
    ASSERT_TRUE(load(path));
    dafbfs_c(handleOf(path));
    SpiceBoolean found = SPICEFALSE;
    daffna_c(&found);
    ASSERT_TRUE(found);
    // Two doubles and five integers in three words: the fill is set, never left as it was.
    SpiceDouble summary[6] = { -1.0, -1.0, -1.0, -1.0, -1.0, -1.0 };
    dafgs_c(summary);
    SpiceDouble doubles[2];
    // The sixth element is a marker beyond the five integers asked for. If the fill were unpacked
    // as well, -7 would be overwritten.
    SpiceInt integers[6] = { 0, 0, 0, 0, 0, -7 };
    dafus_c(summary, 2, 5, doubles, integers);
    EXPECT_EQ(std::vector<double>(doubles, doubles + 2), (std::vector<double> { 10.0, 20.0 }));
    EXPECT_EQ(std::vector<int>(integers, integers + 3), (std::vector<int> { 3000, 17, 2 }));
    EXPECT_EQ(integers[4] - integers[3] + 1, 10);
    EXPECT_EQ(integers[5], -7);
    // The packed summary takes 2 + 3 = 5 words, so the sixth word must keep its starting value.
    EXPECT_EQ(summary[5], -1.0);
    std::int32_t fill = -1;
    // Skips the two doubles and then five 4-byte integers, 20 bytes, to reach the unused second
    // half of the last word. Copying the bytes avoids reading a double through an integer pointer.
    std::memcpy(&fill, reinterpret_cast<const unsigned char*>(summary + 2) + 5 * sizeof fill, sizeof fill);
    EXPECT_EQ(fill, 0);
}
