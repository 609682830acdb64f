/*
 * Builds SPK kernels in memory for straight-line motion and keeps one loaded in the SPICE toolkit
 * for an object's lifetime. Rest is the same motion with zero velocity. The bytes pass through a
 * scratch file because furnsh_c takes a path, and that path is kept since unloading needs it
 * again.
 */
#include "tests/support/resting_spk_kernel.h"

#include "tests/support/daf_writer.h"

#include "SpiceUsr.h"

namespace testsupport {

std::string straightLineSpkKernel(int target, int center, const Eigen::Vector3d& offset,
    const Eigen::Vector3d& velocity, const std::vector<std::pair<double, double>>& spans)
{
    constexpr int j2000 = 1;
    constexpr int chebyshevPositions = 2;
    DafWriter writer("DAF/SPK", 2, 6);
    for (const auto& [start, end] : spans) {
        const double middle = 0.5 * (start + end);
        const double radius = 0.5 * (end - start);
        // Degree 1 about the middle: the position there and the change over
        // half the span. Then the trailer: first epoch, interval length,
        // record size and record count.
        const Eigen::Vector3d atMiddle = offset + velocity * middle;
        // With offset 10 km and 2 km/s along x over 0 to 100 s, middle and radius are both 50,
        // atMiddle.x is 110 and slope.x is 100, so the ends evaluate to 10 and 210 km.
        const Eigen::Vector3d slope = velocity * radius;
        // The record size of 8 counts middle, radius and two coefficients for each of three axes.
        writer.addArray({ start, end }, { target, center, j2000, chebyshevPositions }, "STRAIGHT",
            { middle, radius, atMiddle.x(), slope.x(), atMiddle.y(), slope.y(), atMiddle.z(), slope.z(), start,
                end - start, 8.0, 1.0 });
    }
    return writer.bytes();
}

std::string restingSpkKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end)
{
    return straightLineSpkKernel(target, center, offset, Eigen::Vector3d::Zero(), { { start, end } });
}

LoadedSpkKernel::LoadedSpkKernel(const std::string& bytes)
{
    m_path = m_scratch.write(QStringLiteral("kernel.bsp"), QByteArray(bytes.data(), int(bytes.size())))
                 .toLocal8Bit()
                 .toStdString();
    // Set before loading, because the toolkit's default action on an error ends the process.
    char returnAction[] = "RETURN";
    erract_c("SET", 0, returnAction);
    furnsh_c(m_path.c_str());
    // Read before reset_c, which clears the failure status.
    m_loaded = !failed_c();
    reset_c();
}

LoadedSpkKernel::~LoadedSpkKernel()
{
    // The scratch directory is a member, so the file still exists here and goes only after this
    // body has run.
    unload_c(m_path.c_str());
    reset_c();
}

LoadedRestingKernel::LoadedRestingKernel(
    int target, int center, const Eigen::Vector3d& offset, double start, double end)
    : LoadedSpkKernel(restingSpkKernel(target, center, offset, start, end))
{
}

} // namespace testsupport
