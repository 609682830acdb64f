/*
 * Checks the TXF texture fonts and the generated source tables that make_texture_fonts produces
 * from DejaVu Sans. A small reader written against the byte layout decodes each font, and one
 * shared routine examines the six view fonts, whether freshly made or taken from the data
 * directory. Further tests compare the committed tables with new output byte for byte, and call
 * the font builder directly to pin the size of the built-in texture.
 */
#include "tests/tools/data_tool.h"
#include "tools/texture_font_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Each name exists as a "-1x.txf" and a "-2x.txf" file.
const char* const fontNames[] = { "sans-large", "sans-medium", "sans-label" };

// Sizes, offsets and advance are in texels; x and y are the glyph's lower left corner in the
// bitmap, as rows count upward.
struct TxfGlyph {
    int width, height, xOffset, yOffset, advance, x, y;
};

// A TXF font read by its byte layout: header, 12-byte glyph records, alpha bitmap.
struct TxfFont {
    int width = 0, height = 0, maxAscent = 0, maxDescent = 0;
    std::map<int, TxfGlyph> glyphs;
    QByteArray bitmap;

    // The cast is needed where char is signed: an alpha of 200 would otherwise read as -56.
    int alpha(int x, int y) const { return uint8_t(bitmap[y * width + x]); }
    // Texels with ink in one row of a glyph (row 0 its bottom).
    int inkInRow(const TxfGlyph& g, int row) const
    {
        int ink = 0;
        // Adds 1 for each texel more than half covered, so faint antialiased edges do not count.
        for (int i = 0; i < g.width; ++i)
            ink += alpha(g.x + i, g.y + row) > 128;
        return ink;
    }
};

TxfFont readTxf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    TxfFont font;
    // The fields below are read at fixed offsets up to byte 31, so a shorter file is given up here
    // with an empty font.
    if (bytes.size() < 32) {
        ADD_FAILURE() << path.toStdString() << ": no TXF header";
        return font;
    }
    EXPECT_EQ(bytes.left(4), QByteArray("\xfftxf", 4)) << path.toStdString();
    EXPECT_EQ(datatest::bigEndianUint32(bytes, 4), 0x12345678u) << "big-endian";
    EXPECT_EQ(datatest::bigEndianUint32(bytes, 8), 0u) << "8-bit alpha bitmap";
    font.width = int(datatest::bigEndianUint32(bytes, 12));
    font.height = int(datatest::bigEndianUint32(bytes, 16));
    font.maxAscent = int(datatest::bigEndianUint32(bytes, 20));
    font.maxDescent = int(datatest::bigEndianUint32(bytes, 24));
    const qint64 count = datatest::bigEndianUint32(bytes, 28);
    EXPECT_TRUE(font.width >= 1 && font.width <= 4096 && font.height >= 1 && font.height <= 4096);
    // Computed in 64 bits, since a corrupt glyph count times 12 could overflow an int. For 380
    // glyphs and a 256 x 256 bitmap it is 32 + 4560 + 65536 = 70128. On a mismatch the font keeps
    // no glyphs, so the callers' lookups fail instead of reading outside the bitmap.
    if (bytes.size() != 32 + 12 * count + qint64(font.width) * font.height) {
        ADD_FAILURE() << path.toStdString() << ": " << bytes.size() << " bytes for " << count << " glyphs";
        return font;
    }
    for (qint64 i = 0; i < count; ++i) {
        const char* r = bytes.constData() + 32 + 12 * i;
        // Big-endian, two bytes: 01 41 gives 0x141, the letter Ł. Offsets and advance are signed
        // single bytes, and byte 7 of the record is not read.
        const int code = uint8_t(r[0]) << 8 | uint8_t(r[1]);
        const TxfGlyph glyph { uint8_t(r[2]), uint8_t(r[3]), int8_t(r[4]), int8_t(r[5]), int8_t(r[6]),
            uint8_t(r[8]) << 8 | uint8_t(r[9]), uint8_t(r[10]) << 8 | uint8_t(r[11]) };
        // A glyph reaching past the edge would make alpha() read texels of the next row or beyond
        // the bitmap.
        EXPECT_LE(glyph.x + glyph.width, font.width) << "glyph " << code;
        EXPECT_LE(glyph.y + glyph.height, font.height) << "glyph " << code;
        // A repeated code replaces the earlier glyph, so the map's size counts distinct
        // characters.
        font.glyphs[code] = glyph;
    }
    font.bitmap = bytes.mid(32 + 12 * count);
    return font;
}

const char* const dejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Letters of names and notes that the view writes: Polish, Russian, Greek
// with accents, Vietnamese; dashes, curly quotes, ellipsis, bullet, prime,
// degree, trade mark, numero sign, arrows, minus; the replacement mark.
const char32_t namedCharacters[] = { U'Ł', U'ó', U'ź', U'Л', U'у', U'н', U'а', U'Ё', U'ά', U'ῷ', U'ΐ', U'ệ', U'Ǆ', U'–',
    U'—', U'’', U'“', U'”', U'…', U'•', U'′', U'°', U'™', U'№', U'←', U'→', U'↑', U'↓', U'−', U'\uFFFD' };

void expectViewFonts(const QDir& directory)
{
    QString error;
    // The expected set is worked out from the font itself: those of the default codes for which
    // DejaVu Sans has a glyph.
    const std::vector<uint32_t> held
        = TextureFontBuilder::heldCodes(QString::fromLatin1(dejaVuSans), TextureFontBuilder::defaultCodes(), error);
    ASSERT_FALSE(held.empty()) << error.toStdString();
    for (const char* name : fontNames) {
        const TxfFont normal = readTxf(directory.filePath(QStringLiteral("%1-1x.txf").arg(QLatin1String(name))));
        const TxfFont doubled = readTxf(directory.filePath(QStringLiteral("%1-2x.txf").arg(QLatin1String(name))));
        for (int code = 32; code <= 255; ++code) {
            // Leaves out the control codes 127 to 159 and the soft hyphen 0xAD, so 190 characters
            // remain.
            if ((code < 127 || code >= 160) && code != 0xAD) {
                EXPECT_TRUE(normal.glyphs.count(code)) << name << " lacks character " << code;
                EXPECT_TRUE(doubled.glyphs.count(code)) << name << "-2x lacks character " << code;
            }
        }
        for (const char32_t code : namedCharacters) {
            EXPECT_TRUE(normal.glyphs.count(int(code))) << name << " lacks U+" << std::hex << int(code);
            EXPECT_TRUE(doubled.glyphs.count(int(code))) << name << "-2x lacks U+" << std::hex << int(code);
        }
        // Every character of the fonts' list that DejaVu Sans has, and nothing else.
        EXPECT_EQ(normal.glyphs.size(), held.size()) << name;
        EXPECT_EQ(doubled.glyphs.size(), held.size()) << name;
        // Together with the equal sizes above, finding every held code proves that there are no
        // others. Stopping here also keeps the at() calls below from throwing.
        for (uint32_t code : held) {
            ASSERT_TRUE(normal.glyphs.count(int(code)) && doubled.glyphs.count(int(code)))
                << name << " lacks U+" << std::hex << code;
        }
        ASSERT_TRUE(normal.glyphs.count('V') && normal.glyphs.count(' ') && doubled.glyphs.count('V'));
        // Rows count upward: a V is wide at its top row and narrow at its bottom one.
        const TxfGlyph& v = normal.glyphs.at('V');
        // A bitmap stored upside down would turn this comparison round.
        EXPECT_GT(normal.inkInRow(v, v.height - 1), normal.inkInRow(v, 0)) << name;
        EXPECT_EQ(v.yOffset, 0) << name << ": V stands on the baseline";
        // A space has no ink but must still move the pen.
        EXPECT_EQ(normal.glyphs.at(' ').width, 0);
        EXPECT_GT(normal.glyphs.at(' ').advance, 0);
        EXPECT_GT(normal.maxDescent, 0);
        // Each size is rounded to whole texels separately, so exact doubling cannot be expected:
        // an ascent of 10 allows 18 to 22.
        EXPECT_NEAR(doubled.maxAscent, 2.0 * normal.maxAscent, 2.0) << name;
        EXPECT_NEAR(doubled.glyphs.at('V').advance, 2.0 * v.advance, 1.0) << name;
    }
    const TxfFont label = readTxf(directory.filePath(QStringLiteral("sans-label-1x.txf")));
    const TxfFont large = readTxf(directory.filePath(QStringLiteral("sans-large-1x.txf")));
    EXPECT_LT(label.maxAscent, large.maxAscent);
}

} // namespace

TEST(TextureFontsTool, RendersTheViewFontsAtBothResolutions)
{
    QTemporaryDir directory;
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_texture_fonts"),
        { QStringLiteral("--font"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            directory.path() });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    expectViewFonts(QDir(directory.path()));
}

TEST(TextureFontsTool, RefusesAFileThatIsNoFont)
{
    QTemporaryDir directory;
    const QString notAFont = directory.filePath(QStringLiteral("font.ttf"));
    datatest::writeFile(notAFont, "not a font");
    const datatest::ToolRun run = datatest::runTool(
        QStringLiteral("make_texture_fonts"), { QStringLiteral("--font"), notAFont, directory.path() });
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("cannot read the font"))) << run.output.toStdString();
    // The pattern also matches names with something after ".txf", so a leftover partial file under
    // such a name would be noticed.
    EXPECT_TRUE(QDir(directory.path()).entryList({ QStringLiteral("*.txf*") }, QDir::Files).isEmpty());
}

TEST(TextureFontsTool, DataDirectoryHoldsTheViewFonts)
{
    // This one file stands for the whole set: if it is there, the other five are expected beside
    // it and their absence is a failure, not a skip.
    if (datatest::dataDirectoryFile(QStringLiteral("sans-label-1x.txf")).isEmpty())
        GTEST_SKIP() << "data/*.txf not made yet (scripts/prepare-data.sh)";
    expectViewFonts(QDir(QFileInfo(datatest::dataDirectoryFile(QStringLiteral("sans-label-1x.txf"))).path()));
}

TEST(TextureFontsTool, CommittedBuiltinFontIsWhatTheToolMakes)
{
    QTemporaryDir directory;
    const QString table = directory.filePath(QStringLiteral("builtin_font.cpp"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_texture_fonts"),
        { QStringLiteral("--font"), QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("--builtin-font"), table });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("70128 bytes of font in 1096 lines"))) << run.output.toStdString();
    QFile made(table);
    // The path is joined by literal concatenation, so ORRELIS_DATA_DIR has to be defined as a
    // string literal.
    QFile committed(QStringLiteral(ORRELIS_DATA_DIR "/../tavril/render/builtin_font.cpp"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly) && committed.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print the
    // contents of both files.
    EXPECT_TRUE(made.readAll() == committed.readAll())
        << "regenerate with scripts/prepare-data.sh --builtin-font";
}

TEST(TextureFontsTool, CommittedCompositionTableIsWhatTheToolMakes)
{
    QTemporaryDir directory;
    const QString table = directory.filePath(QStringLiteral("composition_table.cpp"));
    const datatest::ToolRun run = datatest::runTool(QStringLiteral("make_texture_fonts"),
        { QStringLiteral("--font"), QString::fromLatin1(dejaVuSans), QStringLiteral("--composition-table"), table });
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile made(table);
    QFile committed(QStringLiteral(ORRELIS_DATA_DIR "/../tavril/render/composition_table.cpp"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly) && committed.open(QIODevice::ReadOnly));
    // The whole text must agree, so a change to the tool's formatting alone also calls for a new
    // committed file.
    EXPECT_TRUE(made.readAll() == committed.readAll()) << "regenerate with scripts/prepare-data.sh --composition-table";
}

TEST(TextureFontsTool, BuiltinFontTextureHasAFixedSize)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::vector<uint32_t> codes = TextureFontBuilder::builtinCodes();
    EXPECT_EQ(codes.size(), 380u);
    EXPECT_EQ(codes.front(), 32u);
    EXPECT_EQ(codes.back(), 974u);

    QString error;
    const QByteArray fitting = TextureFontBuilder::build(font, 12, codes, error, 256);
    // 32 bytes of header, 380 glyphs of 12 bytes and 256 * 256 texels. ASSERT, because the next
    // lines read header bytes that an empty result lacks.
    ASSERT_EQ(fitting.size(), 70128) << error.toStdString();
    EXPECT_EQ(datatest::bigEndianUint32(fitting, 12), 256u);
    EXPECT_EQ(datatest::bigEndianUint32(fitting, 16), 256u);

    // With the side fixed at 256, glyphs that are too large give an empty result and a message,
    // not a bigger texture.
    EXPECT_TRUE(TextureFontBuilder::build(font, 30, codes, error, 256).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("do not fit into a 256 x 256 texture"))) << error.toStdString();
}
