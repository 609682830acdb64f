#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/color_scheme.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <string>
#include <vector>

class SpiceSensor;

namespace tavril {
class Entity;
class LineStripSink;
class WorldGeometry;
} // namespace tavril

// Where a sensor's field of view fell on its target at one instant.
struct FootprintRecord {
    // TDB seconds.
    double time = 0.0;
    float opacity = 0.0f;
    tavril::Spectrum color;
    // The outline, km about the target's centre in the footprints' reference axes.
    std::vector<Eigen::Vector3d> points;
};

// A sensor's field-of-view outline on the sky at one instant.
struct SkyOutlineRecord {
    double time = 0.0;
    // Unit vectors, inertial axes.
    std::vector<Eigen::Vector3d> directions;
};

// The strip of the target's surface a field of view swept between two
// instants: half the outline at the start (the start cap), the other half at
// the end (the end cap), and the paths of the two points furthest across the
// track in between (the edges), km about the target's centre in the swaths'
// reference axes.
struct SwathRecord {
    double startTime = 0.0;
    double endTime = 0.0;
    float opacity = 0.0f;
    // Where the boresight met the target at each end: planetocentric radians
    // in the target's axes, the distance from the source to that point and
    // from the target's centre (km); all 0 when it met nothing within range.
    double startLatitude = 0.0;
    double startLongitude = 0.0;
    double endLatitude = 0.0;
    double endLongitude = 0.0;
    double startAltitude = 0.0;
    double startRadius = 0.0;
    double endAltitude = 0.0;
    double endRadius = 0.0;
    // Indices into the sensor's bounds of the vertices furthest to either side of the track.
    std::int32_t minSideVertex = 0;
    std::int32_t maxSideVertex = 0;
    // The step at which each entry of stepColors begins.
    std::vector<std::int32_t> colorRunStarts;
    std::vector<tavril::Spectrum> stepColors;
    // The instants of the intermediate steps, one per edge point.
    std::vector<double> stepTimes;
    std::vector<Eigen::Vector3d> maxSideEdge;
    std::vector<Eigen::Vector3d> minSideEdge;
    // From the max side to the min side.
    std::vector<Eigen::Vector3d> startCap;
    // From the min side to the max side.
    std::vector<Eigen::Vector3d> endCap;
};

// Planetocentric latitude and longitude (radians) and distance from the
// origin of a point; the longitude of a point on the z axis is 0, and all
// three are 0 for the origin.
struct SphericalCoordinates {
    double latitude = 0.0;
    double longitude = 0.0;
    double radius = 0.0;
};
SphericalCoordinates sphericalCoordinates(const Eigen::Vector3d& p);

// Whether a ray from origin along direction crosses a flat ellipse: semi-axes
// with exactly one of them ≤ 0, which is the ellipse's normal. The crossing
// counts behind the origin as well as ahead of it; distance receives |P − origin| (km).
// Two or three axes ≤ 0, or a direction parallel to the plane, miss.
bool testRayFlatEllipsoidIntersection(
    const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, const Eigen::Vector3d& semiAxes, double* distance);

// Where a sensor's source and target stand at one instant, as the
// observations compute with it.
struct ObservationPose {
    // Source to target centre, inertial, km.
    Eigen::Vector3d separation = Eigen::Vector3d::Zero();
    // Source velocity relative to the target, inertial, km/s.
    Eigen::Vector3d relativeVelocity = Eigen::Vector3d::Zero();
    Eigen::Quaterniond targetOrientation = Eigen::Quaterniond::Identity();
    // Inertial to the target's axes.
    Eigen::Matrix3d inertialToTarget = Eigen::Matrix3d::Identity();
    // The source's centre in the target's axes.
    Eigen::Vector3d rayOrigin = Eigen::Vector3d::Zero();
    // The target's ellipsoid, or a sphere of its bounding radius.
    Eigen::Vector3d semiAxes = Eigen::Vector3d::Ones();
    bool flat = false;
    // Instrument axes to inertial.
    Eigen::Matrix3d instrumentToInertial = Eigen::Matrix3d::Identity();
};

// The directions across a swath, in the instrument's axes: along the source's
// motion relative to the target, less its part along the boresight, and
// track × boresight. When that motion runs along the boresight (or there is
// none) the track is the instrument axis least aligned with the boresight,
// made perpendicular to it.
struct SwathTrack {
    Eigen::Vector3d track;
    Eigen::Vector3d side;
};
SwathTrack swathTrack(const Eigen::Vector3d& relativeVelocity, const Eigen::Vector3d& boresight);

// The last edge step of a swath shown at t: all of them (the last index)
// from its end time on, else the last step whose instant is not after t, or
// −1 before the first step.
int shownSwathStep(const SwathRecord& swath, double t);
// The colour of a swath's step: that of the run the step falls in; white without colours.
tavril::Spectrum swathStepColor(const SwathRecord& swath, int step);

// The footprints, swaths and sky outlines a SPICE sensor made over groups of
// instants, computed once (normally while a catalog loads) and kept. Points
// on the target are kept about its centre in its axes at a reference instant
// (one for footprints, one for swaths), so that a body placed at the target's
// centre with the target's orientation carries them round with it.
class StoredSensorObservations : public tavril::Geometry {
public:
    // Results of the computations.
    enum Result : int {
        Computed = 0,
        // Source and target at the same place at a computed instant.
        CoincidingBodies = 1,
        // The group's instants or points would pass MaxInstants or MaxPoints; nothing is stored.
        TooManyObservations = 2,
        // A negative or non-finite rate; nothing is stored.
        InvalidRate = 3,
        // No sensor to compute with; nothing is stored.
        NoSensor = 4,
        // The target has no geometry to take its shape from; nothing is stored.
        NoTargetGeometry = 5,
        // Non-finite times, or an end before the start; nothing is stored.
        InvalidInterval = 6,
        // The source or the target without a position at a computed instant
        // (its data fail): unplacedBodyName and unplacedTime say which and when.
        NoPosition = 7,
        // A frame that turns the source or the target (the sensor's pointing,
        // the target's axes) without an orientation at a computed instant:
        // unorientedFrameName and unplacedTime say which and when.
        NoOrientation = 8,
        // The source or the target without axes at a computed instant where
        // no SPICE frame failed (they turn with a body that does not exist
        // then), or a source shown on the sky that does not exist then:
        // unplacedBodyName, missingBodyName and unplacedTime say which, why
        // and when.
        NoAxes = 9,
    };

    // Instants evaluated over the object's life: a footprint or sky outline
    // takes one, a swath its steps plus one. A catalog can ask for a rate
    // of a microsecond over a day.
    static constexpr double MaxInstants = 1.0e6;
    // Points stored over the object's life: 240 MB of coordinates.
    static constexpr double MaxPoints = 1.0e7;
    // Bounds of the setters: the number of steps of a swath, and points per
    // field-of-view edge (a quarter of a rim).
    static constexpr int MinAlongTrackDivisions = 2;
    static constexpr int MaxAlongTrackDivisions = 100000;
    static constexpr int MinSideDivisions = 1;
    static constexpr int MaxSideDivisions = 1000;

    StoredSensorObservations();
    ~StoredSensorObservations() override;

    // One group from start to end (TDB seconds, start < end): rate 0 gives one
    // swath over the whole interval (nothing on the sky) and one sensor
    // window; a positive rate gives a footprint (or a sky outline) every rate
    // seconds from start, each with a one-second window. Every instant
    // computed counts as one observation. Stops at the first instant at
    // which source and target coincide (CoincidingBodies) or either has no
    // position (NoPosition), a frame no orientation (NoOrientation) or
    // either no axes (NoAxes), keeping what came before. A Result.
    int computeObservations(double start, double end, double rate);
    // A Result; CoincidingBodies, NoPosition, NoOrientation and NoAxes store
    // nothing. Without a source or a target an empty record is stored.
    int computeFootprint(double t);
    // The outline as directions, empty without a source. A Result;
    // NoOrientation and NoAxes store nothing.
    int computeSkyOutline(double t);
    // A Result; CoincidingBodies, NoPosition, NoOrientation or NoAxes at
    // either end or a step stores nothing.
    int computeSwath(double t0, double t1);

    // After a NoPosition or NoAxes: the name of the body (source or target)
    // that had no position or no axes; after a NoOrientation: the SPICE frame
    // that had no orientation; and the instant (TDB seconds). Empty and 0
    // before one.
    const std::string& unplacedBodyName() const { return m_unplacedBodyName; }
    const std::string& unorientedFrameName() const { return m_unorientedFrameName; }
    double unplacedTime() const { return m_unplacedTime; }
    // After a NoPosition or NoAxes: the body up the chains of centres and
    // frames of the unplaced one that is missing then
    // (tavril::findMissingEntity), empty where that is the unplaced body
    // itself; and whether the missing body exists then (its own data fail)
    // or not.
    const std::string& missingBodyName() const { return m_missingBodyName; }
    bool missingBodyExists() const { return m_missingBodyExists; }

    // Fills `cap` with the leading half of the field of view of a swath at
    // the pose: from the min side vertex to the max side vertex across the
    // given track, each ray starting at initialRange (km), shortened to just
    // above the target and to the centre distance, and turned by
    // targetToReference (the target's axes at the pose to the swath's
    // reference axes), then scaled.
    void buildEndCap(const ObservationPose& pose, const SwathTrack& track, const SwathRecord& swath,
        double initialRange, const Eigen::Matrix3d& targetToReference, double scale,
        std::vector<Eigen::Vector3d>& cap) const;

    // Replays what is stored at t: footprints past their instant, swaths
    // grown up to t, as outlines or (filling in, with a stencil buffer) as
    // areas painted on the target's globe. Drawn in the opaque pass when
    // opaque, else in the translucent one only.
    void render(tavril::RenderContext& rc, double t) override;
    void drawOutlines(tavril::RenderContext& rc, double t);
    void drawFilled(tavril::RenderContext& rc, double t);
    // Paints the target's globe, a hundredth larger, where the stencil count
    // is not 0; nothing for a target that is not ellipsoidal.
    void fillPass(tavril::RenderContext& rc, double t, const tavril::Spectrum& fillColor);
    // Fills currentCap with the leading edge of an unfinished swath at t
    // (the end cap's construction at t); the pose at t is taken once per draw
    // and shared by every swath. Empty where the pose has no position or no
    // axes of the source or the target then: the swath shows up to its last
    // step.
    void buildCurrentCap(double t, const SwathRecord& swath, bool scaled);
    const std::vector<Eigen::Vector3d>& currentCap() const { return m_currentCap; }
    // Where outlines go: GL (null) or a recorder.
    void setLineStripSink(tavril::LineStripSink* sink);

    // Always in view.
    float boundingSphereRadius() const override;
    // Opaque fill, unless coloured by resolution.
    bool isOpaque() const override;

    SpiceSensor* sensor() const;
    void setSensor(SpiceSensor* sensor);

    const std::vector<FootprintRecord>& footprints() const { return m_footprints; }
    const std::vector<SwathRecord>& swaths() const { return m_swaths; }
    const std::vector<SkyOutlineRecord>& skyOutlines() const { return m_skyOutlines; }

    const tavril::ColorScheme& colorScheme() const { return m_colorScheme; }
    void setColorScheme(const tavril::ColorScheme& scheme) { m_colorScheme = scheme; }
    bool showResWithColor() const { return m_showResWithColor; }
    void setShowResWithColor(bool on) { m_showResWithColor = on; }
    bool fillInObservations() const { return m_fillInObservations; }
    void setFillInObservations(bool on) { m_fillInObservations = on; }
    bool displayOnCelestialSphere() const { return m_displayOnCelestialSphere; }
    void setDisplayOnCelestialSphere(bool on) { m_displayOnCelestialSphere = on; }
    float fillOpacity() const { return m_fillOpacity; }
    void setFillOpacity(float opacity) { m_fillOpacity = opacity; }
    float footprintOpacity() const { return m_footprintOpacity; }
    void setFootprintOpacity(float opacity) { m_footprintOpacity = opacity; }
    const tavril::Spectrum& footprintColor() const { return m_footprintColor; }
    void setFootprintColor(const tavril::Spectrum& color) { m_footprintColor = color; }
    int alongTrackDivisions() const { return m_alongTrackDivisions; }
    // Clamped to MinAlongTrackDivisions ... MaxAlongTrackDivisions.
    void setAlongTrackDivisions(int divisions);
    int sideDivisions() const { return m_sideDivisions; }
    // Clamped to MinSideDivisions ... MaxSideDivisions.
    void setSideDivisions(int divisions);
    float shadowVolumeScaleFactor() const { return m_shadowVolumeScaleFactor; }
    void setShadowVolumeScaleFactor(float factor) { m_shadowVolumeScaleFactor = factor; }

    const Eigen::Quaterniond& footprintReferenceOrientation() const { return m_footprintReferenceOrientation; }
    const Eigen::Quaterniond& swathReferenceOrientation() const { return m_swathReferenceOrientation; }

    // The first boundary point stored, km in the target's axes at labelAnchorTime; (0, 0, 0) until set.
    const Eigen::Vector3d& labelAnchor() const { return m_labelAnchor; }
    double labelAnchorTime() const { return m_labelAnchorTime; }
    bool labelAnchorSet() const { return m_labelAnchorSet; }
    // The first and last instants covered; −1 until one is.
    double earliestTime() const { return m_earliestTime; }
    double latestTime() const { return m_latestTime; }
    int observationCount() const { return m_observationCount; }
    // The source's least and greatest height above the target, km; −1 and 0 until one is known.
    double minimumSourceAltitude() const { return m_minimumSourceAltitude; }
    double maximumSourceAltitude() const { return m_maximumSourceAltitude; }

    // The pose of the sensor's source and target at t; false without them,
    // or when the target has no geometry.
    bool pose(double t, ObservationPose& pose) const;

private:
    enum class Family { Footprint, Swath };

    // Refuses a computation that cannot be done at all; Computed otherwise.
    int checkSensor() const;
    void recordInstant(double t);
    // Takes the pose at t, capturing the family's reference orientation when
    // it is still pending: Computed, or CoincidingBodies, NoPosition (noting
    // the body without one), NoOrientation (noting the frame) or NoAxes
    // (noting the body).
    int poseAt(double t, Family family, ObservationPose& pose);
    // Notes the body without a position or axes at t, and what it misses.
    void noteUnplaced(const tavril::Entity& body, double t);
    const Eigen::Quaterniond& referenceOrientation(Family family) const;
    // The ray test of the pose's shape: distance in units of the direction's length.
    static bool hitTarget(const ObservationPose& pose, const Eigen::Vector3d& direction, double* distance);
    // The stored point of a field-of-view direction (instrument axes, on the
    // plane one unit along the boresight): the ray shortened to just above
    // the target, to initialRange and to the centre distance, about the
    // target's centre in inertial axes.
    static Eigen::Vector3d surfacePoint(
        const ObservationPose& pose, const Eigen::Vector3d& direction, double initialRange);
    // surfacePoint turned by toReference (the target's axes at the pose to the
    // family's reference axes) and scaled for filling; the first one ever
    // also sets the label anchor.
    Eigen::Vector3d storedPoint(double t, const ObservationPose& pose, const Eigen::Matrix3d& toReference,
        const Eigen::Vector3d& direction, double initialRange);
    Eigen::Matrix3d toReference(const ObservationPose& pose, Family family) const;
    // The sensor's range at the pose: the source-to-target distance while range tracking.
    double sensorRange(const ObservationPose& pose) const;
    // The source's height above the target, km; updates the extremes.
    double sourceAltitude(const ObservationPose& pose);
    tavril::Spectrum observationColor(const ObservationPose& pose, double altitude) const;
    double storageScale() const;
    // The instants and points a group would add, against the object's caps.
    bool fitsCaps(double instants, double points) const;
    // The outline's directions into m_directions; their number.
    std::size_t outlineDirections() const;
    // A swath's points at most, at the current divisions.
    double swathPointBound() const;
    // The directions of a swath's start cap (from the max side vertex to the
    // min side one, behind) or end cap (the other way, ahead).
    void capDirections(
        const SwathTrack& track, const SwathRecord& swath, bool endCap, std::vector<Eigen::Vector3d>& directions) const;
    // Walks the bounds of a rectangle or polygon from one vertex to another.
    void walkBounds(int from, int to, std::vector<Eigen::Vector3d>& directions) const;
    // Where the boresight meets the target at the pose within range:
    // false, changing nothing, when it does not.
    bool boresightPoint(const ObservationPose& pose, double range, double& latitude, double& longitude,
        double& altitude, double& radius) const;

    tavril::CountedPtr<SpiceSensor> m_sensor;
    std::string m_unplacedBodyName;
    std::string m_unorientedFrameName;
    double m_unplacedTime = 0.0;
    std::string m_missingBodyName;
    bool m_missingBodyExists = false;
    std::vector<SkyOutlineRecord> m_skyOutlines;
    std::vector<FootprintRecord> m_footprints;
    std::vector<SwathRecord> m_swaths;
    std::vector<Eigen::Vector3d> m_currentCap;
    // Scratch lists of field-of-view directions.
    mutable std::vector<Eigen::Vector3d> m_directions;
    mutable std::vector<Eigen::Vector3d> m_capDirections;
    bool m_showResWithColor = false;
    tavril::ColorScheme m_colorScheme;
    bool m_fillInObservations = false;
    Eigen::Quaterniond m_swathReferenceOrientation = Eigen::Quaterniond::Identity();
    bool m_swathReferencePending = true;
    Eigen::Quaterniond m_footprintReferenceOrientation = Eigen::Quaterniond::Identity();
    bool m_footprintReferencePending = true;
    float m_fillOpacity = 1.0f;
    float m_footprintOpacity = 1.0f;
    tavril::Spectrum m_footprintColor = tavril::Spectrum::White();
    int m_alongTrackDivisions = 1000;
    int m_sideDivisions = 125;
    float m_shadowVolumeScaleFactor = 2.0f;
    Eigen::Vector3d m_labelAnchor = Eigen::Vector3d::Zero();
    double m_labelAnchorTime = -1.0;
    bool m_labelAnchorSet = false;
    double m_earliestTime = -1.0;
    double m_latestTime = -1.0;
    bool m_timeBoundsSet = false;
    int m_observationCount = 0;
    double m_minimumSourceAltitude = -1.0;
    double m_maximumSourceAltitude = 0.0;
    bool m_displayOnCelestialSphere = false;
    // Draws the outline of a swath up to t.
    void drawSwathOutline(const SwathRecord& swath, double t);
    // The closed volumes of one colour's records, counted into the stencil
    // buffer; false when no record is shown, and nothing was set up.
    bool drawFootprintVolumes(tavril::RenderContext& rc, double t, int colorIndex);
    bool drawSwathVolumes(tavril::RenderContext& rc, double t, int colorIndex);
    // The volume of a swath's steps first ... last; leading: it ends where the swath has grown to.
    void drawSwathRun(const SwathRecord& swath, int first, int last, int shown, bool complete, bool leading);
    // Carries the counts into the top bit after each full batch of volumes.
    void countVolume(tavril::RenderContext& rc);
    bool hasPlacement() const;

    tavril::LineStripSink* m_sink;
    // The pose of the current draw, shared by its unfinished swaths.
    ObservationPose m_drawPose;
    SwathTrack m_drawTrack;
    Eigen::Matrix3d m_drawToReference = Eigen::Matrix3d::Identity();
    double m_drawPoseTime = 0.0;
    bool m_drawPoseValid = false;
    int m_volumesInBatch = 0;
    bool m_reportedNoStencil = false;
    tavril::CountedPtr<tavril::WorldGeometry> m_fillGlobe;
    // What the computations have used of the caps.
    double m_instantsComputed = 0.0;
    double m_pointsStored = 0.0;
};
