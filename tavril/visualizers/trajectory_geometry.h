#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/scene/state_vector.h"
#include "tavril/visualizers/trajectory_color_source.h"
#include "tavril/visualizers/trajectory_curve.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavril {

class Frame;
class LineStripSink;
class Trajectory;

// The source of states a plot samples.
class TrajectoryPlotGenerator {
public:
    virtual ~TrajectoryPlotGenerator() = default;
    // Position (km) and velocity (km/s) relative to the plot's origin, in the
    // plot's frame axes, at TDB time t.
    virtual StateVector state(double t) const = 0;
    // The span of valid states, TDB seconds.
    virtual double startTime() const = 0;
    virtual double endTime() const = 0;
    // Where state(t) stands still because t lies past an end of the data:
    // the time of the state it holds (Trajectory::heldTime); NaN where the
    // state follows t, as it does everywhere unless a generator says more.
    virtual double heldTime(double t) const;
    // Whether the states follow an entity that passes the test (the body
    // sampled, the origin, a frame's body); false unless a generator says more.
    virtual bool refersTo(const EntityPredicate& test) const;
};

// The generator over a trajectory (not owned), valid over its valid range.
class TrajectorySampleGenerator : public TrajectoryPlotGenerator {
public:
    explicit TrajectorySampleGenerator(const Trajectory* trajectory);

    StateVector state(double t) const override;
    double startTime() const override;
    double endTime() const override;
    double heldTime(double t) const override;

private:
    const Trajectory* m_trajectory;
};

// The path of a body over a window of simulated time, drawn as a smooth line
// through sampled states. Samples are relative to the plot's origin (the
// entity it is attached to), in the axes of its frame when it has one. The
// window follows time incrementally: each refresh samples only what is new.
class TrajectoryGeometry : public Geometry {
public:
    enum WindowMode : std::int32_t {
        FullWindow = 0,
        UpToNow = 1,
        FromNow = 2,
        // [t + lead − duration, t + lead], its older end fading over fade × duration.
        MovingWindow = 3,
    };

    TrajectoryGeometry();
    ~TrajectoryGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isOpaque() const override;
    // The frame refers to it.
    bool refersTo(const EntityPredicate& test) const override;

    // Appends a sample later than the last one (the first starts the window);
    // others, and states with a non-finite time, position or velocity, are
    // ignored.
    void addSample(double t, const StateVector& state);
    // Does nothing for a null trajectory.
    void computeSamples(const Trajectory* trajectory, double start, double end, std::uint32_t count);
    // Aligns the sampled window with [start, end] (TDB seconds, start < end,
    // both finite) at a step of (end − start) / (count − 1), reusing the
    // samples already taken. Counts below 2 and a step that is not positive
    // change nothing.
    void updateSamples(const TrajectoryPlotGenerator* generator, double start, double end, std::uint32_t count);
    // Discards the samples and takes count + 1 afresh over [start, end]
    // clipped to the generator's span; zero positions are times without data.
    void recomputeSamples(const TrajectoryPlotGenerator* generator, double start, double end, std::uint32_t count);

    Frame* frame() const { return m_frame.get(); }
    void setFrame(const CountedPtr<Frame>& frame);
    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    float lineWidth() const { return m_lineWidth; }
    void setLineWidth(float width) { m_lineWidth = width; }
    int windowMode() const { return m_windowMode; }
    void setWindowMode(int mode) { m_windowMode = mode; }
    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    double lead() const { return m_lead; }
    void setLead(double lead) { m_lead = lead; }
    double fade() const { return m_fade; }
    void setFade(double fade) { m_fade = fade; }
    TrajectoryColorSource* colorSource() const { return m_colorSource.get(); }
    void setColorSource(const CountedPtr<TrajectoryColorSource>& source) { m_colorSource = source; }

    double windowStart() const { return m_windowStart; }
    double windowEnd() const { return m_windowEnd; }
    double maxRadius() const { return m_maxRadius; }
    // Null until the first sample.
    const TrajectoryCurve* curve() const { return m_curve.get(); }

    // Where render sends its line strips; GL unless a test records them.
    void setLineStripSink(LineStripSink* sink) { m_sink = sink; }

private:
    TrajectoryCurveSample makeSample(double t, const StateVector& state, double heldTime) const;
    // Appends a sample later than the last one (the first starts the window).
    void appendSample(const TrajectoryCurveSample& sample);
    // Adds the generator's state at t at either end unless its position is zero.
    void addGeneratedSample(const TrajectoryPlotGenerator& generator, double t);

    CountedPtr<Frame> m_frame;
    Spectrum m_color = Spectrum::White();
    float m_opacity = 1.0f;
    std::unique_ptr<TrajectoryCurve> m_curve;
    double m_windowStart = 0.0;
    double m_windowEnd = 0.0;
    double m_maxRadius = 0.0;
    std::int32_t m_windowMode = FullWindow;
    double m_duration = 0.0;
    double m_lead = 0.0;
    double m_fade = 0.0;
    float m_lineWidth = 1.0f;
    CountedPtr<TrajectoryColorSource> m_colorSource;
    LineStripSink* m_sink = nullptr;
};

} // namespace tavril
