#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <string>

namespace tavril {
class Observer;
}

// The rotation of a camera at the eye that looks at the target (along its −z
// axis) with +y as near the up direction as the view allows. The identity when
// eye and target coincide; when up is parallel to the view, a direction
// orthogonal to it takes its place.
Eigen::Quaterniond lookAtRotation(const Eigen::Vector3d& eye, const Eigen::Vector3d& target, const Eigen::Vector3d& up);

// A saved camera placement: at a distance from a centre body, on the side
// facing a reference body, turned by an azimuth and an elevation, with the
// camera's up direction from the centre's pole or the ecliptic pole.
class Viewpoint : public tavril::Object {
public:
    enum UpVectorMode { CenterNorth = 0, CenterSouth = 1, EclipticNorth = 2, EclipticSouth = 3 };

    // Distance in kilometres from the centre's origin.
    Viewpoint(const tavril::CountedPtr<tavril::Entity>& center, double distance);
    ~Viewpoint() override;

    tavril::Entity* center() const { return m_center.get(); }
    // Null until set.
    tavril::Entity* referenceBody() const { return m_referenceBody.get(); }
    void setReferenceBody(const tavril::CountedPtr<tavril::Entity>& body) { m_referenceBody = body; }

    double distance() const { return m_distance; }
    // Degrees.
    double azimuth() const { return m_azimuth; }
    void setAzimuth(double degrees) { m_azimuth = degrees; }
    double elevation() const { return m_elevation; }
    void setElevation(double degrees) { m_elevation = degrees; }

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // One of UpVectorMode; other values count as CenterNorth.
    int upVectorMode() const { return m_upVectorMode; }
    void setUpVectorMode(int mode) { m_upVectorMode = mode; }

    // Puts the observer at TDB time t on the centre, in ICRF axes, at the
    // distance toward the reference body turned by elevation then azimuth,
    // looking at the centre with the viewpoint's up direction (when that lies
    // along the line to the reference body, the turns are about some axes
    // across the line, and the distance still holds). The camera is placed
    // as a whole or not at all: nothing happens (false) without a centre or
    // a reference body, when the reference body sits at the centre (no
    // direction toward it), or when the centre, the reference body or the
    // centre's pole has no finite state at t.
    bool apply(tavril::Observer* observer, double t) const;

private:
    tavril::CountedPtr<tavril::Entity> m_center;
    tavril::CountedPtr<tavril::Entity> m_referenceBody;
    double m_distance = 0.0;
    double m_azimuth = 0.0;
    double m_elevation = 0.0;
    std::string m_name;
    int m_upVectorMode = CenterNorth;
};
