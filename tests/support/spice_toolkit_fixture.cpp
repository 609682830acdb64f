/*
 * Gives each test a SPICE toolkit that neither aborts nor prints on errors, and a scratch
 * directory of its own. A toolkit failure stays set until takeError reads its messages and clears
 * it, so a test that expects one has to take it; one left over is reported at the end of the test.
 * Kernels loaded through the fixture are unloaded then too. The free functions locate the shared
 * SPICE data and read its file table.
 */
#include "tests/support/spice_toolkit_fixture.h"

#include "SpiceUsr.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace testsupport {

std::string spiceDataDirectory()
{
    const std::string directory = std::string(ORRELIS_SHARED_DATA_DIR) + "/spice";
    return std::filesystem::is_directory(directory) ? directory : std::string();
}

std::string spiceDataFile(const std::string& relativePath)
{
    return spiceDataDirectory() + "/" + relativePath;
}

std::vector<SpiceDataFile> spiceDataFiles()
{
    std::vector<SpiceDataFile> files;
    std::ifstream input(spiceDataFile("PROVENANCE.tsv"));
    std::string line;
    // Drops the first line, so the rows start at the second. If the table cannot be opened, both
    // reads fail and the list stays empty.
    std::getline(input, line);
    while (std::getline(input, line)) {
        std::istringstream fields(line);
        SpiceDataFile row;
        // Only the first two tab-separated columns are kept; the rest of the line is ignored.
        std::getline(fields, row.file, '\t');
        std::getline(fields, row.kind, '\t');
        files.push_back(row);
    }
    return files;
}

void SpiceToolkitFixture::SetUp()
{
    char returnAction[] = "RETURN";
    char noMessages[] = "NONE";
    char noDevice[] = "NULL";
    erract_c("SET", 0, returnAction);
    errprt_c("SET", 0, noMessages);
    errdev_c("SET", 0, noDevice);
    reset_c();
    // The suite, test name and process id together keep tests running in parallel processes out of
    // each other's directory.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_scratch = (std::filesystem::temp_directory_path()
        / ("orrelis-spice-" + std::string(test->test_suite_name()) + "-" + test->name() + "-"
            + std::to_string(::getpid())))
                    .string();
    std::filesystem::create_directories(m_scratch);
}

void SpiceToolkitFixture::TearDown()
{
    // Comes before the unloading because takeError also clears the error: in RETURN mode toolkit
    // routines return at once while one is set.
    if (failed_c()) {
        const ToolkitError error = takeError();
        ADD_FAILURE() << "A toolkit error was left set: " << error.shortMessage << " " << error.longMessage;
    }
    // Unloads the last kernel loaded first.
    for (auto it = m_loaded.rbegin(); it != m_loaded.rend(); ++it) {
        unload_c(it->c_str());
    }
    reset_c();
    // With an error code passed in, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
}

bool SpiceToolkitFixture::load(const std::string& path)
{
    // Recorded before the call, so a kernel that fails to load is also passed to unload_c. The
    // error is left set for the test to take.
    m_loaded.push_back(path);
    furnsh_c(path.c_str());
    return !failed_c();
}

Eigen::Matrix3d SpiceToolkitFixture::rotation(const char* from, const char* to, double et)
{
    // The toolkit fills C arrays row by row while Eigen stores columns by default; without
    // RowMajor the result would be transposed. The return converts the storage order, not the
    // values.
    Eigen::Matrix<double, 3, 3, Eigen::RowMajor> m = Eigen::Matrix3d::Zero();
    pxform_c(from, to, et, reinterpret_cast<double(*)[3]>(m.data()));
    EXPECT_FALSE(failed_c()) << takeError().longMessage;
    return m;
}

Eigen::Matrix<double, 6, 6> SpiceToolkitFixture::stateTransform(const char* from, const char* to, double et)
{
    Eigen::Matrix<double, 6, 6, Eigen::RowMajor> m = Eigen::Matrix<double, 6, 6>::Zero();
    sxform_c(from, to, et, reinterpret_cast<double(*)[6]>(m.data()));
    EXPECT_FALSE(failed_c()) << takeError().longMessage;
    return m;
}

Eigen::Vector3d SpiceToolkitFixture::angularVelocity(const Eigen::Matrix<double, 6, 6>& transform)
{
    // The upper left block is the rotation R and the lower left its time derivative, so dR/dt
    // times R transposed is the skew matrix whose entries are picked out below. The sign follows
    // R: for a target frame turning at rate n about +z the result is (0, 0, -n), the source
    // frame's turning as seen from the target.
    const Eigen::Matrix3d w = transform.bottomLeftCorner<3, 3>() * transform.topLeftCorner<3, 3>().transpose();
    return { w(2, 1), w(0, 2), w(1, 0) };
}

std::string SpiceToolkitFixture::writeFile(const std::string& name, const std::string& text)
{
    const std::string path = m_scratch + "/" + name;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned. Binary mode keeps line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

SpiceToolkitFixture::ToolkitError SpiceToolkitFixture::takeError()
{
    char shortMessage[64] = "";
    char longMessage[1841] = "";
    getmsg_c("SHORT", sizeof shortMessage, shortMessage);
    getmsg_c("LONG", sizeof longMessage, longMessage);
    // Has to follow both reads, since it clears the messages along with the failure status.
    reset_c();
    return { shortMessage, longMessage };
}

std::string SpiceToolkitFixture::expectError(const std::string& shortMessage)
{
    // Tested before takeError, which would clear the status. The long message is returned for
    // further checks by the caller.
    EXPECT_TRUE(failed_c()) << "expected " << shortMessage;
    const ToolkitError error = takeError();
    EXPECT_EQ(error.shortMessage, shortMessage) << error.longMessage;
    return error.longMessage;
}

} // namespace testsupport
