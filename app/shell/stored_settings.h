#pragma once

#include <QString>
#include <QVariant>

#include <limits>

class QSettings;
class UniverseView;

// Readers of stored values that check what they read. The store keeps no
// types (text in an INI file), and QVariant's own conversions read "nan" and
// "inf" as numbers, "abc" as 0 and "maybe" as true. A key that is absent
// gives its default silently; a value that does not read as the key's type
// (or lies outside the given range) gives the default and one debug line
// naming the key, quoting at most the value's first 100 characters.
// The keys are relative to the store's current group.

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

// Writes the store's changes to its file now. When the file cannot be written
// (it or its folder refuses writing, the disk is full), writes the line "Could
// not save the settings to <file>: <the system's reason>" to the terminal and
// returns it; else an empty text.
QString saveStoredSettings(QSettings& store);
// Stores the value under the key of the application's store at once, for a
// command of the open window: a failure to write shows on the view's status
// line (when there is a view) as well as on the terminal.
void storeSetting(const QString& key, const QVariant& value, UniverseView* view);
