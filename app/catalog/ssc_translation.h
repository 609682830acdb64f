#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <Eigen/Core>
#include <Eigen/Geometry>

// Rewriting of ssc catalog objects (as SscParser returns them) into JSON
// catalog items. Bodies only: geometry, trajectory, rotation model, frames,
// class, visibility and trajectory plot; every other ssc property stays
// under its own name. Each step rewrites the map in place.

// translateSscObject results.
enum SscTranslationResult : int {
    SscTranslated = 0,
    SscUnknownKind = 1,
    SscNoOrbit = 2,
    SscBadEllipticalOrbit = 3,
    SscBadFrame = 4,
};

// Translates a "Body" object; "Location" and "AltSurface" objects are left
// as they are (result 0), other kinds give 1.
int translateSscObject(QVariantMap& object);
int translateSscBody(QVariantMap& object);
void translateSscGeometry(QVariantMap& object);
int translateSscPlacement(QVariantMap& object);
// heliocentric: the orbit's units are au and years rather than km and days.
int translateSscTrajectory(QVariantMap& object, bool heliocentric);
void translateSscRotation(QVariantMap& object);
// The frame table under sscKey becomes the catalog frame under catalogKey.
int translateSscFrame(QVariantMap& object, const QString& sscKey, const QString& catalogKey);
QVariantMap translateSscDirection(const QVariantMap& direction);
// The catalog name of a built-in body's ssc path ("Sol/Earth" is "Earth");
// other text unchanged.
QString sscBodyName(const QString& path);

// [angle in degrees, axis x, y, z] as the angle in radians and the axis as
// written; anything else gives angle 0 about z.
void parseAxisAngle(const QVariant& value, double* angle, Eigen::Vector3d* axis);
// [w, x, y, z] normalised; anything else, and a list whose norm is 0 or not
// finite, gives the identity.
Eigen::Quaterniond parseQuaternion(const QVariant& value);
// [x, y, z]; anything else gives zero.
Eigen::Vector3d parseVector3(const QVariant& value);
QVariantList quaternionToList(const Eigen::Quaterniond& q);
QVariantList vectorToList(const Eigen::Vector3d& v);
// Copies the value to another key when it is present.
void copyMapKey(const QVariantMap& from, const QString& fromKey, QVariantMap& to, const QString& toKey);
