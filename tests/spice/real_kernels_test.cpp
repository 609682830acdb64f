/*
 * Checks kernel loading, the variable pool and instrument fields of view against real kernels. The
 * small readers in the anonymous namespace go through a kernel's text without using the pool, so
 * that a toolkit answer can be compared with a second reading of the same file. dataLines feeds
 * both readDump and quotedValue, while poolNumbers looks into the one KernelPool instance that
 * loading fills. Because that pool is shared, the loops over many kernels unload a file before
 * they load the next, so that values left from one cannot satisfy the checks of another.
 */
#include "SpiceUsr.h"
#include "common/constants.h"
#include "spice/kernel_pool.h"
#include "spice/text_kernel_parser.h"

#include "tests/support/spice_toolkit_fixture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

// These tests read the public kernels under ../shared/data/spice in place.

namespace {

using RealKernels = testsupport::SpiceToolkitFixture;

// Binary mode keeps the line endings as they are in the file, so dataLines has to remove a '\r'
// itself. A file that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::stringstream text;
    text << input.rdbuf();
    return text.str();
}

// Strips blanks and tabs at both ends only: "\tA B " becomes "A B". Text with nothing else in it
// gives an empty string, which the npos test catches before substr is called with it.
std::string trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    const std::size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The lines of a text kernel's data blocks.
std::vector<std::string> dataLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::istringstream input(readText(path));
    std::string line;
    // A text kernel starts in text mode, so lines before the first \begindata are skipped.
    bool data = false;
    while (std::getline(input, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string word = trimmed(line);
        // The whole trimmed line must equal the marker. A line that only starts like one is kept
        // as data, and the markers themselves are never stored.
        if (word == "\\begindata" || word == "\\begintext") {
            data = word == "\\begindata";
        } else if (data) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A pool dump written beside a kernel: " NAME = value" or " NAME = ( v1, v2, ... )"
// with numbers in D or E notation and quoted strings.
struct DumpedVariable {
    std::vector<double> numbers;
    std::vector<std::string> strings;
};

// Splits a dump into variables by hand, character by character. A line with " = " opens a variable
// and later lines without it continue the same one. For example " A = ( 1.5D+01, 'it''s' )" gives
// A the number 15 and the string it's.
std::map<std::string, DumpedVariable> readDump(const std::string& path)
{
    std::map<std::string, DumpedVariable> variables;
    // Points into the map; std::map keeps its elements in place when others are inserted, so the
    // pointer stays valid while variables are added.
    DumpedVariable* current = nullptr;
    for (const std::string& line : dataLines(path)) {
        std::string values = line;
        const std::size_t equals = line.find(" = ");
        if (equals != std::string::npos) {
            current = &variables[trimmed(line.substr(0, equals))];
            values = line.substr(equals + 3);
        }
        // Values before the first assignment belong to no variable and are dropped.
        if (current == nullptr) {
            continue;
        }
        std::size_t pos = 0;
        while (pos < values.size()) {
            const char c = values[pos];
            if (c == ' ' || c == ',' || c == '(' || c == ')') {
                ++pos;
            } else if (c == '\'') {
                std::string text;
                for (++pos; pos < values.size(); ++pos) {
                    // Two quotes in a row stand for one quote inside the string, so this test must
                    // come before the one for the closing quote.
                    if (values[pos] == '\'' && pos + 1 < values.size() && values[pos + 1] == '\'') {
                        text += '\'';
                        ++pos;
                    } else if (values[pos] == '\'') {
                        ++pos;
                        break;
                    } else {
                        text += values[pos];
                    }
                }
                current->strings.push_back(text);
            } else {
                // The current character is not a separator here, so end lies beyond pos and the
                // loop always advances. Without a separator the number runs to the end of the
                // line.
                const std::size_t end = values.find_first_of(" ,)", pos);
                std::string number = values.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
                // strtod knows no D exponent: it would read "1.5D+01" as 1.5 and stop, where
                // "1.5E+01" gives 15.
                std::replace(number.begin(), number.end(), 'D', 'E');
                current->numbers.push_back(std::strtod(number.c_str(), nullptr));
                pos = end == std::string::npos ? values.size() : end;
            }
        }
    }
    return variables;
}

// Runs the parser directly on the file, without the pool. The set counts a name once, however many
// assignments it has.
std::set<std::string> assignedNames(const std::string& path)
{
    spice::TextKernelParser parser(path);
    std::ifstream input(path, std::ios::binary);
    EXPECT_TRUE(parser.parse(input)) << parser.longMessage();
    std::set<std::string> names;
    for (const spice::TextKernelAssignment& assignment : parser.assignments()) {
        names.insert(assignment.name);
    }
    return names;
}

// The first quoted string assigned to a variable in the data blocks of a kernel.
std::string quotedValue(const std::vector<std::string>& lines, const std::string& name)
{
    for (const std::string& line : lines) {
        const std::string text = trimmed(line);
        // This is only a prefix test, so longer names pass it as well; the check for '=' right
        // after the name turns them away below.
        if (text.compare(0, name.size(), name) != 0) {
            continue;
        }
        const std::string rest = trimmed(text.substr(name.size()));
        const std::size_t open = rest.find('\'');
        if (!rest.empty() && rest[0] == '=' && open != std::string::npos) {
            // For rest = "= 'CIRCLE'" the quotes are at 2 and 9, so 9 - 2 - 1 = 6 characters are
            // taken from position 3. The value must stand on the same line as the name.
            return rest.substr(open + 1, rest.find('\'', open + 1) - open - 1);
        }
    }
    return std::string();
}

// An absent variable and one that holds strings both give an empty vector, so callers can test for
// either with empty().
std::vector<double> poolNumbers(const std::string& name)
{
    const spice::PoolValues* values = spice::KernelPool::instance().find(name);
    return values && values->numeric ? values->numbers : std::vector<double>();
}

// The arguments need not be unit vectors, since their lengths cancel in atan2. Unlike acos of a
// dot product, this keeps its precision for very small angles, which the 1e-14 tolerances below
// depend on.
double angleBetween(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    return std::atan2(a.cross(b).norm(), a.dot(b));
}

} // namespace

TEST_F(RealKernels, KernelsLoadAndOtherFilesFailClearly)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Files that are not loadable kernels, each with the error it must give.
    const std::map<std::string, const char*> expectedFailures = {
        // Deliberately broken: a line that starts like \begintext inside a data block.
        { "picante/picante/spice/kernelpool/parser/nonewline_badfile.tk", "SPICE(NUMBEREXPECTED)" },
        // Templates and other text that is not a kernel.
        { "imap_processing/imap_ena_sim_metakernel.template", "SPICE(UNKNOWNKERNELTYPE)" },
        { "imap_processing/imap_simple_metakernel.template", "SPICE(UNKNOWNKERNELTYPE)" },
        { "spiceypytestkernels/README.md", "SPICE(UNKNOWNKERNELTYPE)" },
        // Meta-kernels naming files that are not part of this collection.
        { "picante/kernels/mk/geometry.tm", "SPICE(NOSUCHFILE)" },
        { "picante/kernels/mk/multiThreaded.tm", "SPICE(NOSUCHFILE)" },
        { "imap_processing/static_kernels.tm", "SPICE(NOSUCHFILE)" },
        { "imap_processing/imap_static_kernels_euler.tm", "SPICE(NOSUCHFILE)" },
    };
    int textKernels = 0;
    for (const testsupport::SpiceDataFile& row : testsupport::spiceDataFiles()) {
        SCOPED_TRACE(row.file + " (" + row.kind + ")");
        const std::string path = testsupport::spiceDataFile(row.file);
        const bool loaded = load(path);
        // The error is taken before the unload, so that it is the one from load. The unload
        // follows even a failed load, because a meta-kernel that stops at a missing file leaves
        // the files before it loaded.
        const ToolkitError error = takeError();
        unload_c(path.c_str());

        const auto expected = expectedFailures.find(row.file);
        const bool text = row.kind.compare(0, 4, "KPL/") == 0 || row.kind == "text";
        const bool daf = row.kind.compare(0, 4, "DAF/") == 0 || row.kind == "NAIF/DAF";
        // The listed failures are looked up first, since several of them are meta-kernels or
        // templates that their kind alone could send to another branch.
        if (expected != expectedFailures.end()) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(error.shortMessage, expected->second) << error.longMessage;
        } else if (text && row.file.find("_spice.txt") == std::string::npos) {
            EXPECT_TRUE(loaded) << error.shortMessage << " " << error.longMessage;
            ++textKernels;
        } else if (daf && row.kind != "DAF/QQQ") {
            // SPK, CK and binary PCK files load, also the old ones whose kind the summary format tells.
            EXPECT_TRUE(loaded) << error.shortMessage << " " << error.longMessage;
        } else {
            // DAF files of no kernel type, DAS files, tables and binary data.
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(error.shortMessage == "SPICE(UNKNOWNKERNELTYPE)" || error.shortMessage == "SPICE(NOTSUPPORTED)")
                << error.shortMessage << " " << error.longMessage;
        }
    }
    // Fails if the collection's list is empty or much too short, when the loop above would
    // otherwise pass with little checked.
    EXPECT_GT(textKernels, 60);
}

TEST_F(RealKernels, AMetaKernelLoadsFromItsFolderUntilAFileIsMissing)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // Its PATH_VALUES is '.', the working folder; its last file, de440.bsp, is not in the collection.
    const std::string folder = testsupport::spiceDataFile("imap_processing");
    // Records the working folder when it is constructed, which must be before the change below,
    // and puts it back when the test ends by whatever path. Later tests would otherwise run in the
    // data folder.
    struct WorkingFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(previous); }
    } restore;
    std::filesystem::current_path(folder);
    const std::string meta = folder + "/imap_static_kernels_euler.tm";
    EXPECT_FALSE(load(meta));
    const std::string message = expectError("SPICE(NOSUCHFILE)");
    EXPECT_NE(message.find("'./de440.bsp'"), std::string::npos) << message;
    // The files before it stay loaded: the leapseconds and the frames kernels.
    EXPECT_EQ(poolNumbers("DELTET/DELTA_T_A"), std::vector<double> { 32.184 });
    EXPECT_EQ(poolNumbers("FRAME_IMAP_BODY"), std::vector<double> { -43000 });
    // Unloading the meta-kernel by its own name also takes out the files that it brought in,
    // although its load had failed.
    unload_c(meta.c_str());
    EXPECT_TRUE(poolNumbers("DELTET/DELTA_T_A").empty());
    EXPECT_TRUE(poolNumbers("FRAME_IMAP_BODY").empty());
}

TEST_F(RealKernels, PoolValuesMatchTheDumpsBesideTheKernels)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    const std::string folder = "picante/picante/spice/kernelpool/parser/";
    // The three naif0008 files share one dump, so the variants must fill the pool exactly as the
    // plain file does.
    const std::pair<const char*, const char*> pairs[] = {
        { "cas_v39.tf", "cas_v39.bf" },
        { "lro_frames_2010036_v01.tf", "lro_frames_2010036_v01.bf" },
        { "MRO_SCLKSCET.00006.65536.tsc", "MRO_SCLKSCET.00006.65536.bsc" },
        { "cas00093.tsc", "cas00093.bsc" },
        { "messenger_154.tsc", "messenger_154.bsc" },
        { "naif0008.tls", "naif0008.bls" },
        { "naif0008_nonewline.tls", "naif0008.bls" },
        { "naif0008_nonewlinealt.tls", "naif0008.bls" },
        { "pck00008.tpc", "pck00008.bpc" },
        { "pi.tk", "pi.bk" },
    };
    for (const auto& [kernel, dumpFile] : pairs) {
        SCOPED_TRACE(kernel);
        const std::string path = testsupport::spiceDataFile(folder + kernel);
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        const std::map<std::string, DumpedVariable> dump = readDump(testsupport::spiceDataFile(folder + dumpFile));
        // A dump that is missing or has no data block reads as an empty map, and the loop over it
        // would check nothing.
        ASSERT_FALSE(dump.empty());

        std::set<std::string> dumpNames;
        for (const auto& [name, expected] : dump) {
            dumpNames.insert(name);
            const spice::PoolValues* values = spice::KernelPool::instance().find(name);
            ASSERT_NE(values, nullptr) << name;
            // A variable with strings in the dump is compared as strings only; the others are
            // compared number by number.
            if (!expected.strings.empty()) {
                EXPECT_EQ(values->strings, expected.strings) << name;
                continue;
            }
            ASSERT_EQ(values->numbers.size(), expected.numbers.size()) << name;
            for (std::size_t i = 0; i < expected.numbers.size(); ++i) {
                // The dumps print 17 significant digits, which fix a double; the
                // toolkit's reading of decimal text is not always correctly
                // rounded, so the two may differ in the last bit.
                EXPECT_NEAR(values->numbers[i], expected.numbers[i], std::fabs(expected.numbers[i]) * 2.3e-16)
                    << name << "[" << i << "]";
            }
        }
        // The loop above finds variables that the pool lacks; comparing the sets of names also
        // finds assignments in the kernel that the dump does not have.
        EXPECT_EQ(assignedNames(path), dumpNames);
        unload_c(path.c_str());
    }
}

TEST_F(RealKernels, PlanetaryConstantsReadBack)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("cspyce/pck00010.tpc")));
    SpiceDouble radii[3];
    SpiceInt count = 0;
    SpiceBoolean found = SPICEFALSE;
    // The arguments after the name are the zero-based start and the room in the output array.
    gdpool_c("BODY699_RADII", 0, 3, &count, radii, &found);
    ASSERT_TRUE(found);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(radii, radii + 3), (std::vector<double> { 60268.0, 60268.0, 54364.0 }));
    // Reading from an offset, and past the end.
    gdpool_c("BODY699_RADII", 2, 3, &count, radii, &found);
    // From offset 2 only the third of the three radii is left, so the count is 1 although there is
    // room for 3.
    EXPECT_TRUE(found && count == 1 && radii[0] == 54364.0);
    gdpool_c("BODY699_RADII", 5, 3, &count, radii, &found);
    // A start past the end still reports the variable as found, with a count of 0. Only a count
    // above 0 says that there are values to read.
    EXPECT_TRUE(found && count == 0);
}

TEST_F(RealKernels, FieldsOfViewMatchTheirKernels)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    // A kernel whose shape line names another instrument (-43003 for -43032).
    const std::map<std::string, const char*> expectedFailures = {
        { "-43032", "SPICE(SHAPEMISSING)" },
    };
    // Captures the instrument's code with its sign, such as "-82001" from "INS-82001_FOV_FRAME =".
    // The codes are taken from the text, so an instrument that the pool lost would still be asked
    // for.
    const std::regex frameLine("^\\s*INS(-?[0-9]+)_FOV_FRAME\\s*=");
    int instruments = 0;
    for (const testsupport::SpiceDataFile& row : testsupport::spiceDataFiles()) {
        if (row.kind != "KPL/IK") {
            continue;
        }
        SCOPED_TRACE(row.file);
        const std::string path = testsupport::spiceDataFile(row.file);
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        const std::vector<std::string> lines = dataLines(path);
        std::set<std::string> ids;
        for (const std::string& line : lines) {
            std::smatch match;
            if (std::regex_search(line, match, frameLine)) {
                ids.insert(match[1]);
            }
        }
        for (const std::string& id : ids) {
            SCOPED_TRACE("instrument " + id);
            const std::string prefix = "INS" + id + "_";
            char shape[33];
            char frame[33];
            SpiceDouble boresight[3];
            SpiceDouble bounds[100][3];
            SpiceInt count = 0;
            getfov_c(std::atoi(id.c_str()), 100, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
            if (expectedFailures.count(id) != 0) {
                // expectError deals with the pending error, so the next instrument starts clean;
                // this one is not counted.
                expectError(expectedFailures.at(id));
                continue;
            }
            ASSERT_FALSE(failed_c()) << takeError().longMessage;
            ++instruments;

            EXPECT_EQ(frame, quotedValue(lines, prefix + "FOV_FRAME"));
            std::string expectedShape = quotedValue(lines, prefix + "FOV_SHAPE");
            // The kernel may write its shape in lower case, while getfov_c is expected to give
            // upper case.
            std::transform(expectedShape.begin(), expectedShape.end(), expectedShape.begin(), ::toupper);
            EXPECT_EQ(shape, expectedShape);
            EXPECT_EQ(std::vector<double>(boresight, boresight + 3), poolNumbers(prefix + "BORESIGHT"));
            // One bound for a circle, two for an ellipse and four for a rectangle. A polygon is
            // checked apart, as it may have any number from 3.
            const std::size_t needed = expectedShape == "CIRCLE" ? 1 : expectedShape == "ELLIPSE" ? 2 : 4;
            if (expectedShape == "POLYGON") {
                EXPECT_GE(count, 3);
            } else {
                EXPECT_EQ(static_cast<std::size_t>(count), needed);
            }

            std::vector<double> flat;
            for (int i = 0; i < count; ++i) {
                flat.insert(flat.end(), bounds[i], bounds[i] + 3);
            }
            // A kernel without a class specification gives an empty string here and is treated as
            // one that lists its corners.
            if (quotedValue(lines, prefix + "FOV_CLASS_SPEC") != "ANGLES") {
                std::vector<double> corners = poolNumbers(prefix + "FOV_BOUNDARY_CORNERS");
                // The bounds are laid end to end as x, y, z to match the pool's flat list. The
                // corners may be stored under either of two names, and they must come back exactly
                // as stored.
                EXPECT_EQ(flat, corners.empty() ? poolNumbers(prefix + "FOV_BOUNDARY") : corners);
                continue;
            }
            // Angles: each bound at the stated half angle from the boresight, in the stated plane.
            const std::string units = quotedValue(lines, prefix + "FOV_ANGLE_UNITS");
            // 0 marks a unit that this test does not convert; the assertion stops there before the
            // factor makes every angle 0.
            const double factor = units == "DEGREES" ? kPi / 180.0 : units == "RADIANS" ? 1.0 : 0.0;
            ASSERT_NE(factor, 0.0) << units;
            const Eigen::Vector3d b = Eigen::Vector3d(boresight).normalized();
            const std::vector<double> referenceVector = poolNumbers(prefix + "FOV_REF_VECTOR");
            const Eigen::Vector3d referenceAxis(referenceVector.data());
            // Removing the part along b leaves the reference direction at right angles to the
            // boresight. With c = b x r the three form a right-handed set: r is the direction of
            // the reference angle and c that of the cross angle.
            const Eigen::Vector3d r = (referenceAxis - referenceAxis.dot(b) * b).normalized();
            const Eigen::Vector3d c = b.cross(r);
            const double reference = poolNumbers(prefix + "FOV_REF_ANGLE").at(0) * factor;
            const std::vector<double> crossValues = poolNumbers(prefix + "FOV_CROSS_ANGLE");
            // A circle has no cross angle. The 0 is then not used, since its only bound is
            // compared with the reference angle.
            const double crossAngle = crossValues.empty() ? 0.0 : crossValues[0] * factor;
            for (int i = 0; i < count; ++i) {
                const Eigen::Vector3d bound(bounds[i]);
                // The two angles are measured separately in the planes (b, r) and (b, c). With b =
                // z and r = x, a corner along (tan 0.6, tan 0.1, 1), in degrees, gives 0.6 and
                // 0.1.
                const double alongR = std::atan2(bound.dot(r), bound.dot(b));
                const double alongC = std::atan2(bound.dot(c), bound.dot(b));
                if (expectedShape == "RECTANGLE") {
                    // The four corners differ in the signs of the two angles, so only the sizes
                    // are compared.
                    EXPECT_NEAR(std::fabs(alongR), reference, 1e-14) << i;
                    EXPECT_NEAR(std::fabs(alongC), crossAngle, 1e-14) << i;
                } else {
                    // The first bound lies in the plane of r at the reference angle, the second,
                    // for an ellipse, in the plane of c at the cross angle. The next check holds
                    // the other component at 0.
                    EXPECT_NEAR(angleBetween(bound, b), i == 0 ? reference : crossAngle, 1e-14) << i;
                    EXPECT_NEAR(i == 0 ? alongC : alongR, 0.0, 1e-14) << i;
                }
            }
        }
        unload_c(path.c_str());
    }
    EXPECT_GT(instruments, 40);
}

TEST_F(RealKernels, FieldsOfViewMatchTheToolkitsExampleOutput)
{
    ORRELIS_REQUIRE_SPICE_DATA();
    ASSERT_TRUE(load(testsupport::spiceDataFile("picante/picante/spice/fov/example.ti")));
    struct Case {
        int instrument;
        const char* shape;
        const char* frame;
        Eigen::Vector3d boresight;
        std::vector<Eigen::Vector3d> bounds;
    };
    // The circle's bound is (sin 5, 0, cos 5) in degrees, so 0.0871557 and 0.9961947, a unit
    // vector. The ellipse's two bounds are not of unit length.
    const Case cases[] = {
        { -999001, "CIRCLE", "SC999_INST001", { 0, 0, 1 }, { { 8.7155742747658170e-02, 0, 9.9619469809174550e-01 } } },
        { -999002, "ELLIPSE", "SC999_INST002", { 1, 0, 0 }, { { 1, 0, 1.745506e-02 }, { 1, 3.492077e-02, 0 } } },
        { -999003, "RECTANGLE", "SC999_INST003", { 0, 0, 1 },
            { { 1.0471768168559534e-02, 1.7452326687281040e-03, 9.9994364652932120e-01 },
                { -1.0471768168559534e-02, 1.7452326687281040e-03, 9.9994364652932120e-01 },
                { -1.0471768168559534e-02, -1.7452326687281040e-03, 9.9994364652932120e-01 },
                { 1.0471768168559534e-02, -1.7452326687281040e-03, 9.9994364652932120e-01 } } },
        { -999004, "POLYGON", "SC999_INST004", { 0, 1, 0 },
            { { 0, 0.8, 0.5 }, { 0.4, 0.8, -0.2 }, { -0.4, 0.8, -0.2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        char shape[33];
        char frame[33];
        SpiceDouble boresight[3];
        SpiceDouble bounds[4][3];
        SpiceInt count = 0;
        // There is room for exactly 4 bounds, which the rectangle fills.
        getfov_c(c.instrument, 4, sizeof shape, sizeof frame, shape, frame, boresight, &count, bounds);
        ASSERT_FALSE(failed_c()) << takeError().longMessage;
        EXPECT_STREQ(shape, c.shape);
        EXPECT_STREQ(frame, c.frame);
        EXPECT_EQ(Eigen::Vector3d(boresight), c.boresight);
        ASSERT_EQ(static_cast<std::size_t>(count), c.bounds.size());
        for (int i = 0; i < count; ++i) {
            // The limit applies to the length of the whole difference and is less than the
            // 2.22e-16 spacing of doubles just above 1, so little more than a last-bit difference
            // passes.
            EXPECT_LE((Eigen::Vector3d(bounds[i]) - c.bounds[i]).norm(), 2e-16) << i;
        }
    }
}
