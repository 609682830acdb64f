/*
 * Exercises parseJson, which builds a QVariant tree from JSON bytes and can also fill in an error
 * and a list of repeated keys. The tests feed it literals or generated text and check value types,
 * line numbers, key paths, number limits and the nesting cap. Output objects are often reused from
 * one call to the next, so the tests also pin down that a failed parse clears what an earlier call
 * left there.
 */
#include "app/catalog/json_reader.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(JsonReader, BuildsTheVariantTree)
{
    QVariant value;
    // The text opens with a UTF-8 byte order mark, which the reader has to accept. The key "a2"
    // comes twice, and its last value, 2, wins.
    ASSERT_TRUE(parseJson("\xEF\xBB\xBF{\"a\": [1, -2, 2.0, 1e2, 9223372036854775807, 9223372036854775808,"
                          " -9223372036854775809, true, null, \"t\\u00e9xt\"], \"b\": {}, \"a2\": 1, \"a2\": 2}",
        &value));
    ASSERT_EQ(value.userType(), QMetaType::QVariantMap);
    const QVariantMap map = value.toMap();
    // QVariantMap sorts its keys, so "a2" stands before "b" although the text has them the other
    // way round.
    EXPECT_EQ(map.keys(), QStringList({ "a", "a2", "b" }));
    EXPECT_EQ(map.value("a2"), QVariant(qlonglong(2)));
    EXPECT_EQ(map.value("b").userType(), QMetaType::QVariantMap);
    const QVariantList list = map.value("a").toList();
    ASSERT_EQ(list.size(), 10);
    struct Expected {
        int type;
        QVariant value;
    } expected[] = {
        { QMetaType::LongLong, qlonglong(1) },
        { QMetaType::LongLong, qlonglong(-2) },
        { QMetaType::Double, 2.0 },
        { QMetaType::Double, 100.0 },
        { QMetaType::LongLong, std::numeric_limits<qlonglong>::max() },
        // Integral literals beyond qlonglong become doubles.
        { QMetaType::Double, 9223372036854775808.0 },
        { QMetaType::Double, -9223372036854775809.0 },
        { QMetaType::Bool, true },
        { QMetaType::UnknownType, QVariant() },
        { QMetaType::QString, QString::fromUtf8("t\xC3\xA9xt") },
    };
    for (int i = 0; i < list.size(); ++i) {
        // The type is checked apart from the value because QVariant can compare numbers of
        // different types as equal: 2.0 read as an integer would pass the second check alone.
        EXPECT_EQ(list[i].userType(), expected[i].type) << i;
        EXPECT_EQ(list[i], expected[i].value) << i;
    }
}

TEST(JsonReader, RefusesBrokenTextWithItsLine)
{
    struct Case {
        QByteArray text;
        int line;
    } cases[] = {
        { "{\n  \"a\": 1,\n  \"b\": tru\n}", 3 },
        { "{\n\"a\": [1, 2,\n", 3 },
        { "", 1 },
        { "{\"a\": 1} x", 1 },
        // The reader's own comment support is off: comments are removed before it.
        { "{\n// note\n\"a\": 1}", 2 },
        { "{\"a\": \"line\nbreak\"}", 1 },
        { "[\"\xFF\"]", 1 },
        { "{'a': 1}", 1 },
        // "\r\n" ends one line, and so does a bare "\r".
        { "{\r\n  \"a\": 1,\r\n  \"b\": tru\r\n}", 3 },
        { "{\r  \"a\": 1,\r\r  \"b\": tru\r}", 4 },
    };
    for (const Case& c : cases) {
        // Starts out valid, so the isValid check below shows that the failed parse reset it.
        QVariant value = 5;
        JsonError error;
        EXPECT_FALSE(parseJson(c.text, &value, &error)) << c.text.constData();
        EXPECT_FALSE(value.isValid()) << c.text.constData();
        EXPECT_EQ(error.line, c.line) << c.text.constData();
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_FALSE(error.message.contains("json.exception")) << error.message.toStdString();
    }
}

TEST(JsonReader, ReportsRepeatedKeysWithTheirLineAndPlace)
{
    // Keys in string values and escaped quotes are no keys; a key written three times repeats twice.
    const QByteArray text = "{\"a\": 1, \"s\": \"\\\"a\\\": 2, \", \"a\": 3,\n"
                            " \"list\": [0, {\"k\": {\"x\": 1,\r \"x\": 2}, \"k\": {}}],\r\n"
                            " \"a\": 4}";
    QVariant value;
    JsonRepeatedKeys repeats;
    ASSERT_TRUE(parseJson(text, &value, nullptr, &repeats));
    EXPECT_EQ(value.toMap().value("a"), QVariant(qlonglong(4)));
    // The second "k" replaces the first object outright instead of merging with it, yet the
    // repeated "x" inside the dropped object is still reported.
    EXPECT_EQ(value.toMap().value("list").toList().value(1).toMap().value("k"), QVariantMap());
    // The path leads from the root to the object holding the repeated key, with map keys and list
    // indexes as steps; it is empty for the root itself. Entries follow the text, so the inner "x"
    // comes before the "k" that encloses it.
    struct Expected {
        QString key;
        int line;
        QVariantList path;
    } expected[] = {
        { "a", 1, {} },
        { "x", 3, { "list", 1, "k" } },
        { "k", 3, { "list", 1 } },
        { "a", 4, {} },
    };
    ASSERT_EQ(repeats.listed.size(), 4);
    EXPECT_EQ(repeats.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(repeats.listed[i].key, expected[i].key) << i;
        EXPECT_EQ(repeats.listed[i].line, expected[i].line) << i;
        EXPECT_EQ(repeats.listed[i].path, expected[i].path) << i;
    }

    // Past the listed ones, repeats are counted only; a failed parse lists none.
    QByteArray many = "{\"a\": 0";
    for (int i = 0; i < kMaxListedRepeatedKeys + 50; ++i) {
        many += ",\n\"a\": 0";
    }
    ASSERT_TRUE(parseJson(many + "}", &value, nullptr, &repeats));
    EXPECT_EQ(repeats.listed.size(), kMaxListedRepeatedKeys);
    EXPECT_EQ(repeats.listed.back().line, kMaxListedRepeatedKeys + 1);
    EXPECT_EQ(repeats.count, kMaxListedRepeatedKeys + 50);
    // Without its closing brace the same text fails, and the repeats left by the call before must
    // be gone.
    EXPECT_FALSE(parseJson(many, &value, nullptr, &repeats));
    EXPECT_TRUE(repeats.listed.isEmpty());
    EXPECT_EQ(repeats.count, 0);
}

TEST(JsonReader, NumbersBeyondDoubleAreRefused)
{
    QVariant value;
    JsonError error;
    EXPECT_FALSE(parseJson("[1,\n -1e999]", &value, &error));
    EXPECT_EQ(error.line, 2);
    EXPECT_TRUE(error.message.contains("overflow")) << error.message.toStdString();
    // Too small is not an error: 1e-400 becomes 0. The second number is the largest finite double
    // and must still pass.
    ASSERT_TRUE(parseJson("[1e-400, 1.7976931348623157e308]", &value));
    EXPECT_EQ(value.toList()[0].toDouble(), 0.0);
    EXPECT_EQ(value.toList()[1].toDouble(), 1.7976931348623157e308);
}

TEST(JsonReader, CapsNesting)
{
    const auto nested = [](int depth, char open, char close) {
        return QByteArray(depth, open) + QByteArray(depth, close);
    };
    QVariant value;
    ASSERT_TRUE(parseJson(nested(kMaxJsonNesting, '[', ']'), &value));
    QVariant inner = value;
    // Starts at 1 because value is already the outermost array; the loop therefore ends at the
    // innermost one, which is empty.
    for (int i = 1; i < kMaxJsonNesting; ++i) {
        ASSERT_EQ(inner.toList().size(), 1);
        inner = inner.toList().front();
    }
    EXPECT_TRUE(inner.toList().isEmpty());

    JsonError error;
    EXPECT_FALSE(parseJson(nested(kMaxJsonNesting + 1, '[', ']'), &value, &error));
    EXPECT_EQ(error.message, "nesting deeper than 256 levels");
    EXPECT_EQ(error.line, 1);

    // Far deeper text fails the same way, at the line of the bracket past the cap.
    QByteArray deep = "{\"a\":\n\n";
    for (int i = 0; i < 100000; ++i) {
        deep += "[\n";
    }
    EXPECT_FALSE(parseJson(deep, &value, &error));
    EXPECT_EQ(error.message, "nesting deeper than 256 levels");
    EXPECT_EQ(error.line, 3 + kMaxJsonNesting - 1);
    EXPECT_FALSE(value.isValid());

    // Brackets inside strings do not count.
    EXPECT_TRUE(parseJson("[\"" + QByteArray(1000, '[') + "\\\"\"]", &value));
}

} // namespace
