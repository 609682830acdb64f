#include "app/ephemeris/spice_rotation_model.h"

#include "app/ephemeris/spice_error.h"
#include "tavril/scene/frame_axes.h"

#include "SpiceUsr.h"

#include <QString>

namespace {

using RowMajor3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
using RowMajor6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

// After a toolkit call: false, once the failure is logged, the frame named and the toolkit reset.
bool succeeded(const std::string& frameName)
{
    if (!failed_c()) {
        return true;
    }
    SpiceError* error = SpiceError::instance();
    error->checkError();
    error->addFailedFrame(QString::fromStdString(frameName));
    reset_c();
    return false;
}

} // namespace

SpiceRotationModel::SpiceRotationModel(const std::string& fromFrame, const std::string& toFrame)
    : m_fromFrame(fromFrame)
    , m_toFrame(toFrame)
{
}

Eigen::Quaterniond SpiceRotationModel::orientation(double t) const
{
    return orientationBetween(m_fromFrame, m_toFrame, t);
}

Eigen::Vector3d SpiceRotationModel::angularVelocity(double t) const
{
    return angularVelocityBetween(m_fromFrame, m_toFrame, t);
}

Eigen::Quaterniond SpiceRotationModel::orientationBetween(
    const std::string& fromFrame, const std::string& toFrame, double t)
{
    // The toolkit fills matrices row by row.
    RowMajor3 rotation;
    pxform_c(fromFrame.c_str(), toFrame.c_str(), t, reinterpret_cast<SpiceDouble(*)[3]>(rotation.data()));
    if (!succeeded(fromFrame)) {
        return tavril::noAxes();
    }
    return Eigen::Quaterniond(Eigen::Matrix3d(rotation)).normalized();
}

Eigen::Vector3d SpiceRotationModel::angularVelocityBetween(
    const std::string& fromFrame, const std::string& toFrame, double t)
{
    RowMajor6 transform;
    sxform_c(fromFrame.c_str(), toFrame.c_str(), t, reinterpret_cast<SpiceDouble(*)[6]>(transform.data()));
    if (!succeeded(fromFrame)) {
        return tavril::noVector();
    }
    // The lower-left block is dR/dt, and dR/dt Rᵀ is the cross-product matrix of the angular velocity.
    const Eigen::Matrix3d rotation = transform.topLeftCorner<3, 3>();
    const Eigen::Matrix3d derivative = transform.bottomLeftCorner<3, 3>();
    const Eigen::Matrix3d w = derivative * rotation.transpose();
    return Eigen::Vector3d(w(2, 1), w(0, 2), w(1, 0));
}
