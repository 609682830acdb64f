#pragma once

#include <QString>

#include <limits>

class QSettings;

// Readers of stored values that check what they read. The store keeps no
// types (text in an INI file), and QVariant's own conversions read "nan" and
// "inf" as numbers, "abc" as 0 and "maybe" as true. A key that is absent
// gives its default silently; a value that does not read as the key's type
// (or lies outside the given range) gives the default and one debug line
// naming the key. The keys are relative to the store's current group.

// "true", "false", "1" or "0".
bool storedBool(const QSettings& store, const QString& key, bool defaultValue);
// A base-10 integer within minimum .. maximum.
int storedInt(const QSettings& store, const QString& key, int defaultValue,
    int minimum = std::numeric_limits<int>::min(), int maximum = std::numeric_limits<int>::max());
// A finite number within minimum .. maximum.
double storedDouble(const QSettings& store, const QString& key, double defaultValue,
    double minimum = -std::numeric_limits<double>::max(), double maximum = std::numeric_limits<double>::max());
// A number finite in single precision, within minimum .. maximum.
float storedFloat(const QSettings& store, const QString& key, float defaultValue,
    float minimum = -std::numeric_limits<float>::max(), float maximum = std::numeric_limits<float>::max());
// A text that accepts(text) is true for.
QString storedName(
    const QSettings& store, const QString& key, const QString& defaultValue, bool (*accepts)(const QString& name));
