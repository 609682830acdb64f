#pragma once

#include <gtest/gtest.h>

#include <Eigen/Core>

#include <string>
#include <vector>

namespace testsupport {

// The folder of real SPICE kernels shared by the project's tests, or empty
// when it is absent (tests that need it then skip).
std::string spiceDataDirectory();
std::string spiceDataFile(const std::string& relativePath);

// A file of that folder as its PROVENANCE.tsv lists it.
struct SpiceDataFile {
    std::string file; // the path within the folder
    std::string kind; // the file's type word ("KPL/FK", "DAF/SPK", ...), "text" or "binary"
};
std::vector<SpiceDataFile> spiceDataFiles();

// Tests that call the SPICE toolkit: RETURN mode with no printed messages, a
// scratch folder for small kernels, and everything loaded unloaded again at
// the end. A toolkit error left set fails the test.
class SpiceToolkitFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // furnsh_c, remembering the name for unloading; true when no error was signalled.
    bool load(const std::string& path);
    // pxform_c and sxform_c as matrices (the toolkit fills them row by row); an error fails the test.
    static Eigen::Matrix3d rotation(const char* from, const char* to, double et);
    static Eigen::Matrix<double, 6, 6> stateTransform(const char* from, const char* to, double et);
    // The angular velocity of the rotating frame of a state transform: dR/dt Rᵀ is its cross-product matrix.
    static Eigen::Vector3d angularVelocity(const Eigen::Matrix<double, 6, 6>& transform);

    // Writes a kernel into the scratch folder and returns its path.
    std::string writeFile(const std::string& name, const std::string& text);

    struct ToolkitError {
        std::string shortMessage;
        std::string longMessage;
    };
    // The signalled error's messages (empty without an error); then reset_c.
    static ToolkitError takeError();
    // Expects an error with this short message, then resets the toolkit and returns the long message.
    static std::string expectError(const std::string& shortMessage);

private:
    std::vector<std::string> m_loaded;
    std::string m_scratch;
};

} // namespace testsupport

#define ORRELIS_REQUIRE_SPICE_DATA()                                                                                   \
    if (testsupport::spiceDataDirectory().empty())                                                                     \
    GTEST_SKIP() << "The shared SPICE kernels (../shared/data/spice beside the repository) are absent."
