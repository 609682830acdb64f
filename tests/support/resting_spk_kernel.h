#pragma once

#include "tests/support/scratch_directory.h"

#include <Eigen/Core>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The bytes of an SPK file that holds `target` moving in a straight line
// about `center` in J2000 axes, `offset` km from it at TDB 0 and at
// `velocity` km/s, over each span [start, end] (TDB seconds) of the list: one
// type 2 segment of one record a span. Between the spans and past them the
// toolkit has no state of the target, as in the gaps of a mission's kernel.
std::string straightLineSpkKernel(int target, int center, const Eigen::Vector3d& offset,
    const Eigen::Vector3d& velocity, const std::vector<std::pair<double, double>>& spans);

// The bytes of an SPK file whose one segment holds `target` at rest `offset`
// km from `center` in J2000 axes over [start, end] TDB seconds. Past its ends
// the toolkit has no state of the target: a body on it has no position
// there, as one past the end of a planetary kernel.
std::string restingSpkKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end);

// SPK bytes written to a scratch file and loaded into the toolkit, in RETURN
// mode, for the object's lifetime; unloaded again after.
class LoadedSpkKernel {
public:
    explicit LoadedSpkKernel(const std::string& bytes);
    ~LoadedSpkKernel();
    LoadedSpkKernel(const LoadedSpkKernel&) = delete;
    LoadedSpkKernel& operator=(const LoadedSpkKernel&) = delete;

    // Whether furnsh_c took it.
    bool loaded() const { return m_loaded; }

private:
    ScratchDirectory m_scratch;
    std::string m_path;
    bool m_loaded = false;
};

// A resting kernel (restingSpkKernel) loaded so.
class LoadedRestingKernel : public LoadedSpkKernel {
public:
    LoadedRestingKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end);
};

} // namespace testsupport
