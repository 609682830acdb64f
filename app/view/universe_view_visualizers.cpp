/*
 * Builds the arrows and view ellipses shown at bodies and carries out what the user does with an
 * arrow: reverse, hide, edit or look along it. The overloads taking Entity pointers make the
 * counted visualizer, while those taking BodyObject unwrap their arguments, call them and wrap the
 * result for QML. The create methods only return what they built; showAntiVector and
 * toggleBoresightVisibility attach arrows to a body themselves, under a tag that serves as the
 * key. The kind of an existing arrow is found by its dynamic type, which decides both its reversed
 * copy and the frame used to look along it.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/spice_frame.h"
#include "app/observations/spice_sensor.h"
#include "app/shell/body_object.h"
#include "app/shell/visualizer_object.h"
#include "app/view/observer_action.h"
#include "app/view/simulation_settings.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/fixed_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/intermediate_frame_visualizer.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"

using tavril::CountedPtr;
using tavril::Entity;
using tavril::makeCounted;
using tavril::Visualizer;

namespace {

// Tags are keys on the body, not display text. antiVectorOf files reversed fixed vectors under the
// second one, which lets toggleBoresightVisibility remove the pair together.
const std::string kBoresightTag = "boresight vector";
const std::string kAntiBoresightTag = "Anti-boresight vector";
// Opacities of the inertial and intermediate axes, fainter than a body's own.
constexpr float kInertialAxisOpacity = 0.3f;
constexpr float kIntermediateAxisOpacity = 0.6f;
// A boresight arrow of a sensor whose carrier has no geometry: this part of
// the sensor's own radius.
constexpr double kBoresightSizeOfSensor = 0.01;

// Boresight arrows reach past the body the sensor's carrier orbits or rides.
double boresightArrowSize(const Entity& body)
{
    // The center is that of the first arc, whatever the simulation time, so the arrow's length
    // does not depend on when it is made.
    const tavril::Arc* arc = body.chronology()->firstArc();
    const Entity* center = arc ? arc->center() : nullptr;
    if (center && center->geometry()) {
        return vectorArrowSize(center);
    }
    if (const tavril::Geometry* geometry = body.geometry()) {
        // A sensor with a bounding radius of 5000 gets an arrow of 50. The plain rule of twice the
        // radius would give 10000.
        return kBoresightSizeOfSensor * double(geometry->boundingSphereRadius());
    }
    return vectorArrowSize(nullptr);
}

// The reversed copy of an arrow and the tag it goes under; null for kinds
// that have no reversed form.
std::pair<CountedPtr<tavril::VectorVisualizer>, std::string> antiVectorOf(
    const tavril::VectorVisualizer& source, const Entity& body)
{
    // Used by all kinds but the fixed vector, which takes boresightArrowSize so that it matches
    // the arrow made by toggleBoresightVisibility.
    const double size = vectorArrowSize(&body);
    if (dynamic_cast<const tavril::VelocityVectorVisualizer*>(&source)) {
        // Nothing here turns the copy around: it is built like its source, and showAntiVector
        // marks it as reversed afterwards.
        auto copy = makeCounted<tavril::VelocityVectorVisualizer>(size);
        copy->setLabel("Anti-Velocity");
        return { copy, "Anti-Velocity direction" };
    }
    if (auto* direction = dynamic_cast<const tavril::DirectionVectorVisualizer*>(&source)) {
        Entity* target = direction->target();
        // A direction arrow without a target gets an empty name, which leaves its label as "Anti-"
        // alone.
        const std::string targetName = target ? target->name() : std::string();
        auto copy = makeCounted<tavril::DirectionVectorVisualizer>(size, CountedPtr<Entity>(target));
        copy->setLabel("Anti-" + targetName);
        return { copy, "Anti-" + targetName + " direction" };
    }
    if (auto* fixed = dynamic_cast<const tavril::FixedVectorVisualizer*>(&source)) {
        // Any fixed vector is treated as a boresight: it gets the boresight size and tag, and its
        // label comes from the body, not from the source arrow.
        auto copy = makeCounted<tavril::FixedVectorVisualizer>(boresightArrowSize(body), fixed->vector());
        copy->setLabel("Anti-" + body.name());
        return { copy, kAntiBoresightTag };
    }
    if (auto* intermediate = dynamic_cast<const tavril::IntermediateFrameVisualizer*>(&source)) {
        // The minus sign belongs to the tag and label only. The copy is built with the plain axis
        // name, since the reversal is set separately.
        const std::string tag = "Intermediate: -" + intermediate->axisName();
        auto copy = makeCounted<tavril::IntermediateFrameVisualizer>(intermediate->axisName(), size);
        copy->setLabel(tag);
        return { copy, tag };
    }
    if (auto* bodyFixed = dynamic_cast<const tavril::BodyFixedFrameVisualizer*>(&source)) {
        const std::string tag = "Body Fixed: -" + bodyFixed->axisName();
        auto copy = makeCounted<tavril::BodyFixedFrameVisualizer>(bodyFixed->axisName(), size);
        copy->setLabel(tag);
        return { copy, tag };
    }
    if (auto* frameAxis = dynamic_cast<const tavril::FrameVisualizer*>(&source)) {
        // The frame name is part of the tag, so the same axis of two frames can be reversed on one
        // body at once. Frame F with axis x gives "F: -x".
        const std::string tag = frameAxis->frameName() + ": -" + frameAxis->axisName();
        auto copy = makeCounted<tavril::FrameVisualizer>(frameAxis->axisName(), size);
        // The copy refers to the same frame object as its source, not to a duplicate.
        copy->setFrame(CountedPtr<tavril::Frame>(frameAxis->frame()));
        copy->setFrameName(frameAxis->frameName());
        copy->setLabel(tag);
        return { copy, tag };
    }
    return { nullptr, std::string() };
}

// The settings every new arrow starts with.
void prepareArrow(tavril::VectorVisualizer& arrow, const SimulationSettings& settings, const std::string& label)
{
    // The scale factor is read once, when the arrow is made. Colour and opacity are not set here;
    // callers that need their own set them on the arrow.
    arrow.setScale(settings.vectorScaleFactor());
    arrow.setVisible(true);
    arrow.setLabelEnabled(true);
    arrow.setLabel(label);
}

// Gives null for a null wrapper and for one whose visualizer is not an arrow, so callers need only
// one test.
tavril::VectorVisualizer* arrowOf(VisualizerObject* vector)
{
    return vector ? dynamic_cast<tavril::VectorVisualizer*>(vector->visualizer()) : nullptr;
}

} // namespace

// Twice the bounding radius, so a body of radius 1000 gets a size of 2000. With no body or no
// geometry the size is 1.0, which means callers can pass null.
double vectorArrowSize(const Entity* body)
{
    const tavril::Geometry* geometry = body ? body->geometry() : nullptr;
    return geometry ? 2.0 * double(geometry->boundingSphereRadius()) : 1.0;
}

VisualizerObject* UniverseView::wrapVisualizer(const CountedPtr<Visualizer>& visualizer)
{
    // A null visualizer stays null, so QML receives null when a create method refused its
    // arguments. The wrapper is given a raw pointer, and the caller's counted pointer may be the
    // last other reference to the object.
    return visualizer ? handOverToQml(new VisualizerObject(visualizer.get())) : nullptr;
}

CountedPtr<Visualizer> UniverseView::createBodyDirectionVisualizer(Entity* from, Entity* target)
{
    if (!from || !target) {
        return nullptr;
    }
    // Sized by the body the arrow starts from, not by the one it points to.
    auto arrow = makeCounted<tavril::DirectionVectorVisualizer>(vectorArrowSize(from), CountedPtr<Entity>(target));
    prepareArrow(*arrow, *m_settings, target->name());
    // The arrow takes the target's label colour from the catalog; without a catalog or an entry it
    // keeps the colour it was constructed with.
    if (const BodyInfo* info = m_catalog ? m_catalog->findInfoForBody(target) : nullptr) {
        arrow->setColor(tavril::Spectrum(info->labelColor.x(), info->labelColor.y(), info->labelColor.z()));
    }
    return arrow;
}

CountedPtr<Visualizer> UniverseView::createBodyFixedFrameVisualizer(Entity* body, const QString& axis)
{
    if (!body) {
        return nullptr;
    }
    auto arrow = makeCounted<tavril::BodyFixedFrameVisualizer>(axis.toStdString(), vectorArrowSize(body));
    prepareArrow(*arrow, *m_settings, "Body Fixed: " + axis.toStdString());
    return arrow;
}

CountedPtr<Visualizer> UniverseView::createInertialFrameVisualizer(
    Entity* body, const QString& name, const QString& axis)
{
    // An unknown frame name ends in null just as a missing body does, so no arrow is made with an
    // unset frame here.
    tavril::InertialFrame* frame = inertialFrameNamed(name);
    if (!body || !frame) {
        return nullptr;
    }
    auto arrow = makeCounted<tavril::FrameVisualizer>(axis.toStdString(), vectorArrowSize(body));
    arrow->setFrame(CountedPtr<tavril::Frame>(frame));
    arrow->setFrameName(name.toStdString());
    prepareArrow(*arrow, *m_settings, (name + QLatin1String(": ") + axis).toStdString());
    arrow->setOpacity(kInertialAxisOpacity);
    return arrow;
}

CountedPtr<Visualizer> UniverseView::createSpiceFrameVisualizer(Entity* body, const QString& name, const QString& axis)
{
    if (!body) {
        return nullptr;
    }
    auto arrow = makeCounted<tavril::FrameVisualizer>(axis.toStdString(), vectorArrowSize(body));
    // The frame receives its name as Latin-1 bytes, while the frame name and label shown to the
    // user keep the UTF-8 text. Unlike the inertial case, the name is not looked up first.
    arrow->setFrame(makeCounted<SpiceFrame>(name.toLatin1().toStdString()));
    arrow->setFrameName(name.toStdString());
    prepareArrow(*arrow, *m_settings, (name + QLatin1String(": ") + axis).toStdString());
    return arrow;
}

CountedPtr<Visualizer> UniverseView::createVelocityArrowVisualizer(Entity* body)
{
    if (!body) {
        return nullptr;
    }
    auto arrow = makeCounted<tavril::VelocityVectorVisualizer>(vectorArrowSize(body));
    prepareArrow(*arrow, *m_settings, "Velocity");
    arrow->setColor(tavril::Spectrum(0.25f, 1.0f, 1.0f));
    return arrow;
}

CountedPtr<Visualizer> UniverseView::createViewEllipseVisualizer(Entity* from, Entity* target)
{
    if (!from || !target) {
        return nullptr;
    }
    // Not an arrow, so prepareArrow is not involved and the vector scale setting has no part in
    // it.
    return makeCounted<tavril::ViewEllipseVisualizer>(CountedPtr<Entity>(from), CountedPtr<Entity>(target));
}

VisualizerObject* UniverseView::createBodyDirectionVisualizer(BodyObject* from, BodyObject* target)
{
    // bodyOf yields Entity pointers, so this picks the overload above and does not call itself.
    // The wrappers that follow rely on the same choice by argument type.
    return wrapVisualizer(createBodyDirectionVisualizer(BodyObject::bodyOf(from), BodyObject::bodyOf(target)));
}

VisualizerObject* UniverseView::createBodyFixedFrameVisualizer(BodyObject* body, const QString& axis)
{
    return wrapVisualizer(createBodyFixedFrameVisualizer(BodyObject::bodyOf(body), axis));
}

VisualizerObject* UniverseView::createInertialFrameVisualizer(
    BodyObject* body, const QString& name, const QString& axis)
{
    return wrapVisualizer(createInertialFrameVisualizer(BodyObject::bodyOf(body), name, axis));
}

VisualizerObject* UniverseView::createIntermediateFrameVisualizer(BodyObject* body, const QString& axis)
{
    Entity* entity = BodyObject::bodyOf(body);
    if (!entity) {
        return nullptr;
    }
    // The arrow is built right here from the unwrapped body, with no call to an Entity overload,
    // and so the null test stands here too.
    auto arrow = makeCounted<tavril::IntermediateFrameVisualizer>(axis.toStdString(), vectorArrowSize(entity));
    prepareArrow(*arrow, *m_settings, "Intermediate: " + axis.toStdString());
    arrow->setOpacity(kIntermediateAxisOpacity);
    return wrapVisualizer(arrow);
}

VisualizerObject* UniverseView::createVelocityArrowVisualizer(BodyObject* body)
{
    return wrapVisualizer(createVelocityArrowVisualizer(BodyObject::bodyOf(body)));
}

VisualizerObject* UniverseView::createViewEllipseVisualizer(BodyObject* from, BodyObject* target)
{
    return wrapVisualizer(createViewEllipseVisualizer(BodyObject::bodyOf(from), BodyObject::bodyOf(target)));
}

void UniverseView::showAntiVector(BodyObject* body, VisualizerObject* vector)
{
    Entity* entity = BodyObject::bodyOf(body);
    const tavril::VectorVisualizer* source = arrowOf(vector);
    if (!entity || !source) {
        return;
    }
    auto [copy, tag] = antiVectorOf(*source, *entity);
    if (!copy) {
        return;
    }
    // Taken over first, so that the label and the reversal set below hold whatever look the source
    // had.
    copy->takeLookOf(*source);
    copy->setLabelEnabled(true);
    copy->setAntiVector(true);
    // The tag depends on the kind, axis or target and not on the call, so reversing the same arrow
    // twice uses the same key.
    entity->setVisualizer(tag, copy);
}

void UniverseView::hideVector(VisualizerObject* vector)
{
    if (tavril::VectorVisualizer* arrow = arrowOf(vector)) {
        // The arrow stays attached to its body under its tag and is merely not drawn.
        arrow->setVisible(false);
    }
}

void UniverseView::setVectorProperties(VisualizerObject* vector)
{
    tavril::VectorVisualizer* arrow = arrowOf(vector);
    if (!arrow) {
        return;
    }
    // The dialog is a member used again for each arrow, so the arrow is set before every showing.
    // Modality also has to be set before show, as Qt does not apply it to a window already
    // visible. show returns at once, while the dialog is still open.
    m_vectorPropertiesDialog.setVisualizer(CountedPtr<tavril::VectorVisualizer>(arrow));
    m_vectorPropertiesDialog.setModal(true);
    m_vectorPropertiesDialog.show();
}

void UniverseView::showFrameDialog(BodyObject* body)
{
    Entity* entity = BodyObject::bodyOf(body);
    if (!entity) {
        return;
    }
    // This dialog is reused as well: body and frame list are set anew at each opening, so nothing
    // from the previous body remains in them.
    m_frameDialog.setBody(entity);
    m_frameDialog.loadFrameList();
    m_frameDialog.setModal(true);
    m_frameDialog.show();
}

void UniverseView::toggleBoresightVisibility(BodyObject* body)
{
    Entity* entity = BodyObject::bodyOf(body);
    if (!entity) {
        return;
    }
    // The state of the toggle is whether the tag is present, not whether the arrow is visible.
    if (entity->visualizer(kBoresightTag)) {
        entity->removeVisualizer(kBoresightTag);
        // The reversed copy goes with its boresight; otherwise it would stay behind with no toggle
        // to remove it.
        entity->removeVisualizer(kAntiBoresightTag);
        return;
    }
    // The boresight comes from the sensor geometry, so a body with other geometry, or none, gets
    // no arrow.
    const auto* sensor = dynamic_cast<const SpiceSensor*>(entity->geometry());
    if (!sensor) {
        return;
    }
    auto arrow = makeCounted<tavril::FixedVectorVisualizer>(boresightArrowSize(*entity), sensor->boresight());
    prepareArrow(*arrow, *m_settings, entity->name());
    arrow->setColor(sensor->frustumColor());
    entity->setVisualizer(kBoresightTag, arrow);
}

void UniverseView::lookAlongVector(VisualizerObject* vector, bool lookOpposite)
{
    tavril::VectorVisualizer* arrow = arrowOf(vector);
    if (!m_selectedEntity || !arrow) {
        return;
    }
    // An arrow from or toward a body drawn nowhere has no direction: that body is the reason.
    auto* direction = dynamic_cast<tavril::DirectionVectorVisualizer*>(arrow);
    // The selected body is tested first and a refusal ends the test, so the target is looked at
    // only when the selected body passes. Arrows of other kinds have no target and pass null.
    if (refuseAbsentBody(m_selectedEntity.get()) || refuseAbsentBody(direction ? direction->target() : nullptr)) {
        return;
    }
    CountedPtr<tavril::Frame> frame;
    if (direction) {
        // The frame is built about the selected body, with the arrow supplying only the kind and,
        // here, the target.
        frame = makeCounted<tavril::TwoBodyRotatingFrame>(m_selectedEntity, CountedPtr<Entity>(direction->target()));
    } else if (dynamic_cast<tavril::VelocityVectorVisualizer*>(arrow)) {
        frame = makeCounted<tavril::RelativeVelocityFrame>(m_selectedEntity);
    } else if (auto* frameAxis = dynamic_cast<tavril::FrameVisualizer*>(arrow)) {
        // An axis whose frame was never set points along ICRF axes.
        frame = CountedPtr<tavril::Frame>(
            frameAxis->frame() ? frameAxis->frame() : static_cast<tavril::Frame*>(tavril::InertialFrame::icrf()));
    } else if (dynamic_cast<tavril::IntermediateFrameVisualizer*>(arrow)) {
        frame = makeCounted<tavril::IntermediateFrame>(m_selectedEntity);
    } else {
        // The remaining kinds end here: body-fixed axes, and fixed vectors such as a sensor's
        // boresight.
        frame = makeCounted<tavril::BodyFixedFrame>(m_selectedEntity);
    }
    // Checked at the present simulation time before any action starts, so a frame without usable
    // axes leaves the camera and the current action alone and gives a status message.
    if (!tavril::hasAxes(frame->orientation(m_simulationTime))) {
        setStatusMessage(frameRefusedText());
        return;
    }
    // The center indicator is switched off only when the action was accepted; a refused one leaves
    // that setting as it was.
    if (setCurrentAction(makeCounted<ViewAlongVectorAction>(
            m_selectedEntity, CountedPtr<tavril::VectorVisualizer>(arrow), frame, lookOpposite))) {
        m_settings->setCenterIndicatorVisibility(false);
    }
}
