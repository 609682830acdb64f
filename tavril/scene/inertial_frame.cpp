#include "tavril/scene/inertial_frame.h"

#include "common/constants.h"

#include <cmath>

namespace tavril {

namespace {

Eigen::Quaterniond quaternionFromRows(const double (&rows)[3][3])
{
    const Eigen::Matrix3d m = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(&rows[0][0]);
    return Eigen::Quaterniond(m);
}

Eigen::Quaterniond rotationX(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitX()));
}

Eigen::Quaterniond rotationZ(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ()));
}

Eigen::Quaterniond rotationY(double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitY()));
}

constexpr double kArcsecond = kPi / (180.0 * 3600.0);

// Mean equator and equinox of J2000.0 to ICRF: the inverse of the IAU 2000
// frame bias, built from its three offsets: the J2000 pole lies dψ·sin ε0 and
// dε from the ICRF pole, and the J2000 equinox at ICRF right ascension dα0.
// About 23 milliarcseconds in all, 17 km at 1 AU.
Eigen::Quaterniond j2000ToIcrf()
{
    constexpr double kLongitudeOffset = -0.041775 * kArcsecond; // dψ
    constexpr double kObliquityOffset = -0.0068192 * kArcsecond; // dε
    constexpr double kEquinoxOffset = -0.0146 * kArcsecond; // dα0
    constexpr double kObliquity = 84381.448 * kArcsecond; // ε0
    return rotationZ(kEquinoxOffset) * rotationY(kLongitudeOffset * std::sin(kObliquity))
        * rotationX(-kObliquityOffset);
}

// FK4 (B1950) equatorial coordinates to J2000 equatorial coordinates.
Eigen::Quaterniond b1950ToJ2000()
{
    static const double rows[3][3] = {
        { 0.9999256794956877, -0.0111814832204662, -0.0048590038153592 },
        { 0.0111814832391717, 0.9999374848933135, -0.0000271625947142 },
        { 0.0048590037723143, -0.0000271702937440, 0.9999881946023742 },
    };
    return quaternionFromRows(rows);
}

// Obliquity of the ecliptic at J2000.0, 23.4392911°.
constexpr double kJ2000Obliquity = 0.4090928040284034;

// Galactic axes in B1950 coordinates: 282.25°, 62.6° and 327° about z, x, z.
Eigen::Quaterniond galacticToB1950()
{
    return rotationZ(4.926191813753995) * rotationX(1.0925761117484503) * rotationZ(5.707226654021458);
}

InertialFrame* permanentFrame(const Eigen::Quaterniond& orientation)
{
    auto* frame = new InertialFrame(orientation);
    frame->addRef();
    return frame;
}

} // namespace

InertialFrame::InertialFrame(const Eigen::Quaterniond& orientation)
    : m_orientation(orientation)
{
}

std::string InertialFrame::className() const
{
    return "InertialFrame";
}

Eigen::Quaterniond InertialFrame::orientation(double /*t*/) const
{
    return m_orientation;
}

Eigen::Vector3d InertialFrame::angularVelocity(double /*t*/) const
{
    return Eigen::Vector3d::Zero();
}

CountedPtr<Frame> InertialFrame::withBodiesReplaced(const EntityReplacement& /*replace*/)
{
    return CountedPtr<Frame>(this);
}

InertialFrame* InertialFrame::icrf()
{
    static InertialFrame* const frame = permanentFrame(Eigen::Quaterniond::Identity());
    return frame;
}

InertialFrame* InertialFrame::equatorJ2000()
{
    static InertialFrame* const frame = permanentFrame(j2000ToIcrf());
    return frame;
}

InertialFrame* InertialFrame::eclipticJ2000()
{
    static InertialFrame* const frame = permanentFrame(j2000ToIcrf() * rotationX(kJ2000Obliquity));
    return frame;
}

InertialFrame* InertialFrame::equatorB1950()
{
    static InertialFrame* const frame = permanentFrame(j2000ToIcrf() * b1950ToJ2000());
    return frame;
}

InertialFrame* InertialFrame::galactic()
{
    static InertialFrame* const frame = permanentFrame(j2000ToIcrf() * b1950ToJ2000() * galacticToB1950());
    return frame;
}

} // namespace tavril
