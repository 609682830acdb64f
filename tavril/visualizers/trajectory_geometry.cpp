/*
 * Samples positions and velocities over a span of time into a curve and draws that curve as a line
 * in eye space. States come from a generator, which may wrap a trajectory, or are appended by the
 * caller one at a time. A refresh extends and trims the samples already held when they overlap the
 * requested span, and otherwise samples afresh. Sampling also maintains the time window and the
 * bounding radius, which drawing then reads to choose the time range and to skip plots too small
 * to see.
 */
#include "tavril/visualizers/trajectory_geometry.h"

#include "tavril/render/line_strip_sink.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/scene/frame.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/trajectory.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavril {

namespace {

// A state whose position is zero within this (km) stands for a time without data.
constexpr double kNoDataPosition = 1e-12;
// Plots spanning less than this many pixels are not drawn.
constexpr double kMinPixels = 0.5;
// Segments spanning about this many pixels or more are subdivided.
constexpr double kSubdivisionPixels = 30.0;
// Blending is on below this opacity.
constexpr float kBlendedOpacity = 0.95f;
// The widest plot line (framebuffer pixels), whatever the catalog asks: a
// plot of thousands of segments at the driver's limit (255 pixels on Mesa)
// paints each screen tile it crosses over and over.
constexpr float kMaxLineWidth = 16.0f;
// The bounding radius has this margin after a full sampling.
constexpr double kRadiusMargin = 1.1;

// The test is per component, so (0, 0, 5e-13) counts as no data and (1e-6, 0, 0) as data. A real
// path sampled exactly at the plot's origin loses that sample too.
bool hasData(const StateVector& state)
{
    return std::abs(state.position.x()) > kNoDataPosition || std::abs(state.position.y()) > kNoDataPosition
        || std::abs(state.position.z()) > kNoDataPosition;
}

} // namespace

// The pointer is dereferenced without a test by the other methods, so it must not be null and must
// outlive the generator.
TrajectorySampleGenerator::TrajectorySampleGenerator(const Trajectory* trajectory)
    : m_trajectory(trajectory)
{
}

StateVector TrajectorySampleGenerator::state(double t) const
{
    return m_trajectory->state(t);
}

double TrajectorySampleGenerator::startTime() const
{
    return m_trajectory->startTime();
}

double TrajectorySampleGenerator::endTime() const
{
    return m_trajectory->endTime();
}

double TrajectoryPlotGenerator::heldTime(double) const
{
    return std::numeric_limits<double>::quiet_NaN();
}

bool TrajectoryPlotGenerator::refersTo(const EntityPredicate&) const
{
    return false;
}

double TrajectorySampleGenerator::heldTime(double t) const
{
    return m_trajectory->heldTime(t);
}

TrajectoryGeometry::TrajectoryGeometry()
{
    setDepthSpanPolicy(SplitAcrossSpans);
}

TrajectoryGeometry::~TrajectoryGeometry() = default;

bool TrajectoryGeometry::refersTo(const EntityPredicate& test) const
{
    return m_frame && m_frame->refersTo(test);
}

std::string TrajectoryGeometry::className() const
{
    return "TrajectoryGeometry";
}

float TrajectoryGeometry::boundingSphereRadius() const
{
    return float(m_maxRadius);
}

bool TrajectoryGeometry::isOpaque() const
{
    return m_opacity >= 1.0f;
}

void TrajectoryGeometry::setFrame(const CountedPtr<Frame>& frame)
{
    m_frame = frame;
}

// Colour and opacity are stored in the sample when it is taken. A later setColor, setOpacity or
// change of colour source reaches only samples taken afterwards; recomputeSamples renews them all.
TrajectoryCurveSample TrajectoryGeometry::makeSample(double t, const StateVector& state, double heldTime) const
{
    TrajectoryCurveSample sample;
    sample.time = t;
    sample.heldTime = heldTime;
    sample.position = state.position;
    sample.velocity = state.velocity;
    const Spectrum rgb
        = m_colorSource && m_colorSource->colorsTrajectories() ? m_colorSource->colorAt(t) : m_color;
    sample.color = Eigen::Vector4f(rgb.red(), rgb.green(), rgb.blue(), m_opacity);
    return sample;
}

void TrajectoryGeometry::addSample(double t, const StateVector& state)
{
    appendSample(makeSample(t, state, std::numeric_limits<double>::quiet_NaN()));
}

// Shared by addSample and recomputeSamples, and it moves the window along with the samples: the
// first accepted one sets the start, each accepted one the end.
void TrajectoryGeometry::appendSample(const TrajectoryCurveSample& sample)
{
    if (!m_curve) {
        m_curve = std::make_unique<TrajectoryCurve>();
    }
    // The curve itself would take an earlier time at its front; here that is refused so the window
    // end never moves back. The negated comparison also refuses a NaN time.
    if (!m_curve->empty() && !(sample.time > m_curve->back().time)) {
        return;
    }
    // Leaving before the radius and window are touched keeps a non-finite state out of both.
    if (!m_curve->addSample(sample)) {
        return;
    }
    if (m_curve->size() == 1) {
        m_windowStart = sample.time;
    }
    m_maxRadius = std::max(m_maxRadius, sample.position.norm());
    m_windowEnd = sample.time;
}

// Goes to the curve directly, not through appendSample, because updateSamples also extends
// backwards in time. It leaves the window alone, which updateSamples sets at the end, and needs
// m_curve to exist.
void TrajectoryGeometry::addGeneratedSample(const TrajectoryPlotGenerator& generator, double t)
{
    const StateVector state = generator.state(t);
    if (hasData(state) && m_curve->addSample(makeSample(t, state, generator.heldTime(t)))) {
        m_maxRadius = std::max(m_maxRadius, state.position.norm());
    }
}

void TrajectoryGeometry::computeSamples(const Trajectory* trajectory, double start, double end, std::uint32_t count)
{
    if (!trajectory) {
        return;
    }
    // A local generator suffices, since updateSamples uses it only during the call.
    const TrajectorySampleGenerator generator(trajectory);
    updateSamples(&generator, start, end, count);
}

void TrajectoryGeometry::recomputeSamples(
    const TrajectoryPlotGenerator* generator, double start, double end, std::uint32_t count)
{
    // A NaN or infinite bound would give no sample times at all.
    if (!generator || count == 0 || !std::isfinite(start) || !std::isfinite(end)) {
        return;
    }
    m_curve.reset();
    m_maxRadius = 0.0;
    m_windowStart = 0.0;
    m_windowEnd = 0.0;

    start = std::max(start, generator->startTime());
    end = std::min(end, generator->endTime());
    if (!(start < end)) {
        return;
    }
    m_curve = std::make_unique<TrajectoryCurve>();
    m_windowStart = start;
    m_windowEnd = end;
    // Here count is the number of intervals, giving count + 1 samples, while updateSamples divides
    // by count − 1.
    const double step = (end - start) / double(count);
    for (std::uint32_t i = 0; i <= count; ++i) {
        const double t = start + double(i) * step;
        const StateVector state = generator->state(t);
        if (hasData(state)) {
            // This overwrites the window set above with the times of the first and last accepted
            // samples; the clipped span remains only when no sample is accepted.
            appendSample(makeSample(t, state, generator->heldTime(t)));
        }
    }
    // Leaves room for the curve to bulge beyond its samples: a farthest sample at 1000 km gives a
    // radius of 1100 km. Samples added later by updateSamples raise the radius only when they
    // exceed it, and trimming never lowers it.
    m_maxRadius *= kRadiusMargin;
}

void TrajectoryGeometry::updateSamples(
    const TrajectoryPlotGenerator* generator, double start, double end, std::uint32_t count)
{
    // count − 1 divides the span: below 2 the step is infinite or the
    // extension endless.
    if (!generator || count < 2 || !std::isfinite(start) || !std::isfinite(end)) {
        return;
    }
    if (!m_curve) {
        recomputeSamples(generator, start, end, count);
        return;
    }
    const double step = (end - start) / double(count - 1);
    if (!(step > 0.0)) {
        return;
    }
    // One extra step on either side lets the window move a little before new samples are needed.
    // With samples from 0 to 100 and a request for [30, 130] at count 11, the step is 10, lo is 20
    // and hi 140: samples are added at 110, 120 and 130, and those before 20 are dropped.
    const double lo = std::max(start - step, generator->startTime());
    const double hi = std::min(end + step, generator->endTime());

    const double first = m_curve->empty() ? 0.0 : m_curve->front().time;
    const double last = m_curve->empty() ? 0.0 : m_curve->back().time;
    // Without overlap between the samples and the request, extending would fill the whole gap step
    // by step, so everything is sampled anew.
    if (first >= end || start >= last) {
        recomputeSamples(generator, lo, hi, count);
    } else {
        // Times are first − k·step rather than a running sum, which would stop
        // moving once the step falls below the times' rounding.
        if (first > start) {
            for (double k = 1.0;; k += 1.0) {
                const double h = first - k * step;
                if (!(h > lo)) {
                    break;
                }
                addGeneratedSample(*generator, h);
            }
        }
        if (end > last) {
            for (double k = 1.0;; k += 1.0) {
                const double h = last + k * step;
                if (!(h < hi)) {
                    break;
                }
                addGeneratedSample(*generator, h);
            }
        }
        m_curve->removeSamplesAfter(hi);
        m_curve->removeSamplesBefore(lo);
    }
    m_windowStart = lo;
    m_windowEnd = hi;
}

void TrajectoryGeometry::render(RenderContext& rc, double t)
{
    // The renderer calls translucent items in both passes; drawing in one keeps
    // the opacity what it says.
    if (rc.renderPass() != (isOpaque() ? 0 : 1) || !m_curve) {
        return;
    }

    double a = m_windowStart;
    double b = m_windowEnd;
    bool fading = false;
    switch (m_windowMode) {
    case UpToNow:
        b = t;
        break;
    case FromNow:
        a = t;
        break;
    // At t = 1000 with lead 10, duration 100 and fade 0.2, the line runs from 910 to 1010 and its
    // alpha rises from 0 to full between 910 and 930.
    case MovingWindow:
        b = t + m_lead;
        a = b - m_duration;
        fading = m_fade > 0.0;
        break;
    default:
        break;
    }
    if (!(a < b)) {
        return;
    }

    const double distance = double(rc.modelview().col(3).head<3>().norm());
    const double pixelSize = double(rc.pixelSize());
    // The radius over the distance is an angle, and dividing by the pixel size gives pixels.
    // Written negated so that a NaN, as from 0 / 0, also skips the plot.
    if (!(double(boundingSphereRadius()) / distance / pixelSize >= kMinPixels)) {
        return;
    }

    // Vertices are transformed to eye space in double precision, with the translation taken from
    // modelTranslation rather than the float matrix.
    Eigen::Matrix4d transform = Eigen::Matrix4d::Identity();
    transform.topLeftCorner<3, 3>() = rc.modelview().topLeftCorner<3, 3>().cast<double>();
    transform.topRightCorner<3, 1>() = rc.modelTranslation();
    if (m_frame) {
        const Eigen::Quaterniond axes = m_frame->orientation(t);
        // A frame without axes now (one turning with a body that does not
        // exist) places the path nowhere.
        if (!hasAxes(axes)) {
            return;
        }
        Eigen::Matrix4d rotation = Eigen::Matrix4d::Identity();
        rotation.topLeftCorner<3, 3>() = axes.toRotationMatrix();
        // The rotation is on the right, so it applies to the samples first, turning them from the
        // frame's axes before the model transform.
        transform = transform * rotation;
    }

    rc.pushModelView();
    // The curve emits eye-space vertices, so a model-view left in place would transform them
    // twice.
    rc.resetModelView();
    glLineWidth(std::min(rc.lineWidthScale() * m_lineWidth, kMaxLineWidth));
    const double threshold = kSubdivisionPixels * pixelSize;
    rc.setVertexInfo(VertexLayout::PositionColorLayout());
    Material material;
    material.diffuse = Spectrum::White();
    material.blendMode = m_opacity < kBlendedOpacity ? Material::AlphaBlend : Material::Opaque;
    rc.bindMaterial(material);

    const Frustum& viewFrustum = rc.frustum();
    CurveFrustum frustum;
    // The frustum gives distances, while eye space looks down −z, hence the signs.
    frustum.nearZ = -double(viewFrustum.near());
    frustum.farZ = -double(viewFrustum.far());
    for (int side = 0; side < 4; ++side) {
        frustum.planeNormals[side] = viewFrustum.planeNormal(Frustum::Side(side));
    }

    LineStripSink& sink = m_sink ? *m_sink : LineStripSink::gl();
    // Fading needs blending even when the material above is opaque, so it is switched on here and
    // off again after the draw.
    if (fading) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_curve->renderFaded(transform, frustum, threshold, a, b, a, a + m_fade * m_duration, sink);
        glDisable(GL_BLEND);
    } else {
        m_curve->render(transform, frustum, threshold, a, b, sink);
    }

    glLineWidth(1.0f);
    rc.popModelView();
}

} // namespace tavril
