#pragma once

#include "tests/support/scratch_directory.h"

#include <Eigen/Core>

#include <string>

namespace testsupport {

// The bytes of an SPK file whose one segment (type 2, one record) holds
// `target` at rest `offset` km from `center` in J2000 axes over [start, end]
// TDB seconds. Past its ends the toolkit has no state of the target: a body
// on it has no position there, as one past the end of a planetary kernel.
std::string restingSpkKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end);

// Such a kernel written to a scratch file and loaded into the toolkit, in
// RETURN mode, for the object's lifetime; unloaded again after.
class LoadedRestingKernel {
public:
    LoadedRestingKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end);
    ~LoadedRestingKernel();
    LoadedRestingKernel(const LoadedRestingKernel&) = delete;
    LoadedRestingKernel& operator=(const LoadedRestingKernel&) = delete;

    // Whether furnsh_c took it.
    bool loaded() const { return m_loaded; }

private:
    ScratchDirectory m_scratch;
    std::string m_path;
    bool m_loaded = false;
};

} // namespace testsupport
