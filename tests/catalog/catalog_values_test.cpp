#include "app/catalog/catalog_values.h"

#include "common/constants.h"
#include "tests/catalog/json_items.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/spice_toolkit_fixture.h"

#include "spice/SpiceUsr.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using testsupport::rotationsNear;
using testsupport::vectorsNear;

QVariant json(const char* text)
{
    return testsupport::jsonValue(text);
}

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct UnitCase {
    QVariant value;
    double expected; // kNoValue: refused
};

void expectUnitCases(const char* what, const std::vector<UnitCase>& cases,
    double (*parse)(const QVariant&, bool*))
{
    for (const UnitCase& c : cases) {
        bool ok = true;
        const double result = parse(c.value, &ok);
        const std::string shown = what + std::string(" ") + c.value.toString().toStdString();
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok) << shown;
            EXPECT_EQ(result, 0.0) << shown;
        } else {
            EXPECT_TRUE(ok) << shown;
            EXPECT_NEAR(result, c.expected, std::fabs(c.expected) * 1e-15) << shown;
        }
    }
}

TEST(CatalogValues, Distances)
{
    expectUnitCases("distance",
        {
            { "10 km", 10.0 },
            { " 10km ", 10.0 },
            { "1e1 km", 10.0 },
            { 10, 10.0 },
            { json("10"), 10.0 },
            { "10", 10.0 },
            { "-2.5e-3 km", -0.0025 },
            { "+7 mm", 7e-6 },
            { "3 cm", 3e-5 },
            { "1 au", 149597870.691 },
            { "2.5 m", 0.0025 },
            { ".5 km", 0.5 },
            // A boolean is no number: true would read as 1.
            { true, kNoValue },
            { "10 KM", kNoValue },
            { "10 kilometers", kNoValue },
            { "5. km", kNoValue },
            { "km", kNoValue },
            { "", kNoValue },
            { QVariantList { 1, 2 }, kNoValue },
            { QVariant(), kNoValue },
            // Text that reads as NaN or infinity is no number, nor is a product that overflows.
            { "nan", kNoValue },
            { "1e999 km", kNoValue },
            { "1e301 au", kNoValue },
        },
        [](const QVariant& value, bool* ok) { return parseDistance(value, LengthUnit::Kilometer, ok); });
}

TEST(CatalogValues, DurationsAndMasses)
{
    expectUnitCases("duration",
        {
            { "2.5 m", 150.0 },
            { "1 y", 31557600.0 },
            { "1 a", 31557600.0 },
            { "30", 2592000.0 },
            { 30, 2592000.0 },
            { "250 ms", 0.25 },
            { "2 h", 7200.0 },
            { "1.5 d", 129600.0 },
            { "3 s", 3.0 },
            { "1 w", kNoValue },
            { "inf", kNoValue },
        },
        [](const QVariant& value, bool* ok) { return parseDuration(value, DurationUnit::Day, ok); });
    expectUnitCases("duration without default",
        {
            { "3 s", 3.0 },
            { "30", kNoValue },
            { 30, kNoValue },
        },
        [](const QVariant& value, bool* ok) { return parseDuration(value, std::nullopt, ok); });
    expectUnitCases("mass",
        {
            { "1 Mearth", 5.9721986e24 },
            { "1 mearth", kNoValue },
            { "500 g", 0.5 },
            { "7 kg", 7.0 },
            { 12.5, 12.5 },
            { "heavy", kNoValue },
        },
        [](const QVariant& value, bool* ok) { return parseMass(value, MassUnit::Kilogram, ok); });

    EXPECT_EQ(durationUnitFromName("m"), DurationUnit::Minute);
    EXPECT_EQ(durationUnitFromName("a"), DurationUnit::JulianYear);
    EXPECT_EQ(durationUnitFromName("D"), std::nullopt);
}

TEST(CatalogValues, NumbersAreFiniteAndIntegersSaturate)
{
    struct Case {
        QVariant value;
        bool ok;
        double number;
        int integer;
    } cases[] = {
        { 1.5, true, 1.5, 1 },
        { -2.7, true, -2.7, -2 },
        { " 12 ", true, 12.0, 12 },
        { json("4000000000"), true, 4e9, std::numeric_limits<int>::max() },
        { 1e30, true, 1e30, std::numeric_limits<int>::max() },
        { -1e30, true, -1e30, std::numeric_limits<int>::min() },
        { false, false, 0.0, 0 },
        { true, false, 0.0, 0 },
        { "nan", false, 0.0, 0 },
        { "-inf", false, 0.0, 0 },
        { "1e999", false, 0.0, 0 },
        { "twelve", false, 0.0, 0 },
        { QVariantList { 1 }, false, 0.0, 0 },
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        EXPECT_EQ(catalogNumber(c.value, &ok), c.number) << c.value.toString().toStdString();
        EXPECT_EQ(ok, c.ok) << c.value.toString().toStdString();
        ok = !c.ok;
        EXPECT_EQ(catalogInteger(c.value, &ok), c.integer) << c.value.toString().toStdString();
        EXPECT_EQ(ok, c.ok) << c.value.toString().toStdString();
    }
    EXPECT_EQ(catalogFloat("0.25"), 0.25f);
    EXPECT_EQ(catalogFloat(-3.4e38), -3.4e38f);
    bool floatOk = true;
    EXPECT_EQ(catalogFloat(1e39, &floatOk), 0.0f);
    EXPECT_FALSE(floatOk);
    EXPECT_EQ(doubleOrDefault("x", 4.0), 4.0);
    EXPECT_EQ(doubleOrDefault("nan", 4.0), 4.0);
    EXPECT_EQ(doubleOrDefault("2", 4.0), 2.0);

    double first = -1.0;
    double second = -1.0;
    EXPECT_FALSE(parseNumberPair(QVariantList { 1, "x" }, &first, &second));
    EXPECT_FALSE(parseNumberPair(QVariantList { 1, 2, 3 }, &first, &second));
    EXPECT_FALSE(parseNumberPair("1 2", &first, &second));
    EXPECT_EQ(first, -1.0);
    EXPECT_EQ(second, -1.0);
    EXPECT_TRUE(parseNumberPair(json("[3, \"4.5\"]"), &first, &second));
    EXPECT_EQ(first, 3.0);
    EXPECT_EQ(second, 4.5);
}

TEST(CatalogValues, Colors)
{
    const Eigen::Vector4f fallback(0.25f, 0.5f, 0.75f, 0.0f);
    struct Case {
        QVariant value;
        Eigen::Vector4f expected;
    } cases[] = {
        { "#FF8000", { 1.0f, 128.0f / 255.0f, 0.0f, 0.0f } },
        { "#ff8000", { 1.0f, 128.0f / 255.0f, 0.0f, 0.0f } },
        { "#ff800", fallback },
        { "#ff80000", fallback },
        // Six characters, but not six hex digits: a sign, blanks or "0x" are no colour.
        { "#+ff800", fallback },
        { "# ff800", fallback },
        { "#0xff80", fallback },
        { "#gg0000", fallback },
        { "Cyan", { 0.0f, 1.0f, 1.0f, 0.0f } },
        { "aqua", { 0.0f, 1.0f, 1.0f, 0.0f } },
        { "silver", { 192.0f / 255.0f, 192.0f / 255.0f, 192.0f / 255.0f, 0.0f } },
        { "MAROON", { 128.0f / 255.0f, 0.0f, 0.0f, 0.0f } },
        { "grey", fallback },
        { json("[255, 0, 0]"), { 255.0f, 0.0f, 0.0f, 0.0f } },
        { json("[0.5, \"x\", 2]"), fallback },
        { json("[1, 0]"), fallback },
        // Beyond the float range a component is no number.
        { json("[1e300, 0, 0]"), fallback },
        { json("[1, 0, [0]]"), fallback },
        { 7, fallback },
        { QVariant(), fallback },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseColor(c.value, fallback), c.expected) << c.value.toString().toStdString();
    }
}

// A key read with a fallback reads as its plain reading does; a key that is
// present with a value that does not read gives the fallback and one warning
// naming the key and the value; an absent or null key gives it silently.
TEST(CatalogValues, KeyedValuesWarnOfWhatTheyCannotRead)
{
    const QVariantMap item = testsupport::jsonItem(R"({"count": "12", "flag": true, "steep": "30 deg",
        "tilt": 30, "far": "10000 KM", "near": "3 au", "long": "2 h", "soon": "1 week", "when": "2000-01-01T12:00:00Z",
        "then": "01/01/2026 00:00", "hue": "#ff8000", "tint": "reddish", "huge": 1e300, "list": [1, 2],
        "void": null, "day": 2451545, "text": ")"
        + std::string(70, 'x') + R"("})");
    QStringList warnings;
    const ValueWarning warn = [&warnings](const QString& message) { warnings.append(message); };
    const QString fallbackText = QStringLiteral("; using the default.");
    struct Case {
        std::function<double()> read;
        double expected;
        QString warning; // empty: none
    } cases[] = {
        { [&] { return numberValue(item, "count", -1.0, warn); }, 12.0, "" },
        { [&] { return numberValue(item, "flag", -1.0, warn); }, -1.0, "Cannot read flag 'true' as a number" },
        { [&] { return numberValue(item, "absent", -1.0, warn); }, -1.0, "" },
        { [&] { return numberValue(item, "void", -1.0, warn); }, -1.0, "" },
        { [&] { return numberValue(item, "list", -1.0, warn); }, -1.0, "Cannot read list '[1,2]' as a number" },
        { [&] { return numberValue(item, "text", -1.0, warn); }, -1.0,
            "Cannot read text '" + QString(60, 'x') + "...' as a number" },
        { [&] { return double(floatValue(item, "huge", 2.0f, warn)); }, 2.0, "Cannot read huge '1e+300' as a number" },
        { [&] { return double(integerValue(item, "huge", 3, warn)); }, double(std::numeric_limits<int>::max()), "" },
        { [&] { return angleValue(item, "tilt", 0.5, warn); }, 30.0 * kRadiansPerDegree, "" },
        { [&] { return angleValue(item, "steep", 0.5, warn); }, 0.5,
            "Cannot read steep '30 deg' as an angle in degrees" },
        { [&] { return distanceValue(item, "near", LengthUnit::Kilometer, -1.0, warn); }, 3.0 * 149597870.691, "" },
        { [&] { return distanceValue(item, "count", LengthUnit::Kilometer, -1.0, warn); }, 12.0, "" },
        { [&] { return distanceValue(item, "far", LengthUnit::Kilometer, -1.0, warn); }, -1.0,
            "Cannot read far '10000 KM' as a length (a plain number, or one with mm, cm, m, km or au)" },
        { [&] { return durationValue(item, "long", DurationUnit::Day, -1.0, warn); }, 7200.0, "" },
        { [&] { return durationValue(item, "soon", DurationUnit::Day, -1.0, warn); }, -1.0,
            "Cannot read soon '1 week' as a duration (a plain number, or one with ms, s, m, h, d, y or a)" },
        { [&] { return dateValue(item, "when", -1.0, warn); }, 64.18390071429236, "" },
        { [&] { return dateValue(item, "then", -1.0, warn); }, -1.0,
            "Cannot read then '01/01/2026 00:00' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)" },
        { [&] { return dateValue(item, "day", -1.0, warn); }, -1.0,
            "Cannot read day '2451545' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date); write a Julian date "
            "with a decimal point: 2451545.0" },
        { [&] { return double(colorValue(item, "hue", Eigen::Vector4f::Zero(), warn).y()); }, 128.0 / 255.0, "" },
        { [&] { return double(colorValue(item, "tint", Eigen::Vector4f(0.0f, 0.25f, 0.0f, 0.0f), warn).y()); }, 0.25,
            "Cannot read tint 'reddish' as a colour" },
        { [&] { return double(colorSpectrumValue(item, "tilt", warn).red()); }, 1.0,
            "Cannot read tilt '30' as a colour" },
    };
    for (const Case& c : cases) {
        warnings.clear();
        EXPECT_NEAR(c.read(), c.expected, std::fabs(c.expected) * 1e-6 + 1e-4) << c.warning.toStdString();
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList { c.warning + fallbackText });
    }
    // Without a warning callback the fallback comes quietly.
    EXPECT_EQ(numberValue(item, "list", 4.0, nullptr), 4.0);
}

// Text from outside shows on one line: control characters, line and
// paragraph separators and bidirectional overrides as escapes; and, quoted,
// cut after 60 characters of what shows, a surrogate pair kept whole.
TEST(CatalogValues, OutsideTextIsQuotedOnOneLineAndCut)
{
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        { "Earth", "Earth" },
        { "Earth\nError Item 'Moon': forged", "Earth\\nError Item 'Moon': forged" },
        { "a\r\tb", "a\\r\\tb" },
        { QStringLiteral("esc\x1b[2J del\x7f nel") + QChar(0x85), "esc\\u001b[2J del\\u007f nel\\u0085" },
        { QStringLiteral("line") + QChar(0x2028) + "para" + QChar(0x2029) + "rtl" + QChar(0x202e) + "iso"
                + QChar(0x2066),
            "line\\u2028para\\u2029rtl\\u202eiso\\u2066" },
        { QStringLiteral("caf\u00e9 \u4e16\u754c"), QStringLiteral("caf\u00e9 \u4e16\u754c") },
        { QString(60, 'x'), QString(60, 'x') },
        { QString(1 << 20, 'k'), QString(60, 'k') + "..." },
        // Escapes count as they show.
        { QString("a\n").repeated(30), QString("a\\n").repeated(20) + "..." },
        { QString(59, 'x') + "\n", QString(59, 'x') + "..." },
        { QString(59, 'x') + QString::fromUtf8("\xf0\x9f\x9a\x80"), QString(59, 'x') + "..." },
        { QString(58, 'x') + QString::fromUtf8("\xf0\x9f\x9a\x80"),
            QString(58, 'x') + QString::fromUtf8("\xf0\x9f\x9a\x80") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(80).toStdString());
        EXPECT_EQ(messageQuote(c.text), c.quoted);
        EXPECT_EQ(catalogValueText(c.text), c.quoted);
    }
    EXPECT_EQ(catalogValueText(testsupport::jsonValue(R"(["a\nb"])")), "[\"a\\nb\"]");
    // Whole lines and paths keep their length.
    EXPECT_EQ(escapeControlCharacters(QString(100, 'p') + "\n" + QString(100, 'q')),
        QString(100, 'p') + "\\n" + QString(100, 'q'));
    EXPECT_EQ(escapeControlCharacters("/data/catalogs/mission.json"), "/data/catalogs/mission.json");
}

// A quoted text is cut between what reads as characters, never inside one:
// a letter keeps its accent, an emoji sequence and a flag stay whole (with
// their invisible joiners escaped) or go whole.
TEST(CatalogValues, QuotedTextIsCutBetweenGraphemes)
{
    const QString accented = QStringLiteral("e\u0301");
    // Man, zero-width joiner, woman, zero-width joiner, girl: one family.
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
    const QString familyShown = QString::fromUtf8("\xf0\x9f\x91\xa8") + "\\u200d" + QString::fromUtf8("\xf0\x9f\x91\xa9")
        + "\\u200d" + QString::fromUtf8("\xf0\x9f\x91\xa7");
    // Regional indicators F and R: the flag of France, then D and E: Germany's.
    const QString france = QString::fromUtf8("\xf0\x9f\x87\xab\xf0\x9f\x87\xb7");
    const QString germany = QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa");
    // A thumb with a skin tone.
    const QString thumb = QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd");
    // A Hangul syllable written as its three letters.
    const QString syllable = QStringLiteral("\u1100\u1161\u11a8");
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        { QString(58, 'x') + accented, QString(58, 'x') + accented },
        { QString(59, 'x') + accented, QString(59, 'x') + "..." },
        { QString(59, 'x') + accented + "z", QString(59, 'x') + "..." },
        { QString(42, 'x') + family, QString(42, 'x') + familyShown },
        { QString(43, 'x') + family, QString(43, 'x') + "..." },
        { QString(52, 'x') + france + germany, QString(52, 'x') + france + germany },
        { QString(53, 'x') + france + germany, QString(53, 'x') + france + "..." },
        { QString(56, 'x') + france, QString(56, 'x') + france },
        { QString(57, 'x') + france, QString(57, 'x') + "..." },
        { QString(57, 'x') + thumb, QString(57, 'x') + "..." },
        { QString(58, 'x') + syllable, QString(58, 'x') + "..." },
        { QString(57, 'x') + syllable, QString(57, 'x') + syllable },
        // An escape is as long as it shows, and goes whole with its grapheme.
        { QString(55, 'x') + "\n", QString(55, 'x') + "\\n" },
        { QString(59, 'x') + "\n", QString(59, 'x') + "..." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(messageQuote(c.text), c.quoted);
    }
}

// Characters that show nothing, or turn the text around, are escaped as
// control characters are: otherwise a key "ra<zero-width space>dius" would be
// warned of as unknown beside "radius", the two reading the same.
TEST(CatalogValues, InvisibleCharactersAreEscaped)
{
    const struct {
        char32_t code;
        const char* shown;
    } cases[] = {
        { 0x00ad, "\\u00ad" }, // soft hyphen
        { 0x061c, "\\u061c" }, // Arabic letter mark
        { 0x115f, "\\u115f" }, // Hangul choseong filler
        { 0x1160, "\\u1160" }, // Hangul jungseong filler
        { 0x180e, "\\u180e" }, // Mongolian vowel separator
        { 0x200b, "\\u200b" }, // zero-width space
        { 0x200c, "\\u200c" }, // zero-width non-joiner
        { 0x200d, "\\u200d" }, // zero-width joiner
        { 0x200e, "\\u200e" }, // left-to-right mark
        { 0x200f, "\\u200f" }, // right-to-left mark
        { 0x202a, "\\u202a" }, // left-to-right embedding
        { 0x202e, "\\u202e" }, // right-to-left override
        { 0x2060, "\\u2060" }, // word joiner
        { 0x2064, "\\u2064" }, // invisible plus
        { 0x2066, "\\u2066" }, // left-to-right isolate
        { 0x2069, "\\u2069" }, // pop directional isolate
        { 0x206f, "\\u206f" }, // nominal digit shapes
        { 0x3164, "\\u3164" }, // Hangul filler
        { 0xfeff, "\\ufeff" }, // zero-width no-break space, byte order mark
        { 0xffa0, "\\uffa0" }, // halfwidth Hangul filler
        { 0xfff9, "\\ufff9" }, // interlinear annotation anchor
        { 0x1bca0, "\\U0001bca0" }, // shorthand format letter overlap
        { 0x1d173, "\\U0001d173" }, // musical symbol begin beam
        { 0xe0001, "\\U000e0001" }, // language tag
        { 0xe0041, "\\U000e0041" }, // tag latin capital letter a
        { 0x034f, "\\u034f" }, // combining grapheme joiner
        { 0x17b4, "\\u17b4" }, // Khmer vowel inherent aq
        { 0x17b5, "\\u17b5" }, // Khmer vowel inherent aa
        { 0x180b, "\\u180b" }, // Mongolian free variation selector one
        { 0x180d, "\\u180d" }, // Mongolian free variation selector three
        { 0x2800, "\\u2800" }, // braille pattern blank
        { 0xfe00, "\\ufe00" }, // variation selector-1
        { 0xfe0e, "\\ufe0e" }, // variation selector-15, text presentation
        { 0xfe0f, "\\ufe0f" }, // variation selector-16, emoji presentation
        { 0xe0100, "\\U000e0100" }, // variation selector-17
        { 0xe01ef, "\\U000e01ef" }, // variation selector-256
        { 0xd800, "\\ud800" }, // a high surrogate alone
        { 0xdfff, "\\udfff" }, // a low surrogate alone
    };
    for (const auto& c : cases) {
        // Not fromUcs4, which takes a leading U+FEFF for a byte order mark.
        QString character;
        if (QChar::requiresSurrogates(uint(c.code))) {
            character = QString(QChar(QChar::highSurrogate(uint(c.code)))) + QChar(QChar::lowSurrogate(uint(c.code)));
        } else {
            character = QChar(ushort(c.code));
        }
        SCOPED_TRACE(QString::number(uint(c.code), 16).toStdString());
        EXPECT_EQ(messageQuote("ra" + character + "dius"), "ra" + QLatin1String(c.shown) + "dius");
        EXPECT_EQ(escapeControlCharacters(character), QLatin1String(c.shown));
    }
    // What shows stays as it is: spaces, accents, letters of any script, emoji.
    const QString shown = QStringLiteral("a\u00a0b \u00e9 \u0416 \u05d0 \u4e16 \u3000 ")
        + QString::fromUtf8("\xf0\x9f\x9a\x80 \xe2\x9d\xa4\xef\xb8\x8f");
    EXPECT_EQ(messageQuote(shown), shown);
    EXPECT_EQ(escapeControlCharacters(shown), shown);
    // So does a variation selector that selects a form of the character
    // before it: a symbol's text or emoji presentation, a keycap, an
    // ideograph's variant, a Mongolian letter's form. Twice, or at the
    // start, it selects nothing.
    const QString forms = QStringLiteral("\u2764\ufe0e \u2139\ufe0f 1\ufe0f\u20e3 \u2229\ufe00 \u845b\U000e0100 "
                                         "\u8fbb\ufe00 \u1820\u180b");
    EXPECT_EQ(messageQuote(forms), forms);
    EXPECT_EQ(escapeControlCharacters(forms), forms);
    EXPECT_EQ(messageQuote(QStringLiteral("\ufe0fMa\u034frs\u2764\ufe0f\ufe0f")),
        QStringLiteral("\\ufe0fMa\\u034frs\u2764\ufe0f\\ufe0f"));
    // A surrogate pair is one character; a high surrogate at the end, alone, is escaped.
    EXPECT_EQ(messageQuote(QStringLiteral("Io") + QChar(0xd83d)), QStringLiteral("Io\\ud83d"));
}

// A first grapheme longer than the cut (a letter with a thousand accents)
// shows its beginning, its marks as escapes, so that two such texts do not
// both read "...". Graphemes after the first are cut whole, as ever.
TEST(CatalogValues, AFirstGraphemeLongerThanTheCutShowsItsBeginningEscaped)
{
    const QString acute = QStringLiteral("\\u0301");
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        { QStringLiteral("a") + QString(1000, QChar(0x0301)), QStringLiteral("a") + acute.repeated(9) + "..." },
        { QStringLiteral("b") + QString(1000, QChar(0x0301)) + "c", QStringLiteral("b") + acute.repeated(9) + "..." },
        { QString::fromUtf8("\xf0\x9d\x90\x80") + QString(100, QChar(0x0308)),
            QString::fromUtf8("\xf0\x9d\x90\x80") + QStringLiteral("\\u0308").repeated(9) + "..." },
        { QStringLiteral("Probe a") + QString(1000, QChar(0x0301)), QStringLiteral("Probe ...") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted.toStdString());
        EXPECT_EQ(messageQuote(c.text), c.quoted);
    }
}

TEST(CatalogValues, RequiredKeysSayWhatIsMissingOrUnreadable)
{
    const QVariantMap item = testsupport::jsonItem(R"({"axis": "9000 kilometers", "near": "2 km", "span": "3 weeks",
        "often": 2, "when": "tomorrow", "at": [1, "two", 3], "turn": [1, 0, 0], "tilt": "steep", "count": 7,
        "many": 100000, "few": "-4", "flag": false, "void": null, "whole": 2463268, "stamp": 20270301,
        "early": 1721000})");
    QStringList reasons;
    const ValueWarning refuse = [&reasons](const QString& reason) { reasons.append(reason); };
    QStringList warnings;
    const ValueWarning warn = [&warnings](const QString& message) { warnings.append(message); };
    const QString none = QStringLiteral("none");
    const auto shown = [&none](const auto& value) { return value ? QString::number(double(*value)) : none; };
    struct Case {
        std::function<QString()> read;
        QString expected;
        QString reason; // empty: none
        QString warning = QString();
    } cases[] = {
        { [&] { return shown(requiredDistance(item, "near", LengthUnit::Kilometer, refuse)); }, "2", "" },
        { [&] { return shown(requiredDistance(item, "axis", LengthUnit::Kilometer, refuse)); }, none,
            "Cannot read axis '9000 kilometers' as a length (a plain number, or one with mm, cm, m, km or au)." },
        { [&] { return shown(requiredDistance(item, "absent", LengthUnit::Kilometer, refuse)); }, none,
            "Missing absent." },
        { [&] { return shown(requiredDistance(item, "void", LengthUnit::Kilometer, refuse)); }, none, "Missing void." },
        { [&] { return shown(requiredDuration(item, "often", DurationUnit::Day, refuse)); }, "172800", "" },
        { [&] { return shown(requiredDuration(item, "span", DurationUnit::Day, refuse)); }, none,
            "Cannot read span '3 weeks' as a duration (a plain number, or one with ms, s, m, h, d, y or a)." },
        { [&] { return shown(requiredDuration(item, "often", std::nullopt, refuse)); }, none,
            "Cannot read often '2' as a duration (a number with ms, s, m, h, d, y or a)." },
        { [&] { return shown(requiredDate(item, "when", refuse)); }, none,
            "Cannot read when 'tomorrow' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)." },
        // A whole number is told how to be a Julian date, when it would be one of the program's dates.
        { [&] { return shown(requiredDate(item, "whole", refuse)); }, none,
            "Cannot read whole '2463268' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date); write a Julian "
            "date with a decimal point: 2463268.0." },
        { [&] { return shown(requiredDate(item, "stamp", refuse)); }, none,
            "Cannot read stamp '20270301' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)." },
        { [&] { return shown(requiredDate(item, "early", refuse)); }, none,
            "Cannot read early '1721000' as a date (yyyy-mm-dd hh:mm, ISO 8601 or a Julian date)." },
        { [&] { return shown(requiredNumber(item, "flag", refuse)); }, none, "Cannot read flag 'false' as a number." },
        { [&] { return shown(requiredAngle(item, "tilt", refuse)); }, none,
            "Cannot read tilt 'steep' as an angle in degrees." },
        { [&] { return requiredVector(item, "at", refuse) ? QString("read") : none; }, none,
            "Cannot read at '[1,\"two\",3]' as a vector (a list of three numbers)." },
        { [&] { return requiredQuaternion(item, "turn", refuse) ? QString("read") : none; }, none,
            "Cannot read turn '[1,0,0]' as a quaternion (a list of four numbers w, x, y, z)." },
        { [&] { return shown(requiredIntegerWithin(item, "count", 1, 16, refuse, warn)); }, "7", "" },
        { [&] { return shown(requiredIntegerWithin(item, "many", 1, 16, refuse, warn)); }, "16", "",
            "many '100000' is outside 1 to 16; using 16." },
        { [&] { return QString::number(integerValueWithin(item, "few", 100, 100, 500, warn)); }, "100", "",
            "few '-4' is outside 100 to 500; using 100." },
        { [&] { return QString::number(integerValueWithin(item, "absent", 300, 100, 500, warn)); }, "300", "" },
        { [&] { return QString::number(integerValueWithin(item, "flag", 300, 100, 500, warn)); }, "300", "",
            "Cannot read flag 'false' as a number; using the default." },
    };
    for (const Case& c : cases) {
        reasons.clear();
        warnings.clear();
        EXPECT_EQ(c.read(), c.expected) << c.reason.toStdString() << c.warning.toStdString();
        EXPECT_EQ(reasons, c.reason.isEmpty() ? QStringList() : QStringList { c.reason });
        EXPECT_EQ(warnings, c.warning.isEmpty() ? QStringList() : QStringList { c.warning });
    }
}

TEST(CatalogValues, VectorsAndQuaternions)
{
    bool ok = false;
    EXPECT_EQ(variantToVector3(json("[1, \"2\", 3.5]"), &ok), Eigen::Vector3d(1.0, 2.0, 3.5));
    EXPECT_TRUE(ok);
    // A text that reads as no number makes the whole vector fail.
    for (const char* text : { "[1, \"two\", 3]", "[1, true, 3]", "[1, 2, \"nan\"]" }) {
        EXPECT_EQ(variantToVector3(json(text), &ok), Eigen::Vector3d::Zero()) << text;
        EXPECT_FALSE(ok) << text;
    }
    EXPECT_EQ(variantToVector3(json("[1, 2]"), &ok), Eigen::Vector3d::Zero());
    EXPECT_FALSE(ok);
    EXPECT_EQ(variantToVector3(json("[1, 2, {}]"), &ok), Eigen::Vector3d::Zero());
    EXPECT_FALSE(ok);

    struct Case {
        const char* text;
        Eigen::Quaterniond expected;
        bool ok;
    } cases[] = {
        { "[0, 0, 0, 2]", Eigen::Quaterniond(0.0, 0.0, 0.0, 1.0), true },
        { "[2, 0, 0, 0]", Eigen::Quaterniond::Identity(), true },
        { "[1, 1, 0, 0]", Eigen::Quaterniond(std::sqrt(0.5), std::sqrt(0.5), 0.0, 0.0), true },
        { "[0, 0, 1]", Eigen::Quaterniond::Identity(), false },
        { "[1, \"half\", 0, 0]", Eigen::Quaterniond::Identity(), false },
        // Four zeros are no rotation.
        { "[0, 0, 0, 0]", Eigen::Quaterniond::Identity(), false },
        // A length that overflows would divide every component to zero.
        { "[1e200, 1e200, 0, 0]", Eigen::Quaterniond::Identity(), false },
    };
    for (const Case& c : cases) {
        const Eigen::Quaterniond q = variantToQuaternion(json(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_TRUE(q.coeffs().isApprox(c.expected.coeffs(), 1e-15)) << c.text << ": " << q.coeffs().transpose();
    }
}

double tdbSeconds(int year, int month, int day, int hour, int minute, int second, int microsecond,
    tavril::TimeScale scale)
{
    return tavril::CalendarDate(year, month, day, hour, minute, second, microsecond, scale).toTdbSeconds();
}

TEST(CatalogValues, Dates)
{
    using tavril::TimeScale;
    struct Case {
        QVariant value;
        double expected; // kNoValue: refused
    } cases[] = {
        { "2000-01-01 12:00", 0.0 },
        { " 2000-01-01 12:00 TDB ", 0.0 },
        { "2000-1-1 12:00 tdb", 0.0 },
        { "2000-01-02 00:00", 43200.0 },
        { "2000-1-1 12:00 utc", tdbSeconds(2000, 1, 1, 12, 0, 0, 0, TimeScale::UTC) },
        { "2016-12-31T23:59:60.5 UTC", kNoValue },
        { "2004-05-06T07:08:09.25", tdbSeconds(2004, 5, 6, 7, 8, 9, 250000, TimeScale::TDB) },
        { "2004-05-06", tdbSeconds(2004, 5, 6, 0, 0, 0, 0, TimeScale::TDB) },
        { "2021-03-28 02:30", tdbSeconds(2021, 3, 28, 2, 30, 0, 0, TimeScale::TDB) },
        { "2004-05-06T07:08", tdbSeconds(2004, 5, 6, 7, 8, 0, 0, TimeScale::TDB) },
        { "2004-05-06t07:08:09 UTC", tdbSeconds(2004, 5, 6, 7, 8, 9, 0, TimeScale::UTC) },
        { "2004-05-06 07:08:09.5", tdbSeconds(2004, 5, 6, 7, 8, 9, 500000, TimeScale::TDB) },
        { "2004-05-06T07:08:09.0625", tdbSeconds(2004, 5, 6, 7, 8, 9, 63000, TimeScale::TDB) },
        // Four fraction digits are read, the milliseconds rounded but kept in the second.
        { "2004-05-06T07:08:09.123456", tdbSeconds(2004, 5, 6, 7, 8, 9, 123000, TimeScale::TDB) },
        { "2004-05-06T07:08:09.9996", tdbSeconds(2004, 5, 6, 7, 8, 9, 999000, TimeScale::TDB) },
        { "2004-05-06 07:08:09.123456789", tdbSeconds(2004, 5, 6, 7, 8, 9, 123000, TimeScale::TDB) },
        { "2004-05-06T07:08:09,25", tdbSeconds(2004, 5, 6, 7, 8, 9, 250000, TimeScale::TDB) },
        { "2004-05-06T07:08.5", tdbSeconds(2004, 5, 6, 7, 8, 30, 0, TimeScale::TDB) },
        // Text after the time is no part of a date, a misspelt time scale among it.
        { "2004-05-06T07:08:09 TBD", kNoValue },
        { "2004-05-06T07:08:09x", kNoValue },
        { "2004-05-06T07:08:09.1234x", kNoValue },
        { "2004-05-06 07:08:09.123456 UT", kNoValue },
        { "2004-05-06T07:08:09.1234.5", kNoValue },
        { "2004-05-06T07:08:1", kNoValue },
        { "2004-05-06T24:00", tdbSeconds(2004, 5, 7, 0, 0, 0, 0, TimeScale::TDB) },
        // A zone designator makes the time civil: UTC, moved by the offset.
        { "2004-05-06T07:08:09Z", tdbSeconds(2004, 5, 6, 7, 8, 9, 0, TimeScale::UTC) },
        { "2004-05-06 07:08z", tdbSeconds(2004, 5, 6, 7, 8, 0, 0, TimeScale::UTC) },
        { "2004-05-06T07:08:09Z UTC", tdbSeconds(2004, 5, 6, 7, 8, 9, 0, TimeScale::UTC) },
        { "2004-05-06T07:08:09+02:00", tdbSeconds(2004, 5, 6, 5, 8, 9, 0, TimeScale::UTC) },
        { "2004-05-06T01:08:09-0530", tdbSeconds(2004, 5, 6, 6, 38, 9, 0, TimeScale::UTC) },
        { "2004-05-06T07:08:09.5+01", tdbSeconds(2004, 5, 6, 6, 8, 9, 500000, TimeScale::UTC) },
        { "2004-05-06T07:08:09.123456-01:00", tdbSeconds(2004, 5, 6, 8, 8, 9, 123000, TimeScale::UTC) },
        { "2004-12-31T23:30-01:00", tdbSeconds(2005, 1, 1, 0, 30, 0, 0, TimeScale::UTC) },
        { "2004-03-01T00:30+01:00", tdbSeconds(2004, 2, 29, 23, 30, 0, 0, TimeScale::UTC) },
        { "2004-05-06T07:08:09Z TDB", kNoValue },
        { "2004-05-06T07:08:09+24:00", kNoValue },
        { "2004-05-06T07:08:09+2:00", kNoValue },
        { "2004-05-06T07:08:09+02:0", kNoValue },
        { "0001-01-01T00:30+01:00", kNoValue },
        { "2004-5-6 7:08", kNoValue },
        { "2004-5-6 07:08:09", kNoValue },
        { "2000-02-29 12:00", tdbSeconds(2000, 2, 29, 12, 0, 0, 0, TimeScale::TDB) },
        { "1900-02-29 12:00", kNoValue },
        { "2004-05-06 25:00", kNoValue },
        { "0000-01-01 00:00", kNoValue },
        { "2004-05-06T07:08:09.", tdbSeconds(2004, 5, 6, 7, 8, 9, 0, TimeScale::TDB) },
        { "2000-13-01 12:00", kNoValue },
        { "noon", kNoValue },
        { json("2451545.5"), 43200.0 },
        { json("2451545.0"), 0.0 },
        // An integral literal arrives as a 64-bit integer: no Julian date.
        { json("2451545"), kNoValue },
        { QVariant(int(2451546)), 86400.0 },
        { "1e999", kNoValue },
        { json("[2451545.0]"), kNoValue },
    };
    for (const Case& c : cases) {
        bool ok = std::isnan(c.expected);
        const double t = parseDateValue(c.value, &ok);
        const std::string shown = c.value.toString().toStdString();
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok) << shown;
            EXPECT_EQ(t, 0.0) << shown;
        } else {
            EXPECT_TRUE(ok) << shown;
            // Julian dates as doubles carry some tens of microseconds.
            EXPECT_NEAR(t, c.expected, 5e-5) << shown;
        }
    }

    // ERFA (utctai, taitt, dtdb, tttdb): 2000-01-01 12:00 UTC is 64.18390 s TDB after J2000;
    // the program's two-term TDB−TT differs by tens of microseconds.
    EXPECT_NEAR(parseDateValue("2000-01-01 12:00 UTC"), 64.18390071429236, 1e-4);
    // The same by ERFA for 2026-01-01T00:00:00 UTC, written in three zones; and
    // 2016-12-31T23:30:00 UTC, an hour and a leap second before 00:30 UTC of
    // the next day, written as 00:30 an hour east of Greenwich.
    for (const char* text : { "2026-01-01T00:00:00Z", "2026-01-01T02:00:00+02:00", "2025-12-31T18:30:00-0530" }) {
        EXPECT_NEAR(parseDateValue(text), 820497669.183918, 1e-4) << text;
    }
    EXPECT_NEAR(parseDateValue("2017-01-01T00:30:00+01:00"), 536499068.1839499, 1e-4);
}

// Date texts are wall-clock fields: a time that local time skips (the
// daylight-saving gap in Berlin) is still a date.
TEST(CatalogValues, DatesIgnoreTheMachineTimeZone)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    bool ok = false;
    const double t = parseDateValue("2021-03-28 02:30", &ok);
    const double iso = parseDateValue("2021-03-28T02:30:00", &ok);
    const bool isoOk = ok;
    const double winter = parseDateValue("2021-01-10 12:00 UTC", &ok);
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_NEAR(t, tdbSeconds(2021, 3, 28, 2, 30, 0, 0, tavril::TimeScale::TDB), 1e-6);
    EXPECT_TRUE(isoOk);
    EXPECT_NEAR(iso, t, 1e-6);
    EXPECT_NEAR(winter, tdbSeconds(2021, 1, 10, 12, 0, 0, 0, tavril::TimeScale::UTC), 1e-6);
}

TEST(CatalogValues, SimulationTimeLimits)
{
    // 0001-01-01 is JD 1721423.5 in the Julian calendar; one hour later.
    EXPECT_NEAR(minimumSimulationTime(), -63082494000.0, 1e-3);
    // ERFA cal2jd(9999, 1, 1) is JD 5373119.5.
    EXPECT_NEAR(maximumSimulationTime(), 252424036800.0, 1e-3);
}

TEST(CatalogValues, CalendarConversions)
{
    const tavril::CalendarDate leap(2016, 12, 31, 23, 59, 60, 500000, tavril::TimeScale::UTC);
    EXPECT_EQ(toQDateTime(leap), QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59, 500), Qt::UTC));

    const tavril::CalendarDate date = toGregorianDate(QDateTime(QDate(1999, 7, 4), QTime(5, 6, 7, 890), Qt::UTC));
    EXPECT_EQ(date.year(), 1999);
    EXPECT_EQ(date.month(), 7);
    EXPECT_EQ(date.day(), 4);
    EXPECT_EQ(date.hour(), 5);
    EXPECT_EQ(date.minute(), 6);
    EXPECT_EQ(date.second(), 7);
    EXPECT_EQ(date.microsecond(), 890000);
    EXPECT_EQ(date.timeScale(), tavril::TimeScale::UTC);
}

TEST(CatalogValues, AxisLabels)
{
    struct Case {
        const char* text;
        int axis; // -1: refused
    } cases[] = {
        { "x", 0 },
        { "+Y", 1 },
        { "+Z", 2 },
        { "-x", 3 },
        { "-Y", 4 },
        { "-z", 5 },
        { "z+", -1 },
        { "w", -1 },
        { "", -1 },
    };
    for (const Case& c : cases) {
        int axis = -7;
        EXPECT_EQ(parseAxisLabel(c.text, &axis), c.axis >= 0) << c.text;
        EXPECT_EQ(axis, c.axis >= 0 ? c.axis : -7) << c.text;
    }
}

TEST(CatalogValues, SurfacePointsAndRotations)
{
    const Eigen::Vector3d sphere(6371.0, 6371.0, 6371.0);
    EXPECT_TRUE(
        vectorsNear(planetographicToCartesian(sphere, 0.0, 90.0 * kRadiansPerDegree, 1.0), { 0.0, 6372.0, 0.0 }, 1e-9));
    // On an ellipsoid the normal's latitude is not the position's: at 45° the point
    // (a²·n / d) gives z/x = c²/a².
    const Eigen::Vector3d ellipsoid(6378.137, 6378.137, 6356.752);
    const Eigen::Vector3d p = planetographicToCartesian(ellipsoid, 45.0 * kRadiansPerDegree, 0.0, 0.0);
    EXPECT_NEAR(p.z() / p.x(), (6356.752 * 6356.752) / (6378.137 * 6378.137), 1e-12);
    EXPECT_NEAR(p.x() * p.x() / (6378.137 * 6378.137) + p.z() * p.z() / (6356.752 * 6356.752), 1.0, 1e-12);

    EXPECT_TRUE(rotationsNear(xRotation(0.3), Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitX())),
        1e-15));
}

class CatalogSpiceIds : public testsupport::SpiceToolkitFixture { };

TEST_F(CatalogSpiceIds, NumbersAndNames)
{
    int id = 0;
    EXPECT_TRUE(parseSpiceId("399", &id));
    EXPECT_EQ(id, 399);
    EXPECT_TRUE(parseSpiceId(json("-82"), &id));
    EXPECT_EQ(id, -82);
    EXPECT_TRUE(parseSpiceId("EARTH", &id));
    EXPECT_EQ(id, 399);
    EXPECT_TRUE(parseSpiceId("moon", &id));
    EXPECT_EQ(id, 301);
    id = 5;
    EXPECT_FALSE(parseSpiceId("NO SUCH BODY", &id));
    EXPECT_EQ(id, 5);
    EXPECT_FALSE(parseSpiceId(json("[399]"), &id));
    // A name the toolkit refuses (blank) leaves no error set.
    EXPECT_FALSE(parseSpiceId("", &id));
    EXPECT_FALSE(failed_c());
}

} // namespace
