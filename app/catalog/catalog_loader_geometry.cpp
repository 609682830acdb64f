// The geometry readers of CatalogLoader.

#include "app/catalog/catalog_loader.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"
#include "app/catalog/data_file.h"
#include "app/observations/keplerian_swarm.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/textures/multi_wms_tiled_map.h"
#include "app/textures/name_template_tiled_map.h"
#include "app/textures/path_relative_texture_loader.h"
#include "app/textures/wms_tiled_map.h"
#include "tavril/geometry/arrow_geometry.h"
#include "tavril/geometry/atmosphere.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/planetary_rings.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/data_chunk.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/geometry.h"
#include "tavril/visualizers/mesh_instance_geometry.h"
#include "tavril/visualizers/sensor_frustum_geometry.h"
#include "tavril/visualizers/time_switched_geometry.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::ArrowGeometry;
using tavril::CountedPtr;
using tavril::Geometry;
using tavril::HierarchicalTiledMap;
using tavril::PlanetaryRings;
using tavril::TextureProperties;
using tavril::WorldGeometry;

namespace {

// Level counts and tile sizes a tiled map accepts.
constexpr int MinTiledMapLevels = 1;
// A count outside the range is refused with a warning, so the WMS, MultiWMS and NameTemplate maps
// are built with 1 to 16 levels.
constexpr int MaxTiledMapLevels = 16;
constexpr int MinTileSize = 128;
constexpr int MaxTileSize = 8192;
// One value serves every globe with a cloudMap; loadGlobeGeometry reads no key that would change
// it.
constexpr float CloudAltitude = 6.0f;

// S runs around the globe, so it wraps and the texture's left and right edges meet without a seam.
// T runs from pole to pole, so it is clamped; wrapping there would blend one pole's texels into
// the other. The usage tells colour maps from normal maps.
TextureProperties surfaceTextureProperties(std::int32_t usage)
{
    TextureProperties properties;
    properties.addressS = TextureProperties::Wrap;
    properties.addressT = TextureProperties::Clamp;
    properties.usage = usage;
    return properties;
}

// The reverse of the surface maps: S is clamped so that the two ends of the ring strip do not
// blend into each other, while T repeats.
TextureProperties ringTextureProperties()
{
    TextureProperties properties;
    properties.addressS = TextureProperties::Clamp;
    properties.addressT = TextureProperties::Wrap;
    return properties;
}

// A length that a globe or ring can take: not negative, and finite when
// doubled in single precision (a negative one turns the shape inside out).
bool isUsableLength(double kilometres)
{
    // The test doubles the length because globes are given full axes rather than radii. A length
    // of 2e38 fits a float, but its double, 4e38, does not and is refused. Zero passes, and a NaN
    // fails the first comparison.
    return kilometres >= 0.0 && std::isfinite(float(2.0 * kilometres));
}

void debugLine(const QString& message)
{
    // Without noquote, QDebug would put the text in quotation marks and escape the special
    // characters in it.
    qDebug().noquote() << message;
}

} // namespace

// Chooses the reader by an exact, case-sensitive match on type and passes its result straight
// back; null means that no geometry was built. loadTimeSwitchedGeometry calls this method again
// for the geometry of each step, so the call depth follows the nesting in the catalog. The catalog
// and the body name are handed on just to the readers that take them.
CountedPtr<Geometry> CatalogLoader::loadGeometry(
    const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName)
{
    const QVariant type = item.value(QStringLiteral("type"));
    // A missing type, or one that is no text, goes to the debug output, whereas a text that names
    // no known type is reported as an error at the end.
    if (!isText(type)) {
        debugLine(QStringLiteral("Bad or missing type for geometry."));
        return nullptr;
    }
    const QString kind = type.toString();
    if (kind == QLatin1String("Globe")) {
        return loadGlobeGeometry(item);
    }
    if (kind == QLatin1String("Mesh")) {
        return loadMeshGeometry(item);
    }
    if (kind == QLatin1String("Rings")) {
        // The same reader serves rings that are a geometry of their own and the ringSystem of a
        // globe. It reports errors either way, and the globe's caller softens the outcome.
        return loadRingSystem(item);
    }
    if (kind == QLatin1String("Axes")) {
        return loadAxesGeometry(item);
    }
    if (kind == QLatin1String("TimeSwitched")) {
        return loadTimeSwitchedGeometry(item, catalog, bodyName);
    }
    if (kind == QLatin1String("KeplerianSwarm")) {
        return loadKeplerianSwarmGeometry(item);
    }
    if (kind == QLatin1String("ParticleSystem")) {
        return loadParticleSystemGeometry(item);
    }
    if (kind == QLatin1String("Sensor")) {
        return loadSensorGeometry(item, catalog);
    }
    if (kind == QLatin1String("Spice")) {
        return loadSpiceSensorGeometry(item, catalog);
    }
    if (kind == QLatin1String("Observations")) {
        return loadObservationsGeometry(item, catalog, bodyName);
    }
    reportError(QStringLiteral("Unknown type '%1' for geometry.").arg(messageQuote(kind)));
    return nullptr;
}

// Size comes first: a radius or radii that cannot be used refuses the globe before anything is
// built. After that, a specularPower that isConvertible rejects is the one further reason to
// return null. Maps, atmosphere and rings are extras, and the globe is returned without those that
// fail.
CountedPtr<WorldGeometry> CatalogLoader::loadGlobeGeometry(const CatalogObject& item)
{
    // A radius that does not read refuses the globe, as bad radii do: a
    // globe of radius 0 would load invisible.
    const QString radiiRefusal = QStringLiteral("Invalid radii given for globe geometry.");
    Eigen::Vector3d semiAxes = Eigen::Vector3d::Zero();
    // Remembers which of the two keys gave the size, so that the shared range check below can
    // quote the right one.
    QString sizeKey;
    if (isPresent(item, QStringLiteral("radius"))) {
        // When both keys are given, radius wins and radii is not read.
        sizeKey = QStringLiteral("radius");
        const std::optional<double> radius
            = requiredDistance(item, sizeKey, LengthUnit::Kilometer, itemRefusal(radiiRefusal));
        if (!radius) {
            return nullptr;
        }
        semiAxes.setConstant(*radius);
    } else if (item.contains(QStringLiteral("radii"))) {
        sizeKey = QStringLiteral("radii");
        // radii is read as a plain vector with no length unit passed in, while radius goes through
        // requiredDistance with kilometres as its unit.
        const std::optional<Eigen::Vector3d> radii = requiredVector(item, sizeKey, itemRefusal(radiiRefusal));
        if (!radii) {
            return nullptr;
        }
        semiAxes = *radii;
    }
    if (!isUsableLength(semiAxes.x()) || !isUsableLength(semiAxes.y()) || !isUsableLength(semiAxes.z())) {
        // itemRefusal turns the opening sentence into a callable that takes the detail. The same
        // sentence was handed to the reading calls above, so an unreadable size and one out of
        // range are reported with the same opening.
        itemRefusal(radiiRefusal)(keyValueText(item, sizeKey) + QStringLiteral(" is negative or too large."));
        return nullptr;
    }

    auto globe = tavril::makeCounted<WorldGeometry>();
    // The globe takes full axes, not semi-axes: a radius of 6000 becomes an axis of 12000. The
    // multiplication is done in double precision, and the range check above has made sure that the
    // result fits a float.
    globe->setEllipsoidAxes((semiAxes * 2.0).cast<float>());

    // May be null. Maps are then skipped: the text branches test for it, and loadTiledMap returns
    // null.
    PathRelativeTextureLoader* textureLoader = m_textureLoader.get();
    const QVariant baseMap = item.value(QStringLiteral("baseMap"));
    // A text names a single image and an object describes a tiled map. A value of another kind
    // sets no base map and raises no message here.
    if (isText(baseMap)) {
        if (textureLoader) {
            globe->setBaseMap(loadItemTexture(baseMap, surfaceTextureProperties(TextureProperties::ColorTexture)));
        }
    } else if (isMap(baseMap)) {
        if (const CountedPtr<HierarchicalTiledMap> tiled
            = loadTiledMap(item.object(QStringLiteral("baseMap")), textureLoader)) {
            // The local counted pointer ends with this if statement, so the map lives on through
            // the reference that the globe holds.
            globe->setBaseMap(tiled.get());
        }
    }

    const QVariant normalMap = item.value(QStringLiteral("normalMap"));
    if (isText(normalMap)) {
        if (textureLoader) {
            // A single-image normal map is loaded as CompressedNormalMap whatever its file name,
            // whereas a NameTemplate map gets that usage by its extension.
            globe->setNormalMap(
                loadItemTexture(normalMap, surfaceTextureProperties(TextureProperties::CompressedNormalMap)));
        }
    } else if (isMap(normalMap)) {
        if (const CountedPtr<HierarchicalTiledMap> tiled
            = loadTiledMap(item.object(QStringLiteral("normalMap")), textureLoader)) {
            globe->setNormalMap(tiled.get());
        }
    }

    const QVariant emissive = item.value(QStringLiteral("emissive"));
    // The type is tested first because QVariant::toBool would also accept numbers and texts,
    // turning a text such as "no" into true.
    if (emissive.userType() == QMetaType::Bool) {
        globe->setEmissive(emissive.toBool());
    }

    const QVariant specularPower = item.value(QStringLiteral("specularPower"));
    float power = 0.0f;
    if (isPresent(item, QStringLiteral("specularPower"))) {
        // Refuses the whole globe, unlike a text that does not read as a number, which merely
        // leaves the highlight off.
        if (!isConvertible(specularPower)) {
            reportError(QStringLiteral("Invalid specular power given for globe geometry."));
            return nullptr;
        }
        // A text that does not read counts as 0, with a warning.
        power = floatValue(item, QStringLiteral("specularPower"), 0.0f, m_warnUnreadable);
    }
    // Black stands for no highlight and stays when specularColor is missing. White is the fallback
    // handed to colorValue for a key that is present.
    Eigen::Vector4f color = Eigen::Vector4f::Zero();
    if (isPresent(item, QStringLiteral("specularColor"))) {
        color = colorValue(
            item, QStringLiteral("specularColor"), Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f), m_warnUnreadable);
    }
    // A highlight needs both a colour that is not black and a power above 0; otherwise the globe
    // keeps its own defaults for both. The tolerance of 0 makes the test exact, so even a colour
    // of (0, 0, 0.001) counts as given.
    if (!color.head<3>().isZero(0.0f) && power > 0.0f) {
        globe->specularColor = tavril::Spectrum(color.x(), color.y(), color.z());
        globe->specularPower = power;
    }

    // Without a texture loader the whole block is skipped, altitude included. With one, the
    // altitude is set even if the tiled map could not be built.
    if (isPresent(item, QStringLiteral("cloudMap")) && textureLoader) {
        const QVariant cloudMap = item.value(QStringLiteral("cloudMap"));
        if (isText(cloudMap)) {
            globe->setCloudMap(loadItemTexture(cloudMap, surfaceTextureProperties(TextureProperties::ColorTexture)));
        } else if (isMap(cloudMap)) {
            if (const CountedPtr<HierarchicalTiledMap> tiled
                = loadTiledMap(item.object(QStringLiteral("cloudMap")), textureLoader)) {
                globe->setCloudMap(tiled.get());
            }
        }
        globe->cloudAltitude = CloudAltitude;
    }

    const QVariant atmosphere = item.value(QStringLiteral("atmosphere"));
    if (isText(atmosphere)) {
        const QString path = resolveDataFileName(atmosphere.toString());
        std::vector<unsigned char> bytes;
        // Filled by whichever stage fails: readDataFile when the file cannot be read, or the table
        // reader's text once the bytes are in. The warning below can therefore quote it in both
        // cases.
        QString reason;
        CountedPtr<tavril::Atmosphere> loaded;
        if (readDataFile(path, MaxAtmosphereFileSize, bytes, reason)) {
            // The chunk takes over the buffer, so bytes must not be used after this line.
            const auto chunk = tavril::makeCounted<tavril::DataChunk>(std::move(bytes));
            std::string tableReason;
            loaded = tavril::Atmosphere::loadAtmScat(*chunk, &tableReason);
            reason = QString::fromStdString(tableReason);
        }
        if (loaded) {
            globe->setAtmosphere(loaded.get());
        } else {
            reportWarning(QStringLiteral("Atmosphere file %1 not loaded: %2; the globe is loaded without an atmosphere")
                              .arg(path, reason));
        }
    }

    if (isPresent(item, QStringLiteral("ringSystem"))) {
        const QVariant rings = item.value(QStringLiteral("ringSystem"));
        // loadRingSystem reports its failures as errors, since it also reads rings that stand
        // alone. The scope covers that call and the warning after it, because here a failure costs
        // the globe its rings and not its loading.
        const FallbackScope fallback(*this);
        // A ringSystem that is no object gives null without calling the reader and ends in the
        // same warning as rings that failed to load.
        const CountedPtr<PlanetaryRings> ringSystem
            = isMap(rings) ? loadRingSystem(item.object(QStringLiteral("ringSystem"))) : nullptr;
        if (ringSystem) {
            globe->setRingSystem(ringSystem.get());
        } else {
            reportWarning(QStringLiteral("Error in definition of ringSystem; the globe is loaded without rings"));
        }
    }
    return globe;
}

// Asks the loader for the texture under its UTF-8 name and then records the current item as its
// requester, unless no item name is set. The result is a raw pointer, null when there is no
// loader; callers hand it on to the geometry that uses it.
tavril::TextureMap* CatalogLoader::loadItemTexture(const QVariant& name, const TextureProperties& properties)
{
    if (!m_textureLoader) {
        return nullptr;
    }
    tavril::TextureMap* texture = m_textureLoader->loadTexture(name.toString().toUtf8().toStdString(), properties);
    if (!m_currentItemName.isEmpty()) {
        m_textureLoader->setTextureRequester(texture, textureRequesterName());
    }
    return texture;
}

std::string CatalogLoader::textureRequesterName() const
{
    // The name goes through messageQuote, as other catalog texts do before they are put into a
    // message.
    return messageQuote(m_currentItemName).toUtf8().toStdString();
}

// All three keys are checked for presence before a value is read, so a missing texture is reported
// ahead of a bad radius. Each failure returns null after a report, and loadGlobeGeometry then goes
// on without rings.
CountedPtr<PlanetaryRings> CatalogLoader::loadRingSystem(const CatalogObject& item)
{
    if (!isPresent(item, QStringLiteral("innerRadius"))) {
        reportError(QStringLiteral("innerRadius missing for ring system"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("outerRadius"))) {
        reportError(QStringLiteral("outerRadius missing for ring system"));
        return nullptr;
    }
    if (!isPresent(item, QStringLiteral("texture"))) {
        reportError(QStringLiteral("texture missing for ring system"));
        return nullptr;
    }
    // Reads one radius in kilometres and applies the same limit as for globes. Both ways to fail
    // use the caller's refusal sentence: requiredDistance reports a value that does not read, and
    // the lambda one that is out of range.
    const auto ringRadius = [this, &item](const QString& key, const QString& refusal) -> std::optional<double> {
        const std::optional<double> radius = requiredDistance(item, key, LengthUnit::Kilometer, itemRefusal(refusal));
        if (radius && !isUsableLength(*radius)) {
            itemRefusal(refusal)(keyValueText(item, key) + QStringLiteral(" is negative or too large."));
            return std::nullopt;
        }
        return radius;
    };
    const std::optional<double> inner
        = ringRadius(QStringLiteral("innerRadius"), QStringLiteral("Bad value for inner radius of ring system"));
    if (!inner) {
        return nullptr;
    }
    const std::optional<double> outer
        = ringRadius(QStringLiteral("outerRadius"), QStringLiteral("Bad value for outer radius of ring system"));
    if (!outer) {
        return nullptr;
    }
    // The radii are not swapped: an innerRadius of 140000 with an outerRadius of 75000 is built in
    // that order, after the warning. Equal radii pass without one.
    if (*inner > *outer) {
        reportWarning(QStringLiteral("%1 is beyond %2: the rings are loaded as written, their texture running from "
                                     "the outer edge in; write the smaller radius as innerRadius.")
                          .arg(keyValueText(item, QStringLiteral("innerRadius")),
                              keyValueText(item, QStringLiteral("outerRadius"))));
    }
    auto rings = tavril::makeCounted<PlanetaryRings>(float(*inner), float(*outer));
    // The catalog must name a texture even when there is no loader; the rings are then built
    // without one.
    if (m_textureLoader) {
        rings->setTexture(loadItemTexture(item.value(QStringLiteral("texture")), ringTextureProperties()));
    }
    return rings;
}

// The proportions of the arrows are fixed here, and the catalog can change just their scale, which
// is 1 when it is not given. This reader has no refusal, so its result is not null.
CountedPtr<ArrowGeometry> CatalogLoader::loadAxesGeometry(const CatalogObject& item)
{
    auto arrows = tavril::makeCounted<ArrowGeometry>(1.0f, 0.005f, 0.05f, 0.01f);
    arrows->setVisibleArrows(ArrowGeometry::AllArrows);
    arrows->setScale(floatValue(item, QStringLiteral("scale"), 1.0f, m_warnUnreadable));
    return arrows;
}

// Builds the steps in the order of the list. An entry that is no object is left out, but a step
// without a readable startTime, or with a geometry that fails to load, refuses the whole sequence.
// Steps out of time order are warned of and still added, and an empty list gives a geometry
// without steps.
CountedPtr<tavril::TimeSwitchedGeometry> CatalogLoader::loadTimeSwitchedGeometry(
    const CatalogObject& item, UniverseCatalog* catalog, const QString& bodyName)
{
    if (!isPresent(item, QStringLiteral("sequence"))) {
        reportError(QStringLiteral("Sequence is missing from time switched geometry"));
        return nullptr;
    }
    const QVariant sequence = item.value(QStringLiteral("sequence"));
    if (!isList(sequence)) {
        reportError(QStringLiteral("Sequence in time switched geometry must be an array"));
        return nullptr;
    }
    auto switched = tavril::makeCounted<tavril::TimeSwitchedGeometry>();
    const QVariantList entries = sequence.toList();
    // The step added last, counted from 1, and its start.
    int previousNumber = 0;
    // A placeholder built from an empty value. It is not quoted in a message, because
    // previousNumber is still 0 until a real step has replaced it.
    CatalogObject previousStep = item.element(QStringLiteral("sequence"), QVariant(), 0);
    double previousStart = 0.0;
    for (int index = 0; index < entries.size(); ++index) {
        const QVariant& entry = entries[index];
        if (!isMap(entry)) {
            reportWarning(QStringLiteral("Invalid entry in time switched geometry sequence; the entry is left out"));
            continue;
        }
        // The number is the entry's place in the list, counting entries that were left out. If the
        // second of three entries is no object, the third is still step 3 and is compared with
        // step 1.
        const CatalogObject step = item.element(QStringLiteral("sequence"), entry, index + 1);
        if (!isPresent(step, QStringLiteral("startTime"))) {
            reportError(QStringLiteral("Step in time switched geometry is missing startTime"));
            return nullptr;
        }
        const std::optional<double> startTime = requiredDate(step, QStringLiteral("startTime"),
            itemRefusal(QStringLiteral("Invalid startTime specified in time switched geometry")));
        if (!startTime) {
            return nullptr;
        }
        // Stays null when the step has no geometry or one that is no object. Such a step is still
        // added below, so its start time ends the step before it.
        CountedPtr<Geometry> geometry;
        const QVariant member = step.value(QStringLiteral("geometry"));
        if (isMap(member)) {
            // Goes back through the full choice of types, so a step can hold any geometry that
            // loadGeometry reads, another time switched one included.
            geometry = loadGeometry(step.object(QStringLiteral("geometry")), catalog, bodyName);
            if (!geometry) {
                return nullptr;
            }
        }
        // A step is shown until the next one starts: one that starts no earlier never is.
        if (previousNumber > 0 && !(*startTime > previousStart)) {
            reportWarning(
                QStringLiteral("Step %1 of the time switched sequence: %2 is not after step %3's %4; steps "
                               "must come in time order, and step %3 is never shown.")
                    .arg(QString::number(index + 1), keyValueText(step, QStringLiteral("startTime")),
                        QString::number(previousNumber), keyValueText(previousStep, QStringLiteral("startTime"))));
        }
        // Updated even after the warning, so each step is compared with the one just before it and
        // not with the latest start so far. With starts 10, 5 and 7, step 2 is warned of and step
        // 3 is not, since 7 is after 5.
        previousNumber = index + 1;
        previousStep = step;
        previousStart = *startTime;
        switched->addGeometry(*startTime, geometry.get());
    }
    return switched;
}

// Reads and checks every value a map needs before building it, and returns null at the first one
// that fails. Messages are warnings or part refusals, because the caller keeps the globe. The maps
// are given the loader as a raw pointer and use it for their tiles.
CountedPtr<HierarchicalTiledMap> CatalogLoader::loadTiledMap(
    const CatalogObject& item, PathRelativeTextureLoader* textureLoader)
{
    // The globe loads without a map that cannot be built, after a warning.
    const QString type = item.value(QStringLiteral("type")).toString();
    // The type is checked before the loader, so a misspelt type is reported even when no map could
    // be built anyway.
    if (type != QLatin1String("WMS") && type != QLatin1String("MultiWMS") && type != QLatin1String("NameTemplate")) {
        partRefusal(QStringLiteral("Unknown tiled map type."))(
            keyValueText(item, QStringLiteral("type")) + QStringLiteral(" is none of WMS, MultiWMS and NameTemplate."));
        return nullptr;
    }
    if (!textureLoader) {
        // The maps fetch every tile through the loader, and a name template
        // takes its search path from it.
        debugLine(QStringLiteral("No texture loader: tiled map of type %1 not built.").arg(type));
        return nullptr;
    }
    // Tells a missing name from one that is no text, with a different detail for each. An empty
    // text is accepted, which the MultiWMS branch relies on for its detail layer.
    const auto layerName = [this, &item](const QString& key, const QString& refusal) -> std::optional<QString> {
        const QVariant value = item.value(key);
        if (!isText(value)) {
            partRefusal(refusal)(isPresent(item, key) ? keyValueText(item, key) + QStringLiteral(" is no text.")
                                                      : QStringLiteral("Missing %1.").arg(item.keyPath(key)));
            return std::nullopt;
        }
        return value.toString();
    };
    // The lambdas for levels and tile size keep the limits in one place, so the three map types
    // differ just in the key and the refusal sentence.
    const auto levels = [this, &item](const QString& key, const QString& refusal) {
        return requiredIntegerWithin(
            item, key, MinTiledMapLevels, MaxTiledMapLevels, partRefusal(refusal), m_warnUnreadable);
    };
    const auto tileSize = [this, &item](const QString& refusal) {
        return requiredIntegerWithin(
            item, QStringLiteral("tileSize"), MinTileSize, MaxTileSize, partRefusal(refusal), m_warnUnreadable);
    };

    if (type == QLatin1String("WMS")) {
        const std::optional<QString> layer
            = layerName(QStringLiteral("layer"), QStringLiteral("Bad or missing layer name for WMS tiled texture"));
        if (!layer) {
            return nullptr;
        }
        const std::optional<int> levelCount
            = levels(QStringLiteral("levelCount"), QStringLiteral("Bad or missing level count for WMS tiled texture"));
        if (!levelCount) {
            return nullptr;
        }
        const std::optional<int> size = tileSize(QStringLiteral("Bad or missing tileSize for WMS tiled texture"));
        if (!size) {
            return nullptr;
        }
        // The tile size comes before the level count. Both are int, so swapping them would compile
        // and build a wrong map.
        auto map = tavril::makeCounted<WMSTiledMap>(textureLoader, *layer, *size, *levelCount);
        map->setRequester(textureRequesterName());
        return map;
    }

    if (type == QLatin1String("MultiWMS")) {
        const std::optional<QString> baseLayer = layerName(
            QStringLiteral("baseLayer"), QStringLiteral("Bad or missing base layer name for MultiWMS tiled texture"));
        if (!baseLayer) {
            return nullptr;
        }
        const std::optional<int> baseLevels = levels(QStringLiteral("baseLevelCount"),
            QStringLiteral("Bad or missing base level count for MultiWMS tiled texture"));
        if (!baseLevels) {
            return nullptr;
        }
        // An empty name stands for no detail layer, whether detailLayer is missing or given as an
        // empty text. detailLevelCount is not read in that case.
        QString detailName;
        if (isPresent(item, QStringLiteral("detailLayer"))) {
            const std::optional<QString> detailLayer = layerName(
                QStringLiteral("detailLayer"), QStringLiteral("Bad detail layer name for MultiWMS tiled texture"));
            if (!detailLayer) {
                return nullptr;
            }
            detailName = *detailLayer;
        }
        int detailLevels = 0;
        if (!detailName.isEmpty()) {
            const std::optional<int> given = levels(QStringLiteral("detailLevelCount"),
                QStringLiteral("Bad or missing detail level count for MultiWMS tiled texture"));
            if (!given) {
                return nullptr;
            }
            detailLevels = *given;
        }
        const std::optional<int> size = tileSize(QStringLiteral("Bad or missing tileSize for MultiWMS tiled texture"));
        if (!size) {
            return nullptr;
        }
        // The top layer is optional: a missing value, or one that is no text, gives an empty
        // pattern and no message.
        const QVariant topLayer = item.value(QStringLiteral("topLayer"));
        const QString topPattern = isText(topLayer) ? topLayer.toString() : QString();
        // The deeper of the two counts: 5 base levels with 9 detail levels give 9, and 8 with 6
        // give 8. Without a detail layer the detail count is 0, so the base count stands.
        const int totalLevels = std::max(detailLevels, *baseLevels);
        auto map = tavril::makeCounted<MultiWMSTiledMap>(
            textureLoader, topPattern, *baseLayer, *baseLevels, detailName, totalLevels, *size);
        map->setRequester(textureRequesterName());
        return map;
    }

    // Just NameTemplate gets this far: the check at the top refused unknown types, and the two
    // branches above return in every case.
    if (!isPresent(item, QStringLiteral("template"))) {
        reportWarning(QStringLiteral("Missing template for NameTemplate tiled texture"));
        return nullptr;
    }
    const std::optional<int> size = tileSize(QStringLiteral("Bad or missing tileSize for NameTemplate tiled texture"));
    if (!size) {
        return nullptr;
    }
    const std::optional<int> levelCount
        = levels(QStringLiteral("levelCount"), QStringLiteral("Bad or missing level count for NameTemplate tiled texture"));
    if (!levelCount) {
        return nullptr;
    }
    float border = 0.0f;
    if (isPresent(item, QStringLiteral("tileBorderThickness"))) {
        const QString refusal = QStringLiteral("NameTemplate tiled texture has invalid border thickness.");
        // A negative thickness is accepted, since the check below limits the magnitude and not the
        // sign.
        const std::optional<double> thickness
            = requiredNumber(item, QStringLiteral("tileBorderThickness"), partRefusal(refusal));
        if (!thickness) {
            return nullptr;
        }
        // Checked while the value is still a double, because a magnitude such as 1e39 has no
        // finite float to be narrowed to.
        if (std::fabs(*thickness) > std::numeric_limits<float>::max()) {
            partRefusal(refusal)(keyValueText(item, QStringLiteral("tileBorderThickness")) + QStringLiteral(" is too large."));
            return nullptr;
        }
        border = float(*thickness);
    }
    // Tiles are drawn at three fifths of their size in texels.
    const int reducedTileSize = 3 * *size / 5;
    const QString templateText = item.value(QStringLiteral("template")).toString();
    const QStringList markers = { QStringLiteral("%level"), QStringLiteral("%column"), QStringLiteral("%row") };
    // One marker is enough to avoid the warning. A template with none still builds a map, as the
    // message says.
    if (std::none_of(
            markers.cbegin(), markers.cend(), [&](const QString& marker) { return templateText.contains(marker); })) {
        reportWarning(keyValueText(item, QStringLiteral("template"))
            + QStringLiteral(" has none of %level, %column and %row: every tile of the map is that one file."));
    }
    // The search path is joined on now, so a later setSearchPath on the loader does not change the
    // template this map was given.
    const std::string prefixed = textureLoader->searchPath() + "/" + templateText.toUtf8().toStdString();
    // The map gets the reduced size and not the one in the catalog: 512 gives 3 * 512 / 5 = 307 in
    // whole numbers. Multiplying first matters, since 3 / 5 alone would be 0.
    auto map = tavril::makeCounted<NameTemplateTiledMap>(textureLoader, prefixed, reducedTileSize, *levelCount);
    map->setRequester(textureRequesterName());
    map->setBorder(border);
    // A lower-case copy for comparing the ending, so that .DDS counts too; the template itself
    // keeps its case for file systems that tell cases apart.
    const QString lower = templateText.toLower();
    if (lower.endsWith(QLatin1String(".dds")) || lower.endsWith(QLatin1String(".dxt5nm"))) {
        // The usage follows the file ending and not the key the map was found under, which this
        // method is not told. Templates with other endings keep the map's own default.
        map->setTextureUsage(TextureProperties::CompressedNormalMap);
    }
    return map;
}
