/*
 * Exercises kernel loading end to end: each test writes small kernel files to disk, loads them by
 * path, and then checks what the registry lists, what the kernel pool holds and which error was
 * raised. The checks go partly through the C interface (gdpool_c, gcpool_c, ktotal_c, kdata_c,
 * unload_c) and partly straight through the KernelRegistry and KernelPool singletons. Those
 * singletons are shared state, and several tests compare the complete list of loaded kernels, so
 * they count on starting with nothing loaded. A load that is meant to fail is followed by
 * expectError, which checks the short code and hands back the long message.
 */
#include "spice/kernel_registry.h"

#include "SpiceUsr.h"
#include "spice/binary_kernel_readers.h"
#include "spice/kernel_pool.h"
#include "spice/spk_file.h"

#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using spice::KernelKind;
using spice::KernelRegistry;

namespace {

// Helpers that write a file return its path, which is also the key for loading and unloading it.
// The reading helpers are static because they need only the pool and registry singletons.
class KernelRegistryTest : public testsupport::SpiceToolkitFixture {
protected:
    // The numeric values of a pool variable; empty when the pool does not hold it.
    static std::vector<double> numbers(const char* name)
    {
        // There is room for 16 values, so a longer variable comes back cut to its first 16. Tests
        // with larger variables ask the pool for the size or request a single index instead.
        SpiceDouble values[16];
        SpiceInt count = 0;
        SpiceBoolean found = SPICEFALSE;
        gdpool_c(name, 0, 16, &count, values, &found);
        return std::vector<double>(values, values + (found ? count : 0));
    }

    // Looks the name up whatever the type of its values. For string variables such as
    // KERNELS_TO_LOAD this is the stricter check, since numbers() gives nothing for them even when
    // they are present.
    static bool inPool(const char* name) { return spice::KernelPool::instance().find(name) != nullptr; }

    // File names in load order, lowest priority first. Directories are dropped so that
    // expectations do not depend on where the fixture writes its files.
    static std::vector<std::string> loadedNames()
    {
        std::vector<std::string> names;
        for (const spice::LoadedKernel& kernel : KernelRegistry::instance().kernels()) {
            names.push_back(std::filesystem::path(kernel.name).filename().string());
        }
        return names;
    }

    // The newline added after the data ends its last assignment before \begintext, so callers pass
    // bare assignments. The ID word is KPL/FK whatever the extension, which is why d.tpc below is
    // also written with it.
    std::string textKernel(const std::string& name, const std::string& data)
    {
        return writeFile(name, "KPL/FK\n\\begindata\n" + data + "\n\\begintext\n");
    }

    // A file starting with a binary file record: type word, ND and NI little-endian, byte order word.
    std::string binaryFile(const std::string& name, const char* idWord, int nd, int ni, const char* format)
    {
        // One 1024-byte file record, zero except for the fields set here: the type word at byte 0,
        // ND at 8, NI at 12 and the byte order word at 88.
        std::string record(1024, '\0');
        std::memcpy(&record[0], idWord, std::strlen(idWord));
        // Shifting writes the low byte first on any host, so nd = 2 becomes 02 00 00 00. The
        // integers stay little-endian even when the format argument says BIG-IEEE.
        for (int i = 0; i < 4; ++i) {
            record[8 + i] = static_cast<char>((nd >> (8 * i)) & 0xff);
            record[12 + i] = static_cast<char>((ni >> (8 * i)) & 0xff);
        }
        std::memcpy(&record[88], format, std::strlen(format));
        // Two more zero records make the file 3072 bytes long. Its header is plausible but there
        // is no usable summary record behind it, which the spk.tk case relies on to be rejected as
        // corrupted.
        return writeFile(name, record + std::string(2048, '\0'));
    }

    // A sound DAF with no arrays.
    std::string emptyDaf(const std::string& name, const char* idWord, int nd, int ni, bool bigEndian, bool oldStyle)
    {
        testsupport::DafWriter writer(idWord, nd, ni, bigEndian);
        writer.setOldStyle(oldStyle);
        return writeFile(name, writer.bytes());
    }
};

using Values = std::vector<double>;

// A meta-kernel value: the name as quoted pieces of at most 60 characters
// continued with "+", since a string element holds 80 at most.
std::string continued(const std::string& name)
{
    std::string text;
    // A name of 130 characters gives pieces starting at 0, 60 and 120, the first two ending in "+"
    // inside the quotes. A name of exactly 60 gives one piece, because the test for the last piece
    // uses >=, so no continuation is left dangling.
    for (std::size_t pos = 0; pos < name.size(); pos += 60) {
        const bool last = pos + 60 >= name.size();
        // The blank after each closing quote separates elements, so results can be joined directly
        // into one list.
        text += "'" + name.substr(pos, 60) + (last ? "' " : "+' ");
    }
    return text;
}

} // namespace

// Both files assign X, so its value tells which of them has priority: the one loaded last.
TEST_F(KernelRegistryTest, LoadingAgainMovesAFileToTopPriority)
{
    const std::string a = textKernel("a.tf", "X = 1");
    const std::string b = textKernel("b.tf", "X = 2");
    ASSERT_TRUE(load(a));
    ASSERT_TRUE(load(b));
    EXPECT_EQ(numbers("X"), Values { 2 });
    ASSERT_TRUE(load(a));
    EXPECT_EQ(numbers("X"), Values { 1 });
    // Two entries rather than three: the second load moved a.tf to the end instead of listing it
    // twice. One unload is therefore enough to bring b.tf's value back.
    EXPECT_EQ(loadedNames(), (std::vector<std::string> { "b.tf", "a.tf" }));
    unload_c(a.c_str());
    EXPECT_EQ(numbers("X"), Values { 2 });
    unload_c(a.c_str()); // no longer loaded: nothing happens
    EXPECT_FALSE(failed_c());
}

// X is built from three files: 1 and 2 from a, 3 from b, 5 from c. Unloading b first takes a value
// out of the middle, so restoring an earlier state of the pool would not be enough; c's later
// append has to survive.
TEST_F(KernelRegistryTest, UnloadingRemovesExactlyWhatAFileBrought)
{
    const std::string a = textKernel("a.tf", "X = ( 1 2 )\nKEEP = 9");
    const std::string b = textKernel("b.tf", "X += 3\nONLY_B = 4");
    const std::string c = textKernel("c.tf", "X += 5");
    ASSERT_TRUE(load(a) && load(b) && load(c));
    EXPECT_EQ(numbers("X"), (Values { 1, 2, 3, 5 }));

    unload_c(b.c_str());
    EXPECT_EQ(numbers("X"), (Values { 1, 2, 5 }));
    EXPECT_FALSE(inPool("ONLY_B"));
    EXPECT_EQ(numbers("KEEP"), Values { 9 });

    // An append with nothing before it is an assignment.
    unload_c(a.c_str());
    EXPECT_EQ(numbers("X"), Values { 5 });
    EXPECT_FALSE(inPool("KEEP"));
    unload_c(c.c_str());
    EXPECT_FALSE(inPool("X"));
}

TEST_F(KernelRegistryTest, AFailedTextKernelKeepsWhatItReadUntilUnloaded)
{
    const std::string numeric = textKernel("numeric.tf", "NAMES = 1");
    // NAMES already holds a number from numeric.tf, so appending a string fails on the second
    // assignment. GOOD comes before the failure and LATER after it, which shows where reading
    // stopped.
    const std::string broken = textKernel("broken.tf", "GOOD = 1\nNAMES += 'two'\nLATER = 3");
    const std::string syntax = textKernel("syntax.tf", "FIRST = 1\nSECOND = ( 2");
    ASSERT_TRUE(load(numeric));
    EXPECT_FALSE(load(broken));
    EXPECT_NE(expectError("SPICE(TYPEMISMATCH)").find("broken.tf"), std::string::npos);
    EXPECT_EQ(numbers("GOOD"), Values { 1 });
    EXPECT_FALSE(inPool("LATER"));
    EXPECT_FALSE(load(syntax));
    expectError("SPICE(BADASSIGNMENT)");
    EXPECT_EQ(numbers("FIRST"), Values { 1 });
    // A kernel whose load failed can still be unloaded by its path, and that removes the
    // assignments it made before the error. NAMES keeps the value from numeric.tf throughout.
    unload_c(broken.c_str());
    unload_c(syntax.c_str());
    EXPECT_FALSE(inPool("GOOD"));
    EXPECT_FALSE(inPool("FIRST"));
    EXPECT_EQ(numbers("NAMES"), Values { 1 });
}

// The list covers three mechanisms at once: a path symbol, a name split over two elements
// ('$HERE/o+' and 'ne.tf' join to $HERE/one.tf) and a list extended with +=.
TEST_F(KernelRegistryTest, MetaKernelsLoadTheirListWithPathSymbols)
{
    const std::string one = textKernel("one.tf", "ONE = 1");
    const std::string two = textKernel("two.tf", "TWO = 2");
    const std::string alone = textKernel("alone.tf", "ALONE = 3");
    const std::string directory = std::filesystem::path(one).parent_path().string();
    const std::string meta = writeFile("set.tm",
        "KPL/MK\n\\begindata\n"
        "PATH_VALUES = ( "
            + continued(directory)
            + " )\n"
              "PATH_SYMBOLS = ( 'HERE' )\n"
              "KERNELS_TO_LOAD = ( '$HERE/o+', 'ne.tf' )\n"
              "KERNELS_TO_LOAD += '$HERE/two.tf'\n"
              "META_NOTE = 7\n");
    // Loaded first and independently, so it must keep its place in front and survive the unloading
    // of the meta-kernel.
    ASSERT_TRUE(load(alone));
    ASSERT_TRUE(load(meta));
    EXPECT_EQ(numbers("ONE"), Values { 1 });
    EXPECT_EQ(numbers("TWO"), Values { 2 });
    EXPECT_EQ(numbers("META_NOTE"), Values { 7 });
    // The variables that steer loading do not stay in the pool, whereas an ordinary assignment in
    // the same file, META_NOTE, does.
    EXPECT_FALSE(inPool("KERNELS_TO_LOAD"));
    EXPECT_FALSE(inPool("PATH_VALUES"));
    // The meta-kernel is listed before the files it brought in. The indices below follow from this
    // order: 1 is set.tm, and 2 is one.tf, whose source is the meta-kernel's path.
    EXPECT_EQ(loadedNames(), (std::vector<std::string> { "alone.tf", "set.tm", "one.tf", "two.tf" }));
    EXPECT_EQ(KernelRegistry::instance().kernels()[1].kind, KernelKind::Meta);
    EXPECT_EQ(KernelRegistry::instance().kernels()[2].source, meta);

    unload_c(meta.c_str());
    EXPECT_FALSE(inPool("ONE") || inPool("TWO") || inPool("META_NOTE"));
    EXPECT_EQ(loadedNames(), std::vector<std::string> { "alone.tf" });
}

TEST_F(KernelRegistryTest, MetaKernelFailuresStopTheListAndKeepWhatLoaded)
{
    const std::string one = textKernel("one.tf", "ONE = 1");
    const std::string three = textKernel("three.tf", "THREE = 3");
    // Valid as a meta-kernel in itself; it is only being listed inside another one that makes the
    // load fail.
    const std::string inner
        = writeFile("inner.tm", "KPL/MK\n\\begindata\nKERNELS_TO_LOAD = ( " + continued(one) + ")\n");
    struct Case {
        const char* name;
        std::string text;
        const char* shortMessage;
    };
    // In the first two cases the bad entry stands between one.tf and three.tf, so the absence of
    // THREE shows that the list stopped there. The third has a path symbol with no matching value.
    const Case cases[] = {
        { "missing.tm",
            "\\begindata\nKERNELS_TO_LOAD = ( " + continued(one) + "'/nonexistent/two.tf' " + continued(three) + ")\n",
            "SPICE(NOSUCHFILE)" },
        { "nested.tm",
            "\\begindata\nKERNELS_TO_LOAD = ( " + continued(one) + continued(inner) + continued(three) + ")\n",
            "SPICE(RECURSIVELOADING)" },
        { "symbols.tm", "\\begindata\nPATH_SYMBOLS = 'A'\nKERNELS_TO_LOAD = ( " + continued(one) + " )\n",
            "SPICE(NOPATHVALUE)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string meta = writeFile(c.name, c.text);
        EXPECT_FALSE(load(meta));
        expectError(c.shortMessage);
        EXPECT_FALSE(inPool("THREE"));
        // Unloading the failed meta-kernel also takes out one.tf, which leaves each round of the
        // loop with a clean start.
        unload_c(meta.c_str());
        EXPECT_FALSE(inPool("ONE"));
    }
    // Repeats the first case without unloading, to check that ONE stays in the pool after the
    // failure.
    EXPECT_FALSE(load(writeFile("missing2.tm", cases[0].text)));
    EXPECT_NE(expectError("SPICE(NOSUCHFILE)").find("listed in the meta-kernel"), std::string::npos);
    EXPECT_EQ(numbers("ONE"), Values { 1 });
}

TEST_F(KernelRegistryTest, KindComesFromContentsNotFromTheName)
{
    // A text kernel past the cap, all hole after its first line: read, it
    // would be gigabytes of one comment line.
    const std::string huge = writeFile("huge.tpc", "KPL/PCK\n");
    // One byte over the limit, the smallest size that has to be refused.
    std::filesystem::resize_file(huge, KernelRegistry::kMaxTextKernelBytes + 1);
    struct Case {
        std::string path;
        const char* shortMessage; // empty: loads
        const char* inLongMessage; // for files that load, the kind they load as, if binary
    };
    // Extensions are chosen to mislead: text.bsp is a text kernel and loads, while spk.tk is
    // treated as a binary SPK. The failing cases also cover unknown, transfer-format, empty,
    // oversized and absent files, and a directory.
    const Case cases[] = {
        { textKernel("text.bsp", "TEXT_AS_BSP = 1"), "", "" },
        { writeFile("noidword", "\n\\begindata\nNO_ID_WORD = 1\n"), "", "" },
        { binaryFile("spk.tk", "DAF/SPK ", 2, 6, "LTL-IEEE"), "SPICE(FILECORRUPTED)", "first summary record" },
        { emptyDaf("attitude", "DAF/CK", 2, 5, true, false), "SPICE(INVALIDFORMAT)", "holds CK data" },
        // Old files tell SPK from PCK by their summaries: five integers make a PCK.
        { emptyDaf("old.bsp", "NAIF/DAF", 2, 5, false, true), "", "PCK" },
        { binaryFile("comment.bsp", "DAF/QQQ ", 2, 6, "LTL-IEEE"), "SPICE(UNKNOWNKERNELTYPE)", "DAF/QQQ" },
        { binaryFile("shape.bds", "DAS/DSK ", 0, 0, ""), "SPICE(NOTSUPPORTED)", "DAS" },
        { writeFile("transfer.xsp", "DAFETF NAIF DAF ENCODED TRANSFER FILE\n"), "SPICE(NOTSUPPORTED)", "transfer" },
        { writeFile("notes.txt", "KERNELS = 'none'\nJust some text.\n"), "SPICE(UNKNOWNKERNELTYPE)",
            "not a SPICE kernel" },
        { writeFile("empty.tf", ""), "SPICE(UNKNOWNKERNELTYPE)", "not a SPICE kernel" },
        { huge, "SPICE(NOTSUPPORTED)", "more than the 64 MiB" },
        { "/nonexistent/orrelis.tf", "SPICE(NOSUCHFILE)", "could not be located" },
        { std::filesystem::temp_directory_path().string(), "SPICE(FILEOPENFAILED)", "not a regular file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool loaded = load(c.path);
        if (c.shortMessage[0] == '\0') {
            // The streamed part is evaluated only when the expectation fails, so takeError is not
            // called after a successful load.
            EXPECT_TRUE(loaded) << takeError().longMessage;
            if (c.inLongMessage[0] != '\0') {
                // A newly loaded file is at the end of the list, so back() is the one from this
                // case.
                EXPECT_STREQ(spice::kernelKindName(KernelRegistry::instance().kernels().back().kind), c.inLongMessage);
            }
            continue;
        }
        EXPECT_FALSE(loaded);
        const std::string longMessage = expectError(c.shortMessage);
        EXPECT_NE(longMessage.find(c.inLongMessage), std::string::npos) << longMessage;
        // Every refusal has to name the file as well as the reason.
        EXPECT_NE(longMessage.find(c.path), std::string::npos) << longMessage;
    }
    EXPECT_EQ(numbers("TEXT_AS_BSP"), Values { 1 });
    EXPECT_EQ(numbers("NO_ID_WORD"), Values { 1 });
}

TEST_F(KernelRegistryTest, BinaryKindsLoadThroughTheirReader)
{
    struct FakeKernel : spice::BinaryKernel { };
    // Static, so the lambda can count calls without capturing anything.
    static int opened = 0;
    spice::installBinaryKernelReaders();
    // Replaces the SPK opener with one that never looks at the file. This isolates the registry's
    // part: recognising the kind, passing on the identity and keeping the returned object.
    KernelRegistry::instance().setBinaryOpener(
        KernelKind::Spk, [](const std::string&, const spice::KernelFileIdentity& identity) {
            ++opened;
            EXPECT_TRUE(identity.bigEndian);
            return std::shared_ptr<spice::BinaryKernel>(std::make_shared<FakeKernel>());
        });
    const std::string spk = binaryFile("ephemeris", "DAF/SPK ", 2, 6, "BIG-IEEE");
    EXPECT_TRUE(load(spk));
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(KernelRegistry::instance().kernels().size(), 1u);
    EXPECT_EQ(KernelRegistry::instance().kernels()[0].kind, KernelKind::Spk);
    EXPECT_NE(KernelRegistry::instance().kernels()[0].binary, nullptr);
    unload_c(spk.c_str());
    EXPECT_TRUE(KernelRegistry::instance().kernels().empty());
    // The opener table belongs to the registry singleton and outlives this test, so the real SPK
    // reader has to be put back for the tests that follow.
    KernelRegistry::instance().setBinaryOpener(KernelKind::Spk, &spice::SpkFile::open);
}

TEST_F(KernelRegistryTest, ThePoolStopsAtItsCapacity)
{
    // 400000 numbers fit; one more does not.
    std::string zeros;
    // 10000 lines of 20 zeros are 200000 numbers. HALF receives the block twice and so reaches
    // 400000, which leaves no room for OTHER.
    for (int line = 0; line < 10000; ++line) {
        zeros += "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    }
    const std::string big
        = textKernel("big.tf", "HALF = (\n" + zeros + ")\nHALF += (\n" + zeros + ")\nOTHER = 1\nFULL = 2\n");
    EXPECT_FALSE(load(big));
    expectError("SPICE(KERNELPOOLFULL)");
    SpiceInt count = 0;
    SpiceDouble value = 0;
    SpiceBoolean found = SPICEFALSE;
    // Index 399999 is the last of the 400000 values; finding exactly one there shows that both
    // blocks were stored in full.
    gdpool_c("HALF", 399999, 1, &count, &value, &found);
    EXPECT_TRUE(found && count == 1);
    EXPECT_FALSE(inPool("OTHER"));
}

TEST_F(KernelRegistryTest, AppendsTakeLinearTimeAndStopWholeAtTheCapacity)
{
    // Gives the size directly from the pool, with 0 for an absent variable, since numbers() stops
    // at 16 values.
    auto count = [](const char* name) {
        const spice::PoolValues* values = spice::KernelPool::instance().find(name);
        return values ? values->size() : 0u;
    };
    std::string appends = "X = 1\n";
    // One assignment and 100000 single appends make 100001 values. Copying all earlier values on
    // each append would cost billions of element copies here.
    for (int line = 0; line < 100000; ++line) {
        appends += "X += 2\n";
    }
    const std::string first = textKernel("appends.tf", appends);
    ASSERT_TRUE(load(first));
    ASSERT_EQ(count("X"), 100001u);
    EXPECT_EQ(spice::KernelPool::instance().find("X")->numbers.back(), 2.0);

    // The second file fills the pool to its last number; its next append does not fit.
    std::string zeros;
    // Adds 299999 zeros, which with the 100001 values already loaded is exactly 400000. A line
    // break after every twentieth keeps the lines short.
    for (int i = 1; i <= 400000 - 100001; ++i) {
        zeros += i % 20 == 0 ? "0\n" : "0 ";
    }
    const std::string second = textKernel("full.tf", "X += ( " + zeros + ")\nX += ( 7 7 )\nLATER = 1\n");
    EXPECT_FALSE(load(second));
    EXPECT_NE(expectError("SPICE(KERNELPOOLFULL)").find("the values of X do not fit"), std::string::npos);
    // What came before the failing line stays; the failing line added nothing.
    EXPECT_EQ(count("X"), 400000u);
    // The last value is a zero from the append that fitted, not a 7 from the one that was refused.
    EXPECT_EQ(spice::KernelPool::instance().find("X")->numbers.back(), 0.0);
    EXPECT_FALSE(inPool("LATER"));

    // Unloading takes out the second file's appends and nothing else.
    unload_c(second.c_str());
    EXPECT_EQ(count("X"), 100001u);
    unload_c(first.c_str());
    EXPECT_FALSE(inPool("X"));
}

// Four kernels are loaded in the order text, SPK, PCK, text, and then queried by kind. The " text
// spk" case shows that letter case and extra blanks in the request do not matter, and that results
// follow load order rather than the order of the kinds requested.
TEST_F(KernelRegistryTest, LoadedKernelsAreListedByKindInLoadOrder)
{
    spice::installBinaryKernelReaders();
    const std::string frames = textKernel("a.tf", "X = 1");
    const std::string ephemeris = emptyDaf("b.bsp", "DAF/SPK", 2, 6, false, false);
    const std::string orientation = emptyDaf("c.bpc", "DAF/PCK", 2, 5, true, false);
    const std::string constants = textKernel("d.tpc", "Y = 1");
    for (const std::string& file : { frames, ephemeris, orientation, constants }) {
        ASSERT_TRUE(load(file)) << file;
    }
    struct Case {
        const char* kind;
        std::vector<std::string> files;
        std::vector<std::string> types;
    } cases[] = {
        { "ALL", { frames, ephemeris, orientation, constants }, { "TEXT", "SPK", "PCK", "TEXT" } },
        { " text  spk", { frames, ephemeris, constants }, { "TEXT", "SPK", "TEXT" } },
        { "PCK", { orientation }, { "PCK" } },
        { "CK DSK EK META", {}, {} },
        { "NONSENSE", {}, {} },
    };
    std::vector<int> handles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SpiceInt count = -1;
        ktotal_c(c.kind, &count);
        EXPECT_EQ(count, static_cast<SpiceInt>(c.files.size()));
        // Runs from -1 to count inclusive, so the index just outside each end is asked for as well
        // and must come back as not found without raising an error.
        for (SpiceInt which = -1; which <= count; ++which) {
            char file[256];
            char type[8];
            char source[256];
            SpiceInt handle = -1;
            // Starts as true so that an out-of-range call has to clear it actively.
            SpiceBoolean found = SPICETRUE;
            kdata_c(which, c.kind, sizeof file, sizeof type, sizeof source, file, type, source, &handle, &found);
            ASSERT_FALSE(failed_c());
            const bool listed = which >= 0 && which < count;
            ASSERT_EQ(found, listed ? SPICETRUE : SPICEFALSE) << which;
            if (!listed) {
                continue;
            }
            const std::size_t index = static_cast<std::size_t>(which);
            EXPECT_EQ(file, c.files[index]);
            EXPECT_EQ(type, c.types[index]);
            // These files were loaded directly; only a file brought in by a meta-kernel has a
            // source.
            EXPECT_STREQ(source, "");
            // Binary files have handles of their own; text kernels none.
            if (c.types[index] == "TEXT") {
                EXPECT_EQ(handle, 0);
            } else {
                EXPECT_GT(handle, 0);
                handles.push_back(handle);
            }
        }
    }
    // Each binary file is seen twice, once under ALL and once under a narrower request, so four
    // handles are collected. Exactly two distinct ones means that a file's handle is the same in
    // every query and differs between files.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()) - handles.begin(), 2);
}

TEST_F(KernelRegistryTest, CharacterVariablesAreReadFromAnIndexCutToTheirRoom)
{
    ASSERT_TRUE(load(textKernel("names.tf",
        "TKFRAME_-9_RELATIVE = 'J2000'\nWORDS = ( 'ALPHA' 'BETA' 'GAMMA' )\n"
        "WORDS += 'A LONGER WORD  '\nNUMBER = 3\n")));
    struct Case {
        const char* name;
        int start;
        int room;
        bool found;
        std::vector<std::string> values;
    };
    // The fourth word is stored as 'A LONGER WORD' with trailing blanks and comes back as "A
    // LONGER", the eight characters that fit before the terminator. A start past the end, index 9
    // of four values, still counts as found but yields no values.
    const Case cases[] = {
        { "TKFRAME_-9_RELATIVE", 0, 4, true, { "J2000" } },
        { "WORDS", 0, 8, true, { "ALPHA", "BETA", "GAMMA", "A LONGER" } },
        // From an index, as much as the room takes; before the start counts as the start.
        { "WORDS", 1, 2, true, { "BETA", "GAMMA" } },
        { "WORDS", -3, 1, true, { "ALPHA" } },
        { "WORDS", 9, 2, true, {} },
        // Names are matched without trailing blanks; numbers and absent names are not found.
        { "WORDS   ", 3, 1, true, { "A LONGER" } },
        { "NUMBER", 0, 1, false, {} },
        { "ABSENT", 0, 1, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
        // Nine characters a value, terminator included, so that longer values are cut.
        char values[8][9];
        // Filling with '#' makes a value or terminator that was not written show up as a wrong
        // string instead of passing as blank memory.
        std::memset(values, '#', sizeof values);
        SpiceInt count = -1;
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the check.
        SpiceBoolean found = !c.found;
        gcpool_c(c.name, c.start, c.room, sizeof values[0], &count, values, &found);
        ASSERT_FALSE(failed_c());
        EXPECT_EQ(found, c.found ? SPICETRUE : SPICEFALSE);
        std::vector<std::string> read;
        // A count that is zero, or still -1, reads no values, which is what the cases that are not
        // found expect.
        for (int i = 0; i < count; ++i) {
            read.emplace_back(values[i]);
        }
        EXPECT_EQ(read, c.values);
    }

    // No room for a value, or for a character with its terminator, is an error.
    char value[9];
    SpiceInt count = 0;
    SpiceBoolean found = SPICEFALSE;
    // Three invalid calls, each with its own error code: no room for any value, a length of 1 that
    // holds only the terminator, and a blank name.
    gcpool_c("WORDS", 0, 0, sizeof value, &count, value, &found);
    expectError("SPICE(BADARRAYSIZE)");
    gcpool_c("WORDS", 0, 1, 1, &count, value, &found);
    expectError("SPICE(STRINGTOOSHORT)");
    gcpool_c("", 0, 1, sizeof value, &count, value, &found);
    expectError("SPICE(EMPTYSTRING)");
}
