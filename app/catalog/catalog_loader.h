#pragma once

#include "app/catalog/catalog_contents.h"
#include "app/catalog/catalog_item_keys.h"
#include "app/catalog/json_reader.h"
#include "app/catalog/tle_record.h"
#include "tavril/scene/counted_ptr.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QFile;
class QTextStream;

namespace tavril {
class Arc;
class ArcStripParticleGenerator;
class ArrowGeometry;
class AxesVisualizer;
class DirectionVectorVisualizer;
class ColorScheme;
class Entity;
class Frame;
class Geometry;
class HierarchicalTiledMap;
class MeshGeometry;
class MeshInstanceGeometry;
class InitialStateGenerator;
class ParticleEmitter;
class ParticleSystemGeometry;
class PlaneVisualizer;
class PlanetaryRings;
class RotationModel;
class SensorFrustumGeometry;
class StripParticleGenerator;
class TextureMap;
struct TextureProperties;
class TimeSwitchedGeometry;
class Trajectory;
class TwoVectorFrameDirection;
class Universe;
class Visualizer;
class WorldGeometry;
} // namespace tavril

class AnnotationScript;
class BodyInfo;
class ChebyshevPolyTrajectory;
class KeplerianSwarm;
class PathRelativeTextureLoader;
class RadiationExposureTable;
struct TextTableMessages;
class SpiceSensor;
class SpiceTrajectory;
class StoredSensorObservations;
class TleTrajectory;
class UniverseCatalog;
class Viewpoint;

// The catalog text with each "//" comment that starts outside a string
// replaced by one space: the comment runs to its line break ("\n" or "\r",
// which stays, so that error lines are the file's own) or to the end of the
// text, whatever it holds. A string ends at its closing double quote (a
// backslash escapes the next character) or at the end of its line. Linear in
// the text's length; UTF-8 bytes or decoded text.
QByteArray removeCatalogComments(const QByteArray& text);
QString removeCatalogComments(const QString& text);

// The key of an element set among the received and registered ones: source, "!" and name.
QString qualifiedTleKey(const QString& source, const QString& name);

// Reads catalog files into scene objects and registers their names in a
// UniverseCatalog. It resolves file names against its search paths, follows
// "require" lists, loads the SPICE kernels a catalog names, hands each item
// to the reader of its kind and collects every problem in its message log;
// no problem ends a load as a whole. GUI thread only.
class CatalogLoader {
public:
    // Required catalogs nest at most this deep below the file loaded.
    static constexpr unsigned MaxRequireDepth = 10;
    // Files one load reads at most: a few self-requires would otherwise
    // read exponentially many (three read 88,573 files at ten levels).
    static constexpr int MaxCatalogFilesPerLoad = 1000;
    // Element-set text comes from the network: lines are 69 characters and
    // names 24, and a list of every catalogued object holds some tens of thousands.
    static constexpr int MaxTleLineLength = 256;
    static constexpr int MaxTleRecordsPerSet = 100000;

    explicit CatalogLoader(const tavril::CountedPtr<tavril::Universe>& universe);
    ~CatalogLoader();
    CatalogLoader(const CatalogLoader&) = delete;
    CatalogLoader& operator=(const CatalogLoader&) = delete;

    // Reads a JSON catalog, or an ssc catalog when the name ends in ".ssc"
    // (any letter case). Never returns null. Warns when the loaded bodies'
    // particle systems take the universe, once they join it, past the
    // scene's particle budget.
    std::unique_ptr<CatalogContents> loadCatalogFile(const QString& fileName, UniverseCatalog* catalog);
    // Reads a JSON catalog file at a nesting depth (0 for the file a load
    // starts with); its requires resolve beside it.
    std::unique_ptr<CatalogContents> loadJsonCatalogFile(const QString& fileName, UniverseCatalog* catalog,
        unsigned depth);
    // Processes a parsed catalog: version, requires, kernels, items. Keys its
    // text repeats in one object are warned of: those inside an item after
    // the item's own messages, under its name; the others first.
    std::unique_ptr<CatalogContents> loadCatalog(const QVariantMap& contents, UniverseCatalog* catalog,
        unsigned depth, const JsonRepeatedKeys* repeatedKeys = nullptr);
    // Reads an ssc catalog file at a nesting depth: its objects, translated
    // into catalog items, go through loadCatalog with search paths beside the
    // file. Returns the names of the bodies loaded; empty after a message.
    QStringList loadSscCatalogFile(const QString& fileName, UniverseCatalog* catalog, unsigned depth);

    // Append one line to the message log, prefixed with the current item
    // name ("Error Item '%1': ", "Warning Item '%1': ") while there is one.
    // While an arc of the item's `arcs` list is read, the prefix names the
    // arc ("Warning Item '%1' in arc 3 'descent': "), and a message that an
    // earlier arc of the item gave already names this arc on that line
    // instead ("Warning Item '%1' in arcs 2 to 8: ").
    void reportError(const QString& message);
    void reportWarning(const QString& message);
    // The messages, one a line. Once it holds one from a file other than the
    // one the load started with (a required file), every line reported while
    // a file was read begins with that file's name and ": ": the name
    // relative to the first file's folder, or its whole path outside it.
    QString messageLog() const;
    void clearMessageLog()
    {
        m_messages.clear();
        m_itemArcLines.clear();
    }

    // Sources of element sets still to be fetched.
    QSet<QString> resourceRequests() const { return m_resourceRequests; }
    void clearResourceRequests() { m_resourceRequests.clear(); }

    QString dataSearchPath() const { return m_dataSearchPath; }
    void setDataSearchPath(const QString& path) { m_dataSearchPath = path; }
    QString modelSearchPath() const { return m_modelSearchPath; }
    void setModelSearchPath(const QString& path) { m_modelSearchPath = path; }
    QString textureSearchPath() const { return m_textureSearchPath; }
    // Passes the path on to the texture loader and remembers it; without a
    // texture loader nothing changes.
    void setTextureSearchPath(const QString& path);

    PathRelativeTextureLoader* textureLoader() const { return m_textureLoader.get(); }
    void setTextureLoader(const tavril::CountedPtr<PathRelativeTextureLoader>& loader);

    // A relative name becomes search path + "/" + name; an absolute one stays.
    QString resolveDataFileName(const QString& fileName) const;
    QString resolveModelFileName(const QString& fileName) const;

    // The resolved names of the list's strings; other elements are reported and skipped.
    QStringList spiceKernelFileNames(const QVariantList& list);
    // Loads each kernel in order; a failure is reported and the next one
    // loaded. A kernel that defines a built-in frame again is warned of, once
    // for each frame it redefines anew.
    void loadSpiceKernels(const QStringList& fileNames);
    // Unloads the kernels from the last to the first; no toolkit error stays set.
    void unloadSpiceKernels(const QStringList& fileNames);

    void addBuiltinTrajectory(const QString& name, tavril::Trajectory* trajectory);
    void addBuiltinRotationModel(const QString& name, tavril::RotationModel* rotationModel);

    // The name by which an arc's centre may be the origin, the solar-system
    // barycentre, with no body of that name in the catalog.
    static constexpr const char* OriginCenterName = "SSB";

    // Kept arcs run from this many Julian years before J2000.0 to this many after it.
    static constexpr double DefaultStartYearsBeforeJ2000 = 2000.0;
    static constexpr double DefaultEndYearsAfterJ2000 = 1000.0;
    // Note lines of annotation scripts run from 1 to this: the overlay counts
    // lines from the highest one in an int and draws every line up to it.
    static constexpr qint64 MaxAnnotationLineIndex = 10000;

    // The arcs of a body item's `arcs` list, laid end to end from the start
    // time (TDB seconds); empty after any failure, which has been reported.
    // The geometry is the body's own (may be null).
    QList<tavril::CountedPtr<tavril::Arc>> loadArcs(const CatalogObject& item, UniverseCatalog* catalog,
        double startTime, const QString& bodyName, tavril::Geometry* geometry);
    // Where an arc sits among its body's arcs, as its messages name it.
    struct ArcPlace {
        // Its place in the `arcs` list, from 1; 0 for a body item that is its own arc.
        int number = 0;
        // The arc before it as messages name it ("arc 2 'cruise'"); empty for the first.
        QString previousArc;
        // Whether the arc before has no endTime, and so ends at the default end.
        bool previousEndDefaulted = false;
    };
    // One arc starting at the start time; null after a message. A centre the
    // catalog does not hold is warned of (unless it is OriginCenterName) and
    // leaves the arc about the origin. An arc whose centres lead back to the
    // body, or whose body frame is fixed to the body itself, is refused: its
    // positions or orientations would refer to themselves. An arc that does
    // not end after its start is refused naming the arc before it when that
    // one ends where it starts. The message log names a listed arc (see
    // reportError), so `item` names its keys from the arc on
    // (CatalogObject::withoutElement).
    tavril::CountedPtr<tavril::Arc> loadArc(const CatalogObject& item, UniverseCatalog* catalog, double startTime,
        const QString& bodyName, tavril::Geometry* geometry, const ArcPlace& place);

    // The `geometry` object of a body by its `type`; null after a message
    // (a missing type goes to Qt's debug log only).
    tavril::CountedPtr<tavril::Geometry> loadGeometry(
        const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName);
    // A "Globe": an ellipsoid with its maps, specular highlight, clouds,
    // atmosphere and rings; null after a message for bad radii or a bad
    // specular power. An atmosphere file that cannot be read, or whose table
    // does not load, is warned of with its path, and the globe loads
    // without one. Makes no GL call: the globe uploads its atmosphere's
    // tables when it is first drawn.
    tavril::CountedPtr<tavril::WorldGeometry> loadGlobeGeometry(const CatalogObject& item);
    // The texture a catalog names (text), asked of the texture loader for
    // the current item, which it names as the requester; null without a
    // texture loader.
    tavril::TextureMap* loadItemTexture(const QVariant& name, const tavril::TextureProperties& properties);
    // The current item's name as the texture loader's messages name it.
    std::string textureRequesterName() const;
    // A "WMS", "MultiWMS" or "NameTemplate" tiled map, whose tiles name the
    // current item as theirs; null after a warning, or without a texture
    // loader after a line to Qt's debug log.
    tavril::CountedPtr<tavril::HierarchicalTiledMap> loadTiledMap(
        const CatalogObject& item, PathRelativeTextureLoader* textureLoader);
    // "Rings", and a globe's `ringSystem`; null after a message.
    tavril::CountedPtr<tavril::PlanetaryRings> loadRingSystem(const CatalogObject& item);
    // "Axes": red, green and blue arrows along x, y and z, of length 1.05
    // times `scale` (1 when missing or not a number). Never fails.
    tavril::CountedPtr<tavril::ArrowGeometry> loadAxesGeometry(const CatalogObject& item);
    // "TimeSwitched": its steps' geometries read by loadGeometry again; null
    // after a message when a step or its geometry is bad. Nesting is bounded
    // by the JSON reader's depth cap.
    tavril::CountedPtr<tavril::TimeSwitchedGeometry> loadTimeSwitchedGeometry(
        const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName);
    // A "Mesh": the shared mesh of `source` placed with the item's own size
    // or scale, rotation and offset; null after a message (none when
    // `source` is missing or the import reported its own).
    tavril::CountedPtr<tavril::MeshInstanceGeometry> loadMeshGeometry(const CatalogObject& item);
    // The mesh of a resolved file path, imported and cleaned up once and then
    // shared; null after the import's messages. Failures are not kept, so the
    // next item naming the file tries again. While the file is read, textures
    // it names resolve against its own directory when texturesNextToMesh(),
    // and the texture loader has them named as the model's (the path).
    tavril::CountedPtr<tavril::MeshGeometry> loadMeshFile(const QString& path);
    // Whether a mesh's textures are looked for beside the mesh file (true)
    // or on the texture search path in force (false, while an ssc catalog loads).
    bool texturesNextToMesh() const { return m_texturesNextToMesh; }
    // "ParticleSystem": its emitters, each with its texture; an emitter that
    // cannot be built is left out after a warning that names it by its place
    // in the list. Null after a message only when `emitters` is missing or no
    // list. A warning says when the emitters together ask for more than a
    // system draws.
    tavril::CountedPtr<tavril::ParticleSystemGeometry> loadParticleSystemGeometry(const CatalogObject& item);
    // The emitter at place `number` of its list (from 1), and its generator:
    // null after the warning "Emitter <number> is left out: " and why. An
    // emitter that can never send out a particle (its endTime not after its
    // startTime) and a disc generator without a radius are built, and warned of.
    tavril::CountedPtr<tavril::ParticleEmitter> loadParticleEmitter(const CatalogObject& item, int number);
    tavril::CountedPtr<tavril::InitialStateGenerator> loadParticleGenerator(
        const CatalogObject& item, int emitterNumber);
    tavril::CountedPtr<tavril::StripParticleGenerator> loadStripGenerator(const CatalogObject& item, int emitterNumber);
    tavril::CountedPtr<tavril::ArcStripParticleGenerator> loadArcStripGenerator(
        const CatalogObject& item, int emitterNumber);
    // "KeplerianSwarm": an orbit list read by its `format`, with the item's
    // colour, opacity, particle size and fade size; null after a message (a
    // file that cannot be read is told by the file reader's own line).
    tavril::CountedPtr<KeplerianSwarm> loadKeplerianSwarmGeometry(const CatalogObject& item);
    // The warning of loadCatalogFile, under the name of the loaded body that
    // asks for the most particles.
    void reportSceneParticleBudget(const CatalogContents& contents, const UniverseCatalog& catalog);
    // "Sensor": a frustum of fixed shape and angles on the body being read
    // (the current item), looking at `target`; null after a message.
    tavril::CountedPtr<tavril::SensorFrustumGeometry> loadSensorGeometry(
        const CatalogObject& item, UniverseCatalog* catalog);
    // "Spice": a frustum shaped by the instrument kernel of `instrName` (a
    // code, or a name the toolkit knows); null after a message, the sensor's
    // own reason when its field of view cannot be read.
    tavril::CountedPtr<SpiceSensor> loadSpiceSensorGeometry(const CatalogObject& item, UniverseCatalog* catalog);
    // The `target` name and `range` both sensor kinds need, the range in km;
    // false after a message.
    bool readSensorTargetAndRange(const CatalogObject& item, double* rangeKm);
    // "Observations": what the SPICE sensor of the body `sensor` saw over the
    // item's groups, computed now, with a sky layer when shown on the sky and
    // a label on the target; null after a message.
    tavril::CountedPtr<StoredSensorObservations> loadObservationsGeometry(
        const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName);
    // Computes one group (`startTime`, `endTime`, `obsRate` in seconds, 60
    // when missing); false after a message, or without one for a refusal
    // that has none.
    bool loadObservationGroup(const CatalogObject& group, StoredSensorObservations* observations);
    // Adds the observations' label to a label set of the sensor's target,
    // stored on the observations body; nothing for a target without an
    // ellipsoid.
    void loadObservationLabels(const QVariant& label, StoredSensorObservations* observations,
        UniverseCatalog* catalog, const QString& bodyName);
    // The SPICE frame of a SPICE sensor geometry, which becomes its body's
    // body frame; null for any other geometry.
    static tavril::CountedPtr<tavril::Frame> sensorFrame(const tavril::Geometry* geometry);
    // Atmosphere files larger than this are not read: a table file is a few
    // megabytes, and the file is read whole.
    static constexpr qint64 MaxAtmosphereFileSize = qint64(256) << 20;
    // Catalogs larger than this are not read: a JSON text is held three
    // times over (bytes, decoded text, comment-free bytes) and then as a
    // tree, an ssc text is read a byte at a time, while real catalogs are
    // far smaller.
    static constexpr qint64 MaxCatalogFileSize = qint64(64) << 20;

    // The `style` of a "Visualizer" item by its `type`: "BodyAxes",
    // "FrameAxes", "BodyDirection" or "Plane"; null after a message (the
    // axes and direction readers write theirs to Qt's debug log).
    tavril::CountedPtr<tavril::Visualizer> loadVisualizerStyle(const CatalogObject& item, UniverseCatalog* catalog);
    // Arrows along the body's own axes, or along its frame's (at opacity 0.3),
    // `size` km long (1 when missing).
    tavril::CountedPtr<tavril::AxesVisualizer> loadBodyAxesVisualizer(const CatalogObject& style);
    tavril::CountedPtr<tavril::AxesVisualizer> loadFrameAxesVisualizer(const CatalogObject& style);
    // An arrow to a body loaded earlier (`target`, exact name). Its messages
    // go to Qt's debug log, but for a target refused above in the same load.
    tavril::CountedPtr<tavril::DirectionVectorVisualizer> loadBodyDirectionVisualizer(
        const CatalogObject& style, UniverseCatalog* catalog);
    // A square grid of side 2 × `size` in the x-y plane of `frame`
    // ("EquatorJ2000" when missing), `gridSubdivision` cells a side (10; 0
    // for the outline only, at most 2³² − 1).
    tavril::CountedPtr<tavril::PlaneVisualizer> loadPlaneVisualizer(
        const CatalogObject& style, UniverseCatalog* catalog);
    // Labels of a "FeatureLabels" item fixed to the body's ellipsoid; null
    // after a message for a bad feature (no feature is kept then), and
    // without one for a body whose geometry is not ellipsoidal.
    tavril::CountedPtr<tavril::Visualizer> loadFeatureLabels(const CatalogObject& item, const tavril::Entity* body);

    // A viewpoint item; null after a message. Centre and reference body are
    // looked up exactly, so they must come from earlier items.
    tavril::CountedPtr<Viewpoint> loadViewpoint(const CatalogObject& item, UniverseCatalog* catalog);
    // An annotation script item with its index built; null after a message.
    tavril::CountedPtr<AnnotationScript> loadAnnotationScript(const CatalogObject& item);

    // A body's information from its item; never null. Problems are reported
    // under the body's item prefix and leave the defaults.
    tavril::CountedPtr<BodyInfo> loadBodyInfo(const CatalogObject& item);
    // The `label` and `trajectoryPlot` styles of a body item; values that do
    // not read leave the defaults, with a warning.
    void loadLabelStyle(BodyInfo* info, const CatalogObject& style);
    void loadTrajectoryPlot(BodyInfo* info, const CatalogObject& style);
    // A plot of the arc's trajectory, attached to the arc's centre under
    // "arc-<body>-<centre>-<arc>"; nothing without a centre or trajectory.
    void loadArcPlot(tavril::Arc* arc, const CatalogObject& style, const QString& bodyName);
    // A `colorScheme` object; null after a message.
    std::unique_ptr<tavril::ColorScheme> loadColorScheme(const CatalogObject& item);
    // An item's optional `colorScheme` value: null without a message when it
    // is no map, and null after warnings when it does not read (the item
    // keeps its default scheme).
    std::unique_ptr<tavril::ColorScheme> loadOptionalColorScheme(const CatalogObject& item);
    // A body's `radiation` object by its `type`; null after a message.
    tavril::CountedPtr<RadiationExposureTable> loadRadiationModel(const CatalogObject& item);
    tavril::CountedPtr<RadiationExposureTable> loadInterpolatedRadiationModel(const CatalogObject& item);

    // The `trajectory` object of an arc by its `type`; null after a message.
    // Nested kinds are bounded by the JSON reader's nesting cap.
    tavril::CountedPtr<tavril::Trajectory> loadTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadFixedPointTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadFixedSphericalTrajectory(const CatalogObject& item);
    // An epoch that does not read is warned of, and the orbit runs from
    // J2000.0. An eccentricity outside 0 to below 1 is warned of: the orbit
    // is built, and keeps the body at its centre.
    tavril::CountedPtr<tavril::Trajectory> loadKeplerianTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadBuiltinTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadInterpolatedStatesTrajectory(const CatalogObject& item);
    // One trajectory per resolved file, with the period of the first item that named it.
    tavril::CountedPtr<tavril::Trajectory> loadChebyshevPolyTrajectory(const CatalogObject& item);
    // Uses the element set received for the item's source and name, else its
    // own lines and requests the source (http and https only).
    tavril::CountedPtr<tavril::Trajectory> loadTleTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadLinearCombinationTrajectory(const CatalogObject& item);
    tavril::CountedPtr<tavril::Trajectory> loadCompositeTrajectory(const CatalogObject& item);
    // A target or centre that no loaded SPK segment names is warned of, and
    // so is a target whose segments are about centres that no chain of
    // segments links to the centre asked; the trajectory is kept, since a
    // later catalog may load its kernel.
    tavril::CountedPtr<tavril::Trajectory> loadSpiceTrajectory(const CatalogObject& item);

    // The `rotationModel` object of an arc by its `type`; null after a message.
    tavril::CountedPtr<tavril::RotationModel> loadRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadFixedRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadFixedEulerRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadUniformRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadBuiltinRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadInterpolatedRotationModel(const CatalogObject& item);
    tavril::CountedPtr<tavril::RotationModel> loadSpiceRotationModel(const CatalogObject& item);

    // A frame object: "BodyFixed", "TwoVector", "Spice" or an inertial frame
    // name as its `type`. Bodies are looked up exactly in the catalog.
    tavril::CountedPtr<tavril::Frame> loadFrame(const CatalogObject& item, UniverseCatalog* catalog);
    // The shared standard frame of that name ("EclipticJ2000", "EquatorJ2000",
    // "EquatorB1950", "ICRF"), or null after a message.
    tavril::CountedPtr<tavril::Frame> loadInertialFrame(const QString& name);
    tavril::CountedPtr<tavril::Frame> loadBodyFixedFrame(const CatalogObject& item, UniverseCatalog* catalog);
    tavril::CountedPtr<tavril::Frame> loadTwoVectorFrame(const CatalogObject& item, UniverseCatalog* catalog);
    tavril::CountedPtr<tavril::Frame> loadSpiceFrame(const CatalogObject& item);
    tavril::CountedPtr<tavril::TwoVectorFrameDirection> loadFrameDirection(
        const CatalogObject& item, UniverseCatalog* catalog);
    // The two relative directions write their messages to Qt's debug log,
    // but for a body refused above in the same load, which goes to the message log.
    tavril::CountedPtr<tavril::TwoVectorFrameDirection> loadRelativePositionDirection(
        const CatalogObject& item, UniverseCatalog* catalog);
    tavril::CountedPtr<tavril::TwoVectorFrameDirection> loadRelativeVelocityDirection(
        const CatalogObject& item, UniverseCatalog* catalog);
    tavril::CountedPtr<tavril::TwoVectorFrameDirection> loadConstantVectorDirection(
        const CatalogObject& item, UniverseCatalog* catalog);

    // Queues the element sets of a source's reply: records of a name line
    // and two element lines, up to the first blank name. An over-long line or
    // too many records stop the reading with a debug line.
    void processTleSet(const QString& source, QTextStream* stream);
    // Keeps each queued set as the latest received for its source and name
    // and updates the trajectories registered under them in place. Returns a
    // line for the catalog message log for each received set that does not
    // read as one: the trajectories under its name keep their elements.
    QStringList applyTleUpdates();
    // The message log line for a source whose reply brought nothing, with
    // the reason (an HTTP status, a limit, a network error): the element-set
    // names registered under it keep the sets their catalogs give. Empty
    // when no name is registered under the source.
    QString tleRefreshFailure(const QString& source, const QString& reason) const;
    // The message log line for the names registered under the source of which
    // no reply from it has brought a set; empty when there are none.
    QString missingTleSets(const QString& source) const;

private:
    enum class MessageKind { Error, Warning };
    void report(MessageKind kind, const QString& message);
    // Receivers of why a value did not read (see requiredDistance) that
    // report `message` followed by the reason: an error for a value the item
    // is left out without, a warning for one whose part (a map, an emitter)
    // the item loads without.
    std::function<void(const QString&)> itemRefusal(const QString& message);
    std::function<void(const QString&)> partRefusal(const QString& message);
    // The warning that an emitter of a particle system, by its place in the
    // list (from 1), is left out of its item: "Emitter <number> is left out: "
    // followed by `message`, when given, and the reason.
    std::function<void(const QString&)> emitterRefusal(int number, const QString& message = QString());
    // The required `period` (a plain number in days) of an orbit or a
    // rotation, which must not be 0; none after `refusal` and the reason.
    std::optional<double> requiredPeriod(const CatalogObject& item, const QString& refusal);
    void reportRepeatedKey(const JsonRepeatedKey& repeat);
    // The warnings of a text table's reader, then its error when it has one.
    void reportTableMessages(const TextTableMessages& messages);
    // The error of a sensor whose `target` names no body defined before it.
    void reportTargetNotFound(const QString& target);
    // Whether the body `name` is missing because an item of the current load
    // that defined it was refused: what names it as its centre, target,
    // observer or body is refused with it, saying so rather than that the
    // name is unknown. A body that names it as its parent loads, saying so.
    bool refusedInThisLoad(const QString& name) const { return m_refusedBodies.contains(name); }

    void loadItem(const QVariantMap& map, UniverseCatalog* catalog, CatalogContents* contents);
    // An arc as messages name it: "arc 2 'cruise'", "arc 2", or for a body
    // item that is its own arc (number 0) "arc 'cruise'" or "the arc".
    static QString arcWords(const CatalogObject& arc, int number);
    // The arc as a message's text names it: arcWords for a body item that is
    // its own arc, else "the arc", since the message log's line names it.
    static QString arcInMessage(const CatalogObject& arc, int number);
    // The warning of loadSpiceTrajectory where no chain of the loaded SPK
    // segments joins the target to the centre, so that every query fails,
    // naming the ids as the item gives them: that no kernel has positions of
    // the target (nor of a centre that no segment names), or else the
    // bodies the kernels give the target about, by the toolkit's names.
    void warnOfSpiceBodiesWithoutData(const QVariant& target, int targetId, const QVariant& center, int centerId);
    // Warns of a SPICE frame that the loaded kernels cannot turn at any time:
    // one they do not define (unless it is known to be defined), or one that
    // spiceFrameFault finds at fault. `subject` names the frame as the item
    // gives it ("fromFrame 'X' of the SPICE rotation model").
    void warnOfUnusableSpiceFrame(const QString& subject, const QString& frameName, bool knownFrame);
    // How the SPICE frame lacks its spacecraft clock, to follow the frame's
    // name: "is a C-kernel frame whose spacecraft clock -77 is not loaded",
    // or "turns with the C-kernel frame 'X', whose ..."; empty when it does not.
    static QString spiceClockGap(const QString& frameName);
    // Why the SPICE frame cannot be turned at any time and what follows, as
    // the rest of a sentence that names it (spiceClockGap's words and more
    // for a missing clock; the frames of a loop; the toolkit's reason for a
    // definition it refuses or a chain longer than it follows); empty when
    // spiceFrameFault finds no fault.
    static QString spiceFrameFaultText(const QString& frameName);
    // The warning of a Spice trajectory whose `center` names another body
    // than its arc's `center`: its positions would be drawn about the wrong
    // body. Silent where either body has no SPICE code to compare. The arc's
    // place in `arcs` (from 1; 0 for a body that is its own arc) says
    // whether the centre is the arc's or the body's.
    void warnOfSpiceCenterMismatch(const CatalogObject& arcItem, int arcNumber, const tavril::Entity* arcCenter,
        const SpiceTrajectory& trajectory);
    void loadBodyItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents);
    void loadVisualizerItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents);
    void loadFeatureLabelItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents);
    void loadViewpointItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents);
    void loadAnnotationScriptItem(const CatalogObject& item, UniverseCatalog* catalog, CatalogContents* contents);
    // The observer and target of a relative direction; false after a debug
    // message, or a message log line for a body refused above.
    bool findDirectionBodies(const CatalogObject& item, UniverseCatalog* catalog, const QString& kind,
        tavril::CountedPtr<tavril::Entity>* observer, tavril::CountedPtr<tavril::Entity>* target);

    // The data, model and texture search paths (the texture loader's own
    // path included) and the textures-next-to-mesh switch are put back when
    // a scope ends, whichever way it ends.
    class SearchPathScope {
    public:
        explicit SearchPathScope(CatalogLoader& loader);
        ~SearchPathScope();
        SearchPathScope(const SearchPathScope&) = delete;
        SearchPathScope& operator=(const SearchPathScope&) = delete;

    private:
        CatalogLoader& m_loader;
        QString m_dataPath;
        QString m_modelPath;
        QString m_texturePath;
        bool m_texturesNextToMesh;
    };

    // The times (TDB seconds) at which the model being read will be
    // evaluated: its arc's span or its composite segment's, else the whole
    // range of simulated time. Readers refuse models that overflow in it.
    struct EvaluationSpan {
        double start;
        double end;
        // The largest |t − epoch| over the span.
        double longestTimeFrom(double epoch) const;
    };
    // Narrows the evaluation span until the scope ends, whichever way it ends.
    class EvaluationSpanScope {
    public:
        EvaluationSpanScope(CatalogLoader& loader, double start, double end);
        ~EvaluationSpanScope();
        EvaluationSpanScope(const EvaluationSpanScope&) = delete;
        EvaluationSpanScope& operator=(const EvaluationSpanScope&) = delete;

    private:
        CatalogLoader& m_loader;
        EvaluationSpan m_saved;
    };

    // The arc of the item's `arcs` list whose messages are reported: its
    // number (from 1; 0 for none) and its words as arcWords gives them.
    struct ArcInLog {
        int number = 0;
        QString words;
    };
    // Makes an arc the one that messages come from until the scope ends.
    class ArcMessagesScope {
    public:
        ArcMessagesScope(CatalogLoader& loader, int number, const QString& words);
        ~ArcMessagesScope();
        ArcMessagesScope(const ArcMessagesScope&) = delete;
        ArcMessagesScope& operator=(const ArcMessagesScope&) = delete;

    private:
        CatalogLoader& m_loader;
        ArcInLog m_saved;
    };

    // While a scope lives, errors are reported as warnings: it reads an
    // optional value whose failure leaves the item loading with a default,
    // which the caller then names in a warning of its own.
    class FallbackScope {
    public:
        explicit FallbackScope(CatalogLoader& loader)
            : m_loader(loader)
        {
            ++loader.m_fallbackDepth;
        }
        ~FallbackScope() { --m_loader.m_fallbackDepth; }
        FallbackScope(const FallbackScope&) = delete;
        FallbackScope& operator=(const FallbackScope&) = delete;

    private:
        CatalogLoader& m_loader;
    };

    // Makes a catalog file the one being read, for the messages reported
    // until the scope ends; a file read at depth 0 starts a load.
    class CurrentFileScope {
    public:
        CurrentFileScope(CatalogLoader& loader, const QString& path, unsigned depth);
        ~CurrentFileScope();
        CurrentFileScope(const CurrentFileScope&) = delete;
        CurrentFileScope& operator=(const CurrentFileScope&) = delete;

    private:
        CatalogLoader& m_loader;
        QString m_savedName;
    };

    // The element-set names registered under the source, sorted.
    QStringList registeredTleNames(const QString& source) const;

    // Counts a file against the per-load cap and the nesting limit; false,
    // after a message, when it may not be read.
    bool admitCatalogFile(unsigned depth);
    // Opens the catalog file that `file` names for reading. False when it is
    // not to be read: after the message `cannotOpen` followed by the reason
    // (none when there is no such file), or after the size message for a
    // file larger than MaxCatalogFileSize; and, without a message, for an
    // empty file where `emptyIsCatalog`, since it holds nothing to read.
    bool openCatalogFile(QFile& file, const QString& cannotOpen, bool emptyIsCatalog);

    tavril::CountedPtr<tavril::Universe> m_universe;
    QMap<QString, tavril::CountedPtr<tavril::Trajectory>> m_builtinTrajectories;
    QMap<QString, tavril::CountedPtr<tavril::RotationModel>> m_builtinRotationModels;
    tavril::CountedPtr<PathRelativeTextureLoader> m_textureLoader;
    QString m_dataSearchPath = QStringLiteral(".");
    QString m_textureSearchPath;
    QString m_modelSearchPath;
    QString m_currentItemName;
    // Open FallbackScopes.
    int m_fallbackDepth = 0;
    EvaluationSpan m_evaluationSpan;
    QHash<QString, TleRecord> m_receivedTleSets;
    QMultiHash<QString, tavril::CountedPtr<TleTrajectory>> m_tleRegistry;
    QList<TleRecord> m_queuedTleSets;
    QSet<QString> m_resourceRequests;
    QHash<QString, tavril::CountedPtr<ChebyshevPolyTrajectory>> m_chebyshevCache;
    QHash<QString, tavril::CountedPtr<tavril::MeshGeometry>> m_meshCache;
    bool m_texturesNextToMesh = true;
    // Off while an ssc catalog loads: its items keep the ssc properties that
    // have no catalog key under their own names.
    bool m_warnUnknownKeys = true;
    // A line of the message log and the file being read when it was reported (empty for none).
    struct LoggedMessage {
        QString file;
        // "Error Item 'Probe'", or empty outside an item.
        QString item;
        QString text;
        // The arcs of the item's list that gave the message, ascending, and
        // the words of the first, which name it while it is the only one.
        QList<int> arcs;
        QString firstArcWords;
    };
    QList<LoggedMessage> m_messages;
    ArcInLog m_currentArc;
    // The lines of the item being read that came from its arcs, by their
    // item prefix and text: one place in m_messages each.
    QHash<QString, int> m_itemArcLines;
    // The folder and name of the file the last load started with, and the
    // name of the file being read; names as the message log shows them.
    QString m_firstFileFolder;
    QString m_firstFileName;
    QString m_currentFileName;
    // Warns of a catalog key whose value does not read (see numberValue).
    const std::function<void(const QString&)> m_warnUnreadable;
    // Arc plots of the body being read, attached once the body is installed.
    struct PendingArcPlot {
        tavril::CountedPtr<tavril::Arc> arc;
        CatalogObject style;
        // The arc as the message log names it.
        ArcInLog place;
    };
    QList<PendingArcPlot> m_pendingArcPlots;

    // Names of the new bodies that items of the current load refused, and
    // that no item has defined since.
    QSet<QString> m_refusedBodies;
    // Files read by the current load, and whether the cap has been reported.
    int m_filesRead = 0;
    bool m_fileCapReported = false;
};
