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
// A finite number.
double storedDouble(const QSettings& store, const QString& key, double defaultValue);
// A number finite in single precision.
float storedFloat(const QSettings& store, const QString& key, float defaultValue);
