#pragma once

#include "app/view/simulation_settings.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QVector3D>

#include <functional>

namespace tavril {
class Entity;
}

class BodyObject;
class ColorSchemeObject;
class UniverseView;
class VectorVisualizerObject;
class VisualizerObject;

// The panels' reach into the 3-D view (context property "universeView"): the
// display settings as properties with change signals, the simulation time,
// the view's context-menu signals and the view's commands and queries. It
// keeps no state of its own: reads go to the settings or the view, writes to
// a settings setter or a view slot, and each signal relays one of theirs.
// Handles it passes on belong to the QML engine.
class QMLUniverseViewWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool labelsVisible READ labelsVisible WRITE setLabelsVisible NOTIFY labelsVisibilityChanged)
    Q_PROPERTY(bool latLongLabelsVisible READ latLongLabelsVisible WRITE setLatLongLabelsVisible NOTIFY
            latLongLabelsVisibilityChanged)
    Q_PROPERTY(bool surfaceFeatureLabelsVisible READ surfaceFeatureLabelsVisible WRITE setSurfaceFeatureLabelsVisible
            NOTIFY surfaceLabelsVisibilityChanged)
    Q_PROPERTY(bool centerIndicatorVisible READ centerIndicatorVisible WRITE setCenterIndicatorVisible NOTIFY
            centerIndicatorVisibilityChanged)
    Q_PROPERTY(bool infoTextVisible READ infoTextVisible WRITE setInfoTextVisible NOTIFY infoTextVisibilityChanged)
    Q_PROPERTY(bool statusMessagesVisible READ statusMessagesVisible WRITE setStatusMessagesVisible NOTIFY
            statusMessagesVisibilityChanged)
    Q_PROPERTY(bool spiceMessagesVisible READ spiceMessagesVisible WRITE setSpiceMessagesVisible NOTIFY
            spiceMessagesVisibilityChanged)
    Q_PROPERTY(bool constellationFiguresVisible READ constellationFiguresVisible WRITE setConstellationFiguresVisible
            NOTIFY constellationFiguresVisibilityChanged)
    Q_PROPERTY(bool constellationNamesVisible READ constellationNamesVisible WRITE setConstellationNamesVisible NOTIFY
            constellationNamesVisibilityChanged)
    Q_PROPERTY(bool starNamesVisible READ starNamesVisible WRITE setStarNamesVisible NOTIFY starNamesVisibilityChanged)
    Q_PROPERTY(bool equatorialGridVisible READ equatorialGridVisible WRITE setEquatorialGridVisible NOTIFY
            equatorialGridVisibilityChanged)
    Q_PROPERTY(bool observationLabelsVisible READ observationLabelsVisible WRITE setObservationLabelsVisible NOTIFY
            observationLabelsVisibilityChanged)
    Q_PROPERTY(bool eclipticVisible READ eclipticVisible WRITE setEclipticVisible NOTIFY eclipticVisibilityChanged)
    Q_PROPERTY(bool planetOrbitsVisible READ planetOrbitsVisible WRITE setPlanetOrbitsVisible NOTIFY
            planetOrbitsVisibilityChanged)
    Q_PROPERTY(bool shadows READ shadows WRITE setShadows NOTIFY shadowsVisibilityChanged)
    Q_PROPERTY(bool eclipseShadows READ eclipseShadows WRITE setEclipseShadows NOTIFY eclipseShadowsVisibilityChanged)
    Q_PROPERTY(bool reflections READ reflections WRITE setReflections NOTIFY reflectionsVisibilityChanged)
    Q_PROPERTY(bool cloudsVisible READ cloudsVisible WRITE setCloudsVisible NOTIFY cloudsVisibilityChanged)
    Q_PROPERTY(
        bool atmospheresVisible READ atmospheresVisible WRITE setAtmospheresVisible NOTIFY atmospheresVisibilityChanged)
    Q_PROPERTY(bool sunGlare READ sunGlare WRITE setSunGlare NOTIFY sunGlareVisibilityChanged)
    Q_PROPERTY(bool milkyWayVisible READ milkyWayVisible WRITE setMilkyWayVisible NOTIFY milkyWayVisibilityChanged)
    Q_PROPERTY(int earthMapMonth READ earthMapMonth WRITE setEarthMapMonth)
    Q_PROPERTY(double simulationTime READ simulationTime WRITE setSimulationTime)
    Q_PROPERTY(QDateTime simulationDateTime READ simulationDateTime WRITE setSimulationDateTime NOTIFY
            simulationDateTimeChanged)
    Q_PROPERTY(double timeScale READ timeScale WRITE setTimeScale NOTIFY timeScaleChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pauseStateChanged)
    Q_PROPERTY(
        double limitingMagnitude READ limitingMagnitude WRITE setLimitingMagnitude NOTIFY limitingMagnitudeChanged)
    Q_PROPERTY(double ambientLight READ ambientLight WRITE setAmbientLight NOTIFY ambientLightChanged)
    Q_PROPERTY(SimulationSettings::StarStyle starStyle READ starStyle WRITE setStarStyle NOTIFY starStyleChanged)
    Q_PROPERTY(SimulationSettings::StereoMode stereoMode READ stereoMode WRITE setStereoMode NOTIFY stereoModeChanged)
    Q_PROPERTY(int antialiasingSamples READ antialiasingSamples WRITE setAntialiasingSamples)
    Q_PROPERTY(double gotoObjectTime READ gotoObjectTime WRITE setGotoObjectTime)
    Q_PROPERTY(float vectorScaleFactor READ vectorScaleFactor WRITE setVectorScaleFactor)
    Q_PROPERTY(bool galleryVisible READ galleryVisible WRITE setGalleryVisible)
    Q_PROPERTY(bool recordingVideo READ recordingVideo NOTIFY recordingVideoChanged)
    Q_PROPERTY(double recordedVideoLength READ recordedVideoLength NOTIFY recordedVideoLengthChanged)
    Q_PROPERTY(QVariantMap sliderRanges READ sliderRanges CONSTANT)
    Q_PROPERTY(QVariantList panelAreas READ panelAreas WRITE setPanelAreas NOTIFY panelAreasChanged)
public:
    enum ColorSchemeType {
        RadiationScheme = 0,
        ResolutionScheme = 1,
    };
    Q_ENUM(ColorSchemeType)

    // The view and the settings must outlive the wrapper.
    QMLUniverseViewWrapper(UniverseView* view, SimulationSettings* settings, QObject* parent = nullptr);

    // Each setter calls the settings' setter, which emits also for an unchanged value.
    bool labelsVisible() const { return m_settings->labelsVisibility(); }
    void setLabelsVisible(bool visible) { m_settings->setLabelsVisibility(visible); }
    bool latLongLabelsVisible() const { return m_settings->latLongLabelsVisibility(); }
    void setLatLongLabelsVisible(bool visible) { m_settings->setLatLongLabelsVisibility(visible); }
    bool surfaceFeatureLabelsVisible() const { return m_settings->surfaceLabelsVisibility(); }
    void setSurfaceFeatureLabelsVisible(bool visible) { m_settings->setSurfaceLabelsVisibility(visible); }
    bool centerIndicatorVisible() const { return m_settings->centerIndicatorVisibility(); }
    void setCenterIndicatorVisible(bool visible) { m_settings->setCenterIndicatorVisibility(visible); }
    bool infoTextVisible() const { return m_settings->infoTextVisibility(); }
    void setInfoTextVisible(bool visible) { m_settings->setInfoTextVisibility(visible); }
    bool statusMessagesVisible() const { return m_settings->statusMessagesVisibility(); }
    void setStatusMessagesVisible(bool visible) { m_settings->setStatusMessagesVisibility(visible); }
    bool spiceMessagesVisible() const { return m_settings->spiceMessagesVisibility(); }
    void setSpiceMessagesVisible(bool visible) { m_settings->setSpiceMessagesVisibility(visible); }
    bool constellationFiguresVisible() const { return m_settings->constellationFiguresVisibility(); }
    void setConstellationFiguresVisible(bool visible) { m_settings->setConstellationFiguresVisibility(visible); }
    bool constellationNamesVisible() const { return m_settings->constellationNamesVisibility(); }
    void setConstellationNamesVisible(bool visible) { m_settings->setConstellationNamesVisibility(visible); }
    bool starNamesVisible() const { return m_settings->starNamesVisibility(); }
    void setStarNamesVisible(bool visible) { m_settings->setStarNamesVisibility(visible); }
    bool equatorialGridVisible() const { return m_settings->equatorialGridVisibility(); }
    void setEquatorialGridVisible(bool visible) { m_settings->setEquatorialGridVisibility(visible); }
    bool observationLabelsVisible() const { return m_settings->observationLabelsVisibility(); }
    void setObservationLabelsVisible(bool visible) { m_settings->setObservationLabelsVisibility(visible); }
    bool eclipticVisible() const { return m_settings->eclipticVisibility(); }
    void setEclipticVisible(bool visible) { m_settings->setEclipticVisibility(visible); }
    bool planetOrbitsVisible() const { return m_settings->planetOrbitsVisibility(); }
    void setPlanetOrbitsVisible(bool visible) { m_settings->setPlanetOrbitsVisibility(visible); }
    bool shadows() const { return m_settings->shadowsVisibility(); }
    void setShadows(bool visible) { m_settings->setShadowsVisibility(visible); }
    bool eclipseShadows() const { return m_settings->eclipseShadowsVisibility(); }
    void setEclipseShadows(bool visible) { m_settings->setEclipseShadowsVisibility(visible); }
    bool reflections() const { return m_settings->reflectionsVisibility(); }
    void setReflections(bool visible) { m_settings->setReflectionsVisibility(visible); }
    bool cloudsVisible() const { return m_settings->cloudsVisibility(); }
    void setCloudsVisible(bool visible) { m_settings->setCloudsVisibility(visible); }
    bool atmospheresVisible() const { return m_settings->atmospheresVisibility(); }
    void setAtmospheresVisible(bool visible) { m_settings->setAtmosphereVisibility(visible); }
    bool sunGlare() const { return m_settings->sunGlareVisibility(); }
    void setSunGlare(bool visible) { m_settings->setSunGlareVisibility(visible); }
    bool milkyWayVisible() const { return m_settings->milkyWayVisibility(); }
    void setMilkyWayVisible(bool visible) { m_settings->setMilkyWayVisibility(visible); }
    int earthMapMonth() const { return m_settings->earthMapMonth(); }
    void setEarthMapMonth(int month) { m_settings->setEarthMapMonth(month); }
    // TDB seconds since J2000.0; writing clamps to the allowed range.
    double simulationTime() const;
    void setSimulationTime(double tsec);
    // The simulation time as a UTC date and time, whole milliseconds
    // (truncated), a leap second 60 read as 59.
    QDateTime simulationDateTime() const;
    // Takes the date's UTC fields, whatever its time zone; an invalid date
    // changes nothing.
    void setSimulationDateTime(const QDateTime& dateTime);
    double timeScale() const { return m_settings->timeScale(); }
    void setTimeScale(double scale) { m_settings->setTimeScale(scale); }
    bool paused() const { return m_settings->pauseState(); }
    void setPaused(bool paused) { m_settings->setPauseState(paused); }
    double limitingMagnitude() const { return m_settings->limitingMagnitude(); }
    void setLimitingMagnitude(double magnitude) { m_settings->setLimitingMagnitude(magnitude); }
    double ambientLight() const { return m_settings->ambientLightMagnitude(); }
    void setAmbientLight(double brightness) { m_settings->setAmbientLightMagnitude(brightness); }
    SimulationSettings::StarStyle starStyle() const { return m_settings->starStyle(); }
    void setStarStyle(SimulationSettings::StarStyle style) { m_settings->setStarStyle(style); }
    SimulationSettings::StereoMode stereoMode() const { return m_settings->stereoMode(); }
    void setStereoMode(SimulationSettings::StereoMode mode) { m_settings->setStereoMode(mode); }
    int antialiasingSamples() const { return m_settings->antialiasingSamples(); }
    void setAntialiasingSamples(int samples) { m_settings->setAntialiasingSamples(samples); }
    double gotoObjectTime() const { return m_settings->gotoObjectTime(); }
    void setGotoObjectTime(double seconds) { m_settings->setGotoObjectTime(seconds); }
    float vectorScaleFactor() const { return m_settings->vectorScaleFactor(); }
    void setVectorScaleFactor(float factor) { m_settings->setVectorScaleFactor(factor); }
    // False, and writes do nothing, without a gallery.
    bool galleryVisible() const;
    void setGalleryVisible(bool visible);
    bool recordingVideo() const;
    // Seconds; 0 without a recorder.
    double recordedVideoLength() const;
    // The ends of the settings panel's sliders (setting_ranges.h) under the
    // names of their properties: { "ambientLight": { "minimum": 0,
    // "maximum": 0.5 }, ... } for limitingMagnitude, ambientLight,
    // gotoObjectTime and vectorScaleFactor.
    QVariantMap sliderRanges() const;
    // The rectangles (QML rects, in the window's logical pixels from its top
    // left) that the open panels and the start-up title cover, which the
    // view's messages keep out of. Entries that are not rects are left out.
    QVariantList panelAreas() const;
    void setPanelAreas(const QVariantList& areas);

    // Selection. The selected body's handle is never null: with nothing
    // selected it holds no body. A null or empty handle clears the selection.
    Q_INVOKABLE BodyObject* getSelectedBody();
    Q_INVOKABLE void setSelectedBody(BodyObject* body);
    Q_INVOKABLE void gotoSelectedObject();
    // The panels' commands that also select their body. The body becomes the
    // selection only when the view takes the command, so a refused one (a
    // body drawn nowhere now) changes nothing. True when taken; false, and
    // nothing done, for a null or empty handle.
    Q_INVOKABLE bool selectAndGoto(BodyObject* body);
    Q_INVOKABLE bool selectAndPointAt(BodyObject* body);
    // Clears the body's trajectory plots, or else plots its trajectory (a
    // body outside its lifetime has none to plot).
    Q_INVOKABLE bool selectAndTogglePlots(BodyObject* body);
    // Turns the camera toward the body over the view's point-at duration; a
    // null or empty handle does nothing.
    Q_INVOKABLE void pointAtObject(BodyObject* body);
    Q_INVOKABLE void pointAtSelectedObject();
    Q_INVOKABLE void toggleSelectedObject();
    // An arrow's handle when an arrow is selected, else a plain visualizer handle.
    Q_INVOKABLE VisualizerObject* getSelectedVisualizer();
    Q_INVOKABLE QString getSelectedVisualizerName();
    // The same object when it is an arrow's handle, else null.
    Q_INVOKABLE VectorVisualizerObject* castToVectorVisualizer(VisualizerObject* visualizer);
    Q_INVOKABLE void lookAlongVector(VisualizerObject* visualizer, bool lookOpposite);
    Q_INVOKABLE void showAntiVector(BodyObject* bodyObj, VisualizerObject* visualizer);
    Q_INVOKABLE void hideVector(VisualizerObject* visualizer);
    Q_INVOKABLE void setVectorProperties(VisualizerObject* visualizer);
    Q_INVOKABLE void setCentralBody(BodyObject* body);
    Q_INVOKABLE void setCentralBodyFixed(BodyObject* body);
    Q_INVOKABLE void trackBody(BodyObject* body);
    // New arrows, not yet on any body; null for a missing body.
    Q_INVOKABLE VisualizerObject* createBodyDirectionVisualizer(BodyObject* from, BodyObject* target);
    Q_INVOKABLE VisualizerObject* createViewEllipseVisualizer(BodyObject* from, BodyObject* target);
    Q_INVOKABLE VisualizerObject* createInertialFrameVisualizer(
        BodyObject* body, const QString& name, const QString& axis);
    Q_INVOKABLE VisualizerObject* createIntermediateFrameVisualizer(BodyObject* body, const QString& axis);
    Q_INVOKABLE VisualizerObject* createBodyFixedFrameVisualizer(BodyObject* body, const QString& axis);
    Q_INVOKABLE VisualizerObject* createVelocityArrowVisualizer(BodyObject* body);
    Q_INVOKABLE void plotTrajectory(QObject* body);
    Q_INVOKABLE void clearTrajectoryPlots(QObject* body);
    Q_INVOKABLE bool hasTrajectoryPlots(QObject* body);
    Q_INVOKABLE double instantRadiation(QObject* body);
    Q_INVOKABLE double totalRadiation(QObject* body);
    Q_INVOKABLE bool hasRadiationModel(QObject* body);
    // False unless the argument is a handle holding a body.
    Q_INVOKABLE bool hasUniqueRotationModel(QObject* bodyObj);
    Q_INVOKABLE bool isSensor(QObject* body);
    Q_INVOKABLE bool isObservation(QObject* body);
    Q_INVOKABLE void toggleBoresightVisibility(QObject* body);
    Q_INVOKABLE bool isSpacecraft(QObject* body);
    // True whether or not the bodies are driven by SPICE.
    Q_INVOKABLE bool isSpiceEnabled();
    Q_INVOKABLE QStringList getSensorsForBody(QObject* body);
    Q_INVOKABLE bool isSensorOn(const QString& bodyName);
    Q_INVOKABLE QVector3D colorForBodyLegend(const QString& bodyName);
    // The type is a ColorSchemeType key ("RadiationScheme" or
    // "ResolutionScheme"); any other text gives false or null.
    Q_INVOKABLE bool hasColorScheme(QObject* body, const QString& type);
    Q_INVOKABLE ColorSchemeObject* getColorSchemeObject(QObject* body, const QString& type);
    Q_INVOKABLE bool hasResolutionData(QObject* body);
    Q_INVOKABLE void setStateFromUrl(const QUrl& url);
    Q_INVOKABLE void setMouseClickEventProcessed(bool accepted);
    Q_INVOKABLE void setMouseMoveEventProcessed(bool accepted);
    Q_INVOKABLE void toggleGallery();
    Q_INVOKABLE void gotoHome();
    Q_INVOKABLE void showFrameDialog(BodyObject* body);

signals:
    void centerIndicatorVisibilityChanged(bool visible);
    void infoTextVisibilityChanged(bool visible);
    void statusMessagesVisibilityChanged(bool visible);
    void spiceMessagesVisibilityChanged(bool visible);
    void equatorialGridVisibilityChanged(bool visible);
    void eclipticVisibilityChanged(bool visible);
    void labelsVisibilityChanged(bool visible);
    void latLongLabelsVisibilityChanged(bool visible);
    void constellationFiguresVisibilityChanged(bool visible);
    void constellationNamesVisibilityChanged(bool visible);
    void planetOrbitsVisibilityChanged(bool visible);
    void surfaceLabelsVisibilityChanged(bool visible);
    void observationLabelsVisibilityChanged(bool visible);
    void starNamesVisibilityChanged(bool visible);
    void milkyWayVisibilityChanged(bool visible);
    void cloudsVisibilityChanged(bool visible);
    void atmospheresVisibilityChanged(bool visible);
    void eclipseShadowsVisibilityChanged(bool visible);
    void shadowsVisibilityChanged(bool visible);
    void reflectionsVisibilityChanged(bool visible);
    void sunGlareVisibilityChanged(bool visible);
    void starStyleChanged(SimulationSettings::StarStyle style);
    void stereoModeChanged(SimulationSettings::StereoMode mode);
    void simulationDateTimeChanged(double tsec);
    void timeScaleChanged(double scale);
    void pauseStateChanged(bool paused);
    void limitingMagnitudeChanged(double magnitude);
    void ambientLightChanged(double brightness);
    void contextMenuTriggered(int x, int y, BodyObject* body);
    void vectorMenuTriggered(int x, int y, VectorVisualizerObject* visualizer, const QString& name);
    void recordingVideoChanged();
    void recordedVideoLengthChanged(double seconds);
    void panelAreasChanged();
    // Bodies have left the scene: a panel about one of them closes.
    void bodiesRemoved();
    // The bodies were read again: a panel about one goes onto its namesake.
    void bodiesCarriedAcross();
    // Bodies have come into the scene.
    void bodiesArrived();

private:
    // Runs the camera command on the body and selects the body when the
    // command replaced the view's camera action, as only a taken one does.
    bool selectIfCameraCommandTaken(BodyObject* body, const std::function<void(tavril::Entity*)>& command);
    // The view's scheme kind of a ColorSchemeType key; false for other text.
    static bool schemeKind(const QString& type, int* kind);

    UniverseView* m_view = nullptr;
    SimulationSettings* m_settings = nullptr;
};
