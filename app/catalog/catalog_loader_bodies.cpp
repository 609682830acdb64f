// The body and arc readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/arc_plots.h"
#include "app/catalog/body_info.h"
#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_frame.h"
#include "app/ephemeris/spice_rotation_model.h"
#include "app/ephemeris/spice_trajectory.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/light_source.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/trajectory.h"

#include <set>
#include <vector>

using tavril::Arc;
using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;

namespace {

// Whether following the centres of the entity's arcs, and of theirs, reaches the target.
bool centerChainReaches(const Entity* start, const Entity* target)
{
    std::vector<const Entity*> pending { start };
    std::set<const Entity*> visited;
    while (!pending.empty()) {
        const Entity* entity = pending.back();
        pending.pop_back();
        if (entity == target) {
            return true;
        }
        if (!visited.insert(entity).second) {
            continue;
        }
        const tavril::Chronology* chronology = entity->chronology();
        for (int i = 0; i < chronology->arcCount(); ++i) {
            if (const Entity* center = chronology->arc(i)->center()) {
                pending.push_back(center);
            }
        }
    }
    return false;
}

// Whether the frame turns with the body's own orientation.
bool isFixedToBody(const Frame* frame, const Entity* body)
{
    const auto* bodyFixed = dynamic_cast<const tavril::BodyFixedFrame*>(frame);
    return bodyFixed && bodyFixed->body() == body;
}

// How a SPICE frame name of a rotation model or trajectory fits the arc's frame.
enum class SpiceFrameFit { Matches, NameMismatch, InertialNotIcrfJ2000, OtherFrame };

SpiceFrameFit fitSpiceFrame(const std::string& spiceFrameName, const Frame* frame)
{
    if (const auto* spiceFrame = dynamic_cast<const SpiceFrame*>(frame)) {
        return spiceFrame->frameName() == spiceFrameName ? SpiceFrameFit::Matches : SpiceFrameFit::NameMismatch;
    }
    if (dynamic_cast<const tavril::InertialFrame*>(frame)) {
        return frame == tavril::InertialFrame::icrf() && spiceFrameName == "J2000" ? SpiceFrameFit::Matches
                                                                                  : SpiceFrameFit::InertialNotIcrfJ2000;
    }
    return SpiceFrameFit::OtherFrame;
}

// The messages of a SPICE model whose frame does not fit the arc's frame.
struct SpiceFrameMessages {
    const char* nameMismatch;
    const char* inertialNotIcrfJ2000;
    const char* otherFrame;
    const char* unknownFrame; // %1: the frame's name
    // How the advice after inertialNotIcrfJ2000 names the model and its frame key.
    const char* model;
    const char* modelFrameKey;
};

const SpiceFrameMessages kRotationModelFrameMessages {
    "Spice frame mismatch between intermediateFrame or bodyFrame and Spice rotation model toFrame",
    "Spice rotation model can be used with inertial frame if and only if the inertial frame is ICRF and the spice "
    "toFrame is J2000",
    "Spice rotation model must be used with the inertial ICRF frame or a spice frame as the intermediateFrame or "
    "bodyFrame",
    "Unknown SPICE frame '%1' for toFrame of SPICE rotation model.",
    "SPICE rotation model",
    "toFrame",
};

const SpiceFrameMessages kTrajectoryFrameMessages {
    "Spice frame mismatch between trajectoryFrame and spice trajectory frame",
    "Spice trajectory frame can be used with inertial Trajectoryframe if and only if the inertial Trajectoryframe "
    "is ICRF and the spice trajectory frame is J2000",
    "Spice trajectory frame must be used with the inertial ICRF TrajectoryFrame or a spice frame",
    "Unknown SPICE frame '%1' for SPICE trajectory.",
    "SPICE trajectory",
    "frame",
};

// The arc's frame a SPICE model is checked against, as the advice names it.
struct ArcFrameKey {
    // "trajectoryFrame", "bodyFrame" or "intermediateFrame".
    QString key;
    // The arc's value of the key as a message shows it ("'EclipticJ2000'"),
    // or its default ("ICRF, the default").
    QString shown;
};

// What an author can write when a SPICE model's frame and the arc's inertial
// frame do not go together: the SPICE frame as the arc's frame, or J2000 as
// the model's, or the ICRF itself when the model's frame is J2000 already.
QString inertialFrameAdvice(
    const QString& spiceFrameName, const QString& arc, const ArcFrameKey& frame, const SpiceFrameMessages& messages)
{
    QString advice = QStringLiteral(": the %1 of %2 is in SPICE frame '%3' and its %4 is %5. Write ")
                         .arg(QLatin1String(messages.model), arc, messageQuote(spiceFrameName), frame.key, frame.shown);
    if (spiceFrameName == QLatin1String("J2000")) {
        return advice + QStringLiteral("\"%1\": \"ICRF\" in the arc, or leave it out.").arg(frame.key);
    }
    return advice
        + QStringLiteral("\"%1\": {\"type\": \"Spice\", \"name\": \"%2\"} in the arc, or \"%3\": \"J2000\" in the %4.")
              .arg(frame.key, messageQuote(spiceFrameName), QLatin1String(messages.modelFrameKey),
                  QLatin1String(messages.model));
}

// Why a SPICE model's frame does not fit the arc's frame; empty when it fits.
// A frame the toolkit does not know is the cause, not the pairing.
QString spiceFrameProblem(const std::string& spiceFrameName, const Frame* frame, const SpiceFrameMessages& messages,
    const QString& arc, const ArcFrameKey& arcFrame)
{
    const SpiceFrameFit fit = fitSpiceFrame(spiceFrameName, frame);
    if (fit == SpiceFrameFit::Matches) {
        return QString();
    }
    const QString name = QString::fromStdString(spiceFrameName);
    if (!isKnownSpiceFrame(name)) {
        return QString::fromLatin1(messages.unknownFrame).arg(messageQuote(name));
    }
    switch (fit) {
    case SpiceFrameFit::NameMismatch:
        return QString::fromLatin1(messages.nameMismatch);
    case SpiceFrameFit::InertialNotIcrfJ2000:
        return QString::fromLatin1(messages.inertialNotIcrfJ2000) + inertialFrameAdvice(name, arc, arcFrame, messages);
    case SpiceFrameFit::OtherFrame:
    case SpiceFrameFit::Matches:
        break;
    }
    return QString::fromLatin1(messages.otherFrame);
}

// The arc's frame key that a SPICE model is checked against, and its value as the advice shows it.
ArcFrameKey arcFrameKey(const CatalogObject& arc, const QString& key)
{
    return { key,
        isPresent(arc, key) ? QStringLiteral("'%1'").arg(catalogValueText(arc.value(key)))
                            : QStringLiteral("ICRF, the default") };
}

// How far a date written in a catalog may lie from the instant it names: a
// text carries the millisecond, a Julian date in a double some tens of microseconds.
constexpr double kDateRounding = 1.0e-3;

} // namespace

QString CatalogLoader::arcWords(const CatalogObject& arc, int number)
{
    const QVariant name = arc.value(QStringLiteral("arcName"));
    const QString quotedName = isText(name) && !name.toString().isEmpty()
        ? QStringLiteral("'%1'").arg(messageQuote(name.toString()))
        : QString();
    if (number == 0) {
        return quotedName.isEmpty() ? QStringLiteral("the arc") : QStringLiteral("arc ") + quotedName;
    }
    return QStringLiteral("arc %1").arg(number) + (quotedName.isEmpty() ? QString() : QLatin1Char(' ') + quotedName);
}

QString CatalogLoader::arcInMessage(const CatalogObject& arc, int number)
{
    return number == 0 ? arcWords(arc, 0) : QStringLiteral("the arc");
}

void CatalogLoader::warnOfSpiceCenterMismatch(
    const CatalogObject& arcItem, int arcNumber, const Entity* arcCenter, const SpiceTrajectory& trajectory)
{
    const QString arcCenterName = arcItem.value(QStringLiteral("center")).toString();
    // The codes the arc's centre goes by: its name's, and those of the SPICE
    // trajectories that place it (a planet's barycentre, a spacecraft's code).
    std::set<int> codes;
    if (!arcCenter) {
        if (arcCenterName != QLatin1String(OriginCenterName)) {
            return;
        }
        codes.insert(0);
    } else {
        int code = 0;
        if (parseSpiceId(arcCenterName, &code)) {
            codes.insert(code);
        }
        const tavril::Chronology* chronology = arcCenter->chronology();
        for (int i = 0; i < chronology->arcCount(); ++i) {
            if (const auto* placing = dynamic_cast<const SpiceTrajectory*>(chronology->arc(i)->trajectory())) {
                codes.insert(placing->targetId());
            }
        }
    }
    if (codes.empty() || codes.count(trajectory.centerId()) != 0) {
        return;
    }
    const CatalogObject trajectoryItem = arcItem.object(QStringLiteral("trajectory"));
    // A listed arc is named by the message log's line.
    reportWarning(QStringLiteral("%1 of the Spice trajectory names another body than %2 center '%3': the kernels' "
                                 "positions about the one are drawn about the other. Name the same body in both.")
                      .arg(keyValueText(trajectoryItem, QStringLiteral("center")),
                          arcNumber > 0 ? QStringLiteral("the arc's") : QStringLiteral("the body's"),
                          messageQuote(arcCenterName)));
}

void CatalogLoader::loadBodyItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents)
{
    const QString name = item.value(QStringLiteral("name")).toString();
    m_currentItemName = name;
    m_pendingArcPlots.clear();

    CountedPtr<tavril::Body> body(dynamic_cast<tavril::Body*>(catalog->find(name, UniverseCatalog::ExactMatch)));
    const bool redefined = bool(body);
    if (redefined) {
        reportWarning(QStringLiteral("Item already existed. Replacing with new item."));
    } else {
        body = tavril::makeCounted<tavril::Body>();
        body->setName(name.toStdString());
        catalog->addBody(name, body.get(), nullptr);
    }

    // Reading goes on after a problem, so that every problem of the item is reported.
    bool failed = false;
    CountedPtr<tavril::Geometry> geometry;
    if (item.contains(QStringLiteral("geometry"))) {
        if (isMap(item.value(QStringLiteral("geometry")))) {
            geometry = loadGeometry(item.object(QStringLiteral("geometry")), catalog, name);
        }
        if (!geometry) {
            reportError(QStringLiteral("Invalid geometry for body."));
            failed = true;
        }
    }

    double startTime = -DefaultStartYearsBeforeJ2000 * secondsPerUnit(DurationUnit::JulianYear);
    if (isPresent(item, QStringLiteral("startTime"))) {
        const std::optional<double> given
            = requiredDate(item, QStringLiteral("startTime"), itemRefusal(QStringLiteral("Invalid startTime specified")));
        startTime = given.value_or(0.0);
        failed = failed || !given;
    }

    QList<CountedPtr<Arc>> arcs;
    if (isPresent(item, QStringLiteral("arcs"))) {
        if (isList(item.value(QStringLiteral("arcs")))) {
            arcs = loadArcs(item, catalog, startTime, name, geometry.get());
        } else {
            reportError(QStringLiteral("Arcs must be an array"));
        }
    } else if (CountedPtr<Arc> arc = loadArc(item.inlined(), catalog, startTime, name, geometry.get(), ArcPlace())) {
        arcs.append(arc);
    }

    if (arcs.isEmpty() || failed) {
        reportError(QStringLiteral("Skipping body '%1' because of errors.").arg(messageQuote(name)));
        if (!redefined) {
            catalog->removeBody(name);
            m_refusedBodies.insert(name);
        }
        m_pendingArcPlots.clear();
        return;
    }

    const CountedPtr<BodyInfo> info = loadBodyInfo(item);
    catalog->setBodyInfo(name, info.get());
    body->setLightSource(nullptr);
    body->setGeometry(nullptr);
    body->setVisible(true);
    // A body defined again keeps no plot of the arcs it had.
    removeArcPlots(*body);
    body->chronology()->clearArcs();
    body->setVisible(isPresent(item, QStringLiteral("visible")) ? item.value(QStringLiteral("visible")).toBool() : true);
    body->setGeometry(geometry);
    body->chronology()->setBeginning(startTime);
    for (const CountedPtr<Arc>& arc : arcs) {
        body->chronology()->addArc(arc);
    }
    // Plots go on the arcs' centres only once the body is in place.
    for (const PendingArcPlot& pending : m_pendingArcPlots) {
        const ArcMessagesScope inArc(*this, pending.place.number, pending.place.words);
        loadArcPlot(pending.arc.get(), pending.style, name);
    }
    m_pendingArcPlots.clear();
    m_refusedBodies.remove(name);
    // The parent only lists the body among its children: the body stands
    // without it, as it does beside a parent no item defines.
    const QVariant parent = item.value(QStringLiteral("parent"));
    BodyInfo* parentInfo = isText(parent) ? catalog->findInfo(parent.toString()) : nullptr;
    if (parentInfo) {
        parentInfo->addChild(body.get(), info->bodyClass);
    } else if (isText(parent) && !catalog->find(parent.toString(), UniverseCatalog::ExactMatch)
        && refusedInThisLoad(parent.toString())) {
        reportWarning(QStringLiteral("Parent '%1' was refused above: the body is loaded without being listed among "
                                     "its children.")
                          .arg(messageQuote(parent.toString())));
    }
    contents->bodyNames.append(name);
}

QList<CountedPtr<Arc>> CatalogLoader::loadArcs(const CatalogObject& item, UniverseCatalog* catalog, double startTime,
    const QString& bodyName, tavril::Geometry* geometry)
{
    QList<CountedPtr<Arc>> result;
    double arcStart = startTime;
    const QVariantList elements = item.value(QStringLiteral("arcs")).toList();
    ArcPlace place;
    for (int index = 0; index < elements.size(); ++index) {
        place.number = index + 1;
        // The message log names the arc: its keys are named within it.
        const CatalogObject arcItem
            = item.element(QStringLiteral("arcs"), elements[index], place.number).withoutElement();
        if (!isMap(elements[index])) {
            const ArcMessagesScope inArc(*this, place.number, arcWords(arcItem, place.number));
            reportError(QStringLiteral("Invalid arc in arcs list."));
            return {};
        }
        const CountedPtr<Arc> arc = loadArc(arcItem, catalog, arcStart, bodyName, geometry, place);
        if (!arc) {
            return {};
        }
        result.append(arc);
        arcStart += arc->duration();
        place.previousArc = arcWords(arcItem, place.number);
        place.previousEndDefaulted = !isPresent(arcItem, QStringLiteral("endTime"));
    }
    return result;
}

CountedPtr<Arc> CatalogLoader::loadArc(const CatalogObject& item, UniverseCatalog* catalog, double startTime,
    const QString& bodyName, tavril::Geometry* geometry, const ArcPlace& place)
{
    const CountedPtr<Arc> arc = tavril::makeCounted<Arc>();
    const ArcMessagesScope inArc(*this, place.number, place.number > 0 ? arcWords(item, place.number) : QString());

    QString bodyFrameKey = QStringLiteral("bodyFrame");
    if (isPresent(item, QStringLiteral("intermediateFrame"))) {
        if (isPresent(item, QStringLiteral("bodyFrame"))) {
            reportWarning(QStringLiteral(
                "Both bodyFrame and intermediateFrame keywords defined. Using data from intermediateFrame."));
        }
        if (!isPresent(item, QStringLiteral("rotationModel"))) {
            reportWarning(QStringLiteral("intermediateFrame defined without a rotationModel. Intermediate and body "
                                         "fixed frames will be identical."));
        }
        bodyFrameKey = QStringLiteral("intermediateFrame");
    }

    const QVariant arcName = item.value(QStringLiteral("arcName"));
    if (isText(arcName)) {
        arc->setName(arcName.toString().toStdString());
    }

    const QVariant centerName = item.value(QStringLiteral("center"));
    if (!isText(centerName)) {
        reportError(QStringLiteral("Missing center for object."));
        return nullptr;
    }
    const Entity* body = catalog->find(bodyName, UniverseCatalog::ExactMatch);
    const CountedPtr<Entity> center = catalog->find(centerName.toString(), UniverseCatalog::ExactMatch);
    // Kept about the origin, it would be drawn where its centre never was.
    if (!center && refusedInThisLoad(centerName.toString())) {
        reportError(QStringLiteral("Center '%1' was refused above.").arg(messageQuote(centerName.toString())));
        return nullptr;
    }
    // The arc is kept, but without a centre it circles the origin: unless the
    // origin is what the item names, the author must learn that the place
    // shown is not the one meant.
    if (!center && centerName.toString() != QLatin1String(OriginCenterName)) {
        reportWarning(QStringLiteral("Unknown center '%1'").arg(messageQuote(centerName.toString())));
    }
    if (center && centerChainReaches(center.get(), body)) {
        reportError(QStringLiteral("Circular center '%1' for body.").arg(messageQuote(centerName.toString())));
        return nullptr;
    }
    arc->setCenter(center);

    // A SPICE sensor turns with its instrument's frame, whatever the item says.
    const CountedPtr<Frame> instrumentFrame = sensorFrame(geometry);
    bool rotationModelGiven = isPresent(item, QStringLiteral("rotationModel"));
    bool bodyFrameGiven = isPresent(item, bodyFrameKey);
    if (instrumentFrame) {
        if (bodyFrameGiven) {
            reportWarning(QStringLiteral("Body fixed frame already derived from geometry. Ignoring bodyFrame definition."));
            bodyFrameGiven = false;
        }
        if (rotationModelGiven) {
            reportWarning(
                QStringLiteral("Body fixed frame already derived from geometry. Ignoring rotationModel definition."));
            rotationModelGiven = false;
        }
        arc->setBodyFrame(instrumentFrame);
    }

    // The end is read here so that the rotation model and the trajectory are
    // checked over the arc's span; its problems are reported in their turn.
    double endTime = DefaultEndYearsAfterJ2000 * secondsPerUnit(DurationUnit::JulianYear);
    bool endTimeRead = true;
    QString endTimeReason;
    if (isPresent(item, QStringLiteral("endTime"))) {
        const std::optional<double> given = requiredDate(
            item, QStringLiteral("endTime"), [&endTimeReason](const QString& reason) { endTimeReason = reason; });
        endTimeRead = given.has_value();
        endTime = given.value_or(0.0);
    }
    // Written so that a NaN start (which no date parses to) is refused as well.
    const bool spanSound = endTimeRead && startTime < endTime;
    const EvaluationSpanScope span(*this, spanSound ? startTime : m_evaluationSpan.start,
        spanSound ? endTime : m_evaluationSpan.end);

    const QVariant rotationModel = rotationModelGiven ? item.value(QStringLiteral("rotationModel")) : QVariant();
    if (isMap(rotationModel)) {
        const FallbackScope fallback(*this);
        if (const CountedPtr<tavril::RotationModel> model
            = loadRotationModel(item.object(QStringLiteral("rotationModel")))) {
            arc->setRotationModel(model);
        } else {
            reportWarning(QStringLiteral("Invalid rotationModel. Defaulting to a fixed orientation."));
        }
    }

    const QVariant trajectoryFrame = item.value(QStringLiteral("trajectoryFrame"));
    CountedPtr<Frame> frame;
    {
        const FallbackScope fallback(*this);
        if (isText(trajectoryFrame)) {
            frame = loadInertialFrame(trajectoryFrame.toString());
        } else if (isMap(trajectoryFrame)) {
            frame = loadFrame(item.object(QStringLiteral("trajectoryFrame")), catalog);
        }
        if (!frame && (isText(trajectoryFrame) || isMap(trajectoryFrame))) {
            reportWarning(QStringLiteral("Invalid Frame for trajectoryFrame. Defaulting to ICRF."));
        }
    }
    if (frame) {
        arc->setTrajectoryFrame(frame);
    }

    const QVariant bodyFrame = bodyFrameGiven ? item.value(bodyFrameKey) : QVariant();
    frame = nullptr;
    {
        const FallbackScope fallback(*this);
        if (isText(bodyFrame)) {
            frame = loadInertialFrame(bodyFrame.toString());
            if (!frame) {
                reportWarning(
                    QStringLiteral("Invalid Inertial Frame for bodyFrame or intermediateFrame. Defaulting to ICRF."));
            }
        } else if (isMap(bodyFrame)) {
            frame = loadFrame(item.object(bodyFrameKey), catalog);
            if (!frame) {
                reportWarning(QStringLiteral("Invalid Frame for bodyFrame or intermediateFrame. Defaulting to ICRF."));
            }
        }
    }
    if (frame) {
        if (isFixedToBody(frame.get(), body)) {
            reportError(QStringLiteral("Body frame refers to the body itself."));
            return nullptr;
        }
        arc->setBodyFrame(frame);
    }

    if (const auto* spiceModel = dynamic_cast<const SpiceRotationModel*>(arc->rotationModel())) {
        const QString problem = spiceFrameProblem(spiceModel->toFrame(), arc->bodyFrame(), kRotationModelFrameMessages,
            arcInMessage(item, place.number), arcFrameKey(item, bodyFrameKey));
        if (!problem.isEmpty()) {
            reportError(problem);
            return nullptr;
        }
    }

    if (!endTimeRead) {
        itemRefusal(QStringLiteral("Invalid endTime specified."))(endTimeReason);
        return nullptr;
    }
    if (!spanSound) {
        // The start is the body's startTime or the arc before's end: named as a
        // date, as the author can find it, and by the arc that ends there.
        const QString end = isPresent(item, QStringLiteral("endTime"))
            ? keyValueText(item, QStringLiteral("endTime"))
            : QStringLiteral("the end without an endTime, %1,").arg(messageUtcDate(endTime));
        QString start = messageUtcDate(startTime);
        if (place.previousEndDefaulted) {
            start = QStringLiteral("the end of %1, which has no endTime and is taken to end at the default, %2")
                        .arg(place.previousArc, start);
        } else if (!place.previousArc.isEmpty()) {
            start += QStringLiteral(", the endTime of ") + place.previousArc;
        }
        // One arg() call: a "%1" in an arc's name stays as it is.
        reportError(QStringLiteral("End time must be after the start time: %1 is not after the arc's start, %2.")
                        .arg(end, start));
        return nullptr;
    }
    arc->setDuration(endTime - startTime);

    const QVariant trajectoryValue = item.value(QStringLiteral("trajectory"));
    if (isMap(trajectoryValue)) {
        const CountedPtr<tavril::Trajectory> trajectory = loadTrajectory(item.object(QStringLiteral("trajectory")));
        if (!trajectory) {
            reportError(QStringLiteral("Invalid Trajectory"));
            return nullptr;
        }
        if (auto* spiceTrajectory = dynamic_cast<SpiceTrajectory*>(trajectory.get())) {
            const QString problem
                = spiceFrameProblem(spiceTrajectory->frameName(), arc->trajectoryFrame(), kTrajectoryFrameMessages,
                    arcInMessage(item, place.number), arcFrameKey(item, QStringLiteral("trajectoryFrame")));
            if (!problem.isEmpty()) {
                reportError(problem);
                return nullptr;
            }
            spiceTrajectory->setBodyName(bodyName);
            warnOfSpiceCenterMismatch(item, place.number, center.get(), *spiceTrajectory);
        }
        trajectory->setValidRange(startTime, endTime);
        if (auto* spiceTrajectory = dynamic_cast<SpiceTrajectory*>(trajectory.get())) {
            // An end written as a date may round past the kernel's last instant that it names.
            spiceTrajectory->fitValidRangeToData(kDateRounding);
        }
        arc->setTrajectory(trajectory);
    }

    if (isPresent(item, QStringLiteral("arcPlot"))) {
        // A present value that is no map counts as an empty one.
        m_pendingArcPlots.append(PendingArcPlot { arc, item.object(QStringLiteral("arcPlot")), m_currentArc });
    }
    return arc;
}
