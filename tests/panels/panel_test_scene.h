#pragma once

#include "tests/panels/panel_test_universe.h"

#include <QObject>
#include <QString>
#include <QStringList>

class UniverseCatalog;
class UniverseView;

// What the panels' tests ask of the scene beyond the bridges: putting it back
// between tests, arrows to hand to the panels, a real click that selects an
// arrow in the view, a drawn frame, and where the camera went.
class PanelTestScene : public QObject {
    Q_OBJECT
public:
    // The view draws `universe` (built by buildPanelTestUniverse) and must be
    // shown for selectArrow and renderFrame.
    PanelTestScene(UniverseView* view, UniverseCatalog* catalog, const testsupport::PanelTestUniverse& universe);

    // No selection, simulation time 0 and paused, every body shown without
    // arrows, frames, plots or grids, the points added by addPoint gone, the
    // camera 1000 km above Probe, the dialogs closed.
    Q_INVOKABLE void reset();
    // A new handle (owned by the caller's engine) on the arrow stored under
    // the tag on the body; null when there is none.
    Q_INVOKABLE QObject* arrow(const QString& bodyName, const QString& tag) const;
    // Stores a 200 km arrow along the body axes' vector (x, y, z), as given
    // (not normalised), under the tag; with `anti` it is a reversed copy.
    Q_INVOKABLE void addFixedArrow(const QString& bodyName, const QString& tag, double x, double y, double z,
        bool anti = false);
    // Adds a point of that name 1000 km along +x from the catalog body
    // `centerName`, to the catalog and the view, until the next reset.
    Q_INVOKABLE void addPoint(const QString& name, const QString& centerName);
    // Adds a sensor of that name on Probe, looking at Mars, to the catalog,
    // the view and Probe's sensors, until the next reset.
    Q_INVOKABLE void addProbeSensor(const QString& name);
    // Stores a 200 km arrow toward the target body under the tag.
    Q_INVOKABLE void addDirectionArrow(const QString& bodyName, const QString& tag, const QString& targetName);
    // Whether the catalog body of that name is shown.
    Q_INVOKABLE bool bodyVisible(const QString& bodyName) const;
    // Takes the catalog body of that name out of the view's scene, and what
    // the scene draws toward it, as unloading its catalog does, the catalog
    // keeping it; bringBackIntoScene adds it again (reset puts back the
    // sensors' looks).
    Q_INVOKABLE void takeOutOfScene(const QString& bodyName);
    Q_INVOKABLE void bringBackIntoScene(const QString& bodyName);
    // The tags of the body's visualizers, in tag order.
    Q_INVOKABLE QStringList visualizerTags(const QString& bodyName) const;
    // Whether the visualizer under the tag on the body is shown.
    Q_INVOKABLE bool visualizerVisible(const QString& bodyName, const QString& tag) const;
    // Selects Probe and left-clicks the middle of its arrow under the tag, as
    // a user does to select an arrow; true when the view selected it.
    Q_INVOKABLE bool selectArrow(const QString& tag);
    // Selects Probe and right-clicks the middle of its arrow under the tag,
    // which asks the panels for the arrow's menu; false without the arrow.
    Q_INVOKABLE bool rightClickArrow(const QString& tag);
    // Puts the camera four radii from the body, looking at its centre, and
    // right-clicks the middle of the view, which asks the panels for the
    // body's menu; false without a body with a geometry of that name.
    Q_INVOKABLE bool rightClickBody(const QString& bodyName);
    // Draws one frame of the view and waits for it.
    Q_INVOKABLE void renderFrame();
    Q_INVOKABLE QString observerCenterName() const;
    // SimulationSettings::ObserverFrame of the frame the camera stands in.
    Q_INVOKABLE int observerFrameMode() const;
    Q_INVOKABLE bool cameraActionRunning() const;
    Q_INVOKABLE bool frameDialogVisible() const;
    Q_INVOKABLE bool vectorDialogVisible() const;
    Q_INVOKABLE bool sensorOn(const QString& bodyName) const;
    // Adds an observation window (TDB seconds) to the sensor body's sensor,
    // which one shown only during observations is shown in.
    Q_INVOKABLE void addObservationWindow(const QString& bodyName, double start, double end);
    // Where a test saves its screenshot of that name.
    Q_INVOKABLE QString screenshotPath(const QString& name) const;

private:
    void placeCamera();
    // Null unless the catalog body of that name has a SPICE sensor.
    SpiceSensor* sensorOf(const QString& bodyName) const;
    // Selects Probe and clicks three quarters along its arrow; false without the arrow.
    bool clickArrow(const QString& tag, Qt::MouseButton button);

    UniverseView* m_view;
    UniverseCatalog* m_catalog;
    testsupport::PanelTestUniverse m_universe;
    QStringList m_addedPoints;
};
