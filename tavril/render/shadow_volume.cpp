/*
 * Builds the shadow cones that an ellipsoid or flat ring throws from a light, tests spheres
 * against them, and makes matrices from eye coordinates to a shadow's own. makeShadowVolume()
 * comes first: the two sphere tests and computeShadowFrame() read the volume it fills. The frame
 * and the volume's direction then go into one of the two matrix functions, which work in double
 * and narrow only the finished matrix to float.
 */
#include "tavril/render/shadow_volume.h"

#include "tavril/scene/aligned_ellipsoid.h"
#include "tavril/scene/oriented_ellipse.h"

#include <algorithm>
#include <cmath>

namespace tavril {

namespace {

// Eye coordinates to the rows' coordinates: each row r of `rows` (world axes,
// relative to the occluder) becomes r · (W · X − o).
Eigen::Matrix4f eyeToRows(const Eigen::Matrix3d& rows, const Eigen::Vector3f& occluderEye,
    const Eigen::Quaternionf& cameraOrientation)
{
    const Eigen::Matrix3d W = cameraOrientation.cast<double>().toRotationMatrix();
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m.topLeftCorner<3, 3>() = rows * W;
    m.block<3, 1>(0, 3) = -(rows * occluderEye.cast<double>());
    return m.cast<float>();
}

} // namespace

// The penumbra is built around the sphere of the largest semi-axis and the umbra around that of
// the smallest, so a long caster gets a wide penumbra and a narrow umbra.
ShadowVolume makeShadowVolume(Entity* occluder, const Eigen::Vector3d& semiAxes, const Eigen::Vector3d& X,
    const Eigen::Quaternionf& q, const Eigen::Vector3d& L, double lightRadius)
{
    const double rMax = semiAxes.maxCoeff();
    const double rMin = semiAxes.minCoeff();
    ShadowVolume volume;
    volume.occluder = occluder;
    volume.occluderPosition = X;
    volume.orientation = q;

    const double D = (X - L).norm();
    volume.direction = (X - L) / D;

    // Penumbra: the cone tangent to light and occluder on opposite sides. Its
    // half-angle comes from D and the two radii, so that a point light
    // (radius 0) gets the cone from its centre around the occluder.
    const double reach = rMax + lightRadius;
    // Similar triangles place the apex: D = 100, light radius 9 and rMax 1 give g = 90, so the
    // apex lies 10 before the occluder.
    const double g = lightRadius > 0.0 ? D * lightRadius / reach : 0.0;
    const double hypotenuse = std::sqrt(D * D + reach * reach);
    volume.penumbraApex = L + volume.direction * g;
    volume.penumbraCos = D / hypotenuse;
    volume.penumbraSin = reach / hypotenuse;
    volume.apexToOccluder = D - g;

    // A caster under a tenth of the light's radius is lost in the light's
    // glare where the penumbra's sides grow apart to that size.
    const double s = 0.1 * lightRadius;
    // Measured from the light, the end lies at s * D / (s - rMax); subtracting g counts from the
    // apex. Light radius 10, rMax 0.5 and D = 105 give s = 1, g = 100 and 210 - 100 = 110.
    volume.penumbraLength = rMax < s ? s * D / (s - rMax) - g : UnlimitedShadowLength;

    if (lightRadius > rMin) {
        // Light radius 10, rMin 1 and D = 90 give a length of 10; rMin 0 gives 0.
        volume.umbraLength = (lightRadius / (lightRadius - rMin) - 1.0) * D;
        const double B = std::sqrt(volume.umbraLength * volume.umbraLength + rMin * rMin);
        // A flat caster has no umbra: a cone of zero width.
        volume.umbraCos = B > 0.0 ? volume.umbraLength / B : 1.0;
        volume.umbraSin = std::sqrt(std::max(0.0, 1.0 - volume.umbraCos * volume.umbraCos));
    } else {
        volume.umbraLength = UnlimitedShadowLength;
        volume.umbraCos = WideUmbraCos;
        volume.umbraSin = std::sqrt(1.0 - WideUmbraCos * WideUmbraCos);
    }
    return volume;
}

bool penumbraReaches(const ShadowVolume& volume, const Eigen::Vector3d& P, double r)
{
    const Eigen::Vector3d v = P - volume.penumbraApex;
    const double along = v.dot(volume.direction);
    const double across = volume.direction.cross(v).norm();
    // The first sum is the signed distance to the cone's side, positive inside. With sine 0.6,
    // cosine 0.8, along 10 and across 8 it is -0.4, so a sphere of radius 1 still touches.
    return volume.penumbraSin * along - volume.penumbraCos * across > -r
        && volume.penumbraSin * along + volume.penumbraCos * across > -r && along + r > volume.apexToOccluder
        && along - r < volume.penumbraLength;
}

bool umbraContains(const ShadowVolume& volume, const Eigen::Vector3d& P, double r)
{
    const Eigen::Vector3d apex = volume.occluderPosition + volume.direction * volume.umbraLength;
    const Eigen::Vector3d axis = -volume.direction;
    const Eigen::Vector3d v = P - apex;
    const double along = v.dot(axis);
    const double across = axis.cross(v).norm();
    // The margin must exceed r here, so that the whole sphere clears the side, the apex and the
    // plane through the occluder's centre. A flat caster has sine 0 and cosine 1, so no sphere
    // with r >= 0 passes.
    return r < volume.umbraSin * along - volume.umbraCos * across
        && r < volume.umbraSin * along + volume.umbraCos * across && along - r > 0.0
        && along + r < volume.umbraLength;
}

ShadowFrame computeShadowFrame(const ShadowVolume& volume, const Eigen::Vector3d& semiAxes)
{
    const Eigen::Matrix3d R = volume.orientation.cast<double>().toRotationMatrix();
    ShadowFrame frame;
    if (semiAxes.minCoeff() <= 0.0) {
        frame.center = volume.occluderPosition;
        frame.axis1 = R * Eigen::Vector3d(semiAxes.x(), 0.0, 0.0);
        frame.axis2 = R * Eigen::Vector3d(0.0, semiAxes.y(), 0.0);
        return frame;
    }
    // The section is cut in body axes, where the ellipsoid is axis-aligned, and R turns the result
    // back to world axes.
    const Eigen::Vector3d u = (R.transpose() * (volume.occluderPosition - volume.penumbraApex)).normalized();
    const OrientedEllipse section = AlignedEllipsoid(semiAxes).perpendicularSection(u);
    const OrientedEllipse turned(R * section.center(), R * section.semiAxis1(), R * section.semiAxis2());
    const auto [axis1, axis2] = turned.principalSemiAxes();
    frame.center = volume.occluderPosition + turned.center();
    frame.axis1 = axis1;
    frame.axis2 = axis2;
    return frame;
}

Eigen::Matrix4f eclipseShadowMatrix(const ShadowFrame& frame, const Eigen::Vector3d& direction,
    const Eigen::Vector3f& occluderEye, const Eigen::Quaternionf& cameraOrientation)
{
    const double a1 = frame.axis1.norm();
    const double a2 = frame.axis2.norm();
    Eigen::Matrix3d rows;
    // Dividing by the squared length maps each axis's tip to 1; the axes must be non-zero and
    // perpendicular to each other.
    rows.row(0) = frame.axis1.transpose() / (a1 * a1);
    rows.row(1) = frame.axis2.transpose() / (a2 * a2);
    rows.row(2) = direction.transpose() / a1;
    return eyeToRows(rows, occluderEye, cameraOrientation);
}

Eigen::Matrix4f ringShadowMatrix(const ShadowFrame& frame, const Eigen::Vector3d& direction,
    const Eigen::Vector3f& occluderEye, const Eigen::Quaternionf& cameraOrientation)
{
    const double a = frame.axis1.norm();
    Eigen::Vector3d n = (frame.axis1 / a).cross(frame.axis2 / a).normalized();
    if (n.dot(direction) < 0.0) {
        n = -n;
    }
    const double nd = n.dot(direction);
    const Eigen::Vector3d l
        = Eigen::Vector3d(frame.axis1.dot(direction) / a, frame.axis2.dot(direction) / a, nd).normalized();
    // A light grazing the ring plane would throw the shadow out to infinity.
    double k = -1.0 / nd;
    if (nd == 0.0) {
        k = 10000.0;
    } else if (nd < 1e-4) {
        // -1 / nd reaches -10000 at nd = 1e-4, so the held value joins on without a jump.
        k = -10000.0;
    }
    Eigen::Matrix3d rows;
    rows.row(2) = n.transpose() / a;
    // Slides the point along the light to height 0. For l = (0.6, 0, 0.8), k is -1.25, and a point
    // at x = 1, z = 0.8 lands at 1 - 1.25 * 0.6 * 0.8 = 0.4.
    rows.row(0) = frame.axis1.transpose() / (a * a) + k * l.x() * rows.row(2);
    rows.row(1) = frame.axis2.transpose() / (a * a) + k * l.y() * rows.row(2);
    return eyeToRows(rows, occluderEye, cameraOrientation);
}

} // namespace tavril
