#include "app/catalog/catalog_values.h"

#include "app/catalog/catalog_keys.h"
#include "common/constants.h"
#include "spice/SpiceUsr.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/saturating_cast.h"

#include <QDate>
#include <QJsonDocument>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

template <typename Unit> struct UnitSymbol {
    const char* symbol;
    Unit unit;
};

constexpr UnitSymbol<LengthUnit> kLengthSymbols[] = {
    { "mm", LengthUnit::Millimeter },
    { "cm", LengthUnit::Centimeter },
    { "m", LengthUnit::Meter },
    { "km", LengthUnit::Kilometer },
    { "au", LengthUnit::AstronomicalUnit },
};

constexpr UnitSymbol<DurationUnit> kDurationSymbols[] = {
    { "ms", DurationUnit::Millisecond },
    { "s", DurationUnit::Second },
    { "m", DurationUnit::Minute },
    { "h", DurationUnit::Hour },
    { "d", DurationUnit::Day },
    { "y", DurationUnit::JulianYear },
    { "a", DurationUnit::JulianYear },
};

constexpr UnitSymbol<MassUnit> kMassSymbols[] = {
    { "g", MassUnit::Gram },
    { "kg", MassUnit::Kilogram },
    { "Mearth", MassUnit::EarthMass },
};

template <typename Unit, std::size_t N>
std::optional<Unit> unitFromSymbol(const UnitSymbol<Unit> (&table)[N], const QString& symbol)
{
    for (const auto& entry : table) {
        if (symbol == QLatin1String(entry.symbol)) {
            return entry.unit;
        }
    }
    return std::nullopt;
}

void setOk(bool* ok, bool value)
{
    if (ok) {
        *ok = value;
    }
}

// The number and unit of a value, before conversion: text must match the
// number-with-unit pattern; other values are plain numbers.
template <typename Unit, std::size_t N>
bool readNumberWithUnit(
    const QVariant& value, const UnitSymbol<Unit> (&table)[N], std::optional<Unit> defaultUnit, double* number, Unit* unit)
{
    std::optional<Unit> chosen = defaultUnit;
    if (isText(value)) {
        QRegExp pattern = numberWithUnitPattern();
        if (!pattern.exactMatch(value.toString())) {
            return false;
        }
        bool ok = false;
        *number = catalogNumber(pattern.cap(1), &ok);
        if (!ok) {
            return false;
        }
        const QString symbol = pattern.cap(2);
        if (!symbol.isEmpty()) {
            chosen = unitFromSymbol(table, symbol);
        }
    } else {
        bool ok = false;
        *number = catalogNumber(value, &ok);
        if (!ok) {
            return false;
        }
    }
    if (!chosen) {
        return false;
    }
    *unit = *chosen;
    return true;
}

// The product of a finite number and a unit factor may still overflow.
double finishConversion(double result, bool* ok)
{
    if (!std::isfinite(result)) {
        setOk(ok, false);
        return 0.0;
    }
    setOk(ok, true);
    return result;
}

struct NamedColor {
    const char* name;
    unsigned char red, green, blue;
};

constexpr NamedColor kNamedColors[] = {
    { "black", 0, 0, 0 },
    { "navy", 0, 0, 128 },
    { "blue", 0, 0, 255 },
    { "green", 0, 128, 0 },
    { "teal", 0, 128, 128 },
    { "lime", 0, 255, 0 },
    { "aqua", 0, 255, 255 },
    { "maroon", 128, 0, 0 },
    { "purple", 128, 0, 128 },
    { "olive", 128, 128, 0 },
    { "gray", 128, 128, 128 },
    { "silver", 192, 192, 192 },
    { "red", 255, 0, 0 },
    { "fuchsia", 255, 0, 255 },
    { "yellow", 255, 255, 0 },
    { "white", 255, 255, 255 },
    { "cyan", 0, 255, 255 },
    { "magenta", 255, 0, 255 },
};

Eigen::Vector4f colorFromBytes(int red, int green, int blue)
{
    return Eigen::Vector4f(red / 255.0f, green / 255.0f, blue / 255.0f, 0.0f);
}

// A list of exactly `count` catalog numbers into `numbers`; false for
// anything else, a list holding a text that reads as no number among it.
bool readNumberList(const QVariant& value, double* numbers, int count)
{
    if (!isList(value)) {
        return false;
    }
    const QVariantList list = value.toList();
    if (list.size() != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        numbers[i] = catalogNumber(list[i], &ok);
        if (!ok) {
            return false;
        }
    }
    return true;
}

template <typename Unit, std::size_t N> QString symbolList(const UnitSymbol<Unit> (&table)[N])
{
    QStringList symbols;
    for (const auto& entry : table) {
        symbols.append(QLatin1String(entry.symbol));
    }
    const QString last = symbols.takeLast();
    return symbols.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

QString numberKind()
{
    return QStringLiteral("a number");
}

QString angleKind()
{
    return QStringLiteral("an angle in degrees");
}

QString lengthKind()
{
    return QStringLiteral("a length (a plain number, or one with %1)").arg(symbolList(kLengthSymbols));
}

QString durationKind()
{
    return QStringLiteral("a duration (a plain number, or one with %1)").arg(symbolList(kDurationSymbols));
}

// Of a duration that takes no plain number.
QString symbolDurationKind()
{
    return QStringLiteral("a duration (a number with %1)").arg(symbolList(kDurationSymbols));
}

// Characters of the Hangul script that are letters (Lo) but show as nothing:
// a name holding one looks like the name without it.
constexpr char32_t kBlankLetters[] = { 0x115f, 0x1160, 0x3164, 0xffa0 };

// Marks that show nothing of their own: the combining grapheme joiner and
// Khmer's two inherent vowels (format characters in older Unicode).
constexpr char32_t kBlankMarks[] = { 0x034f, 0x17b4, 0x17b5 };

// The braille pattern without dots: a symbol that shows as a blank.
constexpr char32_t kBrailleBlank = 0x2800;

// Variation selectors: the standard set, the supplement and Mongolian's free ones.
bool isVariationSelector(char32_t code)
{
    return (code >= 0xfe00 && code <= 0xfe0f) || (code >= 0xe0100 && code <= 0xe01ef)
        || (code >= 0x180b && code <= 0x180d) || code == 0x180f;
}

// Whether the variation selector picks a form of the character before it: an
// emoji's or a symbol's presentation ("❤️"), an ideograph's variant, a
// Mongolian letter's form. After any other character (or none) it shows
// nothing.
bool selectsFormOf(char32_t selector, char32_t base)
{
    const QChar::Category category = QChar::category(uint(base));
    const bool symbol = category == QChar::Symbol_Other || category == QChar::Symbol_Math;
    const bool ideograph = QChar::script(uint(base)) == QChar::Script_Han;
    if (selector == 0xfe0e || selector == 0xfe0f) {
        // Keycaps and the emoji that are no symbols: ‼ ⁉ ℹ 〰 〽.
        constexpr char32_t kEmojiBases[] = { '#', '*', 0x203c, 0x2049, 0x2139, 0x3030, 0x303d };
        return symbol || (base >= '0' && base <= '9')
            || std::find(std::begin(kEmojiBases), std::end(kEmojiBases), base) != std::end(kEmojiBases);
    }
    if (selector >= 0xfe00 && selector <= 0xfe0d) {
        return symbol || ideograph;
    }
    if (selector >= 0xe0100) {
        return ideograph;
    }
    return base >= 0x1820 && base <= 0x18aa;
}

// A code point written as its escape: "\u200b", "\U000e0001".
QString codeEscape(char32_t code)
{
    return code > 0xffff ? QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'))
                         : QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
}

// The escape a message shows a character (a code point, after `previous`,
// 0 at the start) as, or empty for one it shows as it is. Controls and line
// separators would break the message's line; format characters (zero-width
// spaces and joiners, direction marks and overrides, the byte order mark,
// soft hyphens, tags), the blank letters, marks and braille, a variation
// selector that selects nothing and a lone surrogate show nothing, or show
// a text in another order than it has, so that two different texts would
// read the same.
QString characterEscape(char32_t code, char32_t previous)
{
    switch (code) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const QChar::Category category = QChar::category(uint(code));
    const auto listed
        = [code](const auto& list) { return std::find(std::begin(list), std::end(list), code) != std::end(list); };
    const bool escaped = category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Other_Surrogate || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || listed(kBlankLetters) || listed(kBlankMarks)
        || code == kBrailleBlank || (isVariationSelector(code) && !selectsFormOf(code, previous));
    return escaped ? codeEscape(code) : QString();
}

// The code point at i and the number of UTF-16 units it takes (a lone
// surrogate is a character of its own).
std::pair<char32_t, int> codePointAt(QStringView text, int i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        return { QChar::surrogateToUcs4(text.at(i), text.at(i + 1)), 2 };
    }
    return { text.at(i).unicode(), 1 };
}

// Calls visit(code, units, escape) for each character of the text, in order,
// with the escape it is shown as (empty for none).
template <typename Visit> void forEachCharacter(QStringView text, Visit visit)
{
    char32_t previous = 0;
    for (int i = 0; i < text.size();) {
        const auto [code, units] = codePointAt(text, i);
        visit(i, units, characterEscape(code, previous));
        previous = code;
        i += units;
    }
}

// Appends the text with its characters escaped.
void appendEscaped(QString& shown, QStringView text)
{
    forEachCharacter(text, [&](int i, int units, const QString& escape) {
        if (escape.isEmpty()) {
            shown.append(text.data() + i, units);
        } else {
            shown += escape;
        }
    });
}

bool holdsEscapes(QStringView text)
{
    bool holds = false;
    forEachCharacter(text, [&holds](int, int, const QString& escape) { holds = holds || !escape.isEmpty(); });
    return holds;
}

// The beginning of a grapheme too long to show whole (a letter with a
// thousand accents): its first character as it shows, each following one as
// its escape, as many as the limit holds. Shown as it is, it would read as
// "..." alone, as every such text would.
QString escapedBeginning(QStringView grapheme, int limit)
{
    QString shown;
    bool first = true;
    forEachCharacter(grapheme, [&](int i, int units, const QString& escape) {
        const QString part = !first ? codeEscape(codePointAt(grapheme, i).first)
            : escape.isEmpty()      ? grapheme.mid(i, units).toString()
                                    : escape;
        first = false;
        if (shown.size() + part.size() <= limit) {
            shown += part;
        }
    });
    return shown;
}

// The text with its characters escaped; with a limit of 0 or more, cut before
// the first grapheme (a letter with its accents, an emoji sequence, a flag:
// what reads as one character) that would take it past the limit, and "..."
// added. Each character shows as one at least, so only the first limit + 1
// are looked at.
QString escapedText(const QString& text, int limit)
{
    QString shown;
    if (limit < 0) {
        appendEscaped(shown, text);
        return shown;
    }
    const QString scanned = text.left(limit + 1);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, scanned);
    int start = 0;
    for (int end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const int before = shown.size();
        appendEscaped(shown, QStringView(scanned).mid(start, end - start));
        if (shown.size() > limit) {
            shown.truncate(before);
            if (start == 0) {
                shown = escapedBeginning(QStringView(scanned).mid(0, end), limit);
            }
            return shown + QStringLiteral("...");
        }
        start = end;
    }
    return shown;
}

// What a value should have been, for its message: made only when one is written.
using ExpectedKind = QString (*)();

QString dateKind()
{
    return QStringLiteral("a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)");
}

QString colorKind()
{
    return QStringLiteral("a colour");
}

QString vectorKind()
{
    return QStringLiteral("a vector (a list of three numbers)");
}

QString quaternionKind()
{
    return QStringLiteral("a quaternion (a list of four numbers w, x, y, z)");
}

// How to write a whole number that would be a Julian date of the program's
// range: the JSON reader gives it as an integer, which is refused as one.
QString integralJulianDateHint(const QVariant& value)
{
    if (value.userType() != QMetaType::LongLong) {
        return QString();
    }
    const qlonglong julianDate = value.toLongLong();
    const double seconds = (double(julianDate) - kJ2000JulianDate) * kSecondsPerDay;
    if (!(seconds >= minimumSimulationTime() && seconds <= maximumSimulationTime())) {
        return QString();
    }
    return QStringLiteral("; write a Julian date with a decimal point: %1.0").arg(julianDate);
}

// The key as `shown` names it: its path when given, else the key itself.
QString shownKeyName(const QString& key, const ShownKey& shown)
{
    return shown.path.isEmpty() ? key : shown.path;
}

// " of " and the list element the key lies in; empty outside a list.
QString shownKeyPlace(const ShownKey& shown)
{
    return shown.element.isEmpty() ? QString() : QStringLiteral(" of ") + shown.element;
}

// The key, its value and its place: "sampleCount '10' of note 3".
QString shownKeyValue(const QString& key, const QVariant& value, const ShownKey& shown)
{
    // One arg() call: a "%1" in a key or a value stays as it is.
    return QStringLiteral("%1 '%2'%3").arg(shownKeyName(key, shown), catalogValueText(value), shownKeyPlace(shown));
}

QString unreadableText(const QString& key, const QVariant& value, ExpectedKind expected, const ShownKey& shown)
{
    const QString hint = expected == dateKind ? integralJulianDateHint(value) : QString();
    return QStringLiteral("Cannot read ") + shownKeyValue(key, value, shown) + QStringLiteral(" as ") + expected()
        + hint;
}

// The reading of a key: none when it is absent or null; otherwise its value
// and whether that reads as the kind.
template <typename T> struct KeyedReading {
    const QVariant* value = nullptr;
    bool ok = false;
    T result {};
};

template <typename T, typename Read> KeyedReading<T> readKeyed(const QVariantMap& map, const QString& key, Read read)
{
    KeyedReading<T> reading;
    const auto it = map.constFind(key);
    if (it != map.constEnd() && !it->isNull()) {
        reading.value = &*it;
        reading.result = read(*it, &reading.ok);
    }
    return reading;
}

// The fallback when the key is absent or null or its value does not read;
// in the last case, a warning through `warn`.
template <typename T, typename Read>
T keyedValue(const QVariantMap& map, const QString& key, const T& fallback, const ValueWarning& warn,
    const ShownKey& shown, ExpectedKind expected, Read read)
{
    const KeyedReading<T> reading = readKeyed<T>(map, key, read);
    if (reading.ok) {
        return reading.result;
    }
    if (reading.value && warn) {
        warn(unreadableText(key, *reading.value, expected, shown) + QStringLiteral("; using the default."));
    }
    return fallback;
}

// None when the key is absent or null or its value does not read, with the
// reason through `refuse`.
template <typename T, typename Read>
std::optional<T> requiredKeyedValue(const QVariantMap& map, const QString& key, const ValueWarning& refuse,
    const ShownKey& shown, ExpectedKind expected, Read read)
{
    const KeyedReading<T> reading = readKeyed<T>(map, key, read);
    if (reading.ok) {
        return reading.result;
    }
    if (refuse) {
        refuse(reading.value
                ? unreadableText(key, *reading.value, expected, shown) + QLatin1Char('.')
                : QStringLiteral("Missing ") + shownKeyName(key, shown) + shownKeyPlace(shown) + QLatin1Char('.'));
    }
    return std::nullopt;
}

// The value within [least, most]; outside them the nearer limit, with a warning.
int limitedInteger(const QVariantMap& map, const QString& key, int value, int least, int most, const ValueWarning& warn,
    const ShownKey& shown)
{
    const int limited = std::clamp(value, least, most);
    if (limited != value && warn) {
        warn(QStringLiteral("%1 is outside %2 to %3; using %4.")
                 .arg(shownKeyValue(key, map.value(key), shown), QString::number(least), QString::number(most),
                     QString::number(limited)));
    }
    return limited;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

std::optional<Eigen::Vector4f> readColor(const QVariant& value)
{
    if (value.type() == QVariant::List) {
        bool ok = false;
        const Eigen::Vector3d components = variantToVector3(value, &ok);
        const double largest = components.cwiseAbs().maxCoeff();
        if (ok && largest <= std::numeric_limits<float>::max()) {
            return Eigen::Vector4f(float(components.x()), float(components.y()), float(components.z()), 0.0f);
        }
        return std::nullopt;
    }
    if (!isText(value)) {
        return std::nullopt;
    }
    const QString text = value.toString().toLower();
    if (text.startsWith(QLatin1Char('#'))) {
        // Exactly six hex digits: a base-16 reading would also take a sign, blanks or "0x".
        if (text.size() != 7) {
            return std::nullopt;
        }
        for (int i = 1; i < 7; ++i) {
            if (!isHexDigit(text[i])) {
                return std::nullopt;
            }
        }
        const uint rgb = text.mid(1).toUInt(nullptr, 16);
        return colorFromBytes((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    }
    for (const NamedColor& color : kNamedColors) {
        if (text == QLatin1String(color.name)) {
            return colorFromBytes(color.red, color.green, color.blue);
        }
    }
    return std::nullopt;
}

// The calendar fields of a date text, as written.
struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The value of text[from, from + count) when those are all ASCII digits, else -1.
int digitsAt(const QString& text, int from, int count)
{
    if (from < 0 || count <= 0 || from + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text[i].unicode();
        if (c < '0' || c > '9') {
            return -1;
        }
        value = 10 * value + (c - '0');
    }
    return value;
}

// One or two digits at `from`: their value, with `from` moved past them; -1 otherwise.
int shortNumberAt(const QString& text, int& from)
{
    const int two = digitsAt(text, from, 2);
    if (two >= 0) {
        from += 2;
        return two;
    }
    const int one = digitsAt(text, from, 1);
    if (one >= 0) {
        from += 1;
    }
    return one;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.f" with one to four fraction digits, to the
// end of the text; the milliseconds are rounded as the ISO reading rounds them.
bool readFixedTime(const QString& text, int from, bool minutesOnly, DateFields* fields)
{
    const int length = text.size() - from;
    if (length < 5 || text[from + 2] != QLatin1Char(':')) {
        return false;
    }
    fields->hour = digitsAt(text, from, 2);
    fields->minute = digitsAt(text, from + 3, 2);
    if (length > 5) {
        if (minutesOnly || length < 8 || text[from + 5] != QLatin1Char(':')) {
            return false;
        }
        fields->second = digitsAt(text, from + 6, 2);
        if (length > 8) {
            const int fractionDigits = length - 9;
            if (text[from + 8] != QLatin1Char('.') || fractionDigits < 1 || fractionDigits > 4) {
                return false;
            }
            const int fraction = digitsAt(text, from + 9, fractionDigits);
            if (fraction < 0) {
                return false;
            }
            fields->millisecond = std::min(qRound(fraction / std::pow(10.0, fractionDigits) * 1000.0), 999);
        }
    }
    return fields->hour >= 0 && fields->hour <= 23 && fields->minute >= 0 && fields->minute <= 59
        && fields->second >= 0 && fields->second <= 59;
}

// The forms catalogs write, read directly: "yyyy-M-d hh:mm", "yyyy-MM-dd", and
// "yyyy-MM-dd" then "T" or a space and a time as readFixedTime reads it. Each
// gives the fields that Qt's readings below give for it; Qt's parser is the
// slow part of a large catalog, as it consults the machine's time zone for
// every text. False for any other text, valid or not.
bool readFixedDateFields(const QString& text, DateFields* fields)
{
    fields->year = digitsAt(text, 0, 4);
    if (fields->year <= 0 || text.size() < 8 || text[4] != QLatin1Char('-')) {
        return false;
    }
    int position = 5;
    fields->month = shortNumberAt(text, position);
    const bool twoDigitMonth = position == 7;
    if (fields->month < 0 || position >= text.size() || text[position] != QLatin1Char('-')) {
        return false;
    }
    ++position;
    const int dayStart = position;
    fields->day = shortNumberAt(text, position);
    const bool isoDate = twoDigitMonth && position == dayStart + 2;
    if (fields->day < 0 || !QDate::isValid(fields->year, fields->month, fields->day)) {
        return false;
    }
    if (position == text.size()) {
        return isoDate;
    }
    const QChar separator = text[position];
    if (separator == QLatin1Char(' ')) {
        return readFixedTime(text, position + 1, !isoDate, fields);
    }
    if (isoDate && (separator == QLatin1Char('T') || separator == QLatin1Char('t'))) {
        return readFixedTime(text, position + 1, false, fields);
    }
    return false;
}

// "yyyy-MM-dd", "T" or a blank, "hh:mm", then ":ss" or not, then a fraction
// of the last field ("." or "," and digits) or not, and nothing more.
bool hasIsoDateTimeShape(const QString& text)
{
    if (digitsAt(text, 0, 4) < 0 || digitsAt(text, 5, 2) < 0 || digitsAt(text, 8, 2) < 0
        || digitsAt(text, 11, 2) < 0 || digitsAt(text, 14, 2) < 0 || text[4] != QLatin1Char('-')
        || text[7] != QLatin1Char('-') || QStringLiteral("Tt ").indexOf(text[10]) < 0
        || text[13] != QLatin1Char(':')) {
        return false;
    }
    int position = 16;
    if (position < text.size() && text[position] == QLatin1Char(':')) {
        if (digitsAt(text, position + 1, 2) < 0) {
            return false;
        }
        position += 3;
    }
    if (position < text.size() && (text[position] == QLatin1Char('.') || text[position] == QLatin1Char(','))) {
        for (++position; position < text.size() && digitsAt(text, position, 1) >= 0;) {
            ++position;
        }
    }
    return position == text.size();
}

// Date texts carry wall-clock fields. QDateTime reads texts without a zone
// as local time, where a time in a daylight-saving gap is invalid, so the
// fields are read apart from any zone.
QDateTime readDateFieldsWithQt(const QString& text)
{
    const int space = text.indexOf(QLatin1Char(' '));
    if (space > 0) {
        const QDate date = QDate::fromString(text.left(space), QStringLiteral("yyyy-M-d"));
        const QTime time = QTime::fromString(text.mid(space + 1), QStringLiteral("hh:mm"));
        if (date.isValid() && time.isValid()) {
            return QDateTime(date, time, Qt::UTC);
        }
    }
    // Read as UTC ("Z" appended) the ISO fields come out as written. The
    // caller has taken off the zone designators it reads; a text that still
    // carries one (a form it does not read) is refused here, not misread.
    // Qt's reading passes over whatever follows the seconds or the fourth
    // digit of a fraction, so only a text of the ISO shape goes to it.
    if (hasIsoDateTimeShape(text)) {
        const QDateTime dateTime = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODate);
        if (dateTime.isValid()) {
            return dateTime;
        }
    }
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    return QDateTime();
}

bool readDateFields(const QString& text, DateFields* fields)
{
    if (readFixedDateFields(text, fields)) {
        return true;
    }
    const QDateTime dateTime = readDateFieldsWithQt(text);
    if (!dateTime.isValid()) {
        return false;
    }
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    *fields = { date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec() };
    return true;
}

bool removeSuffix(QString& text, const QString& suffix)
{
    if (!text.endsWith(suffix, Qt::CaseInsensitive)) {
        return false;
    }
    text.chop(suffix.size());
    text = text.trimmed();
    return true;
}

enum class ZoneDesignator { None, Read, Unreadable };

// An ISO 8601 zone designator at the end of a date text: "Z", or an offset
// from UTC after a time ("+02:00", "-0530", "+01"). Removes it and gives the
// offset in minutes; an offset written otherwise ("+2:00", "+24:00") is
// unreadable, and the text stays as it is.
ZoneDesignator removeZoneDesignator(QString& text, int* offsetMinutes)
{
    if (text.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) {
        text.chop(1);
        *offsetMinutes = 0;
        return ZoneDesignator::Read;
    }
    const int sign = std::max(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    // Only after a time: the day of "2004-05-06" is no offset.
    if (sign < 1 || !text.left(sign).contains(QLatin1Char(':'))) {
        return ZoneDesignator::None;
    }
    const int length = text.size() - sign - 1;
    const int hours = digitsAt(text, sign + 1, 2);
    int minutes = 0;
    if (length == 4) {
        minutes = digitsAt(text, sign + 3, 2);
    } else if (length == 5 && text[sign + 3] == QLatin1Char(':')) {
        minutes = digitsAt(text, sign + 4, 2);
    } else if (length != 2) {
        return ZoneDesignator::Unreadable;
    }
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
        return ZoneDesignator::Unreadable;
    }
    *offsetMinutes = (text[sign] == QLatin1Char('-') ? -1 : 1) * (60 * hours + minutes);
    text.truncate(sign);
    return ZoneDesignator::Read;
}

// Moves the fields by whole minutes, across days, months and years as the
// calendar has them (no leap second is counted: the fields are UTC's own).
// False when the result falls before year 1.
bool shiftFieldsByMinutes(DateFields* fields, int minutes)
{
    constexpr int kMinutesPerDay = 24 * 60;
    int minuteOfDay = 60 * fields->hour + fields->minute + minutes;
    int days = 0;
    while (minuteOfDay < 0) {
        minuteOfDay += kMinutesPerDay;
        --days;
    }
    while (minuteOfDay >= kMinutesPerDay) {
        minuteOfDay -= kMinutesPerDay;
        ++days;
    }
    const QDate date = QDate(fields->year, fields->month, fields->day).addDays(days);
    if (!date.isValid() || date.year() < 1) {
        return false;
    }
    fields->year = date.year();
    fields->month = date.month();
    fields->day = date.day();
    fields->hour = minuteOfDay / 60;
    fields->minute = minuteOfDay % 60;
    return true;
}

} // namespace

double catalogNumber(const QVariant& value, bool* ok)
{
    bool converted = false;
    // QVariant reads true as 1: a boolean where a number belongs is a slip.
    const double number = value.userType() == QMetaType::Bool ? 0.0 : value.toDouble(&converted);
    if (!converted || !std::isfinite(number)) {
        setOk(ok, false);
        return 0.0;
    }
    setOk(ok, true);
    return number;
}

int catalogInteger(const QVariant& value, bool* ok)
{
    return tavril::saturatingCast<int>(catalogNumber(value, ok));
}

float catalogFloat(const QVariant& value, bool* ok)
{
    bool converted = false;
    const double number = catalogNumber(value, &converted);
    // Converting a double beyond the float range is undefined.
    if (!converted || std::fabs(number) > std::numeric_limits<float>::max()) {
        setOk(ok, false);
        return 0.0f;
    }
    setOk(ok, true);
    return static_cast<float>(number);
}

double parseDistance(const QVariant& value, LengthUnit defaultUnit, bool* ok)
{
    double number = 0.0;
    LengthUnit unit = defaultUnit;
    if (!readNumberWithUnit(value, kLengthSymbols, std::optional<LengthUnit>(defaultUnit), &number, &unit)) {
        setOk(ok, false);
        return 0.0;
    }
    return finishConversion(convertLength(number, unit, LengthUnit::Kilometer), ok);
}

double parseDuration(const QVariant& value, std::optional<DurationUnit> defaultUnit, bool* ok)
{
    double number = 0.0;
    DurationUnit unit = DurationUnit::Second;
    if (!readNumberWithUnit(value, kDurationSymbols, defaultUnit, &number, &unit)) {
        setOk(ok, false);
        return 0.0;
    }
    return finishConversion(convertDuration(number, unit, DurationUnit::Second), ok);
}

double parseMass(const QVariant& value, MassUnit defaultUnit, bool* ok)
{
    double number = 0.0;
    MassUnit unit = defaultUnit;
    if (!readNumberWithUnit(value, kMassSymbols, std::optional<MassUnit>(defaultUnit), &number, &unit)) {
        setOk(ok, false);
        return 0.0;
    }
    return finishConversion(convertMass(number, unit, MassUnit::Kilogram), ok);
}

std::optional<DurationUnit> durationUnitFromName(const QString& symbol)
{
    return unitFromSymbol(kDurationSymbols, symbol);
}

double doubleOrDefault(const QVariant& value, double defaultValue)
{
    bool ok = false;
    const double number = catalogNumber(value, &ok);
    return ok ? number : defaultValue;
}

bool parseNumberPair(const QVariant& value, double* first, double* second)
{
    double numbers[2];
    if (!readNumberList(value, numbers, 2)) {
        return false;
    }
    *first = numbers[0];
    *second = numbers[1];
    return true;
}

Eigen::Vector4f parseColor(const QVariant& value, const Eigen::Vector4f& defaultColor, bool* ok)
{
    const std::optional<Eigen::Vector4f> color = readColor(value);
    setOk(ok, color.has_value());
    return color.value_or(defaultColor);
}

tavril::Spectrum parseColorSpectrum(const QVariant& value)
{
    const Eigen::Vector4f color = parseColor(value, Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
    return tavril::Spectrum(color.x(), color.y(), color.z());
}

Eigen::Vector3d variantToVector3(const QVariant& value, bool* ok)
{
    double components[3];
    if (readNumberList(value, components, 3)) {
        setOk(ok, true);
        return Eigen::Vector3d(components[0], components[1], components[2]);
    }
    setOk(ok, false);
    return Eigen::Vector3d::Zero();
}

Eigen::Quaterniond variantToQuaternion(const QVariant& value, bool* ok)
{
    double components[4];
    if (readNumberList(value, components, 4)) {
        const Eigen::Quaterniond q(components[0], components[1], components[2], components[3]);
        // A length that overflows to infinity would normalise to zero.
        if (q.norm() > 0.0 && std::isfinite(q.norm())) {
            setOk(ok, true);
            return q.normalized();
        }
    }
    setOk(ok, false);
    return Eigen::Quaterniond::Identity();
}

double parseDateValue(const QVariant& value, bool* ok)
{
    const int type = value.userType();
    if (type == QMetaType::QString) {
        QString text = value.toString().trimmed();
        tavril::TimeScale scale = tavril::TimeScale::TDB;
        bool tdbWritten = false;
        if (removeSuffix(text, QStringLiteral("UTC"))) {
            scale = tavril::TimeScale::UTC;
        } else {
            tdbWritten = removeSuffix(text, QStringLiteral("TDB"));
        }
        // A zone designator says the time is civil time: UTC, moved by its offset.
        int offsetMinutes = 0;
        const ZoneDesignator zone = removeZoneDesignator(text, &offsetMinutes);
        if (zone == ZoneDesignator::Read) {
            scale = tavril::TimeScale::UTC;
        }
        DateFields fields;
        if (zone == ZoneDesignator::Unreadable || (zone == ZoneDesignator::Read && tdbWritten)
            || !readDateFields(text, &fields)
            || (offsetMinutes != 0 && !shiftFieldsByMinutes(&fields, -offsetMinutes))) {
            setOk(ok, false);
            return 0.0;
        }
        const tavril::CalendarDate calendarDate(fields.year, fields.month, fields.day, fields.hour, fields.minute,
            fields.second, fields.millisecond * 1000, scale);
        setOk(ok, true);
        return calendarDate.toTdbSeconds();
    }
    if (type == QMetaType::Double || type == QMetaType::Int) {
        bool converted = false;
        const double julianDate = catalogNumber(value, &converted);
        if (converted) {
            return finishConversion((julianDate - kJ2000JulianDate) * kSecondsPerDay, ok);
        }
    }
    setOk(ok, false);
    return 0.0;
}

double numberValue(
    const QVariantMap& map, const QString& key, double fallback, const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, numberKind,
        [](const QVariant& value, bool* ok) { return catalogNumber(value, ok); });
}

float floatValue(
    const QVariantMap& map, const QString& key, float fallback, const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, numberKind,
        [](const QVariant& value, bool* ok) { return catalogFloat(value, ok); });
}

int integerValue(
    const QVariantMap& map, const QString& key, int fallback, const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, numberKind,
        [](const QVariant& value, bool* ok) { return catalogInteger(value, ok); });
}

int integerValueWithin(const QVariantMap& map, const QString& key, int fallback, int least, int most,
    const ValueWarning& warn, const ShownKey& shown)
{
    return limitedInteger(map, key, integerValue(map, key, fallback, warn, shown), least, most, warn, shown);
}

double angleValue(
    const QVariantMap& map, const QString& key, double fallbackRadians, const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallbackRadians, warn, shown, angleKind,
        [](const QVariant& value, bool* ok) { return catalogNumber(value, ok) * kRadiansPerDegree; });
}

double distanceValue(const QVariantMap& map, const QString& key, LengthUnit defaultUnit, double fallbackKm,
    const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallbackKm, warn, shown, lengthKind,
        [defaultUnit](const QVariant& value, bool* ok) { return parseDistance(value, defaultUnit, ok); });
}

double durationValue(const QVariantMap& map, const QString& key, DurationUnit defaultUnit, double fallbackSeconds,
    const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallbackSeconds, warn, shown, durationKind,
        [defaultUnit](const QVariant& value, bool* ok) { return parseDuration(value, defaultUnit, ok); });
}

double dateValue(
    const QVariantMap& map, const QString& key, double fallback, const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, dateKind,
        [](const QVariant& value, bool* ok) { return parseDateValue(value, ok); });
}

Eigen::Vector4f colorValue(const QVariantMap& map, const QString& key, const Eigen::Vector4f& fallback,
    const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, colorKind, [](const QVariant& value, bool* ok) {
        const std::optional<Eigen::Vector4f> color = readColor(value);
        *ok = color.has_value();
        return color.value_or(Eigen::Vector4f::Zero());
    });
}

tavril::Spectrum colorSpectrumValue(
    const QVariantMap& map, const QString& key, const ValueWarning& warn, const ShownKey& shown)
{
    const Eigen::Vector4f color = colorValue(map, key, Eigen::Vector4f(1.0f, 1.0f, 1.0f, 0.0f), warn, shown);
    return tavril::Spectrum(color.x(), color.y(), color.z());
}

Eigen::Vector3d vectorValue(const QVariantMap& map, const QString& key, const Eigen::Vector3d& fallback,
    const ValueWarning& warn, const ShownKey& shown)
{
    return keyedValue(map, key, fallback, warn, shown, vectorKind,
        [](const QVariant& value, bool* ok) { return variantToVector3(value, ok); });
}

std::optional<double> requiredNumber(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<double>(
        map, key, refuse, shown, numberKind, [](const QVariant& value, bool* ok) { return catalogNumber(value, ok); });
}

std::optional<int> requiredInteger(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<int>(
        map, key, refuse, shown, numberKind, [](const QVariant& value, bool* ok) { return catalogInteger(value, ok); });
}

std::optional<int> requiredIntegerWithin(const QVariantMap& map, const QString& key, int least, int most,
    const ValueWarning& refuse, const ValueWarning& warn, const ShownKey& shown)
{
    const std::optional<int> value = requiredInteger(map, key, refuse, shown);
    if (!value) {
        return std::nullopt;
    }
    return limitedInteger(map, key, *value, least, most, warn, shown);
}

std::optional<double> requiredAngle(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<double>(map, key, refuse, shown, angleKind,
        [](const QVariant& value, bool* ok) { return catalogNumber(value, ok) * kRadiansPerDegree; });
}

std::optional<double> requiredDistance(const QVariantMap& map, const QString& key, LengthUnit defaultUnit,
    const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<double>(map, key, refuse, shown, lengthKind,
        [defaultUnit](const QVariant& value, bool* ok) { return parseDistance(value, defaultUnit, ok); });
}

std::optional<double> requiredDuration(const QVariantMap& map, const QString& key,
    std::optional<DurationUnit> defaultUnit, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<double>(map, key, refuse, shown, defaultUnit ? durationKind : symbolDurationKind,
        [defaultUnit](const QVariant& value, bool* ok) { return parseDuration(value, defaultUnit, ok); });
}

std::optional<double> requiredDate(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<double>(
        map, key, refuse, shown, dateKind, [](const QVariant& value, bool* ok) { return parseDateValue(value, ok); });
}

std::optional<Eigen::Vector3d> requiredVector(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<Eigen::Vector3d>(map, key, refuse, shown, vectorKind,
        [](const QVariant& value, bool* ok) { return variantToVector3(value, ok); });
}

std::optional<Eigen::Quaterniond> requiredQuaternion(
    const QVariantMap& map, const QString& key, const ValueWarning& refuse, const ShownKey& shown)
{
    return requiredKeyedValue<Eigen::Quaterniond>(map, key, refuse, shown, quaternionKind,
        [](const QVariant& value, bool* ok) { return variantToQuaternion(value, ok); });
}

QString keyValueText(const QVariantMap& map, const QString& key, const QString& path)
{
    return QStringLiteral("%1 '%2'").arg(path.isEmpty() ? key : path, catalogValueText(map.value(key)));
}

QString catalogValueText(const QVariant& value)
{
    if (isList(value) || isMap(value)) {
        return messageQuote(QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact)));
    }
    return messageQuote(value.toString());
}

QString catalogValueKind(const QVariant& value)
{
    if (isText(value)) {
        return QStringLiteral("text");
    }
    if (isNumber(value)) {
        return QStringLiteral("a number");
    }
    if (value.userType() == QMetaType::Bool) {
        return QStringLiteral("a boolean");
    }
    if (isList(value)) {
        return QStringLiteral("a list");
    }
    if (isMap(value)) {
        return QStringLiteral("an object");
    }
    return QStringLiteral("null");
}

QString messageQuote(const QString& text)
{
    return escapedText(text, kLongestQuotedText);
}

QString escapeControlCharacters(const QString& text)
{
    // Most lines hold nothing to escape: they come back as they are.
    return holdsEscapes(text) ? escapedText(text, -1) : text;
}

tavril::CalendarDate toGregorianDate(const QDateTime& dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    return tavril::CalendarDate(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
        time.msec() * 1000, tavril::TimeScale::UTC);
}

QDateTime toQDateTime(const tavril::CalendarDate& date)
{
    const int second = std::min(date.second(), 59);
    return QDateTime(QDate(date.year(), date.month(), date.day()),
        QTime(date.hour(), date.minute(), second, date.microsecond() / 1000), Qt::UTC);
}

tavril::CalendarDate displayedUtcDate(double tdbSeconds)
{
    return tavril::CalendarDate::utcFromTdbSeconds(tavril::ttFromTdbSeconds(tdbSeconds));
}

QString messageUtcDate(double tdbSeconds)
{
    const tavril::CalendarDate date = displayedUtcDate(tdbSeconds);
    // Years before 0 with their sign, as the overlay's clock writes them.
    const QString year = date.year() < 0 ? QString::number(date.year()) : QString::asprintf("%04d", date.year());
    return year
        + QString::asprintf(
            "-%02d-%02d %02d:%02d:%02d UTC", date.month(), date.day(), date.hour(), date.minute(), date.second());
}

bool parseSpiceId(const QVariant& value, int* id)
{
    bool isNumber = false;
    const double number = catalogNumber(value, &isNumber);
    if (isNumber && number == std::floor(number)) {
        *id = tavril::saturatingCast<int>(number);
        return true;
    }
    if (!value.canConvert<QString>()) {
        return false;
    }
    const QByteArray name = value.toString().toLatin1();
    SpiceInt code = 0;
    SpiceBoolean found = SPICEFALSE;
    bodn2c_c(name.constData(), &code, &found);
    if (failed_c()) {
        reset_c();
        return false;
    }
    if (!found) {
        return false;
    }
    *id = code;
    return true;
}

bool isKnownSpiceFrame(const QString& name)
{
    bool isNumber = false;
    const double number = catalogNumber(name, &isNumber);
    if (isNumber && number == std::floor(number)) {
        return true;
    }
    SpiceInt code = 0;
    namfrm_c(name.toLatin1().constData(), &code);
    if (failed_c()) {
        reset_c();
        return false;
    }
    return code != 0;
}

tavril::InertialFrame* inertialFrameNamed(const QString& name)
{
    if (name == QLatin1String("EclipticJ2000")) {
        return tavril::InertialFrame::eclipticJ2000();
    }
    if (name == QLatin1String("EquatorJ2000")) {
        return tavril::InertialFrame::equatorJ2000();
    }
    if (name == QLatin1String("EquatorB1950")) {
        return tavril::InertialFrame::equatorB1950();
    }
    if (name == QLatin1String("ICRF")) {
        return tavril::InertialFrame::icrf();
    }
    return nullptr;
}

bool parseAxisLabel(const QString& text, int* axis)
{
    static const char* const kLabels[][2] = {
        { "x", "+x" }, { "y", "+y" }, { "z", "+z" }, { "-x", nullptr }, { "-y", nullptr }, { "-z", nullptr }
    };
    const QString lower = text.toLower();
    for (int i = 0; i < 6; ++i) {
        for (const char* label : kLabels[i]) {
            if (label && lower == QLatin1String(label)) {
                *axis = i;
                return true;
            }
        }
    }
    return false;
}

Eigen::Quaterniond xRotation(double angle)
{
    return Eigen::Quaterniond(std::cos(angle / 2.0), std::sin(angle / 2.0), 0.0, 0.0);
}

QRegExp numberWithUnitPattern()
{
    static const QRegExp pattern(
        QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*([A-Za-z]+)?\\s*$"), Qt::CaseSensitive);
    return pattern;
}

QMap<QString, QString>& bodyNameByPath()
{
    static auto* const map = new QMap<QString, QString>;
    return *map;
}

double minimumSimulationTime()
{
    static const double t = tavril::CalendarDate(1, 1, 1, 1, 0, 0, 0, tavril::TimeScale::TDB).toTdbSeconds();
    return t;
}

double maximumSimulationTime()
{
    static const double t = tavril::CalendarDate(9999, 1, 1, 0, 0, 0, 0, tavril::TimeScale::TDB).toTdbSeconds();
    return t;
}

const QLocale& englishLocale()
{
    static const QLocale* const locale = new QLocale(QStringLiteral("en-US"));
    return *locale;
}

QList<QPair<QString, int>>& spiceKernelUseList()
{
    static auto* const list = new QList<QPair<QString, int>>;
    return *list;
}
