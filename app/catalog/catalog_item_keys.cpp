#include "app/catalog/catalog_item_keys.h"

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

#include <algorithm>
#include <cstdlib>
#include <vector>

using Family = CatalogFamily;

struct CatalogKind {
    // A key whose value is an object of a family, or a list of them.
    struct Nested {
        const char* key;
        Family family;
        // The word for one element of a list ("arc"); null for a single object.
        const char* element;
    };

    Family family;
    // The `type` that chooses this kind; null for the only kind of its family.
    const char* type;
    // The keys its reader takes besides `type` and the nested ones, blank-separated.
    const char* keys;
    std::vector<Nested> nested;
    // Chooses the kind by its `type` instead of `type` above, when not null.
    bool (*selects)(const QString& type) = nullptr;
    // While the object has no `unlessPresent` key, it is itself the one
    // object of the family `inlined` (a body its arc, observations their group).
    const char* unlessPresent = nullptr;
    Family inlined = Family::Catalog;
};

namespace {

using Kind = CatalogKind;
using Nested = CatalogKind::Nested;

bool selectsBody(const QString& type)
{
    return type.isEmpty() || type == QLatin1String("body");
}

bool selectsInertialFrame(const QString& type)
{
    return inertialFrameNamed(type) != nullptr;
}

// The keys of each kind: the ones the unknown-key check knows, and through
// CatalogObject the only ones its reader can read.
const std::vector<Kind>& kinds()
{
    static const auto* table = new std::vector<Kind> {
        { Family::Catalog, nullptr, "name version require spiceKernels items", {} },

        { Family::Item, nullptr, "name class description infoSource mass density visible parent startTime",
            { { "geometry", Family::Geometry, nullptr }, { "label", Family::Label, nullptr },
                { "trajectoryPlot", Family::TrajectoryPlot, nullptr }, { "radiation", Family::Radiation, nullptr },
                { "arcs", Family::Arc, "arc" } },
            selectsBody, "arcs", Family::Arc },
        { Family::Item, "Visualizer", "tag body", { { "style", Family::Style, nullptr } } },
        { Family::Item, "FeatureLabels", "body", { { "features", Family::Feature, "feature" } } },
        { Family::Item, "Viewpoint", "name center reference up azimuth elevation altitude", {} },
        { Family::Item, "AnnotationScript", "name color textPosition textAlignment",
            { { "script", Family::Note, "note" } } },

        { Family::Arc, nullptr, "center arcName endTime",
            { { "trajectory", Family::Trajectory, nullptr }, { "rotationModel", Family::RotationModel, nullptr },
                { "trajectoryFrame", Family::Frame, nullptr }, { "bodyFrame", Family::Frame, nullptr },
                { "intermediateFrame", Family::Frame, nullptr }, { "arcPlot", Family::ArcPlot, nullptr } } },
        { Family::Label, nullptr, "color fadeSize showText", {} },
        { Family::TrajectoryPlot, nullptr, "sampleCount lineWidth duration lead fade color opacity", {} },
        { Family::ArcPlot, nullptr, "color sampleCount duration fade lead", {} },

        { Family::Radiation, "Interpolated", "source radExposureOnTrajectory",
            { { "colorScheme", Family::ColorScheme, nullptr } } },
        { Family::ColorScheme, "RadiationMap", "startValue endValue", {} },
        { Family::ColorScheme, "ResolutionMap", "startValue endValue", {} },
        { Family::ColorScheme, "Custom", "startValue endValue", { { "intervals", Family::Interval, "interval" } } },
        { Family::Interval, nullptr, "color startValue", {} },

        { Family::Trajectory, "FixedPoint", "position", {} },
        { Family::Trajectory, "FixedSpherical", "latitude longitude radius", {} },
        { Family::Trajectory, "Keplerian",
            "semiMajorAxis period eccentricity inclination ascendingNode argumentOfPeriapsis meanAnomaly epoch", {} },
        { Family::Trajectory, "Builtin", "name", {} },
        { Family::Trajectory, "InterpolatedStates", "source", {} },
        { Family::Trajectory, "ChebyshevPoly", "period source", {} },
        { Family::Trajectory, "TLE", "name line1 line2 source", {} },
        { Family::Trajectory, "LinearCombination", "weights period",
            { { "trajectories", Family::Trajectory, "trajectory" } } },
        { Family::Trajectory, "Composite", "startTime", { { "segments", Family::Segment, "segment" } } },
        { Family::Trajectory, "Spice", "target center frame", {} },
        { Family::Segment, nullptr, "endTime", { { "trajectory", Family::Trajectory, nullptr } } },

        { Family::RotationModel, "Fixed", "quaternion inclination ascendingNode meridianAngle", {} },
        { Family::RotationModel, "FixedEuler", "sequence angles", {} },
        { Family::RotationModel, "Uniform", "period epoch inclination ascendingNode meridianAngle", {} },
        { Family::RotationModel, "Builtin", "name", {} },
        { Family::RotationModel, "Interpolated", "source compatibility", {} },
        { Family::RotationModel, "Spice", "fromFrame toFrame", {} },

        { Family::Frame, "BodyFixed", "body compatibility", {} },
        { Family::Frame, "TwoVector", "primaryAxis secondaryAxis",
            { { "primary", Family::Direction, nullptr }, { "secondary", Family::Direction, nullptr } } },
        { Family::Frame, "Spice", "name", {} },
        { Family::Frame, nullptr, "", {}, selectsInertialFrame },
        { Family::Direction, "RelativePosition", "observer target", {} },
        { Family::Direction, "RelativeVelocity", "observer target", {} },
        { Family::Direction, "ConstantVector", "direction", { { "frame", Family::Frame, nullptr } } },

        { Family::Geometry, "Globe", "radius radii emissive specularPower specularColor atmosphere",
            { { "baseMap", Family::TiledMap, nullptr }, { "normalMap", Family::TiledMap, nullptr },
                { "cloudMap", Family::TiledMap, nullptr }, { "ringSystem", Family::RingSystem, nullptr } } },
        { Family::Geometry, "Mesh", "source size scale meshRotation meshOffset", {} },
        { Family::Geometry, "Rings", "innerRadius outerRadius texture", {} },
        { Family::Geometry, "Axes", "scale", {} },
        { Family::Geometry, "TimeSwitched", "", { { "sequence", Family::Step, "step" } } },
        { Family::Geometry, "KeplerianSwarm", "source format color opacity particleSize fadeSize", {} },
        { Family::Geometry, "ParticleSystem", "", { { "emitters", Family::Emitter, "emitter" } } },
        { Family::Geometry, "Sensor",
            "target range shape horizontalFov verticalFov frustumColor frustumBaseColor frustumOpacity gridOpacity "
            "orientation",
            {} },
        { Family::Geometry, "Spice",
            "instrName target range frustumColor frustumBaseColor frustumOpacity gridOpacity footprintOpacity "
            "onlyVisibleDuringObs rangeTracking sideDivisions",
            {} },
        { Family::Geometry, "Observations",
            "sensor label showResWithColor alongTrackDivisions sideDivisions fillInObservations "
            "displayOnCelestialSphere footprintColor footprintOpacity shadowVolumeScaleFactor",
            { { "colorScheme", Family::ColorScheme, nullptr }, { "groups", Family::Group, "group" } }, nullptr,
            "groups", Family::Group },
        { Family::TiledMap, "WMS", "layer levelCount tileSize", {} },
        { Family::TiledMap, "MultiWMS", "baseLayer baseLevelCount detailLayer detailLevelCount tileSize topLayer", {} },
        { Family::TiledMap, "NameTemplate", "template tileSize levelCount tileBorderThickness", {} },
        { Family::RingSystem, nullptr, "innerRadius outerRadius texture", {} },
        { Family::Step, nullptr, "startTime", { { "geometry", Family::Geometry, nullptr } } },
        { Family::Emitter, nullptr,
            "texture spawnRate lifetime startSize endSize startTime endTime velocityVariation trace force colors "
            "emissive phaseAsymmetry",
            { { "generator", Family::Generator, nullptr } } },
        { Family::Generator, "Point", "position velocity", {} },
        { Family::Generator, "Box", "sides center velocity", {} },
        { Family::Generator, "Disc", "radius velocity", {} },
        { Family::Generator, "Strip", "states", {} },
        { Family::Generator, "ArcStrip", "arcs", {} },
        { Family::Group, nullptr, "obsRate startTime endTime", {} },

        { Family::Style, "BodyAxes", "size", {} },
        { Family::Style, "FrameAxes", "size", {} },
        { Family::Style, "BodyDirection", "size target color", {} },
        { Family::Style, "Plane", "size gridSubdivision opacity color", { { "frame", Family::Frame, nullptr } } },
        { Family::Feature, nullptr, "name longitude latitude diameter", {} },
        { Family::Note, nullptr, "startTime endTime duration text lineIndex color", {} },
    };
    return *table;
}

// The keys a kind takes, all of them: its own, `type` when a type chooses
// it, and the nested ones; and the same sorted, for suggestions.
struct TakenKeys {
    QSet<QString> set;
    QStringList sorted;
};

TakenKeys takenKeys(const Kind& kind)
{
    TakenKeys keys;
    keys.sorted = QString::fromLatin1(kind.keys).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (kind.type || kind.selects) {
        keys.sorted.append(QStringLiteral("type"));
    }
    for (const Nested& nested : kind.nested) {
        keys.sorted.append(QLatin1String(nested.key));
    }
    keys.sorted.sort();
    keys.set = QSet<QString>(keys.sorted.cbegin(), keys.sorted.cend());
    return keys;
}

// Built once for the whole table, so that readers on any thread share it.
const TakenKeys& keysOf(const Kind& kind)
{
    static const auto* all = [] {
        auto* keys = new QHash<const Kind*, TakenKeys>();
        for (const Kind& each : kinds()) {
            keys->insert(&each, takenKeys(each));
        }
        return keys;
    }();
    return *all->find(&kind);
}

// The kind of the family whose reader reads the object; null for a type no reader of the family knows.
const Kind* kindOf(Family family, const QVariantMap& object)
{
    // The kinds of each family, in the table's order; built once.
    static const auto* byFamily = [] {
        auto* families = new std::vector<std::vector<const Kind*>>();
        for (const Kind& kind : kinds()) {
            const auto index = std::size_t(kind.family);
            families->resize(std::max(families->size(), index + 1));
            (*families)[index].push_back(&kind);
        }
        return families;
    }();
    static const std::vector<const Kind*> none;
    const auto index = std::size_t(family);
    const std::vector<const Kind*>& candidates = index < byFamily->size() ? (*byFamily)[index] : none;
    if (candidates.size() == 1 && !candidates.front()->type && !candidates.front()->selects) {
        return candidates.front();
    }
    const QString type = object.value(QStringLiteral("type")).toString();
    for (const Kind* kind : candidates) {
        if (kind->selects ? kind->selects(type) : !kind->type || type == QLatin1String(kind->type)) {
            return kind;
        }
    }
    return nullptr;
}

// The only kind of a family that no type chooses.
const Kind& onlyKind(Family family)
{
    const auto& table = kinds();
    return *std::find_if(table.begin(), table.end(), [family](const Kind& kind) { return kind.family == family; });
}

const Nested* nestedEntry(const Kind& kind, const QString& key)
{
    for (const Nested& nested : kind.nested) {
        if (key == QLatin1String(nested.key)) {
            return &nested;
        }
    }
    return nullptr;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn
// one text into the other.
int editDistance(const QString& a, const QString& b)
{
    const int n = a.size();
    const int m = b.size();
    std::vector<std::vector<int>> d(std::size_t(n + 1), std::vector<int>(std::size_t(m + 1)));
    for (int i = 0; i <= n; ++i) {
        d[i][0] = i;
    }
    for (int j = 0; j <= m; ++j) {
        d[0][j] = j;
    }
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            const int substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution });
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[std::size_t(n)][std::size_t(m)];
}

// Keys longer than this are not compared: no known key comes near, and the
// comparison's cost grows with the product of the lengths.
constexpr int MaxComparedKeyLength = 64;

// The known key an unknown one most likely stands for: the same in another
// letter case, else the nearest within one edit (two for keys of eight
// letters or more); empty when none is that near.
QString nearestKey(const QString& key, const std::vector<const QStringList*>& known)
{
    if (key.size() > MaxComparedKeyLength) {
        return QString();
    }
    for (const QStringList* candidates : known) {
        for (const QString& candidate : *candidates) {
            if (candidate.compare(key, Qt::CaseInsensitive) == 0) {
                return candidate;
            }
        }
    }
    const int allowed = key.size() >= 8 ? 2 : key.size() >= 4 ? 1 : 0;
    const QString lower = key.toLower();
    QString nearest;
    int best = allowed + 1;
    for (const QStringList* candidates : known) {
        for (const QString& candidate : *candidates) {
            if (std::abs(candidate.size() - key.size()) > allowed) {
                continue;
            }
            const int distance = editDistance(lower, candidate.toLower());
            if (distance < best) {
                best = distance;
                nearest = candidate;
            }
        }
    }
    return nearest;
}

QString unknownKeyWarning(const QString& key, const QString& where, const std::vector<const QStringList*>& known)
{
    QString warning = QStringLiteral("Unknown key \"%1\" in %2; it is ignored").arg(messageQuote(key), where);
    const QString nearest = nearestKey(key, known);
    if (!nearest.isEmpty()) {
        warning += QStringLiteral(" (did you mean \"%1\"?)").arg(nearest);
    }
    return warning + QLatin1Char('.');
}

// Where an object sits, as its warnings name it: the words are made only
// for a warning, since most objects have none.
struct Place {
    // Null for an item or the catalog, whose messages name it.
    const Place* outer = nullptr;
    // The words of an item or the catalog ("the item").
    QString top;
    // The key or list element word that holds the object, with its number in a list (from 1; 0 for none).
    const char* holder = nullptr;
    int number = 0;
    // The type, when one chose the object's kind.
    QString type;
    // The element of the item's `arcs` list the object is or lies in (from
    // 1; 0 for none), which the message log names: an object's words end
    // there, so that a key that several arcs repeat is warned of in one line.
    int arcNumber = 0;
    bool isArc = false;
};

// "the Keplerian trajectory of the TwoVector bodyFrame", "the item".
QString placeWords(const Place& place)
{
    if (!place.holder) {
        return place.top;
    }
    if (place.isArc) {
        return QStringLiteral("the arc");
    }
    QString words = place.number == 0 ? QStringLiteral("the ") : QString();
    if (!place.type.isEmpty()) {
        words += place.type + QLatin1Char(' ');
    }
    words += QLatin1String(place.holder);
    if (place.number != 0) {
        words += QLatin1Char(' ') + QString::number(place.number);
    }
    // Objects of an item end their names there, and objects of an arc at the
    // arc: the message names the item and the arc.
    if (place.outer && place.outer->holder && !place.outer->isArc) {
        words += QStringLiteral(" of ") + placeWords(*place.outer);
    }
    return words;
}

void checkObject(const QVariantMap& object, const Kind& kind, const Place& place, QList<UnknownKeyWarning>* warnings);

// Checks the object or objects under a nested key.
void checkNested(const Nested& nested, const QVariant& value, const Place& outer, QList<UnknownKeyWarning>* warnings)
{
    const auto check = [&](const QVariantMap& child, int number) {
        if (const Kind* kind = kindOf(nested.family, child)) {
            Place place;
            place.outer = &outer;
            place.holder = number == 0 ? nested.key : nested.element;
            place.number = number;
            if (kind->type || kind->selects) {
                place.type = child.value(QStringLiteral("type")).toString();
            }
            place.isArc = nested.family == Family::Arc && number != 0;
            place.arcNumber = place.isArc ? number : outer.arcNumber;
            checkObject(child, *kind, place, warnings);
        }
    };
    if (!nested.element) {
        if (isMap(value)) {
            check(value.toMap(), 0);
        }
        return;
    }
    if (!isList(value)) {
        return;
    }
    const QVariantList elements = value.toList();
    for (int i = 0; i < elements.size(); ++i) {
        if (isMap(elements[i])) {
            check(elements[i].toMap(), i + 1);
        }
    }
}

void checkObject(const QVariantMap& object, const Kind& kind, const Place& place, QList<UnknownKeyWarning>* warnings)
{
    const TakenKeys& known = keysOf(kind);
    const Kind* inlined = kind.unlessPresent ? &onlyKind(kind.inlined) : nullptr;
    const bool inlines = inlined && !isPresent(object, QLatin1String(kind.unlessPresent));
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString& key = it.key();
        if (known.set.contains(key)) {
            if (const Nested* nested = nestedEntry(kind, key)) {
                checkNested(*nested, it.value(), place, warnings);
            }
        } else if (inlined && keysOf(*inlined).set.contains(key)) {
            if (inlines) {
                if (const Nested* nested = nestedEntry(*inlined, key)) {
                    checkNested(*nested, it.value(), place, warnings);
                }
            } else {
                warnings->append({ QStringLiteral("Key \"%1\" in %2 is not read beside \"%3\"; it is ignored.")
                                       .arg(messageQuote(key), placeWords(place), QLatin1String(kind.unlessPresent)),
                    place.arcNumber });
            }
        } else {
            std::vector<const QStringList*> candidates { &known.sorted };
            if (inlines) {
                candidates.push_back(&keysOf(*inlined).sorted);
            }
            warnings->append({ unknownKeyWarning(key, placeWords(place), candidates), place.arcNumber });
        }
    }
}

} // namespace

QString catalogItemName(const QVariantMap& item)
{
    const QString type = item.value(QStringLiteral("type")).toString();
    const auto named = [&item](const char* key, const QString& words) {
        const QVariant name = item.value(QLatin1String(key));
        return isText(name) ? words.arg(name.toString()) : QString();
    };
    if (type == QLatin1String("Visualizer")) {
        return named("tag", QStringLiteral("Visualizer %1"));
    }
    if (type == QLatin1String("FeatureLabels")) {
        return named("body", QStringLiteral("Feature labels of %1"));
    }
    return named("name", QStringLiteral("%1"));
}

QStringList unknownCatalogKeys(const QVariantMap& catalog)
{
    QList<UnknownKeyWarning> warnings;
    Place place;
    place.top = QStringLiteral("the catalog");
    checkObject(catalog, onlyKind(Family::Catalog), place, &warnings);
    QStringList texts;
    for (const UnknownKeyWarning& warning : warnings) {
        texts.append(warning.text);
    }
    return texts;
}

QList<UnknownKeyWarning> unknownItemKeys(const QVariantMap& item)
{
    QList<UnknownKeyWarning> warnings;
    const Kind* kind = kindOf(Family::Item, item);
    if (!kind) {
        return warnings;
    }
    Place place;
    place.top = kind->type ? QStringLiteral("the %1 item").arg(QLatin1String(kind->type)) : QStringLiteral("the item");
    checkObject(item, *kind, place, &warnings);
    return warnings;
}

namespace {

// The kind as a reader's mistake names it: "a Keplerian (family 9)".
[[maybe_unused]] QString kindWords(const Kind* kind)
{
    if (!kind) {
        return QStringLiteral("no kind");
    }
    return QStringLiteral("a %1 (family %2)")
        .arg(kind->type ? QLatin1String(kind->type) : QLatin1String("object"))
        .arg(int(kind->family));
}

} // namespace

CatalogObject::CatalogObject(CatalogFamily family, const QVariantMap& map)
    : m_kind(kindOf(family, map))
    , m_takenKeys(m_kind ? &keysOf(*m_kind).set : nullptr)
    , m_map(map)
    , m_anyKey(m_kind == nullptr)
{
}

CatalogObject::CatalogObject(const CatalogKind* kind, const QVariantMap& map, bool anyKey)
    : m_kind(kind)
    , m_takenKeys(kind ? &keysOf(*kind).set : nullptr)
    , m_map(map)
    , m_anyKey(anyKey)
{
}

bool CatalogObject::takes(const QString& key) const
{
    if (m_anyKey) {
        return true;
    }
    if (m_takenKeys && m_takenKeys->contains(key)) {
        return true;
    }
    Q_ASSERT_X(false, "CatalogObject",
        qPrintable(QStringLiteral("a reader of %1 asks for \"%2\", which the keys of its kind do not list")
                       .arg(kindWords(m_kind), key)));
    return false;
}

QVariant CatalogObject::value(const QString& key) const
{
    return takes(key) ? m_map.value(key) : QVariant();
}

bool CatalogObject::contains(const QString& key) const
{
    return takes(key) && m_map.contains(key);
}

const QVariantMap& CatalogObject::holding(const QString& key) const
{
    static const auto* none = new QVariantMap();
    return takes(key) ? m_map : *none;
}

CatalogObject CatalogObject::placed(CatalogObject child, const QString& key, const char* elementWord, int number) const
{
    if (!elementWord) {
        child.m_keyPath = keyPath(key);
        child.m_element = m_element;
        return child;
    }
    // The list's key goes without saying: "interval 3" lies in "intervals".
    const QString container = m_keyPath.isEmpty() || m_element.isEmpty()
        ? m_keyPath + m_element
        : m_keyPath + QStringLiteral(" of ") + m_element;
    child.m_element = QStringLiteral("%1 %2").arg(QLatin1String(elementWord)).arg(number)
        + (container.isEmpty() ? QString() : QStringLiteral(" of ") + container);
    return child;
}

QString CatalogObject::keyPath(const QString& key) const
{
    return m_keyPath.isEmpty() ? key : m_keyPath + QLatin1Char('.') + key;
}

CatalogObject CatalogObject::withoutElement() const
{
    CatalogObject object = *this;
    object.m_element.clear();
    return object;
}

std::optional<CatalogObject> CatalogObject::nestedObject(
    const QString& key, const QVariant& value, bool list, int number) const
{
    const QVariantMap map = isMap(value) ? value.toMap() : QVariantMap();
    if (m_anyKey) {
        return placed(CatalogObject(nullptr, map, true), key, list ? "element" : nullptr, number);
    }
    const Nested* nested = m_kind ? nestedEntry(*m_kind, key) : nullptr;
    if (!nested || (nested->element != nullptr) != list) {
        Q_ASSERT_X(false, "CatalogObject",
            qPrintable(QStringLiteral("a reader asks for \"%1\" as %2, which the keys of its kind do not list")
                           .arg(key, list ? QStringLiteral("a list of objects") : QStringLiteral("an object"))));
        return std::nullopt;
    }
    return placed(CatalogObject(nested->family, map), key, nested->element, number);
}

CatalogObject CatalogObject::object(const QString& key) const
{
    const std::optional<CatalogObject> nested = nestedObject(key, m_map.value(key), false, 0);
    return nested ? *nested : CatalogObject(nullptr, QVariantMap(), false);
}

CatalogObject CatalogObject::element(const QString& key, const QVariant& element, int number) const
{
    const std::optional<CatalogObject> nested = nestedObject(key, element, true, number);
    return nested ? *nested : CatalogObject(nullptr, QVariantMap(), false);
}

CatalogObject CatalogObject::inlined() const
{
    if (m_anyKey) {
        return *this;
    }
    if (!m_kind || !m_kind->unlessPresent) {
        Q_ASSERT_X(false, "CatalogObject", "a reader reads an object of a kind that stands for no other as another");
        return CatalogObject(nullptr, QVariantMap(), false);
    }
    const Kind& inlined = onlyKind(m_kind->inlined);
    CatalogObject object(
        &inlined, isPresent(m_map, QLatin1String(m_kind->unlessPresent)) ? QVariantMap() : m_map, false);
    object.m_keyPath = m_keyPath;
    object.m_element = m_element;
    return object;
}
