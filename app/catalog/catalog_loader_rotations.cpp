// The rotation model readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/ephemeris/interpolated_rotation.h"
#include "app/ephemeris/sampled_table_files.h"
#include "app/ephemeris/simple_rotation_model.h"
#include "app/ephemeris/spice_rotation_model.h"
#include "common/constants.h"
#include "tavril/scene/fixed_rotation_model.h"

#include <cmath>

using tavril::CountedPtr;
using tavril::RotationModel;

namespace {

// The angle is in radians and the axis must be 0, 1 or 2 for x, y or z. The -1 that eulerAxis
// gives for an unknown letter has to be caught before calling this.
Eigen::Quaterniond axisRotation(int axis, double angle)
{
    return Eigen::Quaterniond(Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis)));
}

// Rz(node) · Rx(inclination) · Rz(meridian): a body's pole and prime meridian.
Eigen::Quaterniond poleOrientation(double inclination, double ascendingNode, double meridianAngle)
{
    // Applied to a vector, the rightmost factor acts first: meridian, then inclination, then node.
    // The meridian turn leaves the z axis alone, so the pole depends on the other two. With an
    // inclination of 90 degrees and a node of 0 the pole points to (0, -1, 0); a node of 90
    // degrees moves it to (1, 0, 0).
    return axisRotation(2, ascendingNode) * axisRotation(0, inclination) * axisRotation(2, meridianAngle);
}

// "1", "x", "X" name the x axis, and likewise for y and z; -1 for anything else.
int eulerAxis(QChar c)
{
    // A character outside Latin-1 converts to 0 and so ends in the default case.
    switch (c.toLatin1()) {
    case '1':
    case 'x':
    case 'X':
        return 0;
    case '2':
    case 'y':
    case 'Y':
        return 1;
    case '3':
    case 'z':
    case 'Z':
        return 2;
    default:
        return -1;
    }
}

} // namespace

// Looks the type up in a table of member functions and returns what the chosen reader returns,
// including null when that reader refuses the item.
CountedPtr<RotationModel> CatalogLoader::loadRotationModel(const CatalogObject& item)
{
    const QVariant typeValue = item.value(QStringLiteral("type"));
    if (!isText(typeValue)) {
        reportError(QStringLiteral("RotationModel definition is missing type."));
    }
    const QString type = typeValue.toString();
    using Reader = CountedPtr<RotationModel> (CatalogLoader::*)(const CatalogObject&);
    // A new rotation type needs a row here and a reader with the same signature. Names are
    // compared with case, so "fixed" does not match "Fixed".
    static const struct {
        const char* type;
        Reader reader;
    } kReaders[] = {
        { "Fixed", &CatalogLoader::loadFixedRotationModel },
        { "FixedEuler", &CatalogLoader::loadFixedEulerRotationModel },
        { "Uniform", &CatalogLoader::loadUniformRotationModel },
        { "Builtin", &CatalogLoader::loadBuiltinRotationModel },
        { "Interpolated", &CatalogLoader::loadInterpolatedRotationModel },
        { "Spice", &CatalogLoader::loadSpiceRotationModel },
    };
    for (const auto& entry : kReaders) {
        if (type == QLatin1String(entry.type)) {
            return (this->*entry.reader)(item);
        }
    }
    reportError(QStringLiteral("Unknown rotation model type '%1'").arg(messageQuote(type)));
    return nullptr;
}

CountedPtr<RotationModel> CatalogLoader::loadFixedRotationModel(const CatalogObject& item)
{
    // A quaternion takes precedence over the pole angles, which are then not read. One that is
    // present but refused ends the load rather than falling back to the angles.
    if (isPresent(item, QStringLiteral("quaternion"))) {
        const std::optional<Eigen::Quaterniond> q = requiredQuaternion(
            item, QStringLiteral("quaternion"), itemRefusal(QStringLiteral("Invalid quaternion given for FixedRotation")));
        if (!q) {
            return nullptr;
        }
        return CountedPtr<RotationModel>(new tavril::FixedRotationModel(*q));
    }
    const double inclination = angleValue(item, QStringLiteral("inclination"), 0.0, m_warnUnreadable);
    const double ascendingNode = angleValue(item, QStringLiteral("ascendingNode"), 0.0, m_warnUnreadable);
    const double meridianAngle = angleValue(item, QStringLiteral("meridianAngle"), 0.0, m_warnUnreadable);
    // With none of the three angles given, all are 0 and the result is the identity rotation.
    const Eigen::Quaterniond q = poleOrientation(inclination, ascendingNode, meridianAngle);
    return CountedPtr<RotationModel>(new tavril::FixedRotationModel(q));
}

// Builds one constant rotation from a sequence of axis letters and a list of angles in degrees,
// paired by position. The sequence "313" with angles 30, 20 and 10 gives Rz(30) · Rx(20) · Rz(10).
// The length is not limited to three.
CountedPtr<RotationModel> CatalogLoader::loadFixedEulerRotationModel(const CatalogObject& item)
{
    const QVariant sequenceValue = item.value(QStringLiteral("sequence"));
    const QVariant anglesValue = item.value(QStringLiteral("angles"));
    if (!isText(sequenceValue)) {
        reportError(QStringLiteral("Bad or missing sequence for FixedEuler rotation model"));
        return nullptr;
    }
    if (anglesValue.userType() != QMetaType::QVariantList) {
        reportError(QStringLiteral("Bad or missing angles list for FixedEuler rotation model"));
        return nullptr;
    }
    const QString sequence = sequenceValue.toString();
    const QVariantList angles = anglesValue.toList();
    // The loop below indexes both by the same i, so the lengths have to agree first.
    if (sequence.size() != angles.size()) {
        reportError(QStringLiteral("Count of angles doesn't match sequence length for FixedEuler rotation model"));
        return nullptr;
    }
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
    for (int i = 0; i < sequence.size(); ++i) {
        bool ok = false;
        // Converted before ok is looked at, which is harmless because a failed read returns before
        // the angle is used.
        const double angle = catalogNumber(angles[i], &ok) * kRadiansPerDegree;
        if (!ok) {
            // itemRefusal returns a callable. Other readers pass it on to a value function, but
            // here it is called at once with the detail, which counts angles from 1.
            itemRefusal(QStringLiteral("Bad angle in FixedEuler rotation model"))(
                QStringLiteral("Cannot read angle %1 '%2' as an angle in degrees.")
                    .arg(QString::number(i + 1), catalogValueText(angles[i])));
            return nullptr;
        }
        const int axis = eulerAxis(sequence[i]);
        if (axis < 0) {
            reportError(
                QStringLiteral("Bad axis identifier '%1' in FixedEuler sequence").arg(messageQuote(sequence[i])));
            return nullptr;
        }
        // Multiplying on the right makes each further turn act about an axis already carried along
        // by the earlier ones. Swapping the operands would reverse the order of the sequence.
        q = q * axisRotation(axis, angle);
    }
    return CountedPtr<RotationModel>(new tavril::FixedRotationModel(q));
}

CountedPtr<RotationModel> CatalogLoader::loadUniformRotationModel(const CatalogObject& item)
{
    // Without a finite, non-zero period there is no rotation rate; a negative one turns retrograde.
    const std::optional<double> period = requiredPeriod(item, QStringLiteral("Bad or missing period for uniform rotation."));
    if (!period) {
        return nullptr;
    }
    // A missing epoch means time 0, but one that is present and cannot be read refuses the model,
    // since a silent 0 would shift the rotation phase.
    double epoch = 0.0;
    if (isPresent(item, QStringLiteral("epoch"))) {
        const std::optional<double> given = requiredDate(
            item, QStringLiteral("epoch"), itemRefusal(QStringLiteral("Invalid epoch for uniform rotation.")));
        if (!given) {
            return nullptr;
        }
        epoch = *given;
    }
    // Radians per unit of the period, with the period's sign: a period of 4 gives about 1.57, and
    // -4 gives about -1.57.
    const double rate = 2.0 * kPi / *period;
    const double inclination = angleValue(item, QStringLiteral("inclination"), 0.0, m_warnUnreadable);
    const double ascendingNode = angleValue(item, QStringLiteral("ascendingNode"), 0.0, m_warnUnreadable);
    const double meridianAngle = angleValue(item, QStringLiteral("meridianAngle"), 0.0, m_warnUnreadable);
    // The angle is not reduced: it must stay finite wherever the model is evaluated.
    if (!std::isfinite(std::abs(meridianAngle) + std::abs(rate) * m_evaluationSpan.longestTimeFrom(epoch))) {
        reportError(QStringLiteral("Uniform rotation cannot be followed over its time span: the period is too short "
                                   "for the time from the epoch."));
        return nullptr;
    }
    // The rate stands between the node and the meridian angle. All five arguments are doubles, so
    // a swapped pair would still compile.
    return CountedPtr<RotationModel>(new SimpleRotationModel(inclination, ascendingNode, rate, meridianAngle, epoch));
}

CountedPtr<RotationModel> CatalogLoader::loadBuiltinRotationModel(const CatalogObject& item)
{
    if (!item.contains(QStringLiteral("name"))) {
        reportError(QStringLiteral("Builtin rotation model is missing name."));
        return nullptr;
    }
    const QString name = item.value(QStringLiteral("name")).toString();
    // An unregistered name yields a null pointer, which is reported and returned. A registered
    // model is handed out by counted pointer, so items that give the same name share one object.
    const CountedPtr<RotationModel> model = m_builtinRotationModels.value(name);
    if (!model) {
        reportError(QStringLiteral("Unknown builtin rotation model '%1'").arg(messageQuote(name)));
    }
    return model;
}

CountedPtr<RotationModel> CatalogLoader::loadInterpolatedRotationModel(const CatalogObject& item)
{
    if (!item.contains(QStringLiteral("source"))) {
        reportError(QStringLiteral("No source file specified for interpolated rotation."));
        return nullptr;
    }
    // Only this exact text selects 1; a missing key or any other value gives 0.
    const int compatibility = item.value(QStringLiteral("compatibility")).toString() == QLatin1String("dunmerra") ? 1 : 0;
    const QString source = item.value(QStringLiteral("source")).toString();
    // The ending is checked on the name as written in the catalog, before it is resolved, and
    // without regard to case.
    if (!source.toLower().endsWith(QLatin1String(".q"))) {
        reportError(QStringLiteral("Unknown interpolated rotation format."));
        return nullptr;
    }
    TextTableMessages messages;
    CountedPtr<RotationModel> rotation
        = loadQuaternionFile(resolveDataFileName(source), compatibility, MaxSampledTableRecords, &messages);
    // Comes before the return so that messages are passed on whether or not a rotation was loaded;
    // a failed load is returned as null.
    reportTableMessages(messages);
    return rotation;
}

// Only fromFrame is required; toFrame falls back to J2000 when it is not present.
CountedPtr<RotationModel> CatalogLoader::loadSpiceRotationModel(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("fromFrame"))) {
        reportError(QStringLiteral("fromFrame missing in SPICE rotation model."));
        return nullptr;
    }
    const QString fromFrame = item.value(QStringLiteral("fromFrame")).toString();
    const QString toFrame = isPresent(item, QStringLiteral("toFrame")) ? item.value(QStringLiteral("toFrame")).toString()
                                                                       : QStringLiteral("J2000");
    // The model is kept: a catalog loaded later may bring the kernel.
    warnOfUnusableSpiceFrame(
        keyValueText(item, QStringLiteral("fromFrame")) + QStringLiteral(" of the SPICE rotation model"), fromFrame,
        false);
    // Frame names are handed over as Latin-1 bytes, so characters outside that set do not survive
    // the conversion.
    return CountedPtr<RotationModel>(
        new SpiceRotationModel(fromFrame.toLatin1().toStdString(), toFrame.toLatin1().toStdString()));
}
