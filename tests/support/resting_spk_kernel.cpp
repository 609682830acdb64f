#include "tests/support/resting_spk_kernel.h"

#include "tests/support/daf_writer.h"

#include "SpiceUsr.h"

namespace testsupport {

std::string restingSpkKernel(int target, int center, const Eigen::Vector3d& offset, double start, double end)
{
    constexpr int j2000 = 1;
    constexpr int chebyshevPositions = 2;
    const double middle = 0.5 * (start + end);
    const double radius = 0.5 * (end - start);
    DafWriter writer("DAF/SPK", 2, 6);
    // One record of degree 1 with no slope, then the trailer: first epoch,
    // interval length, record size and record count.
    writer.addArray({ start, end }, { target, center, j2000, chebyshevPositions }, "RESTING",
        { middle, radius, offset.x(), 0.0, offset.y(), 0.0, offset.z(), 0.0, start, end - start, 8.0, 1.0 });
    return writer.bytes();
}

LoadedRestingKernel::LoadedRestingKernel(
    int target, int center, const Eigen::Vector3d& offset, double start, double end)
{
    const std::string bytes = restingSpkKernel(target, center, offset, start, end);
    m_path = m_scratch.write(QStringLiteral("resting.bsp"), QByteArray(bytes.data(), int(bytes.size())))
                 .toLocal8Bit()
                 .toStdString();
    char returnAction[] = "RETURN";
    erract_c("SET", 0, returnAction);
    furnsh_c(m_path.c_str());
    m_loaded = !failed_c();
    reset_c();
}

LoadedRestingKernel::~LoadedRestingKernel()
{
    unload_c(m_path.c_str());
    reset_c();
}

} // namespace testsupport
