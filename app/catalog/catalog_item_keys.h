#pragma once

#include "app/catalog/catalog_keys.h"
#include "app/catalog/catalog_values.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

// The keys that the readers of each kind of catalog object take, so that a
// key no reader takes (a misspelling, a key of another kind) is warned of
// rather than passed over. Keys are case-sensitive, as the readers are.
// The readers read through CatalogObject, which gives them those keys and no
// other, so that the check and the readers cannot disagree.

// The objects the readers read, grouped as the key that holds them chooses a
// reader: within a family the object's `type` chooses the kind.
enum class CatalogFamily {
    Catalog,
    Item,
    Arc,
    Label,
    TrajectoryPlot,
    ArcPlot,
    Radiation,
    ColorScheme,
    Interval,
    Trajectory,
    Segment,
    RotationModel,
    Frame,
    Direction,
    Geometry,
    TiledMap,
    RingSystem,
    Step,
    Emitter,
    Generator,
    Group,
    Style,
    Feature,
    Note,
};

struct CatalogKind;

// A catalog object as its reader reads it (the catalog's top level, an item,
// or an object nested in one), of the kind of its family that its `type`
// chooses. It gives the values of the keys its kind takes and of no other: a
// key the kind does not take reads as absent, as the unknown-key warning
// says, and asking for one is a mistake of the reader that debug builds stop
// at. An object of a type no reader of its family knows gives all it holds,
// which its reader refuses.
class CatalogObject {
public:
    // The map as an object of the family.
    CatalogObject(CatalogFamily family, const QVariantMap& map);

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    // The object's map when its kind takes the key, else an empty map: what
    // the catalog value readers read the key from.
    const QVariantMap& holding(const QString& key) const;

    // The object under a key that holds one ("trajectory"), of the family
    // that the key holds; empty when the value is no object.
    CatalogObject object(const QString& key) const;
    // An element of the list under a key that holds a list ("arcs"), by its
    // place in the list (from 1), as an object of the family the key holds;
    // empty when the element is no object.
    CatalogObject element(const QString& key, const QVariant& element, int number) const;
    // The object read as the one object of the family it stands for while
    // it has no list of them: a body as its arc, observations as their only
    // group. Empty when it has the list, beside which those keys are not read.
    CatalogObject inlined() const;

    bool isEmpty() const { return m_map.isEmpty(); }

    // A key as a message names it by where it sits in its item: the keys
    // that lead to it from the item or from the list element it is in
    // ("label.color", "arcPlot.color"), and that element by its word and
    // number, with where it lies in turn ("arc 2", "interval 3 of
    // radiation.colorScheme"); empty outside a list.
    QString keyPath(const QString& key) const;
    const QString& element() const { return m_element; }
    // The object with the list element it lies in left out of the names of
    // its keys and of the objects in it: for a reader whose messages name
    // the element in their own words ("Emitter 2 is left out"), or whose
    // message log names it (an arc).
    CatalogObject withoutElement() const;

private:
    CatalogObject(const CatalogKind* kind, const QVariantMap& map, bool anyKey);
    // Whether the kind takes the key; a key it does not take stops a debug build.
    bool takes(const QString& key) const;
    // The object placed under this one: by a key, or as element `number` of the list under it.
    CatalogObject placed(CatalogObject child, const QString& key, const char* elementWord, int number) const;
    // The value as an object of the family the key holds, alone or as
    // element `number` of a list; none for a key its kind does not list so.
    std::optional<CatalogObject> nestedObject(const QString& key, const QVariant& value, bool list, int number) const;

    const CatalogKind* m_kind;
    // The keys the kind takes, `type` and the nested ones among them.
    const QSet<QString>* m_takenKeys;
    QVariantMap m_map;
    // A type no reader knows: the reader refuses it with what it holds.
    bool m_anyKey;
    // The keys from the item, or from the list element the object is in, to
    // the object ("radiation.colorScheme"); and that element ("arc 2").
    QString m_keyPath;
    QString m_element;
};

// The strengths and readings of catalog_keys.h and catalog_values.h, of a key
// of an object. Their messages name the key by where it sits in its item
// ("arcPlot.sampleCount", "color ... of note 3").
inline bool isPresent(const CatalogObject& object, const QString& key)
{
    return isPresent(object.holding(key), key);
}

// The key by its path alone: a message that shows it names the list element
// the key lies in in its own words.
inline QString keyValueText(const CatalogObject& object, const QString& key)
{
    return keyValueText(object.holding(key), key, object.keyPath(key));
}

#define CATALOG_OBJECT_READING(reading)                                                                                \
    template <typename... Arguments>                                                                                   \
    auto reading(const CatalogObject& object, const QString& key, Arguments&&... arguments)                            \
    {                                                                                                                  \
        return reading(object.holding(key), key, std::forward<Arguments>(arguments)...,                                \
            ShownKey { object.keyPath(key), object.element() });                                                       \
    }
CATALOG_OBJECT_READING(numberValue)
CATALOG_OBJECT_READING(floatValue)
CATALOG_OBJECT_READING(integerValue)
CATALOG_OBJECT_READING(integerValueWithin)
CATALOG_OBJECT_READING(angleValue)
CATALOG_OBJECT_READING(distanceValue)
CATALOG_OBJECT_READING(durationValue)
CATALOG_OBJECT_READING(dateValue)
CATALOG_OBJECT_READING(colorValue)
CATALOG_OBJECT_READING(colorSpectrumValue)
CATALOG_OBJECT_READING(vectorValue)
CATALOG_OBJECT_READING(requiredNumber)
CATALOG_OBJECT_READING(requiredInteger)
CATALOG_OBJECT_READING(requiredIntegerWithin)
CATALOG_OBJECT_READING(requiredAngle)
CATALOG_OBJECT_READING(requiredDistance)
CATALOG_OBJECT_READING(requiredDuration)
CATALOG_OBJECT_READING(requiredDate)
CATALOG_OBJECT_READING(requiredVector)
CATALOG_OBJECT_READING(requiredQuaternion)
#undef CATALOG_OBJECT_READING

// The name under which messages about an item go: "Visualizer <tag>" for a
// visualizer, "Feature labels of <body>" for a list of feature labels, the
// `name` of any other item; empty when that key's value is not text.
QString catalogItemName(const QVariantMap& item);

// One warning for each key of a catalog's top level that the loader does not take.
QStringList unknownCatalogKeys(const QVariantMap& catalog);

// A warning of a key that no reader takes, and the element of the item's
// `arcs` list the key lies in (from 1; 0 outside the list): the warning
// names the object up to the arc, which the message log names.
struct UnknownKeyWarning {
    QString text;
    int arcNumber = 0;
};

// One warning for each key of an item, and of every object nested in it that
// a reader reads, that the reader of its kind does not take; each names the
// key and the object it sits in ("the Keplerian trajectory", "the
// ConstantVector secondary of the TwoVector bodyFrame"), and suggests the
// known key it most likely stands for. An item or object of a type no reader
// knows, or without the type that selects its reader, is left to that
// reader, with all it holds.
QList<UnknownKeyWarning> unknownItemKeys(const QVariantMap& item);
