#include "tavril/render/utf8_text_reader.h"

#include <QString>
#include <QVector>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tavril::Utf8TextReader;

namespace {

std::vector<std::uint32_t> readAll(const std::string& text)
{
    std::vector<std::uint32_t> codes;
    Utf8TextReader reader(text);
    std::uint32_t code = 0;
    while (reader.next(code)) {
        codes.push_back(code);
    }
    return codes;
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The characters of the text that are not invisible.
std::vector<std::uint32_t> visibleCodesOf(const QString& text)
{
    std::vector<std::uint32_t> codes;
    for (const uint code : text.toUcs4()) {
        if (!tavril::isInvisibleCharacter(code)) {
            codes.push_back(code);
        }
    }
    return codes;
}

} // namespace

// What the view's fonts are asked to draw for each text: letters composed,
// invisible characters gone, every other character kept for the font to draw
// (or to show as its replacement mark), up to the first malformed byte.
TEST(Utf8TextReader, ReadsTheCharactersToDraw)
{
    const struct Case {
        const char* name;
        std::string text;
        std::vector<std::uint32_t> codes;
    } cases[] = {
        { "ASCII", "Ab 5", { 'A', 'b', ' ', '5' } },
        { "composed", "Caf\xc3\xa9", { 'C', 'a', 'f', 0xE9 } },
        { "combining acute", "Cafe\xcc\x81", { 'C', 'a', 'f', 0xE9 } },
        { "Polish, decomposed", "L\xcc\xb8od\xcc\x81z\xcc\x81", { 'L', 0x338, 'o', 'd', 0x301, 0x17A } },
        // Marks in either order compose alike: dot below (class 220) before circumflex (230).
        { "two marks", "e\xcc\x82\xcc\xa3", { 0x1EC7 } },
        { "two marks, other order", "e\xcc\xa3\xcc\x82", { 0x1EC7 } },
        // é and a dot below: ẹ (no letter holds both), then the acute.
        { "composed letter and a mark", "\xc3\xa9\xcc\xa3", { 0x1EB9, 0x301 } },
        { "Greek", "\xce\xb1\xcc\x81 \xce\xb9\xcc\x88\xcc\x81 \xcf\x89\xcd\x82\xcd\x85",
            { 0x3AC, ' ', 0x390, ' ', 0x1FF7 } },
        { "Cyrillic", "\xd0\xb8\xcc\x86", { 0x439 } },
        // Singletons: the Angstrom sign, alpha with oxia, the Greek question mark.
        { "singletons", "\xe2\x84\xab\xe1\xbd\xb1\xcd\xbe", { 0xC5, 0x3AC, ';' } },
        { "mark with no composed letter", "x\xcc\x84", { 'x', 0x304 } },
        { "mark first", u8"\u0301a", { 0x301, 'a' } },
        // A joiner between letter and mark blocks the composition, and stays invisible.
        { "joiner blocks", "e\xe2\x80\x8d\xcc\x81", { 'e', 0x301 } },
        { "invisible",
            u8"A\u200eB\u200fC\u202aD\u202eE\u2066F\u2069G\u200bH\u200cI\u200dJ\u2060K\ufeffL\ufe0fM\u00adN"
            u8"\U000E0100O\t\n\u007f\u0085P",
            { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P' } },
        { "CJK", "\xe5\xab\xa6\xe5\xa8\xa5", { 0x5AE6, 0x5A25 } },
        { "Arabic", "\xd9\x82\xd9\x85\xd8\xb1", { 0x642, 0x645, 0x631 } },
        { "above U+FFFF", "Rocket \xf0\x9f\x9a\x80 Probe",
            { 'R', 'o', 'c', 'k', 'e', 't', ' ', 0x1F680, ' ', 'P', 'r', 'o', 'b', 'e' } },
        { "U+100E9 is not \xc3\xa9", "\xf0\x90\x83\xa9", { 0x100E9 } },
        { "emoji with variation selector", "\xe2\x9d\xa4\xef\xb8\x8f", { 0x2764 } },
        { "five bytes", std::string("\xf8\x88\x80\x80\x80") + "a", { 0x200000, 'a' } },
        { "overlong four bytes", "\xf0\x80\x81\x81", { tavril::ReplacementCharacter } },
        { "surrogate", "\xed\xa0\x80", { 0xD800 } },
        { "stray continuation byte ends the text", std::string("a\x80") + "b", { 'a' } },
        { "0xFF ends the text", std::string("a\xff") + "b", { 'a' } },
        { "sequence cut by the end", "a\xe2\x80", { 'a' } },
        { "cut after a mark", "e\xcc\x81\xc3", { 0xE9 } },
        { "empty", "", {} },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAll(c.text), c.codes) << c.name;
    }
}

// Composition agrees with Qt's NFC (the panels' text) for every letter of the
// fonts' blocks written decomposed, and for letters of Latin, Greek and
// Cyrillic with every pair of common marks in either order.
TEST(Utf8TextReader, ComposesAsUnicodeNormalizationDoes)
{
    const struct {
        uint first;
        uint last;
    } blocks[] = { { 0xA0, 0x52F }, { 0x1E00, 0x1FFF }, { 0x2000, 0x22FF } };
    for (const auto& block : blocks) {
        for (uint code = block.first; code <= block.last; ++code) {
            const QString letter = QString::fromUcs4(&code, 1);
            const QString decomposed = letter.normalized(QString::NormalizationForm_D);
            EXPECT_EQ(readAll(utf8(decomposed)), visibleCodesOf(letter.normalized(QString::NormalizationForm_C)))
                << std::hex << code;
        }
    }

    const QString letters = QString::fromUtf8("aeiouycnszgAEIOUYCNSZG\xce\xb1\xce\xb5\xce\xb7\xce\xb9\xce\xbf"
                                              "\xcf\x85\xcf\x89\xce\x91\xce\x97\xce\xa9\xd0\xb8\xd0\xb5\xd1\x83"
                                              "\xd0\x98\xd0\x95\xd0\xa3");
    const ushort marks[] = { 0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307, 0x308, 0x30A, 0x30B, 0x30C, 0x313, 0x314,
        0x323, 0x327, 0x328, 0x331, 0x342, 0x345 };
    for (const QChar letter : letters) {
        for (const ushort first : marks) {
            for (const ushort second : marks) {
                const QString text = QString(letter) + QChar(first) + QChar(second);
                EXPECT_EQ(readAll(utf8(text)), visibleCodesOf(text.normalized(QString::NormalizationForm_C)))
                    << utf8(text);
            }
        }
    }
}

TEST(Utf8TextReader, CombiningClassesAreUnicodes)
{
    for (uint code = 0; code <= 0x10FFFF; ++code) {
        ASSERT_EQ(tavril::canonicalCombiningClass(code), QChar::combiningClass(code)) << std::hex << code;
    }
}
