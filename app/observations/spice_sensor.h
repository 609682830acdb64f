#pragma once

#include "tavril/visualizers/sensor_frustum_geometry.h"

#include <Eigen/Core>

#include <string>
#include <utility>
#include <vector>

// A sensor frustum whose field of view comes from a SPICE instrument kernel:
// boresight, shape, boundary vectors and their frame, and the instrument's
// angular resolution when the kernel pool has one. It keeps the observation
// windows of the stored observations that use it and can be shown only
// during them. The inherited orientation turns the instrument frame into the
// source body's axes; the inherited angles are not used.
class SpiceSensor : public tavril::SensorFrustumGeometry {
public:
    // Points per edge (a quarter of a rim): at least 1, and at most this, so
    // that an unchecked catalog value cannot ask for billions of points a frame.
    static constexpr int MaxSamplesPerEdge = 1000;
    // A bound this close to 90° from the boresight, or further, would put its
    // point in the plane one unit along the boresight out of reach or mirrored
    // behind the instrument: cos 89.9°.
    static constexpr double MinBoundCosine = 1.7453283658983088e-3;

    explicit SpiceSensor(int instrumentId);
    ~SpiceSensor() override;

    // Reads the field of view and the "_IFOV" value from the kernel pool.
    // On failure (a toolkit error, which SpiceError also logs, or a zero or
    // non-finite boresight or bound, or a bound 90° or more from the
    // boresight) keeps the reason in errorMessage, changes nothing else and
    // returns false. The stored bounds turn clockwise about the boresight.
    bool readFieldOfView();

    // Merges [start, end] (TDB seconds) into the windows, kept sorted by start.
    void addObservationWindow(double start, double end);
    // Whether t lies in some window, ends included.
    bool isInObservationWindow(double t) const;

    // Source-to-target distance at t while range tracking with both bodies
    // present, else the range; km.
    double currentRange(double t) const;
    // Ground width of one resolution element seen at angle (radians) off the
    // boresight from distance: 0 once angle + ifov/2 reaches π/2. Same unit as distance.
    double footprintWidth(double distance, double angle) const;

    // Shows the frustum unless only visible during observations and t is in
    // no window; isSensorOn then tells whether it was shown. Nothing is drawn
    // while a SPICE frame that turns the source or the target has no
    // orientation (its data fail), nor while either has no position.
    void render(tavril::RenderContext& rc, double t) override;

    const std::string& errorMessage() const { return m_errorMessage; }
    int instrumentId() const { return m_instrumentId; }
    std::string frameName() const { return m_frameName; }
    const Eigen::Vector3d& boresight() const { return m_boresight; }
    // In the plane one unit along the boresight.
    const std::vector<Eigen::Vector3d>& fovBounds() const { return m_fovBounds; }
    // Radians.
    double ifov() const { return m_ifov; }
    bool ifovKnown() const { return m_ifovKnown; }
    bool isSensorOn() const { return m_sensorOn; }
    const std::vector<std::pair<double, double>>& observationWindows() const { return m_windows; }

    bool onlyVisibleDuringObservations() const { return m_onlyVisibleDuringObservations; }
    void setOnlyVisibleDuringObservations(bool on) { m_onlyVisibleDuringObservations = on; }
    bool rangeTracking() const { return m_rangeTracking; }
    void setRangeTracking(bool on) { m_rangeTracking = on; }
    int samplesPerEdge() const { return m_samplesPerEdge; }
    // Clamped to 1 ... MaxSamplesPerEdge.
    void setSamplesPerEdge(int samples);

private:
    // The largest end among windows 0 ... i, from window `from` on.
    void updateRunningEnds(std::size_t from);

    std::string m_errorMessage;
    int m_instrumentId;
    std::string m_frameName;
    Eigen::Vector3d m_boresight = Eigen::Vector3d::UnitZ();
    std::vector<Eigen::Vector3d> m_fovBounds;
    bool m_onlyVisibleDuringObservations = false;
    std::vector<std::pair<double, double>> m_windows;
    // Windows may overlap: the running maximum of their ends lets a binary search on starts decide.
    std::vector<double> m_runningEnds;
    bool m_sensorOn = false;
    bool m_rangeTracking = false;
    bool m_ifovKnown = false;
    double m_ifov = 0.0;
    int m_samplesPerEdge = 12;
};
