#pragma once

// Before any Qt header, which would bring in the system gl.h first.
#include <GL/glew.h>

#include "app/shell/frame_dialog.h"
#include "app/shell/vector_properties_dialog.h"
#include "app/view/message_layout.h"
#include "app/view/simulation_settings.h"
#include "app/view/trajectory_plot_entry.h"
#include "app/view/user_decorations.h"
#include "tavril/render/environment_map_list.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/observer.h"
#include "tavril/visualizers/visualizer_pick_result.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPair>
#include <QPoint>
#include <QQuickView>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <QVector3D>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BodyInfo;
class BodyObject;
class ColorSchemeObject;
class VisualizerObject;
class GalleryOverlay;
class MarkerLayer;
class NetworkTextureLoader;
class ObserverAction;
class QGestureEvent;
class QTimer;
class VectorVisualizerObject;
class UniverseCatalog;
class Viewpoint;

namespace tavril {
class Arc;
class ColorScheme;
class CubeMapFramebuffer;
class Entity;
class Frame;
class GlareOverlay;
class Observer;
class ObserverController;
class TextureFont;
class TextureMap;
struct TextureProperties;
class Universe;
class UniverseRenderer;
class ViewProjection;
class Visualizer;
} // namespace tavril

// At most this many samples per pixel; stored counts below 2 mean none.
int antialiasingSampleCount(int storedSamples);

// The file-name ending of the texture fonts for a device pixel ratio:
// "-2x.txf" above 1.5, else "-1x.txf".
QString textureFontSuffix(qreal devicePixelRatio);

// An entity at rest at the origin over the whole allowed time range, with
// the name: a stand-in centre that exists whenever the camera is about it
// (before the catalogs load, or once the body it was about has left).
tavril::CountedPtr<tavril::Entity> originStandIn(const std::string& name);

// Length of the arrows put on a body: twice the bounding radius of its
// geometry, or 1 (km) for a null body or one without geometry.
double vectorArrowSize(const tavril::Entity* body);

// Alignments of drawAlignedText: the text starts, ends or is centred at its point.
enum TextAlignment {
    AlignTextStart = 0,
    AlignTextEnd = 1,
    AlignTextCenter = 2,
};
// Draws UTF-8 text with the font (bound here; texturing must be on) in the
// current colour, in pixel coordinates; returns the pen position after it.
// A null font draws nothing.
Eigen::Vector2f drawAlignedText(const QString& text, const Eigen::Vector2f& point, int alignment,
    tavril::TextureFont* font);
// The text whole when it is at most maxWidth pixels wide in the font, else
// its longest start that fits with "..." after it (blanks before the dots
// dropped); empty when not even the dots fit.
QString fitTextToWidth(const QString& text, float maxWidth, const tavril::TextureFont& font);
// The text in lines at most maxWidth pixels wide in the font, each as long as
// it can be: broken where text may break (after a blank, a hyphen or a slash,
// but before rather than after the slash that starts a path), inside a word
// only where the word alone is wider, without the blanks at the
// breaks. At most maxLines lines (one when less): where the text needs more, the
// last is cut as fitTextToWidth cuts. No line for an empty or blank text.
// Tells through `cut`, when given, whether the text was cut.
QStringList wrapTextToWidth(
    const QString& text, float maxWidth, const tavril::TextureFont& font, int maxLines, bool* cut = nullptr);
// Where text of the box `facts`, laid out up to `right`, ends beside the
// panels (boxes in the same pixels): `gap` before the leftmost one that
// shares rows with it and starts right of its start but before right + gap;
// a panel that would leave it ending before leastRight is passed by. `right`
// where no panel is in its way.
float factsRightBeside(const Eigen::AlignedBox2f& facts, float right, const std::vector<Eigen::AlignedBox2f>& panels,
    float leastRight, float gap);
// A line strip of segments + 1 points along the arc from startAngle to endAngle (radians).
void drawArc(double startAngle, double endAngle, double radius, const Eigen::Vector2f& centre, int segments);
// One quad from (x, y) at the bottom left, the texture upright on it.
void drawTexturedRect(float x, float y, float width, float height);

// The SPICE status line for the bodies and frames that failed: "No Spice Data",
// then the names that fit in the line (duplicates dropped, ", ..." when cut).
QString spiceStatusText(const QStringList& failedBodies, const QStringList& failedFrames);

// The window that draws the universe: the clock of the program, the camera,
// the renderer and the texture loader live here. Qt Quick draws the panels
// over the scene, which the view renders from the before-rendering hook.
class UniverseView : public QQuickView {
    Q_OBJECT
public:
    // The two colour schemes a body can carry: that of its radiation table,
    // and that of its stored observations coloured by resolution.
    enum ColorSchemeKind {
        RadiationColorScheme = 0,
        ResolutionColorScheme = 1,
    };
    Q_ENUM(ColorSchemeKind)

    enum TimeDisplayMode {
        TimeDisplayUtc = 0,
        TimeDisplayLocal = 1,
        TimeDisplayMultiple = 2,
    };

    static constexpr double DefaultFovY = 0.8726646259971648; // 50 degrees
    // The overlay's text fades in over the second from this tick time on.
    static constexpr double TextFadeStart = 3.0;
    // A black veil over the scene lifts over this many seconds of tick time.
    static constexpr double StartUpFadeDuration = 5.0;
    // Largest eye distance in the stereo modes, as a part of the distance to the centre.
    static constexpr double StereoEyeOffsetDivisor = 60.0;
    // The eyes converge at this part of the distance to the centre.
    static constexpr double StereoConvergence = 0.85;
    // Limits of the vertical field of view: 0.1° and 90°, in radians.
    static constexpr double MinimumFovY = 0.0017453292519943296;
    static constexpr double MaximumFovY = 1.5707963267948966;
    // Each tick keeps the camera within this distance (km) of the origin.
    static constexpr double MaximumObserverDistance = 5e11;

    // The universe, the catalog and the settings must outlive the view. The
    // current directory at construction is the data directory of the view.
    UniverseView(const tavril::CountedPtr<tavril::Universe>& universe, UniverseCatalog* catalog,
        SimulationSettings* settings);
    ~UniverseView() override;

    // Wall-clock seconds since the local midnight before the view was created;
    // never decreases (kept by a monotonic clock).
    double realTime() const;
    // Seconds of real time accumulated by the ticks.
    double tickRealTime() const { return m_realTime; }

    // TDB seconds since J2000.0.
    double simulationTime() const { return m_simulationTime; }
    // Clamps the time to the allowed range; a non-finite time keeps the
    // previous one. Emits simulationDateTimeChanged. A time that changes
    // forgets the SPICE failures met before (forgetSpiceFailures): they were
    // about the time left.
    void setSimulationTime(double tsec);
    void setUpdateInterval(int msec);

    // Fades the veil over the scene to the opacity (clamped to 0 .. 1) over
    // the duration in seconds; a negative duration reaches it at the next tick.
    void fadeToOpacity(float opacity, double duration);
    float veilOpacity() const { return m_opacity; }

    void displayNote(const QString& message, double duration);
    // A status shows for the time it takes to read (messageShowTime), until
    // a newer one replaces it. One set before the start-up veil has lifted (a
    // failure found, or a URL refused, while the program starts) comes in
    // with the overlay's text and stays in full until the first frame drawn
    // once the veil is gone, its time counted from there: the veil, or a
    // first load that holds the frames back, would otherwise use up its time
    // before it can be read.
    void setStatusMessage(const QString& message);
    // A status of several lines, each a message line of its own, shown and
    // timed as one. The caller has written every line to the terminal: of
    // more than three, the overlay shows the first two and a line saying how
    // many more are there.
    void setStatusLines(const QStringList& lines);
    void setSpiceMessage(const QString& message);
    // Takes the SPICE line off the overlay and drops the failures not yet
    // reported: they were about bodies that have left the scene, or about a
    // time no longer shown. Bodies that still fail are reported again at
    // their next frame.
    void forgetSpiceFailures();
    QString noteText() const { return m_noteText; }
    double noteDuration() const { return m_noteDuration; }
    double noteStartTime() const { return m_noteStartTime; }
    // The status lines, joined by line feeds.
    QString statusMessage() const { return m_statusLines.join(QLatin1Char('\n')); }
    QString spiceMessage() const { return m_spiceMessage; }
    double spiceMessageTime() const { return m_spiceMessageTime; }
    void setTimeDisplay(TimeDisplayMode mode) { m_timeDisplay = mode; }
    // The parts of the window (logical pixels from its top left) that the
    // open panels and the start-up title cover, as the panel document
    // reports them: the overlay's messages keep out of them.
    void setPanelAreas(const QVector<QRectF>& areas);
    const QVector<QRectF>& panelAreas() const { return m_panelAreas; }
    // Where the last frame put its messages.
    const MessageLayout& messageLayout() const { return m_messageLayout; }

    void copyNextFrameToClipboard(bool withAlpha = false);
    QImage grabFrame();
    // 0 the label font, 1 the large font, any other value the medium font.
    tavril::TextureFont* textFont(int which) const;
    void setQmlSource(const QString& url);
    void findObject();
    double recordedVideoLength() const;
    // The program makes no recordings: false unless a recorder is running.
    bool isRecordingVideo() const { return m_recordingVideo; }

    // Adds the body to the universe in place of any entity of the same name;
    // a body named "Sun" becomes the light of the scene. The info may be null.
    void replaceEntity(const tavril::CountedPtr<tavril::Entity>& body, BodyInfo* info);
    // Takes the body out of the universe and out of what the camera does
    // with it: a motion toward it, or one that carries axes or an arrow that
    // follow it, stops where the camera is, and camera axes that follow it
    // (of every kind: tracking it, turning with it, fixed to it) give way to
    // inertial axes about the same centre, the camera where it stands and
    // looking the same way. That is said on the status line, and returned
    // (else empty). The selection and the centre are the caller's to move
    // first (Orrelis::moveOffLeavingBodies). bodiesRemoved follows once the
    // event loop runs again, however many bodies leave.
    QString removeEntity(const tavril::CountedPtr<tavril::Entity>& body);
    // Once bodies have left the scene (removeEntity), whatever the bodies
    // still in it draw toward or about them goes too, in one pass however
    // many left: the visualizers that refer to them (arrows toward them,
    // their terminators, axes and plots in frames that follow them, plots
    // of them seen from other bodies) leave their holders and the plots stop
    // being refreshed, a geometry that looks at one lets go of it (a
    // sensor's target), and such an arrow is no longer the selected one.
    void forgetRemovedBodies();

    // The 2-D layer over the scene: time and rate, the selected body's facts,
    // messages, annotations, gallery, markers, the reticle after a change of
    // the field of view and the start-up fade. Runs at the end of each frame.
    void drawOverlay();
    // The field-of-view rings about the window's centre, at that opacity.
    void drawReticle(float alpha);

    // Two-dimensional drawing in device pixels over the scene (origin bottom
    // left, no depth test, alpha blending); endPixelProjection undoes it.
    void beginPixelProjection();
    void endPixelProjection();

    // Advances the clock, the camera and the fade by dt real seconds and
    // schedules a frame; the camera action runs at realTime now (by default
    // the present one).
    void tick(double dt);
    void tick(double dt, double now);

    tavril::Universe* universe() const { return m_universe.get(); }
    // The body the commands act on; null when none is selected.
    tavril::Entity* selectedEntity() const { return m_selectedEntity.get(); }
    tavril::Observer* observer() const { return m_observer.get(); }
    // Whether the body is anywhere at the simulation time (bodyPresenceAt):
    // the camera commands refuse one that is not.
    bool isPresentNow(const tavril::Entity& body) const;
    // The body's name and how it is absent at the simulation time, as the
    // read-outs word it (bodyAbsenceText): "Io has no position at this
    // time"; the name alone for a body that is present.
    QString absenceText(const tavril::Entity& body) const;
    // The one running camera action (null when none); a new one replaces it
    // where it stands, and the next tick starts advancing it. An action whose
    // body is drawn nowhere now (isPresentNow: it has no position, or is
    // outside its lifetime) is refused: false, said on the status line, and
    // the running action goes on. The frame an action puts the camera in
    // becomes the view's frame mode as it does so.
    ObserverAction* currentAction() const { return m_currentAction.get(); }
    bool setCurrentAction(const tavril::CountedPtr<ObserverAction>& action);
    tavril::UniverseRenderer* renderer() const { return m_renderer.get(); }
    NetworkTextureLoader* textureLoader() const { return m_textureLoader.get(); }
    // Null until the graphics are initialised, and where GL has no occlusion queries.
    tavril::GlareOverlay* glareOverlay() const { return m_glareOverlay.get(); }
    // Null until the graphics are initialised, and where GL cannot render into cube maps.
    tavril::CubeMapFramebuffer* reflectionMap() const { return m_reflectionMap.get(); }
    SimulationSettings* settings() const { return m_settings; }
    double fovY() const { return m_fovY; }
    // Clamps the vertical field of view (radians) to MinimumFovY .. MaximumFovY
    // and posts it with the horizontal one; a value not finite is ignored.
    void setFOV(double fovY);
    // Eases the field of view to fovY (radians) over duration seconds of tick
    // time; a duration not positive and finite reaches it at the next tick.
    void adjustFov(double fovY, double duration);
    // The tick time at which a pinch last narrowed the view below 20°.
    double fovChangeTime() const { return m_fovChangeTime; }
    // A pinch scales the field of view by the inverse of the scale change and
    // rolls the camera by five times the turn of the fingers. True when the
    // event holds a pinch gesture (the event is then accepted).
    bool gestureEvent(QGestureEvent* event);
    // The view as a state URL: centre, frame, camera, time, rate, field of
    // view and selection.
    QUrl stateUrl() const;
    // The view the user set, as a state URL to take it back by once the
    // bodies are swapped: stateUrl(), except that a camera held while its
    // centre has no position is written at the place it waits to go back to.
    // Empty for a camera about no body that waits for none.
    QUrl viewStateUrl() const;
    // The centre of that view: the one a held camera waits for, else the
    // camera's; null for none.
    tavril::Entity* viewCenter() const;
    enum StateUrlOutcome {
        StateUrlApplied,
        StateUrlHeld,
        StateUrlRefused,
    };
    // Takes the view back to a URL of viewStateUrl once the bodies have been
    // swapped, as setStateFromUrl does but saying nothing on the terminal or
    // the status line: the swap says what it did. Where the URL's centre is
    // among the bodies but drawn nowhere at the URL's time, the camera is
    // put about holdCenter (null for no body, else a body present now),
    // keeping its place, and held there to go back to the URL's place once
    // the centre has a position, as a camera that lost its centre is
    // (StateUrlHeld). A URL refused changes nothing.
    StateUrlOutcome returnToStateUrl(const QUrl& url, tavril::Entity* holdCenter);
    // SimulationSettings::ObserverFrame of the frame the observer stands in.
    int observerFrameMode() const { return m_observerFrameMode; }
    // Keeps the camera's absolute position within maxDistance km of the
    // origin, moving it back along the line from its centre.
    void clampObserverDistance(double maxDistance);
    // Flies to a body, stopping at three times its bounding radius (500 km
    // without geometry), over secs real seconds; nothing when the camera is
    // within 1.1 times that distance already, or the body is null.
    void gotoObject(tavril::Entity* body, double secs);
    void pointAtObject(tavril::Entity* body, double secs);
    // Seconds of the point-at turns the panels and scripts ask for.
    double pointAtDuration() const { return m_pointAtDuration; }
    // Vectors in the body's axes; a null body does nothing.
    void adjustObserverOrientation(tavril::Entity* body, const Eigen::Vector3d& lookDirection,
        const Eigen::Vector3d& upVector, double duration);
    void adjustObserverOrientationOfSelectedObject(
        const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration);
    void moveToPointOfView(tavril::Entity* body, const Eigen::Vector3d& position,
        const Eigen::Vector3d& lookDirection, const Eigen::Vector3d& upVector, double duration);
    // The axis is in the position frame's axes, the distance in km.
    void moveObserver(const Eigen::Vector3d& axis, double distance, double duration);
    void moveTowardsCenter(double distance, double duration);
    void moveToDistanceFromCenter(double distance, double duration);
    // Axes in camera axes, angles in radians.
    void orbitCentralBody(const Eigen::Vector3d& axis, double angle, double duration);
    void rotateObserver(const Eigen::Vector3d& axis, double angle, double duration);
    void translateObserver(const Eigen::Vector3d& axis, double distance, double duration);
    // The frame of the mode (SimulationSettings::ObserverFrame) on the current
    // centre, with the selection as the target of the locked modes and `up`
    // (inertial axes) as the level-locked up; any mode but 1 to 4 gives
    // EquatorJ2000 axes. Absolute position and orientation are kept. False
    // as setObserverFrame.
    bool applyObserverFrame(int mode, const Eigen::Vector3d& up);
    // Same as gotoObject for the selection, over the settings' go-to time.
    void gotoSelectedObject();
    // Inertial axes, then the flight to 1e9 km over the Sun; without a Sun,
    // or with one drawn nowhere now, refused on the status line, changing nothing.
    void gotoHome(double secs);
    void pointAtSelectedObject(double secs);
    // The view's two dialogs, built once and reused for every opening.
    FrameDialog* frameDialog() { return &m_frameDialog; }
    VectorPropertiesDialog* vectorPropertiesDialog() { return &m_vectorPropertiesDialog; }
    QString dataDirectory() const { return m_dataDirectory; }

    // Resamples every trajectory plot's window for the simulation time; run
    // at the start of each frame. SPICE failures meanwhile are not logged.
    void updateTrajectoryPlots();
    // The plots refreshed each frame, in the order they were made.
    const std::vector<TrajectoryPlotEntry>& trajectoryPlots() const { return m_trajectoryPlots; }
    tavril::ObserverController* controller() const { return m_controller.get(); }
    GalleryOverlay* gallery() const { return m_gallery.get(); }
    MarkerLayer* markers() const { return m_markers.get(); }
    bool isGalleryVisible() const;
    bool isWireframe() const { return m_wireframe; }
    // The visualizer of the selected body that a click picked; null when none.
    tavril::Visualizer* selectedVisualizer() const { return m_selectedVisualizer.get(); }

    // Arrows for a body, built and returned without being attached (the
    // caller stores them under their tag). Each takes the size rule of
    // vectorArrowSize, the settings' vector scale and its label; a null body
    // (or target) gives null.
    tavril::CountedPtr<tavril::Visualizer> createBodyDirectionVisualizer(tavril::Entity* from, tavril::Entity* target);
    tavril::CountedPtr<tavril::Visualizer> createBodyFixedFrameVisualizer(tavril::Entity* body, const QString& axis);
    // The frame is one of "EclipticJ2000", "EquatorJ2000", "EquatorB1950" and
    // "ICRF"; any other name gives null.
    tavril::CountedPtr<tavril::Visualizer> createInertialFrameVisualizer(
        tavril::Entity* body, const QString& name, const QString& axis);
    // The axis of a SPICE frame, looked up by the toolkit as the arrow is drawn.
    tavril::CountedPtr<tavril::Visualizer> createSpiceFrameVisualizer(
        tavril::Entity* body, const QString& name, const QString& axis);
    tavril::CountedPtr<tavril::Visualizer> createVelocityArrowVisualizer(tavril::Entity* body);
    tavril::CountedPtr<tavril::Visualizer> createViewEllipseVisualizer(tavril::Entity* from, tavril::Entity* target);

    // The colour scheme of the kind the body carries; null when it has none
    // (no table or observations, or a scheme without colours). The scheme
    // belongs to the body's radiation table or observation geometry.
    const tavril::ColorScheme* bodyColorScheme(QObject* body, ColorSchemeKind kind) const;

    // The body drawn at a window point (logical pixels, y down), seen by the
    // eye that draws there (side by side, the half's); null when none.
    tavril::Entity* pickObject(const QPoint& position) const;
    // The visualizer of the selected body drawn at a window point, picked as
    // pickObject picks; empty without a selection or a hit.
    tavril::VisualizerPickResult pickAt(const QPoint& position) const;

signals:
    void recordingVideoChanged();
    void recordedVideoLengthChanged(double seconds);
    void simulationDateTimeChanged(double tsec);
    void readyToDisplay();
    // A right click on a body, at window point (x, y). The handle has no
    // parent and belongs to the QML engine.
    void contextMenuTriggered(int x, int y, BodyObject* body);
    // A right click on an arrow of the selected body, at window point (x, y).
    // The handle has no parent and belongs to the QML engine.
    void vectorMenuTriggered(int x, int y, VectorVisualizerObject* visualizer, const QString& name);
    void panelAreasChanged();
    // Bodies have left the scene (removeEntity): handles on them act on
    // nothing now (BodyObject::isRemoved), and the panels about them close.
    void bodiesRemoved();
    // The bodies were read again and what the user put on them is on the
    // bodies of the same names (restoreUserDecorations): a panel about one
    // of the old bodies goes onto its namesake. Sent before the bodiesRemoved
    // of the old bodies, which closes the panels left about them.
    void bodiesCarriedAcross();
    // Bodies have come into the scene (replaceEntity): what names a body by
    // what was typed looks again. Once the event loop runs again, however
    // many came.
    void bodiesArrived();

public slots:
    void onTick();
    // Places the camera by the viewpoint at the current time, in inertial
    // axes (the frame mode becomes Inertial), and selects its centre; a
    // running camera action stays.
    // A viewpoint whose centre or reference body is drawn nowhere now, or
    // that gives no pose, moves nothing, says why on the status line and
    // gives false; so does a null one, silently.
    bool setViewpoint(Viewpoint* viewpoint);
    // The catalog's viewpoint of exactly this name, as above; an unknown name
    // moves nothing, says so on the status line and gives false.
    bool setViewpoint(const QString& name);
    void setInfoText(bool enable);
    // The entity (or null, clearing it) becomes the selection, with no arrow
    // selected. Every path that selects a body comes through here.
    void setSelectedBody(tavril::Entity* body);
    // The first catalog name, in sorted order, equal to the name when letter
    // case is ignored becomes the selection; no match keeps the selection.
    void setSelectedBody(const QString& name);
    // The handle's body becomes the selection; null or an empty handle clears
    // it, and one whose body has left the scene changes nothing.
    void setSelectedBody(BodyObject* body);
    // Centres the camera on the body in inertial axes, keeping its absolute
    // position and orientation; null does nothing, and a body drawn nowhere
    // now (isPresentNow) is refused with a status message.
    void setBodyToObserverCenter(tavril::Entity* body);
    // Plots the body's path around the centre of its active arc, under the
    // tag "traj - " + name on that centre, styled by the info (which may be
    // null); a plot of the same tag is replaced. A null body, or one without
    // an arc or without a centre at the simulation time, is not plotted.
    void plotTrajectory(tavril::Entity* body, const BodyInfo* info);
    // Plots the body's path as the camera's centre sees it, in the camera's
    // position frame, under "trajobs - " + name on that centre.
    void plotTrajectoryObserver(tavril::Entity* body, const BodyInfo* info);
    // The same as the centre sees it in the frame: a null body, centre or
    // frame, or a body without an arc with a centre now, plots nothing.
    void plotTrajectorySeenFrom(tavril::Entity* body, const BodyInfo* info,
        const tavril::CountedPtr<tavril::Entity>& center, const tavril::CountedPtr<tavril::Frame>& frame);
    // Removes the body's trajectory plots from the centres of its arcs.
    void clearTrajectoryPlots(tavril::Entity* body);
    // The same for many bodies at once, in time linear in the bodies and the
    // plots; null bodies are skipped.
    void clearTrajectoryPlots(const std::vector<tavril::Entity*>& bodies);
    // Removes the body's observer plots from every catalog body.
    void clearTrajectoryObserverPlots(tavril::Entity* body);
    // Stops refreshing the plots that these bodies carry, which leave the
    // scene with them; null bodies are skipped.
    void dropPlotsCarriedBy(const std::vector<tavril::Entity*>& bodies);
    bool hasTrajectoryPlots(tavril::Entity* body) const;
    // The forms of the panels: the body a BodyObject holds, with its catalog
    // information; anything else is no body (false, nothing done).
    void plotTrajectory(QObject* body);
    void clearTrajectoryPlots(QObject* body);
    bool hasTrajectoryPlots(QObject* body) const;
    bool hasTrajectoryObserverPlots(tavril::Entity* body) const;

    // What the user put on the catalog's bodies: visualizers other than the
    // labels and those the catalogs made (pairs of tag and body name), the
    // layers of globes, which bodies are shown and which plotted, by body
    // name.
    UserDecorations userDecorations(const QSet<QPair<QString, QString>>& catalogVisualizers) const;
    // Puts them onto the catalog's bodies of the same names: a body that
    // is no longer among them, or a decoration about such a body, is
    // passed by. What a body already holds under a tag or layer name (what
    // its catalog made again) stays; a plot is where it was, and its line
    // width goes into the body's information. Selection markers follow
    // their bodies the same way. Ends with bodiesCarriedAcross.
    void restoreUserDecorations(const UserDecorations& decorations);

    // Display switches of the settings, connected by the constructor.
    void onEquatorialGridVisibilityChanged(bool visible);
    void onEclipticVisibilityChanged(bool visible);
    void onMilkyWayVisibilityChanged(bool visible);
    void onConstellationFigureVisibilityChanged(bool visible);
    void onConstellationNameVisibilityChanged(bool visible);
    void onStarNamesVisibilityChanged(bool visible);
    // Shows the stars down to the magnitude (hidden at 4 and below); the
    // magnitude the layer holds already changes nothing.
    void onLimitingMagnitudeChanged(double magnitude);
    void onStarStyleChanged(SimulationSettings::StarStyle style);
    // A grey ambient light of the brightness; the one the renderer holds
    // already changes nothing.
    void onAmbientLightMagnitudeChanged(double brightness);
    void onAmbientLightVisibilityChanged(bool visible);
    // Needs a current GL context (the first frame applies the stored switch).
    void onShadowsVisibilityChanged(bool visible);
    void onEclipseShadowsVisibilityChanged(bool visible);
    void onCloudsVisibilityChanged(bool visible);
    void onAtmospheresVisibilityChanged(bool visible);
    // The "label" visualizer of every catalog body.
    void onLabelsVisibilityChanged(bool visible);
    // The labels of every planetographic grid.
    void onLatLongLabelsVisibilityChanged(bool visible);
    // Every surface-feature label set, and every observation label set.
    void onSurfaceLabelsVisibilityChanged(bool visible);
    void onObservationLabelsVisibilityChanged(bool visible);
    // A faint latitude and longitude grid on the Earth's globe, stored as its
    // layer "grid"; nothing without an "Earth" with a globe in the universe.
    void onPlanetographicGridVisibilityChanged(bool visible);
    // Plots or clears the orbits of the planets and the Moon.
    void onPlanetOrbitsVisibilityChanged(bool visible);
    // The Earth's map from the month's image layer (0 January, clamped to
    // 0 .. 11), while the Earth's globe has a map of stacked web-map layers.
    void onEarthMapMonthChanged(int month);
    // Stores the sample count the next start uses.
    void onAliasingSamplesChanged(int samples);
    void onPauseStateChanged(bool paused);
    void onStereoModeChanged(SimulationSettings::StereoMode mode);
    // Centre and frame commands; unknown names and null bodies do nothing.
    // True when the view took the frame: modes other than 0 to 3 are ignored,
    // and a frame the camera cannot take is refused on the status line.
    bool changeObserverFrame(SimulationSettings::ObserverFrame frame);
    void setObserverLockedFrame(tavril::Entity* target);
    void setCentralBody(const QString& name);
    void setCentralBody(BodyObject* body);
    void setCentralBodyFixed(BodyObject* body);
    void setCenterToSelectedObject();
    void trackBody(const QString& name);
    void trackBody(BodyObject* body);
    void trackBodyLevel(BodyObject* body);
    double getDistanceFromCenter() const;
    Eigen::Vector3d getObserverPosition() const;
    Eigen::Quaterniond getObserverOrientation() const;
    Eigen::Quaterniond getObserverAbsoluteOrientation(double tsec) const;
    void setObserverPosition(const Eigen::Vector3d& position);
    void setObserverOrientation(const Eigen::Quaterniond& orientation);
    // The simulation time becomes the clock's present time (UTC), as it stands.
    void setCurrentTime();
    // A grid in Earth's equatorial plane, tagged "Equatorial Plane".
    void setEquatorialPlaneVisibility(bool checked);
    void toggleSelectedObject();
    // Applies a state URL; false when it is refused. A URL applied ends the
    // running camera action, as every command that places the camera does;
    // one that is refused changes nothing. Why, and what of an applied URL
    // was left out, is said on the terminal (a debug line each) and the
    // status line (all of it).
    bool setStateFromUrl(const QUrl& url);
    // Asks for a position (km or miles), look direction and up vector in the
    // selected body's fixed frame and, on OK, puts the camera there in that
    // frame. Does nothing without a selected body; a selected body drawn
    // nowhere now is refused before the dialog opens, as a go-to is.
    void jumpToPointOfView();
    // The camera about no body (the origin) in inertial axes, keeping its
    // absolute pose; the running action ends. What a camera is left on when
    // the body it was about leaves the scene and no body of the catalog can
    // take its place.
    void releaseObserverCenter();
    // The panels' mouse areas say that an event reached them unclaimed.
    void setMouseClickEventProcessed(bool accepted);
    void setMouseMoveEventProcessed(bool accepted);
    // Nothing without a gallery.
    void setGalleryVisible(bool visible);
    void toggleGallery();

    // The arrows of createBodyDirectionVisualizer and its kin, wrapped in a
    // handle that belongs to the QML engine; null for a missing body.
    VisualizerObject* createBodyDirectionVisualizer(BodyObject* from, BodyObject* target);
    VisualizerObject* createBodyFixedFrameVisualizer(BodyObject* body, const QString& axis);
    VisualizerObject* createInertialFrameVisualizer(BodyObject* body, const QString& name, const QString& axis);
    VisualizerObject* createIntermediateFrameVisualizer(BodyObject* body, const QString& axis);
    VisualizerObject* createVelocityArrowVisualizer(BodyObject* body);
    VisualizerObject* createViewEllipseVisualizer(BodyObject* from, BodyObject* target);
    // Puts the reversed copy of the arrow on the body under its "Anti-" or
    // ": -" tag, replacing an earlier copy; kinds without a copy add nothing.
    void showAntiVector(BodyObject* body, VisualizerObject* vector);
    // Hides an arrow; other visualizers are left as they are.
    void hideVector(VisualizerObject* vector);
    // Opens the vector dialog on the arrow, modal but without waiting.
    void setVectorProperties(VisualizerObject* vector);
    // Opens the SPICE frame dialog for the body, its list read afresh.
    void showFrameDialog(BodyObject* body);
    // Adds a sensor body's boresight arrow, or removes it and its reversed copy.
    void toggleBoresightVisibility(BodyObject* body);
    // Flies the camera onto the arrow of the selected body, looking along it
    // (or back toward the body); nothing without a selection or for a
    // visualizer that is not an arrow.
    void lookAlongVector(VisualizerObject* vector, bool lookOpposite);

    // Selection and body queries for the panels. Handles are new, have no
    // parent and belong to the QML engine; a missing body gives false, 0 or
    // an empty result.
    BodyObject* getSelectedBody();
    BodyObject* getCentralBody();
    // A VectorVisualizerObject for a selected arrow, else a VisualizerObject
    // (holding none when nothing is selected).
    QObject* getSelectedVisualizer();
    QString getSelectedVisualizerName() const { return QString::fromStdString(m_selectedVisualizerName); }
    bool isSensor(QObject* body) const;
    bool isObservation(QObject* body) const;
    // The on switch of the catalog body of exactly this name, when it is a sensor.
    bool isSensorOn(const QString& name) const;
    bool isSpacecraft(QObject* body) const;
    // Names of the sensors the catalog lists as the body's children, but for
    // those that have left the scene.
    QStringList getSensorsForBody(QObject* body) const;
    // The colour of a sensor body of exactly this name; white for any other.
    QVector3D colorForBodyLegend(const QString& name) const;
    bool hasRadiationModel(QObject* body) const;
    bool hasRadiationModel(const BodyInfo* info) const;
    // Exposure at the simulation time; 0 without a radiation table.
    double instantRadiation(QObject* body) const;
    double instantRadiation(const BodyInfo* info) const;
    double totalRadiation(QObject* body) const;
    double totalRadiation(const BodyInfo* info) const;
    bool hasColorScheme(QObject* body, ColorSchemeKind kind) const;
    // A handle on a copy of the body's scheme of that kind; null when the body
    // has none.
    ColorSchemeObject* getColorSchemeObject(QObject* body, ColorSchemeKind kind) const;
    // An observation body whose sensor has an instantaneous field of view
    // from the kernel pool.
    bool hasResolutionData(QObject* body) const;
    // False for null, for a body without an arc at the simulation time and
    // for one whose rotation is the identity held fixed.
    bool hasUniqueRotationModel(tavril::Entity* body) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private slots:
    void initializeGraphics();
    void beforeRenderingHandler();
    void copyFrameToClipboard();

private:
    // Gives a new parentless handle to the QML engine, which deletes it once
    // no script holds it.
    template <typename Handle>
    static Handle* handOverToQml(Handle* handle)
    {
        giveToQmlEngine(handle);
        return handle;
    }
    static void giveToQmlEngine(QObject* handle);
    // Emits the signal once the event loop runs again, once however often
    // this is called before; `queued` says that it is on its way.
    void emitOnceLater(bool& queued, void (UniverseView::*signal)());
    static VisualizerObject* wrapVisualizer(const tavril::CountedPtr<tavril::Visualizer>& visualizer);
    void initializeObserver();
    void connectSettings();
    // The sky layer's visible flag, when the universe has that layer.
    void setSkyLayerVisible(const char* name, bool visible);
    // Replaces (or adds) the plot's entry; the entry of the replaced visualizer goes.
    void addTrajectoryPlot(TrajectoryPlotEntry entry, const tavril::Visualizer* replaced);
    // plotTrajectory for the arc given, whether or not it is in effect now.
    void plotArcTrajectory(tavril::Entity* body, const tavril::Arc* arc, const BodyInfo* info);
    // plotTrajectorySeenFrom styled by the arc given (its trajectory's
    // period), whether or not it is in effect now.
    void plotPathSeenFrom(tavril::Entity* body, const tavril::Arc* arc, const BodyInfo* info,
        const tavril::CountedPtr<tavril::Entity>& center, const tavril::CountedPtr<tavril::Frame>& frame);
    // The arcs (indices) whose paths the body's trajectory plots show, one
    // for each centre that holds one, in arc order; empty when none does.
    std::vector<int> plottedArcs(const tavril::Entity& body) const;
    // Erases the entries of these visualizers.
    void eraseTrajectoryPlots(const std::vector<tavril::CountedPtr<tavril::Visualizer>>& removed);
    // The camera onto the centre and into the frame (as position and pointing
    // frame), keeping its absolute pose, with the mode and the setting: all
    // or nothing. False, said on the status line and with nothing changed,
    // when the centre is drawn nowhere now (isPresentNow) or the frame has
    // no finite orientation now (naming the body it lacks, frameRefusedText).
    // A null centre (a camera about none) changes the mode and the setting
    // alone.
    bool setObserverCenterAndFrame(tavril::Entity* center, int mode, const tavril::CountedPtr<tavril::Frame>& frame);
    // The same on the current centre.
    bool setObserverFrame(int mode, const tavril::CountedPtr<tavril::Frame>& frame);
    // The frame of the mode on the centre at t (the synodic frame takes the
    // centre's arc in effect then); EquatorJ2000 without a centre.
    tavril::CountedPtr<tavril::Frame> observerFrame(
        int mode, tavril::Entity* center, tavril::Entity* target, const Eigen::Vector3d& up, double t) const;
    // A command the camera refuses, or a camera that its centre or its
    // motion's target left.
    enum CameraOutcome { CameraStays, CameraStopped };
    // "Camera stays: " or "Camera stopped: " and the reason.
    static QString cameraOutcomeText(CameraOutcome outcome, const QString& reason);
    // "Camera stays: Io has no position at this time", "Camera stopped: ...",
    // "... does not exist at this time" for a body outside its lifetime.
    QString absentBodyText(CameraOutcome outcome, const tavril::Entity& body) const;
    // "Camera stays: that frame has no orientation at this time", naming no body.
    static QString frameRefusedText();
    // The target a frame of the locked modes looks toward; null for other frames.
    static tavril::Entity* lockedFrameTarget(const tavril::Frame* frame);
    // A body whose state a frame of the mode about the centre needs and
    // lacks at the simulation time, and what it lacks after its name ("has
    // no position at this time"): the tracked target, the body a synodic
    // frame turns about, the centre, or a centre without an orientation for
    // its fixed frame. No body when none of them lacks anything.
    struct FrameLack {
        tavril::Entity* body = nullptr;
        QString what;
    };
    FrameLack frameLack(int mode, tavril::Entity* center, const tavril::Frame* frame) const;
    // The refusal of such a frame, naming that body where there is one.
    QString frameRefusedText(int mode, tavril::Entity* center, const tavril::Frame* frame) const;
    // When the body is not null and drawn nowhere now, says so on the status
    // line (the camera stays) and gives true.
    bool refuseAbsentBody(const tavril::Entity* body);
    // For a command that places or turns the camera in the body's axes:
    // when the body has none now (it is drawn nowhere, or has no
    // orientation: "Camera stays: Io has no orientation at this time"), says
    // why on the status line and gives true; false for a null body.
    bool refuseBodyWithoutAxes(tavril::Entity* body);
    // The mode, and the setting that stores it: the one setter of both, run
    // by every path that puts the camera in another frame.
    void setObserverFrameMode(int mode);
    // When the camera's centre or frame has no finite state at the simulation
    // time, holds it in the inertial frame as ObserverController::keepFinite
    // does (at a lost centre, at its offset from the body that centre moves
    // about), stops the running action and says on the status line what it
    // lost: the centre, or the frame and the body it follows. The placement
    // it lost is kept until the camera goes back to it
    // (returnToLostPlacement) or the user moves the camera or gives it a
    // command. Meanwhile a camera held at a lost centre goes on about the
    // nearest body up that centre's chain that has a position at each tick
    // (ObserverController::followNearestCenter).
    void keepCameraFinite();
    // Puts the camera back on the centre and frame it lost, with the mode and
    // relative pose it had, once they have a finite state again and the
    // camera still stands where keepCameraFinite left it; says on the status
    // line what came back. Returns whether it did.
    bool returnToLostPlacement();
    // The placement a held camera waits to go back to while its centre has
    // no position, as long as it stands where it was held; null otherwise.
    const tavril::ObserverPlacement* awaitedPlacement() const;
    QUrl stateUrlOf(const tavril::ObserverPlacement& placement, int frameMode) const;
    // setStateFromUrl (returning false) or returnToStateUrl (returning
    // true); *refusal says why a URL was refused.
    StateUrlOutcome applyStateUrl(const QUrl& url, tavril::Entity* holdCenter, bool returning, QString* refusal);
    // Puts the camera about holdCenter (null for no body), keeping its place,
    // and holds it there to go back to the placement (of that frame mode);
    // false, changing nothing, when it cannot stand there.
    bool holdForPlacement(const tavril::ObserverPlacement& placement, int mode, tavril::Entity* holdCenter);
    void trackEntity(tavril::Entity* body, int mode, const Eigen::Vector3d& up);
    // One step of the field-of-view animation; false once it has ended.
    bool stepFovAnimation();
    // The universe's sky layers: grids, stars, Milky Way, constellation figures.
    void initializeSkyLayers();
    // Registers the built-in map layers that the stored settings give a server.
    void defineWmsLayers();
    // A texture of the data directory noted at construction, whatever the
    // current directory is by now.
    tavril::TextureMap* loadDataTexture(const char* name, const tavril::TextureProperties& properties);
    void renderFrame();
    // A line of overlay text in its colour over a box of dimmed scene, laid
    // out here and drawn by drawBackedTexts. Returns the point after its last glyph.
    Eigen::Vector2f drawBackedText(const QString& text, const Eigen::Vector2f& point, int alignment,
        tavril::TextureFont* font, const float (&rgb)[3], float alpha);
    // The boxes of the lines laid out since the last call, then their texts.
    void drawBackedTexts();
    // The boxes (pixels, GL rows) that the time block and the selected
    // body's facts take with their dimmed boxes; empty for what is not drawn.
    struct InfoTextBoxes {
        Eigen::AlignedBox2f timeBlock;
        Eigen::AlignedBox2f facts;
    };
    // The time block, and the selected body's facts; returns their boxes,
    // the time block's reaching to the view's right edge.
    InfoTextBoxes drawInfoText(float alpha);
    // Draws the messages where m_messageLayout puts them, clear of the time
    // block, the facts and the panels. Returns the line after the last one
    // drawn, counted from the top; a status waiting for the start-up veil to
    // lift shows with the text's alpha.
    int drawMessages(float textAlpha, const InfoTextBoxes& infoText);
    void drawAnnotations(int freeMessageLine, float alpha);
    void drawMarkers();
    // Between the renderer's beginViewSet and endViewSet.
    void renderViews();
    // The scene around the camera into the reflection cube map, without sky
    // layers and visualizers; inside the view set, before the views.
    void renderReflectionMap();
    void renderStereoViews(const tavril::EnvironmentMapList* environmentMaps, const Eigen::Vector4i& viewport);
    // One eye of the stereo modes: where it stands, its projection (shifted
    // so that the eyes converge short of the centre) and the part of the
    // viewport it draws into (its half, side by side).
    struct StereoEye {
        Eigen::Vector3d position;
        tavril::ViewProjection projection;
        Eigen::Vector4i viewport;
    };
    // The left and the right eye of the current stereo mode for the viewport
    // (device pixels) at the simulation time.
    std::array<StereoEye, 2> stereoEyes(const Eigen::Vector4i& viewport) const;
    // The scene's viewport: the whole window in device pixels.
    Eigen::Vector4i sceneViewport() const;
    // The selection markers and the centre indicator as a camera at the
    // position with the projection sees them, in the viewport (device pixels).
    void drawMarkersSeenFrom(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation,
        const tavril::ViewProjection& projection, const Eigen::Vector4i& viewport);
    void reportSpiceFailures();
    // setSimulationTime as the running clock moves the time: what SPICE
    // failed to give stays said while its line fades.
    void advanceSimulationTime(double tsec);
    void loadTextFonts();
    // Keys go to the panels while a named QML item has the focus.
    bool keysGoToPanels() const;
    void turnCamera(double dx, double dy);
    void orbitCamera(double dx, double dy);
    void selectClickedBody(const QPoint& position);
    void requestContextMenu(const QPoint& position);
    // A window point (logical pixels, y down) in the scene's device pixels,
    // counted from the bottom left.
    Eigen::Vector2d scenePixel(const QPoint& position) const;
    // The view that draws a scene pixel, to pick with: the eye of the
    // side-by-side half under it, else the camera itself over the whole
    // window (mono, and anaglyph, whose eyes both cover it and whose drawing
    // centres on the camera). None for a pixel that no half covers.
    std::optional<StereoEye> pickEye(const Eigen::Vector2d& pixel) const;

    tavril::CountedPtr<tavril::Universe> m_universe;
    UniverseCatalog* m_catalog = nullptr;
    tavril::CountedPtr<tavril::Observer> m_observer;
    tavril::CountedPtr<tavril::ObserverController> m_controller;
    std::unique_ptr<tavril::UniverseRenderer> m_renderer;
    tavril::CountedPtr<tavril::GlareOverlay> m_glareOverlay;
    // Null until the graphics are initialised, or where GL cannot make it.
    tavril::CountedPtr<tavril::CubeMapFramebuffer> m_reflectionMap;
    // The reflection map for the views while reflections are drawn, else empty.
    tavril::EnvironmentMapList m_environmentMaps;
    double m_fovY = DefaultFovY;
    double m_fovAnimStartTime = 0.0;
    double m_fovAnimDuration = 0.0;
    double m_fovAnimStartFov = 0.0;
    double m_fovAnimDelta = 0.0;
    bool m_fovAnimating = false;
    double m_fovChangeTime = -1e10;
    int m_observerFrameMode = 0;
    double m_pointAtDuration = 2.0;
    float m_opacity = 0.0f;
    float m_fadeRate = 0.0f;
    float m_targetOpacity = 0.0f;
    bool m_rollLeftKey = false;
    bool m_rollRightKey = false;
    bool m_pitchDownKey = false;
    bool m_pitchUpKey = false;
    bool m_zoomInKey = false;
    bool m_zoomOutKey = false;
    // The Qt key of a bracket that the view saw pressed alone, until it is
    // let go or another key is pressed; 0 when none is.
    int m_magnitudeKey = 0;
    QTimer* m_timer = nullptr;
    double m_realTime = 0.0;
    double m_simulationTime = 0.0;
    // Seconds from local midnight to construction, and the monotonic clock since.
    double m_startSecondsOfDay = 0.0;
    QElapsedTimer m_clock;
    bool m_firstTick = true;
    // Whether the last tick found the clock held at an end of the time range.
    bool m_clockHeldAtRangeEnd = false;
    // A bodiesRemoved, a bodiesArrived is on its way.
    bool m_bodiesRemovedQueued = false;
    bool m_bodiesArrivedQueued = false;
    double m_lastTickTime = 0.0;
    tavril::CountedPtr<tavril::TextureFont> m_largeFont;
    tavril::CountedPtr<tavril::TextureFont> m_mediumFont;
    tavril::CountedPtr<tavril::TextureFont> m_labelFont;
    struct BackedText {
        QString text;
        Eigen::Vector2f start;
        float width;
        tavril::TextureFont* font;
        float color[4];
    };
    // The overlay's lines of the frame being drawn; kept for its capacity.
    std::vector<BackedText> m_backedTexts;
    unsigned m_frameCount = 0;
    double m_frameRateStart = 0.0;
    double m_framesPerSecond = 0.0;
    tavril::CountedPtr<tavril::Entity> m_selectedEntity;
    tavril::CountedPtr<ObserverAction> m_currentAction;
    // What keepCameraFinite took from the camera, and where it left it.
    struct LostPlacement {
        tavril::ObserverPlacement lost;
        int frameMode = 0;
        tavril::ObserverPlacement held;
        // The scene revision at which the lost centre was last found in the universe.
        std::uint64_t sceneRevision = 0;
        // Whether the centre was lost, or only the frame (following frameBody, when known).
        bool centerLost = false;
        tavril::CountedPtr<tavril::Entity> frameBody;
    };
    std::optional<LostPlacement> m_lostPlacement;
    tavril::CountedPtr<NetworkTextureLoader> m_textureLoader;
    std::vector<TrajectoryPlotEntry> m_trajectoryPlots;
    bool m_infoTextVisible = true;
    bool m_recordingVideo = false;
    double m_recordingStartTime = 0.0;
    int m_timeDisplay = TimeDisplayUtc;
    bool m_wireframe = false;
    bool m_copyNextFrame = false;
    double m_statusMessageTime = 0.0;
    bool m_statusMessageWaiting = false;
    QStringList m_statusLines;
    // The status lines the overlay shows, and their characters for the time to read them.
    QStringList m_shownStatusLines;
    int m_statusCharacters = 0;
    double m_spiceMessageTime = 0.0;
    QString m_spiceMessage;
    double m_noteDuration = 2.5;
    double m_noteStartTime = 0.0;
    QString m_noteText;
    QVector<QRectF> m_panelAreas;
    // The frame's messages and their opacities, the panels' boxes they and
    // the facts keep clear of and where they go; kept for their capacity.
    std::vector<QString> m_shownMessages;
    std::vector<float> m_shownMessageAlphas;
    std::vector<Eigen::AlignedBox2f> m_panelBoxes;
    MessageLayout m_messageLayout;
    SimulationSettings* m_settings = nullptr;
    FrameDialog m_frameDialog;
    VectorPropertiesDialog m_vectorPropertiesDialog;
    QString m_dataDirectory;
    std::unique_ptr<MarkerLayer> m_markers;
    std::unique_ptr<GalleryOverlay> m_gallery;
    // Pixels the mouse moved since the last press.
    int m_mouseMotion = 0;
    QPoint m_lastMousePos;
    double m_lastDoubleClickTime = -1e9;
    bool m_mouseClickProcessed = false;
    bool m_mouseMoveProcessed = false;
    tavril::CountedPtr<tavril::Visualizer> m_selectedVisualizer;
    std::string m_selectedVisualizerName;
};
