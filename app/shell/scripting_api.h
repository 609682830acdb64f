#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <Eigen/Core>

class Orrelis;
class SimulationSettings;
class UniverseCatalog;
class UniverseView;

namespace tavril {
class Entity;
}

// The command set a script host drives the program with; the main window
// makes one, named "scriptingApi", and nothing inside the program calls it.
// Each slot translates and forwards to the view, the settings or the main
// window. Conventions of every slot:
// - names are looked up exactly (letter case counts); an unknown name does
//   nothing;
// - angles are degrees, distances kilometres, times and durations seconds;
// - a vector is a list of three numbers, a quaternion a list of four
//   (w, x, y, z), and a list that does not convert does nothing;
// - a number or vector component that is not finite does nothing, and so does
//   a zero direction vector: neither has a direction the camera could take;
// - camera axes: +x right, +y up, the camera looking along -z.
// The three slots with a duration result return it also when they do nothing.
class ScriptingApi : public QObject {
    Q_OBJECT
public:
    // The window, the view, the settings and the catalog are borrowed and
    // must outlive the object.
    ScriptingApi(QObject* parent, Orrelis* mainWindow, UniverseView* view, SimulationSettings* settings,
        UniverseCatalog* catalog);
    ~ScriptingApi() override;

public slots:
    // Time and rate.
    bool faster10x();
    void slower10x();
    void faster2x();
    void slower2x();
    void backDay();
    void forwardDay();
    void backYear();
    void forwardYear();
    void reverseTime();
    void pause();
    void unpause();
    // A date text with an optional " UTC" or " TDB" suffix (TDB without one),
    // or a Julian date number; anything else changes nothing.
    void setTime(const QVariant& timeString);
    // Simulated seconds per real second, clamped to ±1e10.
    void setTimeRate(double rate);

    // Pictures and video (the program records no video).
    void saveScreenShot();
    void saveScreenShotToFile(const QString& fileName);
    void startRecordingVideoToFile(const QString& fileName);
    void stopRecordingVideo();
    // A known video size name ("wvga", "1080p", ...) is stored; others change nothing.
    void setVideoRecordingResolution(const QString& resolution);
    // The black veil over the view fades away, or in, over the duration.
    void fadeIn(double duration);
    void fadeOut(double duration);

    // Selection, centre and targets.
    // An unknown name clears the selection.
    void selectObject(const QString& name);
    void deselectSelectedObject();
    // Flies to the body over the settings' go-to time and returns that time.
    double gotoObject(const QString& name);
    void gotoObjectInTime(const QString& name, double secs);
    // Flies home to the Sun over the settings' go-to time and returns that time.
    double gotoHome();
    void gotoHomeInTime(double secs);
    void setCentralObject(const QString& name);
    // Turns to the body over the view's point-at duration and returns that duration.
    double pointAtObject(const QString& name);
    void pointAtObjectInTime(const QString& name, double secs);
    void trackObject(const QString& name);
    // Places the camera by the loaded viewpoint of that name; an unknown name
    // moves nothing, says so on the status line and gives false.
    bool setViewpoint(const QString& name);
    // Flies to the position in the body's axes, ending with the look direction
    // and up vector given there; zero look or up vectors change nothing.
    void moveToPov(const QString& name, const QVariant& position, const QVariant& lookDirection,
        const QVariant& upVector, double time);
    // Rolls the camera, keeping its viewing direction, until its up direction
    // is the vector in the body's axes.
    void rollToBodyFixedVector(const QString& name, const QVariant& vector, double time);

    // Camera motion in the camera's axes.
    void rollLeft(double angle, double time);
    void rollRight(double angle, double time);
    void panLeft(double angle, double time);
    void panRight(double angle, double time);
    void tiltUp(double angle, double time);
    void tiltDown(double angle, double time);
    // Turns about the direction of the vector (its length does not matter).
    void rotateAboutVector(const QVariant& vector, double angle, double time);
    void moveTowardsCenter(double distance, double time);
    void moveAwayFromCenter(double distance, double time);
    void dollyForward(double distance, double time);
    void dollyBackward(double distance, double time);
    void truckLeft(double distance, double time);
    void truckRight(double distance, double time);
    void craneUp(double distance, double time);
    void craneDown(double distance, double time);
    // Slides along the direction of the vector (its length does not matter).
    void translateAlongVector(const QVariant& vector, double distance, double time);
    void circleCenterRight(double angle, double time);
    void circleCenterLeft(double angle, double time);
    void circleCenterUp(double angle, double time);
    void circleCenterDown(double angle, double time);
    void moveToDistanceFromCenter(double distance, double time);
    // Eases the vertical field of view to the angle over the duration.
    void adjustFov(double yAngle, double dur);

    // Camera state.
    double getDistanceFromCenter();
    // [w, x, y, z] relative to the camera's frame.
    QVariant getCameraOrientation();
    void setCameraOrientation(const QVariant& list);
    // [x, y, z] relative to the camera's centre, km.
    QVariant getCameraPosition();
    void setCameraPosition(const QVariant& list);
    void setCameraToInertialFrame();
    void setCameraToBodyFixedFrame();
    void setCameraToSynodicFrame();
    void setCameraToLockedFrame(const QString& name);

    // Objects, their trajectory plots and labels.
    void hideObject(const QString& name);
    void showObject(const QString& name);
    void hideAllObjects();
    void showAllObjects();
    void hideTrajectory(const QString& name);
    void showTrajectory(const QString& name);
    // Stores the plot line width in the body's information and replots the
    // body's plots with it.
    void trajectoryWidth(const QString& name, float width);
    // Stores the label fade size (km) in the body's information and gives the
    // body a new label with it.
    void labelFade(const QString& name, double fade);

    // Guides.
    void hideInfoText();
    void showInfoText();
    void hideEcliptic();
    void showEcliptic();
    void hidePlanetOrbits();
    void showPlanetOrbits();
    void hideEquatorialGrid();
    void showEquatorialGrid();
    void hideCenterIndicator();
    void showCenterIndicator();
    void hideLabels();
    void showLabels();
    void hideLatLongLabels();
    void showLatLongLabels();
    void hideSurfaceFeatureLabels();
    void showSurfaceFeatureLabels();
    void hideObservationLabels();
    void showObservationLabels();
    void hideConstellationFigures();
    void showConstellationFigures();
    void hideConstellationNames();
    void showConstellationNames();
    void hideStarNames();
    void showStarNames();
    void hideStatusMessages();
    void showStatusMessages();
    void hideSpiceMessages();
    void showSpiceMessages();

    // Decorations of one body, under the tags the context menus use; the
    // reversed copies ("-X", "Anti-" tags) stay when their arrows are hidden.
    // The grid layer "long lat grid" of a globe (other geometry: nothing).
    void hideLatLongGrid(const QString& bodyName);
    void showLatLongGrid(const QString& bodyName);
    // The body's outline as the Sun sees it ("sun terminator").
    void hideTerminator(const QString& bodyName);
    void showTerminator(const QString& bodyName);
    void hideIcrfFrame(const QString& bodyName);
    void showIcrfFrame(const QString& bodyName);
    void hideBodyFixedFrame(const QString& bodyName);
    void showBodyFixedFrame(const QString& bodyName);
    // The axes of a SPICE frame, tagged with its name.
    void hideSpiceFrame(const QString& bodyName, const QString& frameName);
    void showSpiceFrame(const QString& bodyName, const QString& frameName);
    void hideVelocityVector(const QString& bodyName);
    void showVelocityVector(const QString& bodyName);
    // An arrow from one body toward the other, tagged with the target text as
    // given + " direction".
    void hideDirectionVector(const QString& from, const QString& target);
    void showDirectionVector(const QString& from, const QString& target);

    // Catalogs, notes and the window.
    void loadCatalogFile(const QString& fileName);
    void unloadLastCatalog();
    // A note over the view for the duration.
    void displayNote(const QString& message, double duration);
    void hideToolBar();
    void showToolBar();
    void minimizeWindow();
    void showFullScreen();
    void showNormalWindow();
    // A video size name ("720p", "xga", ...); others change nothing.
    void setWindowResolution(const QString& resolution);
    void quit();

private:
    // The body of the exact name; null when there is none.
    tavril::Entity* findBody(const QString& name) const;
    // The vector of a list of three finite numbers; false for anything else.
    static bool finiteVector(const QVariant& list, Eigen::Vector3d& vector);
    // The same for a vector that must also have a direction (not zero).
    static bool directionVector(const QVariant& list, Eigen::Vector3d& direction);
    void rotate(const Eigen::Vector3d& axis, double angleDegrees, double time);
    void translate(const Eigen::Vector3d& direction, double distance, double time);
    void circle(const Eigen::Vector3d& axis, double angleDegrees, double time);
    // Removes the body's visualizers prefix + "X", "Y" and "Z".
    void removeFrameAxes(const QString& bodyName, const QString& prefix);

    Orrelis* m_mainWindow;
    UniverseView* m_view;
    SimulationSettings* m_settings;
    UniverseCatalog* m_catalog;
};
