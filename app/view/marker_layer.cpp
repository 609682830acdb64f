/*
 * Keeps a list of timed markers on bodies and draws them as flat line figures over the scene. Each
 * marker's body is projected to the viewport; the result selects a ring or arcs at the body, an
 * arrow at the border, or nothing. Vertices are given in window pixels, so the caller must have
 * set a matching orthographic projection before render. Rendering changes no marker: expireMarkers
 * and replaceBodies do the removal.
 */
#include "app/view/marker_layer.h"

#include "common/constants.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/geometry.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// Edge arrows: length, the half angle at the tip, and the pulse of the tip
// between 0 and 12 pixels inside the border.
constexpr double kArrowLength = 20.0;
constexpr double kArrowHalfAngle = 20.0 * kRadiansPerDegree;
constexpr double kArrowPulseRate = 2.5;
constexpr double kArrowPulseDepth = 20.0 * 0.3;
constexpr int kRingPoints = 24;
constexpr int kArcPoints = 16;
constexpr double kArcTurnPeriod = 5.0;

// dir must be a unit vector pointing outward, since the inset and the arrow's length are measured
// along it in pixels. The two sides are the backward vector turned by 20 degrees either way, which
// makes the base about 13.7 pixels wide.
void drawEdgeArrow(
    const Eigen::Vector2d& border, const Eigen::Vector2d& dir, const Eigen::Vector3f& rgb, double realTime)
{
    const double inset = (std::sin(kArrowPulseRate * realTime) + 1.0) * kArrowPulseDepth;
    const Eigen::Vector2d tip = border - dir * inset;
    const Eigen::Vector2d back = -dir * kArrowLength;
    const Eigen::Vector2d left = tip + Eigen::Rotation2Dd(kArrowHalfAngle) * back;
    const Eigen::Vector2d right = tip + Eigen::Rotation2Dd(-kArrowHalfAngle) * back;
    glColor4f(rgb.x(), rgb.y(), rgb.z(), 0.5f);
    glBegin(GL_TRIANGLES);
    glVertex2d(tip.x(), tip.y());
    glVertex2d(left.x(), left.y());
    glVertex2d(right.x(), right.y());
    glEnd();
    glLineWidth(2.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(tip.x(), tip.y());
    glVertex2d(left.x(), left.y());
    glVertex2d(right.x(), right.y());
    glEnd();
    glLineWidth(1.0f);
}

// Three arcs of a third of a circle each, turning once in 5 seconds. Alpha climbs from 0 to 1
// along each arc, so it looks like a tail behind a bright head.
void drawRotatingArcs(const Eigen::Vector2d& centre, double radius, const Eigen::Vector3f& rgb, double realTime)
{
    const double start = std::fmod(realTime, kArcTurnPeriod) / kArcTurnPeriod * kTwoPi;
    for (int arc = 0; arc < 3; ++arc) {
        const double arcStart = start + arc * kTwoPi / 3.0;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < kArcPoints; ++i) {
            const double f = double(i) / (kArcPoints - 1);
            const double angle = arcStart + f * kTwoPi / 3.0;
            glColor4f(rgb.x(), rgb.y(), rgb.z(), float(f));
            glVertex2d(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        }
        glEnd();
    }
}

void drawExpandingRing(const Eigen::Vector2d& centre, const Marker& marker, const Eigen::Vector3f& rgb, double realTime)
{
    // The part of the lifetime gone by, from 0 up to 1. With start 10, lifetime 2 and time 10.5 it
    // is 0.25: the ring has a quarter of its size and alpha 0.75.
    const double phase = std::fmod(realTime - marker.startTime, marker.lifetime) / marker.lifetime;
    const double radius = phase * marker.size;
    glColor4f(rgb.x(), rgb.y(), rgb.z(), float(1.0 - phase));
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < kRingPoints; ++i) {
        const double angle = i * kTwoPi / kRingPoints;
        glVertex2d(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    glEnd();
}

} // namespace

void MarkerLayer::addMarker(const CountedPtr<Entity>& body, const Eigen::Vector4f& color, float size, int style,
    double startTime, double lifetime)
{
    // The negated comparison rejects NaN along with zero and negative lifetimes. The ring divides
    // by the lifetime, so it must be positive and finite.
    if (!body || !(lifetime > 0.0) || !std::isfinite(lifetime)) {
        return;
    }
    auto marker = std::make_unique<Marker>();
    marker->body = body;
    marker->color = color;
    marker->size = size;
    marker->style = style;
    marker->startTime = startTime;
    marker->lifetime = lifetime;
    m_markers.push_back(std::move(marker));
}

// now must be on the same clock as the realTime given to render, as both are compared with
// startTime. A marker goes at the very end of its lifetime: start 10 and lifetime 2 remove it at
// 12.
void MarkerLayer::expireMarkers(double now)
{
    // Runs backwards so that erasing an element does not shift those still to be visited.
    for (std::size_t i = m_markers.size(); i-- > 0;) {
        if (now >= m_markers[i]->startTime + m_markers[i]->lifetime || m_markers[i]->body->isRemoved()) {
            m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
        }
    }
}

void MarkerLayer::replaceBodies(const BodyCounterpart& counterpart)
{
    for (std::size_t i = m_markers.size(); i-- > 0;) {
        // No replacement means the marker has nothing left to follow, so it is dropped.
        if (CountedPtr<Entity> body = tavril::replacementOf(m_markers[i]->body.get(), counterpart)) {
            m_markers[i]->body = std::move(body);
        } else {
            m_markers.erase(m_markers.begin() + std::ptrdiff_t(i));
        }
    }
}

void MarkerLayer::render(const Eigen::Vector3d& cameraPosition, const Eigen::Quaterniond& cameraOrientation,
    const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport, double t, double realTime) const
{
    for (const std::unique_ptr<Marker>& marker : m_markers) {
        renderMarker(cameraPosition, cameraOrientation, projection, viewport, t, realTime, *marker);
    }
}

void MarkerLayer::renderMarker(const Eigen::Vector3d& cameraPosition, const Eigen::Quaterniond& cameraOrientation,
    const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport, double t, double realTime,
    const Marker& marker)
{
    if (!marker.body || marker.body->isRemoved()) {
        return;
    }
    // The camera is subtracted in double precision before projecting, which keeps small offsets
    // exact at large distances.
    const Eigen::Vector3d p = marker.body->position(t) - cameraPosition;
    const Eigen::Vector3d v = cameraOrientation.conjugate() * p;
    const Eigen::Vector4d clip = projection.matrix().cast<double>() * v.homogeneous();
    const double X = clip.x();
    const double Y = clip.y();
    const double W = clip.w();

    const bool onScreen = W >= 0.0 && std::abs(X) <= std::abs(W) && std::abs(Y) <= std::abs(W);
    Eigen::Vector2d ndc;
    bool edgePointer = false;
    if (onScreen) {
        ndc = Eigen::Vector2d(X / W, Y / W);
    } else if (marker.pinToEdge) {
        // Scales the larger component to 1, which puts the point on the border. W is not divided
        // out, so the direction also holds behind the camera: X = 3, Y = -1 gives (1, -0.33).
        ndc = Eigen::Vector2d(X, Y) / std::max(std::abs(X), std::abs(Y));
        edgePointer = true;
    } else if (W >= 0.0) {
        // In front of the camera but outside the view: still drawn, as part of the figure may
        // reach into it.
        ndc = Eigen::Vector2d(X / W, Y / W);
    } else {
        return;
    }
    // Catches division by zero and positions that are not finite.
    if (!ndc.allFinite()) {
        return;
    }

    Eigen::Vector3f rgb = marker.color.head<3>();
    if (!edgePointer && marker.fadeSize > 0.0f) {
        const double distance = p.norm();
        const tavril::Geometry* geometry = marker.body->geometry();
        const double radius = geometry ? geometry->boundingSphereRadius() : 0.0;
        const double tanHalfFov = double(projection.top()) / double(projection.near());
        // The divisor is the world size of one pixel at the body's distance, so this is the body's
        // radius in pixels.
        const double apparentRadius = radius / (2.0 * tanHalfFov / viewport[3] * distance);
        const double k = marker.fadeSize;
        // Fades the marker out as the body itself grows visible: with fadeSize 20, a radius of 20
        // pixels gives 1, 30 gives 0.5 and 40 gives 0. A body without geometry has radius 0 and
        // keeps full opacity.
        const double opacity = std::min(1.0 - (apparentRadius - k) / k, 1.0);
        if (!(opacity > 0.0)) {
            return;
        }
        rgb *= float(opacity);
    }

    // Plain coloured lines: the overlay leaves texturing on for its text.
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // Additive blending: the colour is added to the picture behind it, so darkening rgb above
    // works as a fade.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    const Eigen::Vector2d point(
        viewport[0] + viewport[2] * (ndc.x() / 2.0 + 0.5), viewport[1] + viewport[3] * (ndc.y() / 2.0 + 0.5));
    if (edgePointer) {
        drawEdgeArrow(point, ndc.normalized(), rgb, realTime);
        return;
    }
    glLineWidth(2.0f);
    if (marker.style == 1) {
        drawRotatingArcs(point, marker.size, rgb, realTime);
    } else {
        drawExpandingRing(point, marker, rgb, realTime);
    }
    glLineWidth(1.0f);
}
