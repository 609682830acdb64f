#pragma once

#include <Eigen/Core>

#include <array>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>

namespace tavril {

class LineStripSink;

// One sampled state of a plotted trajectory.
struct TrajectoryCurveSample {
    Eigen::Vector3d position = Eigen::Vector3d::Zero(); // km, relative to the plot's origin
    double time = 0.0; // TDB seconds
    Eigen::Vector3d velocity = Eigen::Vector3d::Zero(); // km/s
    // Bounds the distance of the segment ending here from the segment's start
    // point (km); meaningless for the first sample.
    double segmentBound = 0.0;
    Eigen::Vector4f color = Eigen::Vector4f::Ones(); // RGBA
    // Where the path stands still because the time lies past an end of its
    // data: the time of the end whose state the sample holds (TDB seconds);
    // NaN where the state follows the time (Trajectory::heldTime).
    double heldTime = std::numeric_limits<double>::quiet_NaN();

    // The time of the state held: heldTime, else time.
    double stateTime() const { return std::isnan(heldTime) ? time : heldTime; }
};

// The cubic P(s) = c0 + c1 s + c2 s² + c3 s³, s in [0, 1], through two points
// with the tangents dt × velocity; on homogeneous 4-vectors (points w = 1,
// tangents w = 0).
struct HermiteSegment {
    HermiteSegment(const Eigen::Vector4d& p0, const Eigen::Vector4d& p1, const Eigen::Vector4d& m0,
        const Eigen::Vector4d& m1);

    Eigen::Vector4d evaluate(double s) const { return c0 + s * (c1 + s * (c2 + s * c3)); }
    // Length of the per-component sums |c1| + |c2| + |c3| over x, y, z: bounds
    // |P(s) − P(0)| on [0, 1].
    double bound() const;

    Eigen::Vector4d c0;
    Eigen::Vector4d c1;
    Eigen::Vector4d c2;
    Eigen::Vector4d c3;
};

// The culling volume of one draw, in eye space: the near and far planes'
// z (both negative, near closer to 0) and the inward side-plane normals
// through the eye.
struct CurveFrustum {
    double nearZ = -1.0;
    double farZ = -1.0;
    std::array<Eigen::Vector3d, 4> planeNormals;

    // True when the sphere lies wholly in front of the near plane, beyond
    // the far plane or outside a side plane.
    bool excludes(const Eigen::Vector3d& center, double radius) const;
};

// The time-ordered samples of a trajectory plot, drawn as cubic Hermite
// segments in eye space with per-segment culling and adaptive subdivision.
class TrajectoryCurve {
public:
    // Subdivisions one draw may make (each adds at most eight vertices); past
    // them every piece is drawn straight. Ordinary views need a few hundred;
    // a curve whose segments all stroke the same path past the eye (a body
    // held at one point with its velocity kept, outside its ephemeris) would
    // otherwise send millions of overlapping lines into the same screen tiles
    // every frame.
    static constexpr std::size_t MaxSplitsPerDraw = 8192;

    // At the back when later than the last sample, at the front when earlier
    // than the first; times in between or equal, and samples with a
    // non-finite time, position or velocity, are ignored. False when ignored.
    // Between samples the curve runs over the times of the states they hold
    // (stateTime): a held sample ends the line at the end of the data, and
    // nothing is drawn between samples holding the same state, where the
    // path stands still.
    bool addSample(const TrajectoryCurveSample& sample);
    void removeSamplesAfter(double t);
    void removeSamplesBefore(double t);

    bool empty() const { return m_samples.empty(); }
    std::size_t size() const { return m_samples.size(); }
    const TrajectoryCurveSample& sample(std::size_t index) const { return m_samples[index]; }
    const TrajectoryCurveSample& front() const { return m_samples.front(); }
    const TrajectoryCurveSample& back() const { return m_samples.back(); }

    // Draws the curve between times start and end. transform takes sample
    // coordinates to eye space; a segment is subdivided where its bound spans
    // about threshold (radians) or more from its distance. Needs GL's
    // model-view to be the identity; leaves no strip open.
    void render(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold, double start,
        double end, LineStripSink& sink) const;
    // As render, each vertex's alpha multiplied by
    // clamp((t − fadeStart) / (fadeEnd − fadeStart), 0, 1) at its time t.
    void renderFaded(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold, double start,
        double end, double fadeStart, double fadeEnd, LineStripSink& sink) const;

private:
    struct Fade {
        bool enabled = false;
        double start = 0.0;
        double end = 0.0;
    };

    void draw(const Eigen::Matrix4d& transform, const CurveFrustum& frustum, double threshold, double start,
        double end, const Fade& fade, LineStripSink& sink) const;

    std::deque<TrajectoryCurveSample> m_samples;
};

// Draws a parameter range of one Hermite segment as line-strip vertices,
// splitting it eightfold per level where a piece spans threshold or more
// on screen and culling pieces outside the frustum. Each split takes one
// from splitBudget, shared by the segments of a draw; at 0 pieces are drawn
// straight.
class CurveSubdivision {
public:
    // Subdivision stops here: 8²⁰ ≈ 1.2e18 takes a 1e12 km segment below a millimetre.
    static constexpr int MaxDepth = 20;
    static constexpr double SplitFactor = 0.125;

    // fadeAt(s) gives the alpha factor of parameter s (1 without fading).
    CurveSubdivision(const HermiteSegment& segment, const CurveFrustum& frustum, double threshold,
        const Eigen::Vector4f& color, LineStripSink& sink, bool& stripOpen, std::size_t& splitBudget);

    void setFade(double fadeStartParameter, double fadeRate);
    // Draws [s0, s1] of the segment whose points lie within bound of each other.
    void draw(double s0, double s1, double bound) { subdivide(s0, s1, bound, 0); }

private:
    void subdivide(double s0, double s1, double bound, int depth);
    void addVertex(const Eigen::Vector4d& point, double s);

    const HermiteSegment& m_segment;
    const CurveFrustum& m_frustum;
    double m_threshold;
    // Below a positive, finite threshold × near distance every piece is straight.
    bool m_canSplit;
    Eigen::Vector4f m_color;
    LineStripSink& m_sink;
    bool& m_stripOpen;
    std::size_t& m_splitBudget;
    bool m_fading = false;
    double m_fadeStart = 0.0;
    double m_fadeRate = 0.0;
};

} // namespace tavril
