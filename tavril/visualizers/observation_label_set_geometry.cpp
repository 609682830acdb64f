/*
 * Draws labels for observations on a body's surface, each appearing once its time has come.
 * addObservation keeps the earliest time and largest distance up to date, which lets render and
 * placeLabels dismiss the whole set before looking at single labels. The labels that pass are
 * collected in m_placed and then drawn at their anchors, with one opacity shared by all sets.
 */
#include "tavril/visualizers/observation_label_set_geometry.h"

#include "tavril/render/render_context.h"

#include <algorithm>

namespace tavril {

namespace {

float s_globalOpacity = 1.0f;

constexpr float HiddenOpacity = 0.01f;

} // namespace

ObservationLabelSetGeometry::ObservationLabelSetGeometry() = default;

ObservationLabelSetGeometry::~ObservationLabelSetGeometry() = default;

float ObservationLabelSetGeometry::boundingSphereRadius() const
{
    return m_maxDistance;
}

bool ObservationLabelSetGeometry::isOpaque() const
{
    return false;
}

void ObservationLabelSetGeometry::addObservation(
    const std::string& label, double time, const Eigen::Vector3f& position, float size, const Spectrum& color)
{
    // The first observation sets the earliest time whatever value it held before; later ones can
    // only lower it.
    if (m_observations.empty() || time < m_earliestTime) {
        m_earliestTime = time;
    }
    m_observations.push_back(Observation { label, time, position, size, color });
    m_maxDistance = std::max(m_maxDistance, position.norm());
}

void ObservationLabelSetGeometry::setGlobalOpacity(float opacity)
{
    s_globalOpacity = opacity;
}

float ObservationLabelSetGeometry::globalOpacity()
{
    return s_globalOpacity;
}

void ObservationLabelSetGeometry::placeLabels(
    const Eigen::Vector3f& camera, float pixelSize, double t, std::vector<PlacedLabel>& placed) const
{
    placed.clear();
    const SurfaceLabelPlacement placement = labelSetPlacement(camera, m_bodyEllipsoid, m_maxDistance, pixelSize);
    if (!placement.isUsable()) {
        return;
    }
    for (std::size_t i = 0; i < m_observations.size(); ++i) {
        const Observation& observation = m_observations[i];
        Eigen::Vector3f anchor;
        // An observation at exactly t is already shown. The time test comes first, so future
        // observations skip the placement work.
        if (!(observation.time > t)
            && placeLabelSetLabel(placement, observation.position, observation.size, pixelSize, &anchor)) {
            // The index leads back to the record, so placed stays valid only while m_observations
            // is unchanged.
            placed.push_back(PlacedLabel { i, anchor });
        }
    }
}

void ObservationLabelSetGeometry::render(RenderContext& rc, double t)
{
    if (!(s_globalOpacity > HiddenOpacity) || rc.renderPass() != 1 || t < m_earliestTime) {
        return;
    }
    placeLabels(labelSetCamera(rc), rc.pixelSize(), t, m_placed);
    for (const PlacedLabel& label : m_placed) {
        const Observation& observation = m_observations[label.index];
        rc.pushModelView();
        // The model-view is moved to the anchor, so the text itself is drawn at the origin; the
        // push and pop keep one label's shift from reaching the next.
        rc.translateModelView(label.anchor);
        rc.drawEncodedText(
            Eigen::Vector3f::Zero(), observation.label, m_font.get(), Utf8Encoding, observation.color, s_globalOpacity);
        rc.popModelView();
    }
}

} // namespace tavril
