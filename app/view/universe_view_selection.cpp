/*
 * Keeps the choice of body and arrow, and answers questions about bodies, sensors, radiation and
 * colour schemes. The name and handle overloads of setSelectedBody end in the one taking an
 * Entity, which resets the chosen arrow. Queries unwrap their QObject with BodyObject::bodyOf,
 * then look at the body's geometry, its catalog info or both. When something is absent they give a
 * neutral answer such as false, zero, white or null. Results for QML are fresh wrapper objects
 * passed through handOverToQml.
 */
#include "app/view/universe_view.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/shell/body_object.h"
#include "app/shell/color_scheme_object.h"
#include "app/shell/vector_visualizer_object.h"
#include "app/view/body_names.h"
#include "app/view/gallery_overlay.h"
#include "app/view/simulation_settings.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/color_scheme.h"
#include "tavril/visualizers/vector_visualizer.h"

#include <QQmlEngine>

#include <algorithm>

using tavril::CountedPtr;
using tavril::Entity;

// Null is allowed and clears the choice. The counted pointer keeps the body alive while it is
// selected.
void UniverseView::setSelectedBody(Entity* body)
{
    m_selectedEntity = CountedPtr<Entity>(body);
    // An arrow is chosen among the selected body's; a body chosen anew, by
    // whatever path, leaves none chosen.
    m_selectedVisualizer = nullptr;
    // Name and pointer are cleared together, so that the name can't outlast the arrow it belongs
    // to.
    m_selectedVisualizerName.clear();
}

// Ignores case. A name that isn't found leaves the present choice alone, unlike a null body, which
// clears it.
void UniverseView::setSelectedBody(const QString& name)
{
    if (!m_catalog) {
        return;
    }
    if (Entity* body = m_catalog->find(name, UniverseCatalog::IgnoreCase)) {
        setSelectedBody(body);
    }
}

void UniverseView::setSelectedBody(BodyObject* body)
{
    // A body that has left the scene is not chosen, nor does it clear the choice.
    if (body && body->isRemoved()) {
        return;
    }
    // Both a null handle and one that wraps no body clear the choice.
    setSelectedBody(body ? body->body() : nullptr);
}

bool UniverseView::isGalleryVisible() const
{
    return m_gallery && m_gallery->isVisible();
}

void UniverseView::setGalleryVisible(bool visible)
{
    if (m_gallery) {
        m_gallery->setVisible(visible);
    }
}

// Does nothing when there is no gallery; isGalleryVisible reports false in that case.
void UniverseView::toggleGallery()
{
    if (m_gallery) {
        m_gallery->setVisible(!isGalleryVisible());
    }
}

void UniverseView::setBodyToObserverCenter(Entity* body)
{
    if (!body) {
        return;
    }
    // The message is shown only when the change of centre succeeds.
    if (setObserverCenterAndFrame(
            body, SimulationSettings::Inertial, CountedPtr<tavril::Frame>(tavril::InertialFrame::equatorJ2000()))) {
        setStatusMessage(tr("Set center to %1").arg(entityDisplayName(*body)));
    }
}

// From here the engine may delete the handle once no script refers to it, if it has no parent, so
// C++ code shouldn't hold on to the pointer.
void UniverseView::giveToQmlEngine(QObject* handle)
{
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
}

namespace {

// Accepts null for either argument, so callers can pass an unwrapped handle or a missing catalog
// straight in.
const BodyInfo* infoOf(const UniverseCatalog* catalog, const Entity* body)
{
    return catalog && body ? catalog->findInfoForBody(body) : nullptr;
}

// Bodies without catalog info count as Other, so a test for a specific class fails for them.
BodyClass classOf(const UniverseCatalog* catalog, const Entity* body)
{
    const BodyInfo* info = infoOf(catalog, body);
    return info ? info->bodyClass : BodyClass::Other;
}

// The sensor geometry of the catalog body of exactly that name.
const SpiceSensor* sensorNamed(const UniverseCatalog* catalog, const QString& name, const Entity** body = nullptr)
{
    const Entity* entity
        = catalog ? dynamic_cast<tavril::Body*>(catalog->find(name, UniverseCatalog::ExactMatch)) : nullptr;
    // Set before the geometry is examined, so the caller gets the body even when it carries no
    // sensor, and null when the name matches no Body.
    if (body) {
        *body = entity;
    }
    return entity ? dynamic_cast<const SpiceSensor*>(entity->geometry()) : nullptr;
}

// Asks for both the catalog class and the geometry type. This is stricter than isObservation,
// which looks at the geometry alone.
const StoredSensorObservations* observationsOf(const UniverseCatalog* catalog, const Entity* body)
{
    if (!body || classOf(catalog, body) != BodyClass::Observation) {
        return nullptr;
    }
    return dynamic_cast<const StoredSensorObservations*>(body->geometry());
}

} // namespace

// Wraps the selection in a new handle on each call, even when nothing is selected, so two handles
// can stand for one body.
BodyObject* UniverseView::getSelectedBody()
{
    return handOverToQml(new BodyObject(m_selectedEntity.get()));
}

BodyObject* UniverseView::getCentralBody()
{
    return handOverToQml(new BodyObject(m_observer ? m_observer->center() : nullptr));
}

QObject* UniverseView::getSelectedVisualizer()
{
    // The cast gives null both for no selection and for a visualizer of another type; both get the
    // general wrapper below.
    if (auto* arrow = dynamic_cast<tavril::VectorVisualizer*>(m_selectedVisualizer.get())) {
        return handOverToQml(new VectorVisualizerObject(arrow));
    }
    return handOverToQml(new VisualizerObject(m_selectedVisualizer.get()));
}

// Judged by geometry alone, so it works without a catalog, whereas isSpacecraft relies on the
// catalog's class.
bool UniverseView::isSensor(QObject* body) const
{
    const Entity* entity = BodyObject::bodyOf(body);
    return entity && dynamic_cast<const SpiceSensor*>(entity->geometry());
}

bool UniverseView::isObservation(QObject* body) const
{
    const Entity* entity = BodyObject::bodyOf(body);
    return entity && dynamic_cast<const StoredSensorObservations*>(entity->geometry());
}

// False covers an unknown name, a body that is no sensor and a sensor that is switched off.
bool UniverseView::isSensorOn(const QString& name) const
{
    const SpiceSensor* sensor = sensorNamed(m_catalog, name);
    return sensor && sensor->isSensorOn();
}

bool UniverseView::isSpacecraft(QObject* body) const
{
    const Entity* entity = BodyObject::bodyOf(body);
    return entity && classOf(m_catalog, entity) == BodyClass::Spacecraft;
}

// The list is empty when the body has no catalog info.
QStringList UniverseView::getSensorsForBody(QObject* body) const
{
    QStringList names;
    if (const BodyInfo* info = infoOf(m_catalog, BodyObject::bodyOf(body))) {
        std::vector<tavril::Body*> sensors;
        info->childrenOfClass(BodyClass::Sensor, &sensors);
        for (const tavril::Body* sensor : sensors) {
            // One whose catalog was unloaded is no longer there to list.
            if (!sensor->isRemoved()) {
                names.append(QString::fromStdString(sensor->name()));
            }
        }
    }
    return names;
}

// White stands for anything that isn't a sensor in both geometry and catalog class. A sensor's own
// colour may also be white, so the result doesn't prove that there is none.
QVector3D UniverseView::colorForBodyLegend(const QString& name) const
{
    const Entity* body = nullptr;
    const SpiceSensor* sensor = sensorNamed(m_catalog, name, &body);
    if (!sensor || classOf(m_catalog, body) != BodyClass::Sensor) {
        return QVector3D(1.0f, 1.0f, 1.0f);
    }
    const tavril::Spectrum& color = sensor->frustumColor();
    return QVector3D(color.red(), color.green(), color.blue());
}

bool UniverseView::hasRadiationModel(QObject* body) const
{
    return hasRadiationModel(infoOf(m_catalog, BodyObject::bodyOf(body)));
}

bool UniverseView::hasRadiationModel(const BodyInfo* info) const
{
    return info && info->radiationTable;
}

double UniverseView::instantRadiation(QObject* body) const
{
    return instantRadiation(infoOf(m_catalog, BodyObject::bodyOf(body)));
}

// Zero is also the answer when there is no table; hasRadiationModel tells that apart from a zero
// reading.
double UniverseView::instantRadiation(const BodyInfo* info) const
{
    return hasRadiationModel(info) ? info->radiationTable->instantExposure(m_simulationTime) : 0.0;
}

double UniverseView::totalRadiation(QObject* body) const
{
    return totalRadiation(infoOf(m_catalog, BodyObject::bodyOf(body)));
}

double UniverseView::totalRadiation(const BodyInfo* info) const
{
    return hasRadiationModel(info) ? info->radiationTable->totalExposure(m_simulationTime) : 0.0;
}

// The pointer is borrowed from the radiation table or the observations, so it must not be deleted
// or kept beyond their life. A resolution scheme is given only while the observations are set to
// show resolution by colour.
const tavril::ColorScheme* UniverseView::bodyColorScheme(QObject* body, ColorSchemeKind kind) const
{
    const Entity* entity = BodyObject::bodyOf(body);
    const tavril::ColorScheme* scheme = nullptr;
    if (kind == RadiationColorScheme) {
        const BodyInfo* info = infoOf(m_catalog, entity);
        scheme = hasRadiationModel(info) ? &info->radiationTable->colorScheme() : nullptr;
    } else if (kind == ResolutionColorScheme) {
        const StoredSensorObservations* observations = observationsOf(m_catalog, entity);
        scheme = observations && observations->showResWithColor() ? &observations->colorScheme() : nullptr;
    }
    // A scheme without colours counts as none, which spares callers from handling an empty one.
    return scheme && scheme->colorCount() > 0 ? scheme : nullptr;
}

bool UniverseView::hasColorScheme(QObject* body, ColorSchemeKind kind) const
{
    return bodyColorScheme(body, kind) != nullptr;
}

// Needs an observation that has a sensor whose ifov is known; a missing link at any step gives
// false.
bool UniverseView::hasResolutionData(QObject* body) const
{
    const StoredSensorObservations* observations = observationsOf(m_catalog, BodyObject::bodyOf(body));
    const SpiceSensor* sensor = observations ? observations->sensor() : nullptr;
    return sensor && sensor->ifovKnown();
}

// A rotation model of any type but the fixed one counts as unique. A fixed one counts only if it
// turns the body away from the identity, and a body without an active arc gives false.
bool UniverseView::hasUniqueRotationModel(Entity* body) const
{
    const tavril::Arc* arc = body ? body->chronology()->activeArc(m_simulationTime) : nullptr;
    if (!arc) {
        return false;
    }
    const auto* fixed = dynamic_cast<const tavril::FixedRotationModel*>(arc->rotationModel());
    if (!fixed) {
        return true;
    }
    // Equal within rounding: |q − e|² ≤ 1e-24 · min(|q|², |e|²).
    const Eigen::Quaterniond q = fixed->orientation(m_simulationTime);
    const Eigen::Vector4d difference = q.coeffs() - Eigen::Quaterniond::Identity().coeffs();
    // The 1.0 is the squared norm of the identity. A half turn about z has coefficients (0, 0, 1,
    // 0) against (0, 0, 0, 1), a squared difference of 2, so it counts as unique; an exact
    // identity gives 0 and doesn't.
    return difference.squaredNorm() > 1e-24 * std::min(q.coeffs().squaredNorm(), 1.0);
}

ColorSchemeObject* UniverseView::getColorSchemeObject(QObject* body, ColorSchemeKind kind) const
{
    const tavril::ColorScheme* scheme = bodyColorScheme(body, kind);
    // No handle is made without a scheme, so QML gets null rather than an empty wrapper.
    return scheme ? handOverToQml(new ColorSchemeObject(scheme)) : nullptr;
}
