/*
 * Feeds catalog text to SscParser from memory and checks the objects, value types and errors that
 * come back. The tests go through parse(), which reads objects until the parser returns something
 * that is not a map and then collects the error state, so objects finished before an error still
 * count. The first test walks a table of short inputs with their messages and lines, the second
 * looks at how values are typed and which keys are reserved, and the last tries deep nesting and a
 * NUL byte.
 */
#include "app/catalog/ssc_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one run over a text gave: the objects completed, then the parser's state after the last
// read.
struct Parsed {
    std::vector<QVariantMap> objects;
    bool error = false;
    std::string message;
    int line = 0;
};

Parsed parse(const QByteArray& text)
{
    // QBuffer works on a modifiable array that it does not own, so the text is copied and the copy
    // is declared first, to outlive buffer and parser.
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    SscParser parser(&buffer);
    Parsed result;
    for (;;) {
        const QVariant object = parser.readObject();
        // The end of the input and an error both end the loop here; hasError() below tells them
        // apart.
        if (object.type() != QVariant::Map) {
            break;
        }
        result.objects.push_back(object.toMap());
    }
    result.error = parser.hasError();
    result.message = parser.errorMessage().toStdString();
    result.line = parser.errorLine();
    // After the end or an error nothing more is read.
    EXPECT_FALSE(parser.readObject().isValid());
    return result;
}

TEST(SscParser, ObjectsAndTheirMessages)
{
    struct Case {
        const char* input;
        std::size_t objects;
        const char* message; // empty: no error
        int line = 0; // of the error: where the token that failed begins, comments counted
    };
    const Case cases[] = {
        { "", 0, "" },
        { "# only a comment\n   # and another\n", 0, "" },
        { "\"Moon\" \"Sol/Earth\" { Radius 10.5 }", 1, "" },
        { "Location \"Crater\" \"Sol/Earth/Moon\" { }", 1, "" },
        { "Modify Body \"Earth\" \"Sol\" { }", 1, "" },
        { "\"A\" \"Sol\" { } \"B\" \"Sol\" { }", 2, "" },
        { "# a moon\nPlanet \"X\" \"Sol\" { }", 0, "Unknown object type 'Planet'", 2 },
        { "Add", 0, "Object name expected in catalog file.", 1 },
        { "\"X\"\n{ }", 0, "Object parent name expected in catalog file.", 2 },
        { "\"X\" \"Sol\" [ ]", 0, "Object property table expected.", 1 },
        { "\"X\" \"Sol\" {\n\"Radius\" 1 }", 0, "Object property table expected.", 2 },
        { "\"X\" \"Sol\" { Radius ] }", 0, "Object property table expected.", 1 },
        // Cut short: the end of the file, on its last line.
        { "\"X\" \"Sol\" {\r\nRadius 1\r\n", 0, "Object property table expected.", 2 },
        { "\"X\"\r\"Sol\"\r{ Texture \"earth.png }", 0, "Unterminated string", 3 },
        { "\"A\" \"Sol\" { }\n\"B\" \"Sol\" { }\n# C\n\"C\" \"Sol\" {\n  Radius\n}", 2,
            "Object property table expected.", 6 },
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(QByteArray(c.input));
        EXPECT_EQ(parsed.objects.size(), c.objects) << c.input;
        EXPECT_EQ(parsed.error, *c.message != '\0') << c.input;
        EXPECT_EQ(parsed.message, c.message) << c.input;
        // Cases without an error leave their line at 0, which says nothing about the parser, so it
        // is not compared.
        if (parsed.error) {
            EXPECT_EQ(parsed.line, c.line) << c.input;
        }
    }
}

TEST(SscParser, ValuesAndReservedKeys)
{
    const Parsed parsed = parse(QByteArray("\"Moon\" \"Sol/Earth\" { Radius 10.5 Visible true Clouds \"yes\" Count 3 "
                                           "Texture earth Hidden false List [ 1 2.5 \"a\" [ 3 ] ] Again 10 Again 20 "
                                           "Big 2147483648 Small -99999999999 Real 3.0 _name \"ignored\" }\n"
                                           "Replace Location \"Crater\" \"Sol/Earth/Moon\" { }"));
    ASSERT_FALSE(parsed.error) << parsed.message;
    ASSERT_EQ(parsed.objects.size(), 2u);
    const QVariantMap& moon = parsed.objects[0];
    // A number's type follows from how it is written: 10.5 and 3.0 are doubles, 3 is an int,
    // although 3.0 is a whole number.
    EXPECT_EQ(moon.value("Radius").type(), QVariant::Double);
    EXPECT_EQ(moon.value("Radius").toDouble(), 10.5);
    EXPECT_EQ(moon.value("Visible"), QVariant(true));
    EXPECT_EQ(moon.value("Hidden"), QVariant(false));
    // Quoted text stays a string, and the bare word earth below becomes one too; true and false
    // without quotes are booleans.
    EXPECT_EQ(moon.value("Clouds"), QVariant(QStringLiteral("yes")));
    EXPECT_EQ(moon.value("Count").type(), QVariant::Int);
    EXPECT_EQ(moon.value("Count").toInt(), 3);
    EXPECT_EQ(moon.value("Texture"), QVariant(QStringLiteral("earth")));
    // A repeated key keeps its last value: 10, then 20.
    EXPECT_EQ(moon.value("Again").toInt(), 20);
    // Integers outside the range of int are clamped to its ends and do not wrap: 2147483648 is one
    // too many and gives 2147483647.
    EXPECT_EQ(moon.value("Big").toInt(), 2147483647);
    // Written as a difference because 2147483648 by itself does not fit an int.
    EXPECT_EQ(moon.value("Small").toInt(), -2147483647 - 1);
    EXPECT_EQ(moon.value("Real").type(), QVariant::Double);
    const QVariantList list = moon.value("List").toList();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].type(), QVariant::Int);
    EXPECT_EQ(list[1].toDouble(), 2.5);
    EXPECT_EQ(list[2], QVariant(QStringLiteral("a")));
    EXPECT_EQ(list[3].toList(), QVariantList({ 3 }));
    // The header of this object has neither a disposition nor a type, so both get their defaults.
    EXPECT_EQ(moon.value("_disposition"), QVariant(QStringLiteral("Add")));
    EXPECT_EQ(moon.value("_type"), QVariant(QStringLiteral("Body")));
    // The _name property in the table does not replace the name from the header.
    EXPECT_EQ(moon.value("_name"), QVariant(QStringLiteral("Moon")));
    EXPECT_EQ(moon.value("_parent"), QVariant(QStringLiteral("Sol/Earth")));

    const QVariantMap& crater = parsed.objects[1];
    EXPECT_EQ(crater.value("_disposition"), QVariant(QStringLiteral("Replace")));
    EXPECT_EQ(crater.value("_type"), QVariant(QStringLiteral("Location")));
}

TEST(SscParser, NestingAndStrayBytesFailCleanly)
{
    // Deeper than the cap, 100,000 levels would overflow the stack.
    for (const char open : { '[', '{' }) {
        QByteArray deep("\"X\" \"Sol\" { Value ");
        deep += QByteArray(100000, open);
        const Parsed parsed = parse(deep);
        // The object being read is dropped whole; no half-filled map comes out. The message is the
        // one for a malformed table.
        EXPECT_TRUE(parsed.objects.empty());
        EXPECT_EQ(parsed.message, "Object property table expected.") << open;
    }
    // Within the cap nesting is fine.
    QByteArray nested("\"X\" \"Sol\" { Value ");
    // 200 lists inside one another, all closed again, so that depth alone could make this fail.
    nested += QByteArray(200, '[') + QByteArray(200, ']') + " }";
    EXPECT_EQ(parse(nested).objects.size(), 1u);

    // The length is given because a QByteArray built from a plain C string would end at the NUL.
    // The 22 bytes reach past it to the closing brace.
    const Parsed withNul = parse(QByteArray("\"X\" \"Sol\" { Radius \0 }", 22));
    EXPECT_TRUE(withNul.error);
    EXPECT_TRUE(withNul.objects.empty());
    EXPECT_FALSE(withNul.message.empty());
}

} // namespace
