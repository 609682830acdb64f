// The frame and direction readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_frame.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/scene/two_vector_frame_direction.h"

#include <QtDebug>

using tavril::CountedPtr;
using tavril::Frame;
using tavril::TwoVectorFrameDirection;

namespace {

// Components at most this large make no direction.
constexpr double kZeroVectorLimit = 1e-12;

// Whether the fault lies in the frame itself rather than in one it turns with.
bool isTheFrame(const std::string& faultyFrame, const QString& frameName)
{
    // Case and the spaces around the catalog's name do not count, so " iau_mars " is taken to be
    // the same frame as "IAU_MARS". The faulty frame's name is compared as it comes.
    return QString::fromLatin1(faultyFrame.c_str()).compare(frameName.trimmed(), Qt::CaseInsensitive) == 0;
}

// CatalogLoader::spiceClockGap's words for a fault of its kind.
QString clockGapText(const SpiceFrameFault& fault, const QString& frameName)
{
    const QString clock = QString::number(fault.clockId);
    if (isTheFrame(fault.frame, frameName)) {
        return QStringLiteral("is a C-kernel frame whose spacecraft clock %1 is not loaded").arg(clock);
    }
    // Both values go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would let a "%2" inside the frame name swallow the clock number.
    return QStringLiteral("turns with the C-kernel frame '%1', whose spacecraft clock %2 is not loaded")
        .arg(messageQuote(QString::fromLatin1(fault.frame.c_str())), clock);
}

} // namespace

// Picks the reader from the item's "type", matched with case. A type that is none of the three
// structured kinds is tried as the name of an inertial frame, so such a frame needs no further
// keys. The catalog is passed on because body-fixed and two-vector frames look up bodies in it.
// The call can recur: a TwoVector frame may hold a ConstantVector direction with a frame map of
// its own.
CountedPtr<Frame> CatalogLoader::loadFrame(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant typeValue = item.value(QStringLiteral("type"));
    if (!isText(typeValue)) {
        reportError(QStringLiteral("Frame definition is missing type."));
    }
    const QString type = typeValue.toString();
    if (type == QLatin1String("BodyFixed")) {
        return loadBodyFixedFrame(item, catalog);
    }
    if (type == QLatin1String("TwoVector")) {
        return loadTwoVectorFrame(item, catalog);
    }
    if (type == QLatin1String("Spice")) {
        return loadSpiceFrame(item);
    }
    if (tavril::InertialFrame* frame = inertialFrameNamed(type)) {
        return CountedPtr<Frame>(frame);
    }
    reportError(QStringLiteral("Unknown frame type '%1'").arg(messageQuote(type)));
    return nullptr;
}

// Reads a frame given as a bare name instead of a map. Names such as "BodyFixed" get no special
// handling here, since a name alone carries none of the keys those frames need. An unknown name is
// reported and gives null.
CountedPtr<Frame> CatalogLoader::loadInertialFrame(const QString& name)
{
    if (tavril::InertialFrame* frame = inertialFrameNamed(name)) {
        return CountedPtr<Frame>(frame);
    }
    reportError(QStringLiteral("Unknown inertial frame: '%1'").arg(messageQuote(name)));
    return nullptr;
}

// Builds a frame tied to one body. The body is looked up at once, so it must already be in the
// catalog when the frame is read; a name that is not found there gives null after an error.
CountedPtr<Frame> CatalogLoader::loadBodyFixedFrame(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant bodyName = item.value(QStringLiteral("body"));
    if (!isText(bodyName)) {
        reportError(QStringLiteral("BodyFixed frame is missing body name."));
        return nullptr;
    }
    const CountedPtr<tavril::Entity> body = catalog->find(bodyName.toString(), UniverseCatalog::ExactMatch);
    if (!body) {
        // The choice picks the wording alone; the arg() after the parentheses fills in the name
        // for both. A body that was refused earlier in this load is told apart from one that was
        // never defined, so the author looks at the earlier message and not for a misspelling.
        reportError((refusedInThisLoad(bodyName.toString())
                            ? QStringLiteral("BodyFixed frame refers to body '%1', which was refused above")
                            : QStringLiteral("BodyFixed frame refers to unknown body '%1'"))
                        .arg(messageQuote(bodyName.toString())));
        return nullptr;
    }
    const QVariant compatibility = item.value(QStringLiteral("compatibility"));
    // The key is optional and matched with case. Being absent, not text or some other word is no
    // error: the ordinary body-fixed frame is built.
    if (isText(compatibility) && compatibility.toString() == QLatin1String("dunmerra")) {
        return CountedPtr<Frame>(new tavril::DunBodyFixedFrame(body));
    }
    return CountedPtr<Frame>(new tavril::BodyFixedFrame(body));
}

// Builds a frame from two directions and the axis each is aligned with. The shape of all four
// values and the two axis labels are checked before either direction is loaded, so a faulty label
// is reported without touching the catalog. The first fault ends the read with null.
CountedPtr<Frame> CatalogLoader::loadTwoVectorFrame(const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant primary = item.value(QStringLiteral("primary"));
    const QVariant secondary = item.value(QStringLiteral("secondary"));
    const QVariant primaryAxis = item.value(QStringLiteral("primaryAxis"));
    const QVariant secondaryAxis = item.value(QStringLiteral("secondaryAxis"));
    if (!isMap(primary)) {
        reportError(QStringLiteral("Invalid or missing primary direction in TwoVector frame"));
        return nullptr;
    }
    if (!isMap(secondary)) {
        reportError(QStringLiteral("Invalid or missing secondary direction in TwoVector frame"));
        return nullptr;
    }
    if (!isText(primaryAxis)) {
        reportError(QStringLiteral("Invalid or missing primary axis in TwoVector frame"));
        return nullptr;
    }
    if (!isText(secondaryAxis)) {
        reportError(QStringLiteral("Invalid or missing secondary axis in TwoVector frame"));
        return nullptr;
    }
    int primaryCode = 0;
    if (!parseAxisLabel(primaryAxis.toString(), &primaryCode)) {
        reportError(QStringLiteral("Invalid label '%1' for primary axis in TwoVector frame")
                        .arg(messageQuote(primaryAxis.toString())));
        return nullptr;
    }
    int secondaryCode = 0;
    if (!parseAxisLabel(secondaryAxis.toString(), &secondaryCode)) {
        reportError(QStringLiteral("Invalid label '%1' for secondary axis in TwoVector frame")
                        .arg(messageQuote(secondaryAxis.toString())));
        return nullptr;
    }
    // Two directions settle an orientation when their axes are independent; if both named the same
    // line, the turn about it would stay open. The pair is therefore tested before the frame is
    // built from these codes.
    if (!axesAreIndependent(primaryCode, secondaryCode)) {
        reportError(QStringLiteral("Bad two vector frame. Primary and secondary axes must be orthogonal"));
        return nullptr;
    }
    // The value was shown to be a map above, so it can now be read as an object. If this direction
    // fails, the secondary one is not read and its faults stay unreported until the primary is
    // mended.
    const CountedPtr<TwoVectorFrameDirection> primaryDirection
        = loadFrameDirection(item.object(QStringLiteral("primary")), catalog);
    if (!primaryDirection) {
        return nullptr;
    }
    const CountedPtr<TwoVectorFrameDirection> secondaryDirection
        = loadFrameDirection(item.object(QStringLiteral("secondary")), catalog);
    if (!secondaryDirection) {
        return nullptr;
    }
    return CountedPtr<Frame>(new tavril::TwoVectorFrame(primaryDirection, primaryCode, secondaryDirection, secondaryCode));
}

// Separates two grades of trouble: a name SPICE does not know is an error and gives null, while a
// known frame whose orientation cannot be computed draws a warning and is still created.
CountedPtr<Frame> CatalogLoader::loadSpiceFrame(const CatalogObject& item)
{
    const QVariant nameValue = item.value(QStringLiteral("name"));
    if (!isText(nameValue)) {
        reportError(QStringLiteral("Bad or missing SPICE frame name"));
        return nullptr;
    }
    const QString name = nameValue.toString();
    if (!isKnownSpiceFrame(name)) {
        reportError(QStringLiteral("Unknown SPICE frame '%1'.").arg(messageQuote(name)));
        return nullptr;
    }
    // The last argument says the name has just been found, which spares a second lookup and leaves
    // the check for faults.
    warnOfUnusableSpiceFrame(
        keyValueText(item, QStringLiteral("name")) + QStringLiteral(" of the Spice frame"), name, true);
    return CountedPtr<Frame>(new SpiceFrame(name.toLatin1().toStdString()));
}

// Gives text for an unloaded spacecraft clock and an empty string in every other case, including
// frames with a different fault. An empty result therefore does not mean that the frame is usable.
QString CatalogLoader::spiceClockGap(const QString& frameName)
{
    const std::optional<SpiceFrameFault> fault = spiceFrameFault(frameName.toLatin1().toStdString());
    return fault && fault->kind == SpiceFrameFault::Kind::UnloadedClock ? clockGapText(*fault, frameName) : QString();
}

// Puts a frame's fault into words, or gives an empty string when none is found. Each text starts
// with a verb because the caller puts the subject in front: a subject "X" and clock -1000 give "X
// is a C-kernel frame whose spacecraft clock -1000 is not loaded: its orientation cannot be
// computed...".
QString CatalogLoader::spiceFrameFaultText(const QString& frameName)
{
    const std::optional<SpiceFrameFault> fault = spiceFrameFault(frameName.toLatin1().toStdString());
    if (!fault) {
        return QString();
    }
    switch (fault->kind) {
    case SpiceFrameFault::Kind::UnloadedClock:
        return clockGapText(*fault, frameName)
            + QStringLiteral(": its orientation cannot be computed until the clock's kernel (SCLK) is loaded; name it "
                             "in spiceKernels.");
    case SpiceFrameFault::Kind::RefusedDefinition: {
        const QString refused = isTheFrame(fault->frame, frameName)
            ? QStringLiteral("has a definition that SPICE refuses")
            : QStringLiteral("turns with the frame '%1', whose definition SPICE refuses")
                  .arg(messageQuote(QString::fromLatin1(fault->frame.c_str())));
        // This arg() belongs to the second literal alone, so a percent sign in the frame name
        // already placed in the first part is left as it is.
        return refused
            + QStringLiteral(", so its orientation cannot be computed: %1").arg(QString::fromStdString(fault->reason));
    }
    case SpiceFrameFault::Kind::Loop: {
        QStringList loop;
        // Each name is quoted by itself and then joined, so a loop of A and B reads "'A', 'B'" in
        // the message.
        for (const std::string& name : fault->loop) {
            loop << QStringLiteral("'%1'").arg(messageQuote(QString::fromLatin1(name.c_str())));
        }
        return QStringLiteral("turns with fixed-offset frames defined relative to each other in a loop (%1), so its "
                              "orientation cannot be computed.")
            .arg(loop.join(QStringLiteral(", ")));
    }
    case SpiceFrameFault::Kind::ChainTooLong:
        return QStringLiteral("is defined through a chain of frames longer than SPICE follows, so its orientation "
                              "cannot be computed: %1")
            .arg(QString::fromStdString(fault->reason));
    }
    // Reached by a kind that has no case above. The empty string reads as "no fault" to
    // warnOfUnusableSpiceFrame, so a new kind needs its own case or its warning is lost.
    return QString();
}

// Warns without refusing anything: it returns nothing, and the caller carries on with the frame.
// Pass knownFrame as true when the name has already been checked; otherwise it is looked up here,
// and an unknown name gets its own warning in place of the fault text.
void CatalogLoader::warnOfUnusableSpiceFrame(const QString& subject, const QString& frameName, bool knownFrame)
{
    if (!knownFrame && !isKnownSpiceFrame(frameName)) {
        reportWarning(QStringLiteral("%1 names no frame that the loaded SPICE kernels define: its orientation cannot "
                                     "be computed until a kernel that defines it is loaded.")
                          .arg(subject));
        return;
    }
    const QString fault = spiceFrameFaultText(frameName);
    if (!fault.isEmpty()) {
        reportWarning(subject + QLatin1Char(' ') + fault);
    }
}

// Picks the reader for one of a TwoVector frame's two directions by its "type", matched with case.
// Null means the direction could not be built, and loadTwoVectorFrame then gives up the whole
// frame.
CountedPtr<TwoVectorFrameDirection> CatalogLoader::loadFrameDirection(
    const CatalogObject& item, UniverseCatalog* catalog)
{
    const QVariant typeValue = item.value(QStringLiteral("type"));
    if (!isText(typeValue)) {
        reportError(QStringLiteral("Bad or missing type for TwoVector frame direction."));
        return nullptr;
    }
    const QString type = typeValue.toString();
    if (type == QLatin1String("RelativePosition")) {
        return loadRelativePositionDirection(item, catalog);
    }
    if (type == QLatin1String("RelativeVelocity")) {
        return loadRelativeVelocityDirection(item, catalog);
    }
    if (type == QLatin1String("ConstantVector")) {
        return loadConstantVectorDirection(item, catalog);
    }
    reportError(QStringLiteral("Unknoown TwoVector frame direction type '%1'").arg(messageQuote(type)));
    return nullptr;
}

// Finds the two bodies shared by the relative position and relative velocity directions; kind
// serves the messages alone. Use the two outputs after a true result and not otherwise: on false
// the observer may already be set, for instance when it was found and the target was not.
bool CatalogLoader::findDirectionBodies(const CatalogObject& item, UniverseCatalog* catalog, const QString& kind,
    CountedPtr<tavril::Entity>* observer, CountedPtr<tavril::Entity>* target)
{
    const QVariant observerName = item.value(QStringLiteral("observer"));
    const QVariant targetName = item.value(QStringLiteral("target"));
    if (!isText(observerName)) {
        qDebug().noquote() << QStringLiteral("Bad or missing observer for %1 direction").arg(kind);
        return false;
    }
    if (!isText(targetName)) {
        qDebug().noquote() << QStringLiteral("Bad or missing target for %1 direction").arg(kind);
        return false;
    }
    // A body refused above is told in the log, as in every other role: the
    // author sees the refusal and would not guess that it reaches this far.
    const auto find = [&](const QVariant& name, const QString& role, CountedPtr<tavril::Entity>* body) {
        *body = catalog->find(name.toString(), UniverseCatalog::ExactMatch);
        if (*body) {
            return true;
        }
        // A refused body is reported as an error, whereas a name that is simply not found goes to
        // the debug output.
        if (refusedInThisLoad(name.toString())) {
            reportError(QStringLiteral("%1 body '%2' for %3 direction was refused above.")
                            .arg(role, messageQuote(name.toString()), kind));
        } else {
            qDebug().noquote() << QStringLiteral("%1 body %2 for %3 direction not found")
                                      .arg(role, messageQuote(name.toString()), kind);
        }
        return false;
    };
    // The observer is looked up first, and a failure there skips the target, so two bad names give
    // one message.
    if (!find(observerName, QStringLiteral("Observer"), observer)
        || !find(targetName, QStringLiteral("Target"), target)) {
        return false;
    }
    // The vector from a body to itself is zero at every time: no direction to align an axis with.
    if (observer->get() == target->get()) {
        // The entities are compared, not the names, so two different spellings that lead to one
        // body are caught too.
        qDebug().noquote() << QStringLiteral("Observer and target are the same body for %1 direction").arg(kind);
        return false;
    }
    return true;
}

CountedPtr<TwoVectorFrameDirection> CatalogLoader::loadRelativePositionDirection(
    const CatalogObject& item, UniverseCatalog* catalog)
{
    CountedPtr<tavril::Entity> observer;
    CountedPtr<tavril::Entity> target;
    if (!findDirectionBodies(item, catalog, QStringLiteral("RelativePosition"), &observer, &target)) {
        return nullptr;
    }
    return CountedPtr<TwoVectorFrameDirection>(new tavril::RelativePositionVector(observer, target));
}

CountedPtr<TwoVectorFrameDirection> CatalogLoader::loadRelativeVelocityDirection(
    const CatalogObject& item, UniverseCatalog* catalog)
{
    CountedPtr<tavril::Entity> observer;
    CountedPtr<tavril::Entity> target;
    if (!findDirectionBodies(item, catalog, QStringLiteral("RelativeVelocity"), &observer, &target)) {
        return nullptr;
    }
    return CountedPtr<TwoVectorFrameDirection>(new tavril::RelativeVelocityVector(observer, target));
}

// Reads a fixed direction and the frame its components are given in. The vector is checked before
// the frame, so a bad vector ends the read without loading a nested frame.
CountedPtr<TwoVectorFrameDirection> CatalogLoader::loadConstantVectorDirection(
    const CatalogObject& item, UniverseCatalog* catalog)
{
    if (!isPresent(item, QStringLiteral("direction"))) {
        reportError(QStringLiteral("Direction missing for ConstantVector"));
        return nullptr;
    }
    const std::optional<Eigen::Vector3d> given = requiredVector(
        item, QStringLiteral("direction"), itemRefusal(QStringLiteral("Invalid vector given for ConstantVector direction")));
    if (!given) {
        return nullptr;
    }
    const Eigen::Vector3d vector = *given;
    // The largest absolute component decides, and the limit itself is refused. (0, 1e-13, -5e-13)
    // has 5e-13 as its largest and is refused; (0, 0, -2e-12) passes and is later scaled to (0, 0,
    // -1).
    if (vector.cwiseAbs().maxCoeff() <= kZeroVectorLimit) {
        reportError(QStringLiteral("Zero vector is not permitted for ConstantVector direction"));
        return nullptr;
    }
    // Used when the item has no "frame" key. A frame that is given but cannot be read does not
    // fall back to this one; it ends the direction with null.
    CountedPtr<Frame> frame = tavril::InertialFrame::equatorJ2000();
    if (isPresent(item, QStringLiteral("frame"))) {
        const QVariant frameValue = item.value(QStringLiteral("frame"));
        // Text can name an inertial frame and nothing else; the other kinds need a map, which goes
        // back through loadFrame and may nest further directions and frames.
        if (isText(frameValue)) {
            frame = loadInertialFrame(frameValue.toString());
        } else if (isMap(frameValue)) {
            frame = loadFrame(item.object(QStringLiteral("frame")), catalog);
        } else {
            reportError(QStringLiteral("Invalid frame given for ConstantVector"));
            return nullptr;
        }
        if (!frame) {
            return nullptr;
        }
    }
    // Scaled to unit length, so the size of the catalog's vector has no effect: (0, 3, 4) becomes
    // (0, 0.6, 0.8). The zero check above has to come first, as a zero vector cannot be scaled to
    // length one.
    return CountedPtr<TwoVectorFrameDirection>(new tavril::ConstantFrameDirection(frame, vector.normalized()));
}
