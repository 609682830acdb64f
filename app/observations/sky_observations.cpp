/*
 * Draws the stored sky outlines whose instant has passed as closed lines on the sky sphere. For
 * each frame it takes colour and opacity from the observations object, turns the model-view by the
 * stored orientation and sends an outline's unit directions as line vertices. Without observations
 * nothing happens; without a sensor that has a source, render still sets material state but draws
 * no line.
 */
#include "app/observations/sky_observations.h"

#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "tavril/render/geometry_buffer.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

SkyObservations::SkyObservations() = default;

SkyObservations::~SkyObservations() = default;

StoredSensorObservations* SkyObservations::observations() const
{
    return m_observations.get();
}

void SkyObservations::setObservations(StoredSensorObservations* observations)
{
    if (observations != m_observations.get()) {
        m_observations = observations;
    }
}

void SkyObservations::render(tavril::RenderContext& rc, double t)
{
    if (!m_observations) {
        return;
    }
    const SpiceSensor* sensor = m_observations->sensor();
    const bool placed = sensor && sensor->source();
    tavril::Material material;
    material.lightingModel = tavril::Material::StandardLighting;
    material.diffuse = m_observations->footprintColor();
    for (const SkyOutlineRecord& outline : m_observations->skyOutlines()) {
        // Written as a negation so that a time that is not a number shows nothing; an outline
        // whose instant equals t is not shown yet.
        if (!(t > outline.time)) {
            continue;
        }
        material.opacity = m_observations->footprintOpacity();
        rc.setVertexInfo(tavril::VertexLayout::PositionLayout());
        rc.bindMaterial(material);
        rc.validateState();
        // The renderer switches depth writes on again after the sky layers.
        glDepthMask(GL_FALSE);
        if (!placed || outline.directions.empty()) {
            continue;
        }
        rc.pushModelView();
        rc.rotateModelView(m_orientation.cast<float>());
        // The footprint opacity decides here whether a line is drawn; the line itself is bound at
        // full opacity.
        if (m_observations->footprintOpacity() > 0.0f) {
            material.opacity = 1.0f;
            rc.bindMaterial(material);
            rc.validateState();
            tavril::GeometryBuffer buffer(rc);
            buffer.beginLineStrip();
            for (const Eigen::Vector3d& direction : outline.directions) {
                buffer.addVertex(direction.x(), direction.y(), direction.z());
            }
            const Eigen::Vector3d& first = outline.directions.front();
            // A line strip does not close itself, so the first vertex is sent again.
            buffer.addVertex(first.x(), first.y(), first.z());
            buffer.end();
        }
        rc.popModelView();
    }
}
