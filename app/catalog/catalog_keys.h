#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The strengths in which catalog readers test an item's keys. Contained (the
// key exists) is QVariantMap::contains.

// The key exists with a non-null value.
inline bool isPresent(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it != map.constEnd() && !it->isNull();
}

inline bool isText(const QVariant& value)
{
    return value.userType() == QMetaType::QString;
}

inline bool isMap(const QVariant& value)
{
    return value.userType() == QMetaType::QVariantMap;
}

inline bool isList(const QVariant& value)
{
    return value.userType() == QMetaType::QVariantList;
}

// A JSON number: the reader gives integral literals as 64-bit integers.
inline bool isNumber(const QVariant& value)
{
    const int type = value.userType();
    return type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
}

// Numbers, booleans and any text convert (text that reads as no number then
// counts as 0 or the reader's fallback); lists, maps and null do not.
inline bool isConvertible(const QVariant& value)
{
    return value.canConvert<double>();
}
