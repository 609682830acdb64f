#pragma once

#include "app/units/measurement_units.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/planetographic.h"
#include "tavril/scene/calendar_date.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QRegExp>
#include <QString>
#include <QVariant>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <functional>
#include <optional>

namespace tavril {
class InertialFrame;
}

// Conversions of catalog values (numbers with units, colours, dates, vectors,
// quaternions, SPICE ids and axis labels) to the program's units: kilometres,
// seconds, kilograms, radians and TDB seconds since J2000.0. None of them
// writes a message: each reports success through `ok` (which may be null) and
// returns the stated fallback on failure, and the caller says what went wrong.

// The one reading of a catalog number: numbers and numeric text. Text that
// reads as NaN or infinity ("nan", "1e999") is no number, nor is a boolean or
// anything else that does not convert. Failure gives 0.
double catalogNumber(const QVariant& value, bool* ok = nullptr);
// A catalog number truncated to an int, saturating at the int limits.
int catalogInteger(const QVariant& value, bool* ok = nullptr);
// A catalog number in single precision; beyond the float range it is no number.
float catalogFloat(const QVariant& value, bool* ok = nullptr);

// A number with an optional unit symbol ("10 km", " 1e1km ", "1 au") or a
// plain number in the default unit. Symbols are case-sensitive: distances
// "mm", "cm", "m", "km", "au"; durations "ms", "s", "m" (minutes), "h", "d",
// "y" and "a" (Julian years); masses "g", "kg", "Mearth". Without a default
// duration unit a plain number is refused. Failure gives 0.
double parseDistance(const QVariant& value, LengthUnit defaultUnit, bool* ok = nullptr);
double parseDuration(const QVariant& value, std::optional<DurationUnit> defaultUnit, bool* ok = nullptr);
double parseMass(const QVariant& value, MassUnit defaultUnit, bool* ok = nullptr);
std::optional<DurationUnit> durationUnitFromName(const QString& symbol);

double doubleOrDefault(const QVariant& value, double defaultValue);

// A list of exactly two catalog numbers; on failure false and the outputs untouched.
bool parseNumberPair(const QVariant& value, double* first, double* second);

// A colour as red, green, blue and a fourth component 0: a list of three
// numbers taken as they are (not divided by 255; beyond the float range none), "#rrggbb" with exactly six
// hex digits, or one of 18 colour names (any letter case). Anything else
// gives the default, and ok false.
Eigen::Vector4f parseColor(const QVariant& value, const Eigen::Vector4f& defaultColor, bool* ok = nullptr);

// A colour as parseColor reads it, white by default, as a spectrum.
tavril::Spectrum parseColorSpectrum(const QVariant& value);
// A list of exactly three catalog numbers; otherwise (a text that reads as no
// number among them included) (0, 0, 0) and ok false.
Eigen::Vector3d variantToVector3(const QVariant& value, bool* ok = nullptr);
// A list of four catalog numbers w, x, y, z, normalised; otherwise (and for a list
// whose length is zero or beyond the double range, which gives no rotation)
// the identity and ok false.
Eigen::Quaterniond variantToQuaternion(const QVariant& value, bool* ok = nullptr);

// TDB seconds since J2000.0 of a date text ("yyyy-M-d hh:mm" or ISO 8601) or
// of a Julian date given as a double (a catalog writes it with a decimal
// point: the JSON reader gives a whole number as a 64-bit integer, which is
// refused; a 32-bit integer from code is read). A text is TDB ("TDB" may be
// written) unless it ends in "UTC" or carries an ISO zone designator after
// its time: "Z" is UTC, and an offset ("+02:00", "-0530", "+01") is a civil
// time that far from UTC. The fields are read as written, whatever the
// machine's time zone. 64-bit integers, lists, maps, unreadable texts and a
// zone designator with "TDB" fail with 0.
double parseDateValue(const QVariant& value, bool* ok = nullptr);
// The date and time fields of the value as its own time zone reads them, taken as UTC.
tavril::CalendarDate toGregorianDate(const QDateTime& dateTime);
// A UTC date-time with the same fields; a leap second 60 shows as 59.
QDateTime toQDateTime(const tavril::CalendarDate& date);
// The UTC calendar date the displays show for TDB seconds: TDB−TT (up to
// 1.7 ms) comes off before the UTC split, which CalendarDate::utcFromTdbSeconds
// leaves in, so the date is the exact inverse of CalendarDate::toTdbSeconds
// and the overlay's clock and the time panel's fields turn over together.
tavril::CalendarDate displayedUtcDate(double tdbSeconds);
// That date as a message names it, "2031-05-02 17:40:00 UTC", from its own
// fields: the year 0 (1 BC), a year before it ("-1-12-19 ...", about a
// body's default start) and a day of the Julian calendar that the Gregorian
// one lacks read as the displays show them, where QDate has no such day.
QString messageUtcDate(double tdbSeconds);

// Keyed readings for the readers that fall back to a default. A key that is
// absent or null gives `fallback` without a word. A key present with a value
// that does not read as the kind gives `fallback` too, and `warn` (when set)
// receives a warning naming the key and the value: a catalog author learns
// that the value was not used. The kinds read as the functions above do: a
// number as catalogNumber (an int saturates), an angle as a number of degrees
// (returned, and its fallback given, in radians), a length or a duration with
// an optional unit symbol (a plain number in the default unit; kilometres and
// seconds returned), a date as parseDateValue, a colour as parseColor (a
// spectrum's fallback is white), a vector as variantToVector3.
// Every message names the key as `shown` says when its path is given:
// "Cannot read arcPlot.color 'orange' of note 3 as a colour", where the map
// lies inside an item.
using ValueWarning = std::function<void(const QString& message)>;
// A key as a message names it, where the map lies inside an item: its path
// ("arcPlot.color") and the list element it lies in ("note 3", or empty).
struct ShownKey {
    QString path;
    QString element;
};
double numberValue(const QVariantMap& map, const QString& key, double fallback, const ValueWarning& warn,
    const ShownKey& shown = ShownKey());
float floatValue(const QVariantMap& map, const QString& key, float fallback, const ValueWarning& warn,
    const ShownKey& shown = ShownKey());
int integerValue(const QVariantMap& map, const QString& key, int fallback, const ValueWarning& warn,
    const ShownKey& shown = ShownKey());
// An integer limited to [least, most]: a value outside them gives the nearer
// limit, and `warn` receives "<key> '<value>' is outside <least> to <most>;
// using <limit>."
int integerValueWithin(const QVariantMap& map, const QString& key, int fallback, int least, int most,
    const ValueWarning& warn, const ShownKey& shown = ShownKey());
double angleValue(const QVariantMap& map, const QString& key, double fallbackRadians, const ValueWarning& warn,
    const ShownKey& shown = ShownKey());
double distanceValue(const QVariantMap& map, const QString& key, LengthUnit defaultUnit, double fallbackKm,
    const ValueWarning& warn, const ShownKey& shown = ShownKey());
double durationValue(const QVariantMap& map, const QString& key, DurationUnit defaultUnit, double fallbackSeconds,
    const ValueWarning& warn, const ShownKey& shown = ShownKey());
double dateValue(const QVariantMap& map, const QString& key, double fallback, const ValueWarning& warn,
    const ShownKey& shown = ShownKey());
Eigen::Vector4f colorValue(const QVariantMap& map, const QString& key, const Eigen::Vector4f& fallback,
    const ValueWarning& warn, const ShownKey& shown = ShownKey());
tavril::Spectrum colorSpectrumValue(
    const QVariantMap& map, const QString& key, const ValueWarning& warn, const ShownKey& shown = ShownKey());
Eigen::Vector3d vectorValue(const QVariantMap& map, const QString& key, const Eigen::Vector3d& fallback,
    const ValueWarning& warn, const ShownKey& shown = ShownKey());

// Readings of a key the item cannot do without, of the kinds above. A key
// that is absent or null, or whose value does not read, gives none, and
// `refuse` (when set) receives why: "Missing <key>." or "Cannot read <key>
// '<value>' as <kind>." with the kind as the warnings name it, unit symbols
// included, and the key named as `shown` says. A date given as a whole
// number of the program's range is told how to be written: "...; write a
// Julian date with a decimal point: 2463268.0", here and in the warnings.
// Without a default duration unit a plain number does not read.
std::optional<double> requiredNumber(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
// An integer saturating at the int limits.
std::optional<int> requiredInteger(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
// An integer limited as integerValueWithin limits it, with its warning through `warn`.
std::optional<int> requiredIntegerWithin(const QVariantMap& map, const QString& key, int least, int most,
    const ValueWarning& refuse, const ValueWarning& warn, const ShownKey& shown = ShownKey());
std::optional<double> requiredAngle(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
std::optional<double> requiredDistance(const QVariantMap& map, const QString& key, LengthUnit defaultUnit,
    const ValueWarning& refuse, const ShownKey& shown = ShownKey());
std::optional<double> requiredDuration(const QVariantMap& map, const QString& key,
    std::optional<DurationUnit> defaultUnit, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
std::optional<double> requiredDate(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
std::optional<Eigen::Vector3d> requiredVector(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());
std::optional<Eigen::Quaterniond> requiredQuaternion(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown = ShownKey());

// Text from outside the program (a key, a value, a name) as a message quotes
// it: on one line, with each control character, line or paragraph separator,
// format character (zero-width space and joiner, direction mark, embedding,
// override and isolate, byte order mark, soft hyphen, tag), blank Hangul
// filler, blank mark (combining grapheme joiner, Khmer inherent vowel),
// blank braille pattern, lone surrogate and variation selector that selects
// no form of the character before it written as an escape ("\n", "\r",
// "\t", "\u001b", "\u200b", "\U000e0001"), and cut with "..." before the
// first grapheme (what reads as one character: a letter and its accents, an
// emoji sequence, a flag) that would take what it shows past
// kLongestQuotedText characters; a first grapheme longer than that shows
// its first character and the escapes of as many following ones as fit. A
// line break in a key would otherwise write a line of its own into a log, a
// long key fill it, and an invisible character make two keys read the same.
constexpr int kLongestQuotedText = 60;
QString messageQuote(const QString& text);
// The same escapes without the cut, for whole lines and file paths.
QString escapeControlCharacters(const QString& text);

// A catalog value as a message shows it: text as it is, other values as
// JSON, quoted as messageQuote quotes text.
QString catalogValueText(const QVariant& value);
// A key and its value as a message names them: "period '0 h'", or by the
// key's path in its item when that is given: "trajectory.period '0 h'".
QString keyValueText(const QVariantMap& map, const QString& key, const QString& path = QString());
// The kind of a catalog value as a message names it: "text", "a number",
// "a boolean", "a list", "an object" or "null".
QString catalogValueKind(const QVariant& value);

// A SPICE body id: a number, or a name the toolkit knows (bodn2c_c). A failed
// look-up leaves no toolkit error set. False when there is no such body.
bool parseSpiceId(const QVariant& value, int* id);
// Whether the SPICE toolkit knows a frame of that name (namfrm_c), or the
// name is a whole number (a frame code, taken as it is). A failed look-up
// leaves no toolkit error set.
bool isKnownSpiceFrame(const QString& name);
// "x", "+x", ... "-z" (any letter case) as 0 to 5 (see axesAreIndependent).
bool parseAxisLabel(const QString& text, int* axis);
// The global frame of "EclipticJ2000", "EquatorJ2000", "EquatorB1950" or
// "ICRF" (exact letter case); null for any other name.
tavril::InertialFrame* inertialFrameNamed(const QString& name);

// The surface point of an ellipsoid at planetographic coordinates, which the
// catalog values share with the scene library.
using tavril::planetographicToCartesian;
// The rotation by `angle` radians about the x axis.
Eigen::Quaterniond xRotation(double angle);

// Process-wide values.

// Optional blanks, a decimal number (capture 1), optional blanks, an
// optional run of ASCII letters (capture 2), optional blanks.
QRegExp numberWithUnitPattern();

struct OldBodyPath {
    const char* path;
    const char* bodyName;
};
// The body paths of old catalogs and the names that replace them.
inline constexpr OldBodyPath oldBodyPathNames[] = {
    { "Sol", "Sun" },
    { "Sol/Mercury", "Mercury" },
    { "Sol/Venus", "Venus" },
    { "Sol/Earth", "Earth" },
    { "Sol/Mars", "Mars" },
    { "Sol/Jupiter", "Jupiter" },
    { "Sol/Saturn", "Saturn" },
    { "Sol/Uranus", "Uranus" },
    { "Sol/Neptune", "Neptune" },
    { "Sol/Pluto", "Pluto" },
    { "Sol/Earth/Moon", "Moon" },
};
// Old path to body name; empty until the ssc translation first fills it.
QMap<QString, QString>& bodyNameByPath();

// The range of simulated time: 0001-01-01 01:00 TDB to 9999-01-01 00:00 TDB.
double minimumSimulationTime();
double maximumSimulationTime();

// "en-US", for the panels' numbers.
const QLocale& englishLocale();

// Kernel file name and the number of loaded catalogs that use it.
QList<QPair<QString, int>>& spiceKernelUseList();
