/*
 * Runs short byte strings through TextTokenizer and compares what comes out. For the large table,
 * tokens() drains a tokenizer into a list of strings, so that a whole input is checked in one
 * comparison. The other tests step through nextToken() themselves to check the line numbers, the
 * worth of a number's last digit, the final states and a device that fails. Values, lines and
 * resolutions belong to the current token, so they are read before the next call.
 */
#include "app/catalog/text_tokenizer.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Each token as text: its kind, then its value, text or error message.
std::vector<std::string> tokens(const QByteArray& input)
{
    QBuffer buffer;
    // The data is set before opening, since QBuffer ignores setData() while it is open.
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly);
    TextTokenizer tokenizer(&buffer);
    std::vector<std::string> result;
    for (;;) {
        const TextTokenizer::TokenKind kind = tokenizer.nextToken();
        // currentToken() has to repeat the kind just returned without reading on.
        EXPECT_EQ(tokenizer.currentToken(), kind);
        switch (kind) {
        case TextTokenizer::EndOfStream:
            result.push_back("end");
            return result;
        // An error ends the list as the end of the stream does, so nothing after the failing token
        // appears in an expected row.
        case TextTokenizer::Error:
            result.push_back("error " + tokenizer.errorMessage().toStdString());
            return result;
        case TextTokenizer::Name:
            result.push_back("name " + tokenizer.stringValue().toStdString());
            break;
        case TextTokenizer::String:
            result.push_back("string " + tokenizer.stringValue().toStdString());
            break;
        case TextTokenizer::Real:
            // Seventeen significant digits tell any two doubles apart, so a last-bit error shows.
            // This is why 6378.14 is expected as 6378.1400000000003.
            result.push_back("real " + QString::number(tokenizer.numberValue(), 'g', 17).toStdString());
            break;
        case TextTokenizer::Integer:
            // Integers are held as doubles too, so one of thirty digits is rounded instead of
            // overflowing.
            result.push_back("integer " + QString::number(tokenizer.numberValue(), 'g', 17).toStdString());
            break;
        case TextTokenizer::OpenBrace:
            result.push_back("{");
            break;
        case TextTokenizer::CloseBrace:
            result.push_back("}");
            break;
        case TextTokenizer::OpenBracket:
            result.push_back("[");
            break;
        case TextTokenizer::CloseBracket:
            result.push_back("]");
            break;
        // None belongs to the time before the first token. Returning here keeps a tokenizer that
        // hands it out from looping without end.
        case TextTokenizer::None:
            result.push_back("none");
            return result;
        }
        // A number's value must not linger: after 6378.14, the name Mass has to report 0. The end
        // and an error have already returned above.
        if (kind != TextTokenizer::Real && kind != TextTokenizer::Integer) {
            EXPECT_EQ(tokenizer.numberValue(), 0.0);
        }
    }
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the NUL the compiler adds, which is left off. bytes("1\0") has N = 3 and gives two
    // bytes, where a plain conversion from const char* would stop after the "1".
    return QByteArray(text, int(N - 1));
}

// Serves its bytes, then fails a read without being at its end.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        // Unbuffered, so that QIODevice does not fill a read-ahead buffer of its own between the
        // tokenizer and readData().
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    // Stays false even when the bytes have run out, so that only the failed read can tell the
    // tokenizer something is wrong.
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (m_bytes.isEmpty()) {
            // −1 is QIODevice's sign for a failed read; 0 would only mean that no data is there at
            // present.
            return -1;
        }
        const qint64 count = qMin<qint64>(size, m_bytes.size());
        memcpy(data, m_bytes.constData(), size_t(count));
        // What has been served is removed, which is how a later call comes to find nothing left
        // and fails.
        m_bytes.remove(0, int(count));
        return count;
    }
    // QIODevice declares this pure virtual, so it has to exist although the device is opened for
    // reading only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace

TEST(TextTokenizer, CutsInputIntoTokens)
{
    struct Case {
        QByteArray input;
        // Ends with "end" or with one error, as tokens() stops at either.
        std::vector<std::string> expected;
    };
    // Tokens need no space between them where a delimiter parts them: name"s" is a name and a
    // string. An error quotes at most 40 characters of the word and then an ellipsis, as the row
    // with 43 digits shows. The word inf is refused, yet 1e400 overflows to a real of infinite
    // value, which a caller has to expect. In a string a byte above 127 stands for the character
    // of that number: 0xE9 comes out as é, in UTF-8 0xC3 0xA9.
    const Case cases[] = {
        { "", { "end" } },
        { "  \t\r\n\v\f # only a comment\n# and another", { "end" } },
        { "Body \"Earth\" \"Sol\" {\n  Radius 6378.14 # km\n  Mass [1 2]\n}",
            { "name Body", "string Earth", "string Sol", "{", "name Radius", "real 6378.1400000000003", "name Mass",
                "[", "integer 1", "integer 2", "]", "}", "end" } },
        { "5. .5 -.5e1 2e-3 +7 -12 1E+2",
            { "real 5", "real 0.5", "real -5", "real 0.002", "integer 7", "integer -12", "real 100", "end" } },
        // A number has digits: a sign or a point alone, as a table may write
        // for a missing value, and an exponent without digits are none.
        { "1 -\n2", { "integer 1", "error \"-\" is no number; a number has digits" } },
        { "+ 2", { "error \"+\" is no number; a number has digits" } },
        { ".", { "error \".\" is no number; a number has digits" } },
        { "-.}", { "error \"-.\" is no number; a number has digits" } },
        { "-#", { "error \"-\" is no number; a number has digits" } },
        { "-e5 6", { "error \"-e5\" is no number; a number has digits" } },
        { ".E1", { "error \".E1\" is no number; a number has digits" } },
        { "1e", { "error \"1e\" is no number; an exponent has digits" } },
        { "2.5E+ 3", { "error \"2.5E+\" is no number; an exponent has digits" } },
        { "1e-# comment", { "error \"1e-\" is no number; an exponent has digits" } },
        { "1234567890123456789012345678901234567890123e",
            { "error \"1234567890123456789012345678901234567890\u2026\" is no number; an exponent has digits" } },
        // Infinities and NaN as C libraries print them, glued to a number or
        // signed, are told as "nan" is.
        { "7 1.#INF", { "integer 7", "error \"1.#INF\" is no number; each value is a finite number" } },
        { "-1.#IND\n", { "error \"-1.#IND\" is no number; each value is a finite number" } },
        { "1.#QNAN 2", { "error \"1.#QNAN\" is no number; each value is a finite number" } },
        { "1.#INF00e+000}", { "error \"1.#INF00e+000\" is no number; each value is a finite number" } },
        { "-nan", { "error \"-nan\" is no number; each value is a finite number" } },
        { "+inf ", { "error \"+inf\" is no number; each value is a finite number" } },
        { "-Infinity\r\n", { "error \"-Infinity\" is no number; each value is a finite number" } },
        { "-nan(ind)", { "error \"-nan(ind)\" is no number; each value is a finite number" } },
        { "-x", { "error Invalid character in number" } },
        { "-infinite", { "error Invalid character in number" } },
        // A "#" after a number's point begins a comment where no letter follows it.
        { "5.# noon\n6.#\n7.#\r\n8.#", { "real 5", "real 6", "real 7", "real 8", "end" } },
        { "2451545.#5 6", { "real 2451545", "end" } },
        // Bytes no text holds, named as what they are, not as a character
        // ("'0'" reads as the digit): a NUL byte, as in text in UTF-16
        // without a mark, and byte-order marks.
        { bytes("1\0"), { "integer 1", "error NUL byte in stream (a binary file, or text in UTF-16?)" } },
        { bytes("2\0 \0"), { "integer 2", "error NUL byte in stream (a binary file, or text in UTF-16?)" } },
        { "1 \xEF\xBB\xBF"
          "2",
            { "integer 1", "error UTF-8 byte-order mark in stream" } },
        { bytes("\xFF\xFE"
                "2\0"),
            { "error UTF-16 byte-order mark in stream; the text must be ASCII or UTF-8" } },
        { bytes("\xFE\xFF\0"
                "2"),
            { "error UTF-16 byte-order mark in stream; the text must be ASCII or UTF-8" } },
        { "\xEF\xBB 1", { "error Invalid character '239' in stream" } },
        { "\xFF\xFF", { "error Invalid character '255' in stream" } },
        { "3} true} name\"s\" 4[x]",
            { "integer 3", "}", "name true", "}", "name name", "string s", "integer 4", "[", "name x", "]", "end" } },
        { "_a1_b 2451545.5", { "name _a1_b", "real 2451545.5", "end" } },
        { "0e999 1e400 1e-400", { "real 0", "real inf", "real 0", "end" } },
        // Finite numbers whose power of ten alone is not: subnormals, and a
        // small mantissa with a large exponent (values as C's strtod reads them).
        { "1e-320 2.5e-310 0.01e310",
            { "real 9.9998886718268301e-321", "real 2.5000000000000171e-310", "real 1e+308", "end" } },
        // Digits accumulate as value × 10 + digit in doubles: long numbers round.
        { "123456789012345678901234567890", { "integer 1.2345678901234566e+29", "end" } },
        { "12ab", { "error Invalid character in number" } },
        { "1.2.3", { "error Invalid character in number" } },
        { "2abc", { "error Invalid character in number" } },
        { "1e5x", { "error Invalid character in exponent" } },
        { "1e.", { "error Invalid character in exponent" } },
        { "$", { "error Invalid character '36' in stream" } },
        { "\"tab\\t line\\n quote\\\" backslash\\\\\"", { "string tab\t line\n quote\" backslash\\", "end" } },
        { "\"bad \\x\"", { "error Invalid string escape \\x" } },
        { "\"open", { "error Unterminated string" } },
        { "\"open\\", { "error Unterminated string" } },
        { "1 \xff 2", { "integer 1", "error Invalid character '255' in stream" } },
        { "\"caf\xe9\xff\"", { "string caf\xc3\xa9\xc3\xbf", "end" } },
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure prints the input instead.
        EXPECT_EQ(tokens(c.input), c.expected) << c.input.toStdString();
    }
}

TEST(TextTokenizer, EndAndErrorAreFinal)
{
    QBuffer buffer;
    buffer.setData("7 \"unterminated");
    buffer.open(QIODevice::ReadOnly);
    TextTokenizer tokenizer(&buffer);
    // Creating the tokenizer reads no token yet.
    EXPECT_EQ(tokenizer.currentToken(), TextTokenizer::None);
    EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Integer);
    EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Error);
    // The second call must repeat the error and keep its message, not go on behind the broken
    // string. A loop that looks at the kind only now and then still sees it.
    EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Error);
    EXPECT_EQ(tokenizer.errorMessage(), "Unterminated string");

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    TextTokenizer atEnd(&empty);
    // Asking again at the end is allowed and changes nothing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(atEnd.nextToken(), TextTokenizer::EndOfStream);
    }
}

TEST(TextTokenizer, FailedReadIsAStreamError)
{
    // The space finishes the number before the bytes run out, so the 12 is delivered and the
    // failure falls on the token after it.
    FailingDevice device("12 ");
    TextTokenizer tokenizer(&device);
    EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Integer);
    EXPECT_EQ(tokenizer.numberValue(), 12.0);
    // Reported as an error and not as EndOfStream, or a file cut short by a failed read would pass
    // for a complete one.
    EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Error);
    EXPECT_EQ(tokenizer.errorMessage(), "Error reading stream.");
}

TEST(TextTokenizer, DelimitersAreAllButNameAndNumberCharacters)
{
    // The values are ints because −1 is no byte and 0xff has to arrive as 255; as a signed char it
    // would turn into −1. Signs are delimiters although a number may begin with one.
    for (int c : { -1, int(' '), int('{'), int('"'), int('#'), int('-'), int('+'), 0xff }) {
        EXPECT_TRUE(TextTokenizer::isDelimiter(c)) << c;
    }
    // The point is no delimiter, which is why 1.2.3 is one bad number and not two good ones.
    for (char c : { 'a', 'Z', '0', '9', '_', '.' }) {
        EXPECT_FALSE(TextTokenizer::isDelimiter(c)) << c;
    }
}

// Every token knows the line it begins on, whichever way lines end ("\n",
// "\r\n", a lone "\r"); an error the line of the character that failed, the
// end of the stream the last line.
TEST(TextTokenizer, TokensKnowTheLineTheyBeginOn)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::vector<int> lines; // of each token, the end or the error last
    };
    const Case cases[] = {
        { "line feeds", "a\nb\n\nc", { 1, 2, 4, 4 } },
        { "carriage return and line feed", "a\r\nb\r\n\r\nc", { 1, 2, 4, 4 } },
        { "lone carriage returns", "a\rb\r\rc", { 1, 2, 4, 4 } },
        { "mixed, then a line end at the end", "\n\r\n\r{ 1\n2.5 }\n", { 4, 4, 5, 5, 5 } },
        { "comments count", "# one\n# two\nx # three\n\"y\"", { 3, 4, 4 } },
        { "an error on its line", "a\n\n1x", { 1, 3 } },
        { "an error in a word read on to its end", "1\n-nan\n2", { 1, 2 } },
        { "a comment begun after a number's point", "5.# noon\n7", { 1, 2, 2 } },
        { "a UTF-8 byte-order mark", "1\n2 \xEF\xBB\xBF\n", { 1, 2, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.input);
        buffer.open(QIODevice::ReadOnly);
        TextTokenizer tokenizer(&buffer);
        std::vector<int> lines;
        for (;;) {
            const TextTokenizer::TokenKind kind = tokenizer.nextToken();
            // Recorded before the loop may stop, because the end and the error have a line to
            // check too.
            lines.push_back(tokenizer.lineNumber());
            if (kind == TextTokenizer::EndOfStream || kind == TextTokenizer::Error) {
                break;
            }
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// A number knows the digits it was written to, which the value alone does not
// tell: "7000.000" is rounded to the metre, "7000" to the kilometre.
TEST(TextTokenizer, NumbersKnowWhatTheirLastDigitIsWorth)
{
    struct Case {
        QByteArray input;
        // The place value of the last digit written, zeros included, times the power of ten.
        double resolution;
    };
    // 1.737401e3 has six decimals, so 1e-6 × 1e3 = 1e-3, the same as for 1737.401. 1.5e3 gives 0.1
    // × 1000 = 100, although its value is a whole number. A number without decimals, or with a
    // bare point as in "5.", gives 1.
    const Case cases[] = {
        { "7000", 1.0 },
        { "-12", 1.0 },
        { "0", 1.0 },
        { "7000.000", 1e-3 },
        { "1737.401", 1e-3 },
        { "1.737401e3", 1e-3 },
        { "1.737401E+3", 1e-3 },
        { "1.5e3", 100.0 },
        { "5.", 1.0 },
        { ".25", 1e-2 },
        { "-0.5", 0.1 },
        { "2e-3", 1e-3 },
        { "1737.4000000000003", 1e-13 },
        { "6.02214076e23", 1e15 },
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        // The name that follows ends the number and then serves as a token that is none.
        buffer.setData(c.input + " name");
        buffer.open(QIODevice::ReadOnly);
        TextTokenizer tokenizer(&buffer);
        tokenizer.nextToken();
        // Most powers of ten below 1 have no exact double, so a few last-place steps are allowed.
        EXPECT_DOUBLE_EQ(tokenizer.numberResolution(), c.resolution) << c.input.toStdString();
        EXPECT_EQ(tokenizer.nextToken(), TextTokenizer::Name);
        // Like the value, the resolution is back at 0 once the current token is not a number.
        EXPECT_EQ(tokenizer.numberResolution(), 0.0) << c.input.toStdString();
    }
}
