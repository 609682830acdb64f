/*
 * Keeps the display switches, modes and numbers of the program in one QObject, with a getter, a
 * slot and a change signal for a setting. Writers call the slot, the private member takes the
 * value, and the signal carries it to listeners, which can also read the getter later. Since the
 * setters are slots, widgets or actions can be connected straight to them, and the enums are
 * registered with Qt's meta-object system. The object has no lock, so reads and writes from
 * several threads need outside ordering.
 */
#pragma once

#include <QObject>

// The observable display switches and modes of the program. Every setter stores
// its value and emits the change signal, also when the value is unchanged, so
// listeners must tolerate repeated values.
class SimulationSettings : public QObject {
    Q_OBJECT
public:
    // The numbers are written out, so a value kept or passed as an int still means the same style
    // when an enumerator is added; keep them when extending the list.
    enum StarStyle {
        Points = 0,
        Gaussian = 1,
        GaussianWithSpikes = 2,
    };
    // Q_ENUM makes the names available to Qt's meta-object system, for instance for converting a
    // value to its name and back with QMetaEnum.
    Q_ENUM(StarStyle)

    enum StereoMode {
        Mono = 0,
        SideBySide = 1,
        AnaglyphRedCyan = 2,
        AnaglyphCyanRed = 3,
    };
    Q_ENUM(StereoMode)

    enum ObserverFrame {
        // Numbers 0 to 4 stand in the same order as the words of kFrameWords in state_url.cpp;
        // VectorBased has no word there, and stateUrlFrameWord gives the inertial word for 5.
        Inertial = 0,
        BodyFixed = 1,
        Synodic = 2,
        Locked = 3,
        LockedLevel = 4,
        VectorBased = 5,
    };

    // The star limits the "[" and "]" keys step between (magnitudes); the
    // settings panel's slider covers a part of it, the stored value all of it.
    static constexpr double BrightestLimitingMagnitude = 3.0;
    // Magnitudes run backwards: a larger number is a fainter star, so the faintest limit is the
    // higher of the two and lets the most stars through.
    static constexpr double FaintestLimitingMagnitude = 13.0;
    // February: the month the Earth's map starts with and that a stored month
    // outside the year falls back to.
    static constexpr int DefaultEarthMapMonth = 1;

    // Takes no parent, so the code that creates the object also has to end its life, unless a
    // parent is set later.
    SimulationSettings();
    ~SimulationSettings() override;

    // Getters are const and return copies, so code that wants to follow a setting has to connect
    // to its signal as well.
    bool centerIndicatorVisibility() const { return m_centerIndicatorVisibility; }
    bool eclipticVisibility() const { return m_eclipticVisibility; }
    bool equatorialGridVisibility() const { return m_equatorialGridVisibility; }
    bool planetOrbitsVisibility() const { return m_planetOrbitsVisibility; }
    bool milkyWayVisibility() const { return m_milkyWayVisibility; }
    bool sunGlareVisibility() const { return m_sunGlareVisibility; }
    bool shadowsVisibility() const { return m_shadowsVisibility; }
    bool eclipseShadowsVisibility() const { return m_eclipseShadowsVisibility; }
    bool ambientLightVisibility() const { return m_ambientLightVisibility; }
    bool reflectionsVisibility() const { return m_reflectionsVisibility; }
    bool cloudsVisibility() const { return m_cloudsVisibility; }
    bool atmospheresVisibility() const { return m_atmospheresVisibility; }
    bool labelsVisibility() const { return m_labelsVisibility; }
    bool latLongLabelsVisibility() const { return m_latLongLabelsVisibility; }
    bool surfaceLabelsVisibility() const { return m_surfaceLabelsVisibility; }
    bool observationLabelsVisibility() const { return m_observationLabelsVisibility; }
    bool constellationFiguresVisibility() const { return m_constellationFiguresVisibility; }
    bool constellationNamesVisibility() const { return m_constellationNamesVisibility; }
    bool starNamesVisibility() const { return m_starNamesVisibility; }
    bool bodiesSpiceDriven() const { return m_bodiesSpiceDriven; }
    bool infoTextVisibility() const { return m_infoTextVisibility; }
    bool statusMessagesVisibility() const { return m_statusMessagesVisibility; }
    bool spiceMessagesVisibility() const { return m_spiceMessagesVisibility; }
    // Independent of timeScale(): while this is true the rate can still be nonzero, so code that
    // asks how fast time runs has to read both.
    bool pauseState() const { return m_pauseState; }
    // Month of the Earth map, 0 for January.
    int earthMapMonth() const { return m_earthMapMonth; }
    // Simulated seconds per real second.
    double timeScale() const { return m_timeScale; }
    // Duration of the go-to camera moves, seconds.
    double gotoObjectTime() const { return m_gotoObjectTime; }
    float vectorScaleFactor() const { return m_vectorScaleFactor; }
    int antialiasingSamples() const { return m_antialiasingSamples; }
    double limitingMagnitude() const { return m_limitingMagnitude; }
    double ambientLightMagnitude() const { return m_ambientLightMagnitude; }
    StarStyle starStyle() const { return m_starStyle; }
    StereoMode stereoMode() const { return m_stereoMode; }
    ObserverFrame observerFrame() const { return m_observerFrame; }

public slots:
    // As slots these can be the target of a string-based or pointer-based connect, with argument
    // types that match widget signals such as toggled(bool).
    void setCenterIndicatorVisibility(bool value);
    void setEclipticVisibility(bool value);
    void setEquatorialGridVisibility(bool value);
    void setPlanetOrbitsVisibility(bool value);
    void setMilkyWayVisibility(bool value);
    void setSunGlareVisibility(bool value);
    void setShadowsVisibility(bool value);
    void setEclipseShadowsVisibility(bool value);
    void setAmbientLightVisibility(bool value);
    void setReflectionsVisibility(bool value);
    void setCloudsVisibility(bool value);
    void setAtmosphereVisibility(bool value);
    void setLabelsVisibility(bool value);
    void setLatLongLabelsVisibility(bool value);
    void setSurfaceLabelsVisibility(bool value);
    void setObservationLabelsVisibility(bool value);
    void setConstellationFiguresVisibility(bool value);
    void setConstellationNamesVisibility(bool value);
    void setStarNamesVisibility(bool value);
    void setBodiesSpiceDriven(bool value);
    void setInfoTextVisibility(bool value);
    void setStatusMessagesVisibility(bool value);
    void setSpiceMessagesVisibility(bool value);
    void setPauseState(bool value);
    void setEarthMapMonth(int value);
    void setTimeScale(double value);
    void setGotoObjectTime(double value);
    void setVectorScaleFactor(float value);
    void setAntialiasingSamples(int value);
    void setLimitingMagnitude(double value);
    void setAmbientLightMagnitude(double value);
    void setStarStyle(StarStyle value);
    void setStereoMode(StereoMode value);
    void setObserverFrame(ObserverFrame value);

signals:
    // A signal carries the new value only; a listener that needs the old one must have kept it.
    void centerIndicatorVisibilityChanged(bool value);
    void eclipticVisibilityChanged(bool value);
    void equatorialGridVisibilityChanged(bool value);
    void planetOrbitsVisibilityChanged(bool value);
    void milkyWayVisibilityChanged(bool value);
    void sunGlareVisibilityChanged(bool value);
    void shadowsVisibilityChanged(bool value);
    void eclipseShadowsVisibilityChanged(bool value);
    void ambientLightVisibilityChanged(bool value);
    void reflectionsVisibilityChanged(bool value);
    void cloudsVisibilityChanged(bool value);
    void atmospheresVisibilityChanged(bool value);
    void labelsVisibilityChanged(bool value);
    void latLongLabelsVisibilityChanged(bool value);
    void surfaceLabelsVisibilityChanged(bool value);
    void observationLabelsVisibilityChanged(bool value);
    void constellationFiguresVisibilityChanged(bool value);
    void constellationNamesVisibilityChanged(bool value);
    void starNamesVisibilityChanged(bool value);
    void bodiesSpiceDrivenChanged(bool value);
    void infoTextVisibilityChanged(bool value);
    void statusMessagesVisibilityChanged(bool value);
    void spiceMessagesVisibilityChanged(bool value);
    void pauseStateChanged(bool value);
    // Carries the month counted from 0, as earthMapMonth() returns it.
    void earthMapMonthChanged(int value);
    void timeScaleChanged(double value);
    void gotoObjectTimeChanged(double value);
    void vectorScaleFactorChanged(float value);
    void antialiasingSamplesChanged(int value);
    void limitingMagnitudeChanged(double value);
    void ambientLightMagnitudeChanged(double value);
    // Carries the enum itself; Q_ENUM also makes the type a Qt meta-type, which lets the value
    // travel through queued connections.
    void starStyleChanged(StarStyle value);
    void stereoModeChanged(StereoMode value);
    void observerFrameChanged(ObserverFrame value);

private:
    // In-class initialisers are the sole source of the start state, since the constructor is
    // defaulted; a new number or switch without one would start indeterminate.
    bool m_centerIndicatorVisibility = false;
    bool m_eclipticVisibility = false;
    bool m_equatorialGridVisibility = false;
    bool m_planetOrbitsVisibility = false;
    bool m_milkyWayVisibility = false;
    bool m_sunGlareVisibility = false;
    bool m_shadowsVisibility = false;
    bool m_eclipseShadowsVisibility = false;
    bool m_ambientLightVisibility = false;
    bool m_reflectionsVisibility = false;
    bool m_cloudsVisibility = false;
    bool m_atmospheresVisibility = false;
    bool m_labelsVisibility = false;
    bool m_latLongLabelsVisibility = false;
    bool m_surfaceLabelsVisibility = false;
    bool m_observationLabelsVisibility = false;
    bool m_constellationFiguresVisibility = false;
    bool m_constellationNamesVisibility = false;
    bool m_starNamesVisibility = false;
    // Starts on, unlike the switches above, and so do the three text switches after it.
    bool m_bodiesSpiceDriven = true;
    bool m_infoTextVisibility = true;
    bool m_statusMessagesVisibility = true;
    bool m_spiceMessagesVisibility = true;
    bool m_pauseState = false;
    int m_earthMapMonth = DefaultEarthMapMonth;
    // 1 is real time: one simulated second for each real second.
    double m_timeScale = 1.0;
    double m_gotoObjectTime = 0.0;
    float m_vectorScaleFactor = 1.0f;
    int m_antialiasingSamples = 1;
    double m_limitingMagnitude = 0.0;
    double m_ambientLightMagnitude = 0.0;
    StarStyle m_starStyle = Gaussian;
    StereoMode m_stereoMode = Mono;
    ObserverFrame m_observerFrame = Inertial;
};
