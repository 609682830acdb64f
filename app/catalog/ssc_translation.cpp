/*
 * Turns one parsed ssc object, in place, into the keys of a catalog item. A body passes through
 * geometry, then placement (centre, trajectory, rotation and two frames), then the renamed and
 * plot keys. The steps read ssc keys, insert their result and remove most of what they read, so an
 * object must be translated only once: a second pass would find no shape keys and write a default
 * globe over the geometry. Steps that can fail return a result code, and the first failure ends
 * the work with the map partly rewritten. Frames and directions call each other for nested tables.
 */
#include "app/catalog/ssc_translation.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "common/constants.h"

#include <QVariantList>
#include <QtDebug>

#include <cmath>

namespace {

// A list of `size` elements that all convert to double.
bool isNumberList(const QVariant& value, int size)
{
    if (!isList(value)) {
        return false;
    }
    const QVariantList list = value.toList();
    // The length must match exactly: a list of four is not taken as a vector, nor a list of three
    // as a quaternion.
    if (list.size() != size) {
        return false;
    }
    for (const QVariant& element : list) {
        if (!element.canConvert<double>()) {
            return false;
        }
    }
    return true;
}

// Tries the conversion itself instead of asking whether the type could convert, so the text "12.5"
// passes while "abc" and a missing value do not.
bool convertsToNumber(const QVariant& value)
{
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

// Does nothing when the source key is absent, so a value already under the new key survives. The
// two keys must differ, or the removal would drop the value just inserted.
void moveKey(QVariantMap& map, const QString& from, const QString& to)
{
    if (isPresent(map, from)) {
        map.insert(to, map.value(from));
        map.remove(from);
    }
}

} // namespace

QString sscBodyName(const QString& path)
{
    QMap<QString, QString>& names = bodyNameByPath();
    // The lookup map is shared between calls and filled from the built-in table when a call finds
    // it empty; later calls only search it.
    if (names.isEmpty()) {
        for (const OldBodyPath& entry : oldBodyPathNames) {
            names.insert(QString::fromLatin1(entry.path), QString::fromLatin1(entry.bodyName));
        }
    }
    // The path doubles as the default, so a name that is not in the table passes through. Callers
    // can therefore hand over either a path or a plain name.
    return names.value(path, path);
}

void parseAxisAngle(const QVariant& value, double* angle, Eigen::Vector3d* axis)
{
    *angle = 0.0;
    *axis = Eigen::Vector3d::UnitZ();
    if (!isNumberList(value, 4)) {
        return;
    }
    const QVariantList list = value.toList();
    *angle = list[0].toDouble() * kRadiansPerDegree;
    *axis = Eigen::Vector3d(list[1].toDouble(), list[2].toDouble(), list[3].toDouble());
}

Eigen::Quaterniond parseQuaternion(const QVariant& value)
{
    if (!isNumberList(value, 4)) {
        return Eigen::Quaterniond::Identity();
    }
    const QVariantList list = value.toList();
    // Eigen's constructor takes w first, which matches the order of the list.
    const Eigen::Quaterniond q(list[0].toDouble(), list[1].toDouble(), list[2].toDouble(), list[3].toDouble());
    // Normalising a zero or overflowing quaternion would write NaN into the rotation.
    const double norm = q.norm();
    // The first test is written as a negation so that a NaN norm, which fails every comparison, is
    // caught together with zero.
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        return Eigen::Quaterniond::Identity();
    }
    return q.normalized();
}

Eigen::Vector3d parseVector3(const QVariant& value)
{
    if (!isNumberList(value, 3)) {
        return Eigen::Vector3d::Zero();
    }
    const QVariantList list = value.toList();
    return Eigen::Vector3d(list[0].toDouble(), list[1].toDouble(), list[2].toDouble());
}

// Writes w first, the order parseQuaternion reads; Eigen's own coefficient storage puts w last.
QVariantList quaternionToList(const Eigen::Quaterniond& q)
{
    return { q.w(), q.x(), q.y(), q.z() };
}

QVariantList vectorToList(const Eigen::Vector3d& v)
{
    return { v.x(), v.y(), v.z() };
}

// An absent source adds no entry at all, so the target never gets an invalid value from here. The
// value is passed on as it is, without a change of unit.
void copyMapKey(const QVariantMap& from, const QString& fromKey, QVariantMap& to, const QString& toKey)
{
    if (isPresent(from, fromKey)) {
        to.insert(toKey, from.value(fromKey));
    }
}

int translateSscObject(QVariantMap& object)
{
    const QString kind = object.value(QStringLiteral("_type")).toString();
    if (kind == QLatin1String("Body")) {
        return translateSscBody(object);
    }
    if (kind == QLatin1String("Location") || kind == QLatin1String("AltSurface")) {
        return SscTranslated;
    }
    // An object without "_type" also ends here, since its kind reads as empty text.
    return SscUnknownKind;
}

int translateSscBody(QVariantMap& object)
{
    translateSscGeometry(object);
    // A failure returns before the renaming below. The map then already holds "geometry" and
    // "center", while the name is still under "_name".
    const int result = translateSscPlacement(object);
    if (result != SscTranslated) {
        return result;
    }
    moveKey(object, QStringLiteral("_name"), QStringLiteral("name"));
    moveKey(object, QStringLiteral("Class"), QStringLiteral("class"));
    moveKey(object, QStringLiteral("Visible"), QStringLiteral("visible"));

    // These keys are copied, not moved, so the ssc entries stay in the object beside the plot.
    QVariantMap plot;
    copyMapKey(object, QStringLiteral("OrbitColor"), plot, QStringLiteral("color"));
    copyMapKey(object, QStringLiteral("TrajectoryPlotDuration"), plot, QStringLiteral("duration"));
    copyMapKey(object, QStringLiteral("TrajectoryPlotLead"), plot, QStringLiteral("lead"));
    copyMapKey(object, QStringLiteral("TrajectoryPlotFade"), plot, QStringLiteral("fade"));
    // Without a plot property no "trajectoryPlot" key appears, rather than an empty table.
    if (!plot.isEmpty()) {
        object.insert(QStringLiteral("trajectoryPlot"), plot);
    }
    return SscTranslated;
}

void translateSscGeometry(QVariantMap& object)
{
    bool scaleOk = false;
    const double meshScale = object.value(QStringLiteral("MeshScale")).toDouble(&scaleOk);
    // A missing or non-numeric MeshScale counts as 1, which leaves the size alone.
    const double scale = scaleOk ? meshScale : 1.0;
    Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
    if (isPresent(object, QStringLiteral("Orientation"))) {
        double angle = 0.0;
        Eigen::Vector3d axis;
        // Both outputs are filled even for a malformed value, so axis needs no start value. The
        // angle 0 given then leads to the identity, as cos 0 is 1 and sin 0 is 0.
        parseAxisAngle(object.value(QStringLiteral("Orientation")), &angle, &axis);
        // The axis as written, not normalised.
        const Eigen::Vector3d xyz = axis * std::sin(angle / 2.0);
        // Half-angle form, w first: [90, 1, 0, 0] gives about (0.707, 0.707, 0, 0). An axis that
        // is not of unit length carries its length into the quaternion.
        orientation = Eigen::Quaterniond(std::cos(angle / 2.0), xyz.x(), xyz.y(), xyz.z());
    }
    Eigen::Vector3d offset = Eigen::Vector3d::Zero();
    if (isPresent(object, QStringLiteral("MeshCenter"))) {
        const Eigen::Vector3d center = parseVector3(object.value(QStringLiteral("MeshCenter")));
        // Moves the centre to axes turned a quarter turn about x: [1, 2, 3] becomes (1, -3, 2).
        offset = Eigen::Vector3d(center.x(), -center.z(), center.y());
    }

    QVariantMap geometry;
    const QVariant sensor = object.value(QStringLiteral("Sensor"));
    // A Sensor table takes precedence over a mesh, and a mesh over a globe. A Sensor that is not a
    // table is ignored and the next shape is tried.
    if (isMap(sensor)) {
        const QVariantMap table = sensor.toMap();
        geometry.insert(QStringLiteral("type"), QStringLiteral("Sensor"));
        bool ok = false;
        const double horizontal = table.value(QStringLiteral("HorizontalFOV")).toDouble(&ok);
        if (ok) {
            // The ssc angle is doubled: HorizontalFOV 5 gives horizontalFov 10. The key is left
            // out when the value is no number, and the vertical angle follows the same rule.
            geometry.insert(QStringLiteral("horizontalFov"), 2.0 * horizontal);
        }
        const double vertical = table.value(QStringLiteral("VerticalFOV")).toDouble(&ok);
        if (ok) {
            geometry.insert(QStringLiteral("verticalFov"), 2.0 * vertical);
        }
        copyMapKey(table, QStringLiteral("Target"), geometry, QStringLiteral("target"));
        copyMapKey(table, QStringLiteral("Range"), geometry, QStringLiteral("range"));
        copyMapKey(table, QStringLiteral("Shape"), geometry, QStringLiteral("shape"));
        copyMapKey(table, QStringLiteral("FrustumColor"), geometry, QStringLiteral("frustumColor"));
        copyMapKey(table, QStringLiteral("FrustumBaseColor"), geometry, QStringLiteral("frustumBaseColor"));
        copyMapKey(table, QStringLiteral("FrustumOpacity"), geometry, QStringLiteral("frustumOpacity"));
        copyMapKey(table, QStringLiteral("GridOpacity"), geometry, QStringLiteral("gridOpacity"));
        // The target was copied above as an ssc path; here it is replaced by the catalog name.
        if (isPresent(geometry, QStringLiteral("target"))) {
            geometry.insert(
                QStringLiteral("target"), sscBodyName(geometry.value(QStringLiteral("target")).toString()));
        }
        // This turn is fixed for sensors; the object's Orientation, MeshScale and MeshCenter play
        // no part in it.
        geometry.insert(QStringLiteral("orientation"), quaternionToList(xRotation(-90.0 * kRadiansPerDegree)));
    } else if (isPresent(object, QStringLiteral("Mesh"))) {
        geometry.insert(QStringLiteral("type"), QStringLiteral("Mesh"));
        geometry.insert(QStringLiteral("source"), object.value(QStringLiteral("Mesh")));
        copyMapKey(object, QStringLiteral("NormalizeMesh"), geometry, QStringLiteral("normalize"));
        geometry.insert(QStringLiteral("scale"), scale);
        geometry.insert(QStringLiteral("meshOffset"), vectorToList(offset));
        // The product's order matters: in it the quarter turn about x acts first and the object's
        // orientation second. The conjugate is the inverse only for a unit quaternion, so it
        // depends on the axis of Orientation having unit length.
        geometry.insert(QStringLiteral("meshRotation"),
            quaternionToList((orientation * xRotation(-90.0 * kRadiansPerDegree)).conjugate()));
    } else {
        geometry.insert(QStringLiteral("type"), QStringLiteral("Globe"));
        // SemiAxes wins when both are given, and Radius is then dropped by the removal below.
        if (isPresent(object, QStringLiteral("SemiAxes"))) {
            geometry.insert(QStringLiteral("radii"), object.value(QStringLiteral("SemiAxes")));
        } else {
            geometry.insert(QStringLiteral("radius"), object.value(QStringLiteral("Radius")));
        }
    }
    object.insert(QStringLiteral("geometry"), geometry);
    // Removal waits until the geometry is complete, because the branches above still read these
    // keys. Keys of the shapes that were not chosen go as well.
    for (const char* key : { "Mesh", "Sensor", "SemiAxes", "Radius", "NormalizeMesh", "MeshScale", "MeshCenter" }) {
        object.remove(QString::fromLatin1(key));
    }
}

int translateSscPlacement(QVariantMap& object)
{
    const QString center = sscBodyName(object.value(QStringLiteral("_parent")).toString());
    object.insert(QStringLiteral("center"), center);
    // The centre has been mapped to its catalog name, so it is compared with "Sun" and not with an
    // ssc path. Only bodies centred directly on the Sun use au and years.
    int result = translateSscTrajectory(object, center == QLatin1String("Sun"));
    if (result != SscTranslated) {
        return result;
    }
    // Rotation reports no failure, so it cannot stop the frames that follow.
    translateSscRotation(object);
    result = translateSscFrame(object, QStringLiteral("OrbitFrame"), QStringLiteral("trajectoryFrame"));
    if (result != SscTranslated) {
        return result;
    }
    return translateSscFrame(object, QStringLiteral("BodyFrame"), QStringLiteral("bodyFrame"));
}

int translateSscTrajectory(QVariantMap& object, bool heliocentric)
{
    const auto present = [&](const char* key) { return isPresent(object, QString::fromLatin1(key)); };
    const auto value = [&](const char* key) { return object.value(QString::fromLatin1(key)); };
    QVariantMap trajectory;
    int result = SscTranslated;
    // The first key present in this order decides, and the others are ignored. A key whose value
    // has the wrong type still ends the search: the trajectory stays empty, yet the result is
    // SscTranslated.
    if (present("CustomOrbit")) {
        trajectory.insert(QStringLiteral("type"), QStringLiteral("Builtin"));
        trajectory.insert(QStringLiteral("name"), value("CustomOrbit"));
    } else if (present("SpiceOrbit")) {
        if (isMap(value("SpiceOrbit"))) {
            trajectory.insert(QStringLiteral("type"), QStringLiteral("Spice"));
            trajectory.insert(QStringLiteral("source"), 0);
        }
    } else if (present("ScriptedOrbit")) {
        if (isMap(value("ScriptedOrbit"))) {
            trajectory.insert(QStringLiteral("type"), QStringLiteral("Scripted"));
            trajectory.insert(QStringLiteral("source"), 0);
        }
    } else if (present("SampledTrajectory")) {
        if (isMap(value("SampledTrajectory"))) {
            const QVariantMap table = value("SampledTrajectory").toMap();
            trajectory.insert(QStringLiteral("type"), QStringLiteral("InterpolatedStates"));
            copyMapKey(table, QStringLiteral("Source"), trajectory, QStringLiteral("source"));
            copyMapKey(table, QStringLiteral("Interpolation"), trajectory, QStringLiteral("interpolation"));
        }
    } else if (present("SampledOrbit")) {
        // Gives the same trajectory type as SampledTrajectory, but here the value itself is the
        // source and no interpolation is named.
        trajectory.insert(QStringLiteral("type"), QStringLiteral("InterpolatedStates"));
        trajectory.insert(QStringLiteral("source"), value("SampledOrbit"));
    } else if (present("EllipticalOrbit")) {
        // A value that is not a table reads as an empty one, so it is reported as a missing
        // SemiMajorAxis.
        const QVariantMap table = value("EllipticalOrbit").toMap();
        const QVariant semiMajorAxis = table.value(QStringLiteral("SemiMajorAxis"));
        const QVariant period = table.value(QStringLiteral("Period"));
        if (!convertsToNumber(semiMajorAxis)) {
            qDebug() << "Bad or missing SemiMajorAxis for EllipticalOrbit in SSC file";
            result = SscBadEllipticalOrbit;
        } else if (!convertsToNumber(period)) {
            qDebug() << "Bad or missing Period for EllipticalOrbit in SSC file";
            result = SscBadEllipticalOrbit;
        } else {
            trajectory.insert(QStringLiteral("type"), QStringLiteral("Keplerian"));
            // The number becomes text with its unit attached. About the Sun, 1.5 and 1.8 give
            // "1.5au" and "1.8y"; about another body, 7000 and 2 give "7000km" and "2d".
            trajectory.insert(QStringLiteral("semiMajorAxis"),
                semiMajorAxis.toString() + (heliocentric ? QStringLiteral("au") : QStringLiteral("km")));
            trajectory.insert(
                QStringLiteral("period"), period.toString() + (heliocentric ? QStringLiteral("y") : QStringLiteral("d")));
            copyMapKey(table, QStringLiteral("Eccentricity"), trajectory, QStringLiteral("eccentricity"));
            copyMapKey(table, QStringLiteral("Inclination"), trajectory, QStringLiteral("inclination"));
            copyMapKey(table, QStringLiteral("AscendingNode"), trajectory, QStringLiteral("ascendingNode"));
            copyMapKey(table, QStringLiteral("ArgOfPericenter"), trajectory, QStringLiteral("argumentOfPeriapsis"));
            copyMapKey(table, QStringLiteral("MeanAnomaly"), trajectory, QStringLiteral("meanAnomaly"));
        }
    } else if (present("FixedPosition")) {
        if (isList(value("FixedPosition"))) {
            trajectory.insert(QStringLiteral("type"), QStringLiteral("FixedPoint"));
            trajectory.insert(QStringLiteral("position"), value("FixedPosition"));
        }
    } else {
        result = SscNoOrbit;
    }
    // After a failure the object gets no "trajectory" key.
    if (result == SscTranslated) {
        object.insert(QStringLiteral("trajectory"), trajectory);
    }
    // The orbit keys go even when the translation failed or another key was chosen, so the object
    // cannot be translated again from them.
    for (const char* key : { "CustomOrbit", "SpiceOrbit", "ScriptedOrbit", "SampledTrajectory", "SampledOrbit",
             "EllipticalOrbit", "FixedPosition" }) {
        object.remove(QString::fromLatin1(key));
    }
    return result;
}

void translateSscRotation(QVariantMap& object)
{
    const auto present = [&](const char* key) { return isPresent(object, QString::fromLatin1(key)); };
    const auto value = [&](const char* key) { return object.value(QString::fromLatin1(key)); };
    QVariantMap rotation;
    // The first key present decides here too. A body with both CustomRotation and UniformRotation
    // therefore gets no rotation model, because the empty branch keeps the later one from being
    // used.
    if (present("CustomRotation") || present("SpiceRotation") || present("ScriptedRotation")) {
        // Not translated.
    } else if (present("SampledOrientation")) {
        rotation.insert(QStringLiteral("type"), QStringLiteral("Interpolated"));
        rotation.insert(QStringLiteral("source"), value("SampledOrientation"));
        rotation.insert(QStringLiteral("compatibility"), QStringLiteral("dunmerra"));
    } else if (present("PrecessingRotation")) {
        // Not translated.
    } else if (present("UniformRotation")) {
        // A UniformRotation that is not a table adds nothing, whereas an empty table still gives a
        // model that holds only its type.
        if (isMap(value("UniformRotation"))) {
            const QVariantMap table = value("UniformRotation").toMap();
            rotation.insert(QStringLiteral("type"), QStringLiteral("Uniform"));
            copyMapKey(table, QStringLiteral("Period"), rotation, QStringLiteral("period"));
            copyMapKey(table, QStringLiteral("Inclination"), rotation, QStringLiteral("inclination"));
            copyMapKey(table, QStringLiteral("AscendingNode"), rotation, QStringLiteral("ascendingNode"));
            copyMapKey(table, QStringLiteral("MeridianAngle"), rotation, QStringLiteral("meridianAngle"));
            copyMapKey(table, QStringLiteral("Epoch"), rotation, QStringLiteral("epoch"));
        }
    } else if (present("FixedRotation")) {
        if (isMap(value("FixedRotation"))) {
            const QVariantMap table = value("FixedRotation").toMap();
            rotation.insert(QStringLiteral("type"), QStringLiteral("Fixed"));
            copyMapKey(table, QStringLiteral("Inclination"), rotation, QStringLiteral("inclination"));
            copyMapKey(table, QStringLiteral("AscendingNode"), rotation, QStringLiteral("ascendingNode"));
            // Half a turn is added and the sum is not wrapped: 90 becomes 270 and 200 becomes 380.
            // UniformRotation above copies its angle without this shift.
            rotation.insert(QStringLiteral("meridianAngle"),
                catalogNumber(table.value(QStringLiteral("MeridianAngle"))) + 180.0);
        }
    } else if (present("FixedAttitude")) {
        // Not translated.
    } else if (present("FixedQuaternion")) {
        rotation.insert(QStringLiteral("type"), QStringLiteral("Fixed"));
        const QVariant quaternion = value("FixedQuaternion");
        // A value of another shape leaves a fixed model without a quaternion. The check is needed
        // because parseQuaternion would return the identity, which could not be told from a
        // written one.
        if (isNumberList(quaternion, 4)) {
            const Eigen::Quaterniond q = parseQuaternion(quaternion);
            // The conjugate reverses the rotation, and the two opposite quarter turns express it
            // on axes turned about x. For a normalised [w, x, y, z] the result is [w, -x, z, -y],
            // so the identity stays the identity.
            const Eigen::Quaterniond turned
                = xRotation(90.0 * kRadiansPerDegree) * q.conjugate() * xRotation(-90.0 * kRadiansPerDegree);
            rotation.insert(QStringLiteral("quaternion"), quaternionToList(turned));
        }
    }
    // Unlike the trajectory, an empty rotation is not inserted, so a body without a translated
    // rotation has no "rotationModel" key.
    if (!rotation.isEmpty()) {
        object.insert(QStringLiteral("rotationModel"), rotation);
    }
    for (const char* key : { "CustomRotation", "SpiceRotation", "ScriptedRotation", "SampledOrientation",
             "PrecessingRotation", "UniformRotation", "FixedRotation", "FixedAttitude" }) {
        object.remove(QString::fromLatin1(key));
    }
}

// Chooses the first frame kind present in the table. Only a value that is not a table, or a
// BodyFixed entry that is not one, is an error; kinds without a translation succeed and add no
// frame.
int translateSscFrame(QVariantMap& object, const QString& sscKey, const QString& catalogKey)
{
    if (!isPresent(object, sscKey)) {
        // A frame is optional, so its absence counts as success.
        return SscTranslated;
    }
    const QVariant frameValue = object.value(sscKey);
    if (!isMap(frameValue)) {
        return SscBadFrame;
    }
    const QVariantMap table = frameValue.toMap();
    const auto present = [&](const char* key) { return isPresent(table, QString::fromLatin1(key)); };
    QVariant frame;
    if (present("BodyFixed")) {
        const QVariant bodyFixed = table.value(QStringLiteral("BodyFixed"));
        if (!isMap(bodyFixed)) {
            return SscBadFrame;
        }
        QVariantMap map;
        map.insert(QStringLiteral("type"), QStringLiteral("BodyFixed"));
        map.insert(QStringLiteral("compatibility"), QStringLiteral("dunmerra"));
        copyMapKey(bodyFixed.toMap(), QStringLiteral("Center"), map, QStringLiteral("body"));
        frame = map;
    } else if (present("MeanEquator")) {
        // Not translated.
    } else if (present("TwoVector")) {
        const QVariant twoVector = table.value(QStringLiteral("TwoVector"));
        if (isMap(twoVector)) {
            const QVariantMap vectors = twoVector.toMap();
            QVariantMap map;
            map.insert(QStringLiteral("type"), QStringLiteral("TwoVector"));
            const QVariant primary = vectors.value(QStringLiteral("Primary"));
            const QVariant secondary = vectors.value(QStringLiteral("Secondary"));
            // Both directions are needed. With one missing or not a table, the frame keeps only
            // its type.
            if (isMap(primary) && isMap(secondary)) {
                map.insert(QStringLiteral("primaryAxis"), primary.toMap().value(QStringLiteral("Axis")));
                map.insert(QStringLiteral("secondaryAxis"), secondary.toMap().value(QStringLiteral("Axis")));
                QVariantMap primaryDirection = translateSscDirection(primary.toMap());
                QVariantMap secondaryDirection = translateSscDirection(secondary.toMap());
                const QVariant center = vectors.value(QStringLiteral("Center"));
                // Center serves as the default observer: a direction with its own Observer keeps
                // it, and the other one gets the centre's catalog name. This must happen before
                // the inserts below, which store copies of the two maps.
                if (isText(center)) {
                    for (QVariantMap* direction : { &primaryDirection, &secondaryDirection }) {
                        if (!direction->contains(QStringLiteral("observer"))) {
                            direction->insert(QStringLiteral("observer"), sscBodyName(center.toString()));
                        }
                    }
                }
                map.insert(QStringLiteral("primary"), primaryDirection);
                map.insert(QStringLiteral("secondary"), secondaryDirection);
            }
            frame = map;
        }
    } else if (present("Topocentric")) {
        // Not translated.
    } else if (present("EclipticJ2000")) {
        // Named frames become plain text rather than a table, and the value written under the key
        // is not used.
        frame = QStringLiteral("EclipticJ2000");
    } else if (present("EquatorJ2000")) {
        frame = QStringLiteral("EquatorJ2000");
    }
    // An untranslated kind leaves frame invalid, so nothing is written under the catalog key.
    if (frame.isValid()) {
        object.insert(catalogKey, frame);
    }
    // For a ConstantVector both keys are "frame", and removing the source would delete the frame
    // just written. With equal keys an untranslated table also stays in place.
    if (sscKey != catalogKey) {
        object.remove(sscKey);
    }
    return SscTranslated;
}

// Uses the first of three direction kinds that is present. With none, or with an entry that is not
// a table, the map comes back empty. A ConstantVector may hold a frame with directions of its own,
// so the recursion goes as deep as the input nests.
QVariantMap translateSscDirection(const QVariantMap& direction)
{
    QVariantMap result;
    // The kind is both the key to look up and the type written out. Target and Observer are added
    // only when given, which lets the caller see that an observer is missing and fill it in.
    const auto relative = [&](const QString& kind) {
        const QVariant entry = direction.value(kind);
        if (!isMap(entry)) {
            return;
        }
        const QVariantMap table = entry.toMap();
        result.insert(QStringLiteral("type"), kind);
        if (isPresent(table, QStringLiteral("Target"))) {
            result.insert(QStringLiteral("target"), sscBodyName(table.value(QStringLiteral("Target")).toString()));
        }
        if (isPresent(table, QStringLiteral("Observer"))) {
            result.insert(QStringLiteral("observer"), sscBodyName(table.value(QStringLiteral("Observer")).toString()));
        }
    };
    if (isPresent(direction, QStringLiteral("RelativePosition"))) {
        relative(QStringLiteral("RelativePosition"));
    } else if (isPresent(direction, QStringLiteral("RelativeVelocity"))) {
        relative(QStringLiteral("RelativeVelocity"));
    } else if (isPresent(direction, QStringLiteral("ConstantVector"))) {
        const QVariant entry = direction.value(QStringLiteral("ConstantVector"));
        if (isMap(entry)) {
            const QVariantMap table = entry.toMap();
            result.insert(QStringLiteral("type"), QStringLiteral("ConstantVector"));
            copyMapKey(table, QStringLiteral("Vector"), result, QStringLiteral("direction"));
            copyMapKey(table, QStringLiteral("Frame"), result, QStringLiteral("frame"));
            // The frame is translated in place under its own key. A failure is only logged: the
            // direction keeps its type, its vector and the frame as written, and the enclosing
            // frame still counts as translated.
            if (translateSscFrame(result, QStringLiteral("frame"), QStringLiteral("frame")) != SscTranslated) {
                qDebug() << "Error transforming ConstantVector in TwoVector frame";
            }
        }
    }
    return result;
}
