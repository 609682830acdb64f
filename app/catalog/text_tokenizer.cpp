/*
 * Splits a byte stream into tokens with a state machine that nextToken runs over single
 * characters. readCharacter puts each byte into m_character and counts lines. A number or name is
 * known to have ended only when the character after it is read, so that character is left in
 * m_character and m_reuseCharacter makes the next call start with it. The digits of a number are
 * gathered twice: in doubles, which numberFrom joins into the value, and as text, which error
 * messages quote. Failures go through fail, which sets the Error kind that nextToken checks before
 * it reads on.
 */
#include "app/catalog/text_tokenizer.h"

#include <QIODevice>

#include <cmath>
#include <iterator>

namespace {

// What the next character is read as. Start lies between tokens; ExponentSign is the place right
// after the "e", where a sign or the first digit may stand.
enum class State {
    Start,
    IntegerPart,
    Fraction,
    ExponentSign,
    ExponentDigits,
    Name,
    Comment,
    String,
    Escape,
};

constexpr int kEndOfStream = -1;

// Fraction digits beyond this magnitude cannot change a double; keeping the
// accumulated value finite keeps the quotient by its power of ten finite too.
constexpr double kFractionLimit = 1e300;

bool isLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 10^place for the place of a number's last digit, from a table of the
// powers a double holds exactly where the place lies within them, as the
// places of numbers written in tables do; pow is slow for each number.
double powerOfTen(double place)
{
    // 10^22 is the last power of ten a double holds exactly: 5^22 fits in its 53 bits, 5^23 does
    // not.
    static constexpr double exactPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    constexpr double largest = double(std::size(exactPowers) - 1);
    // For "1.737401e3" the place is 3 - 6 = -3, which gives 1 / 1000. An exponent too large for
    // the table, or infinite, goes to pow.
    if (place >= -largest && place <= largest) {
        const double power = exactPowers[std::size_t(std::abs(place))];
        return place < 0.0 ? 1.0 / power : power;
    }
    return std::pow(10.0, place);
}

// (integer part + fraction / 10^digits) × 10^exponent. Dividing by exact powers
// of ten rounds better than multiplying by inexact negative ones.
double numberFrom(double integerPart, double fraction, int fractionDigits, double exponent)
{
    const double mantissa = integerPart + (fractionDigits > 0 ? fraction / std::pow(10.0, fractionDigits) : 0.0);
    // Without this, "0e999" would multiply 0 by infinity and give NaN.
    if (mantissa == 0.0) {
        return 0.0;
    }
    const double magnitude = std::abs(exponent);
    const double scale = std::pow(10.0, magnitude);
    // 1e-320 is divided by 10^160 twice, and 0.01e310 is multiplied by 10^155 twice. An infinite
    // magnitude must not be split, as infinity minus infinity is NaN; the plain division or
    // product below gives 0 or infinity.
    if (std::isinf(scale) && std::isfinite(magnitude)) {
        // 10^e overflows from e = 309 where the number need not: 1e-320 is a
        // subnormal and 0.01e310 is finite. Two steps reach them.
        const double first = std::pow(10.0, std::floor(magnitude / 2.0));
        const double second = std::pow(10.0, magnitude - std::floor(magnitude / 2.0));
        return exponent < 0.0 ? mantissa / first / second : mantissa * first * second;
    }
    return exponent < 0.0 ? mantissa / scale : mantissa * scale;
}

// Where a word quoted in a message ends.
bool endsQuotedWord(int c)
{
    // Stops at fewer characters than isDelimiter: "#", "(" and "-" stay in the word, so that a
    // message can quote "1.#INF" or "-nan(ind)" whole.
    return c == kEndOfStream || isSpace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"';
}

QString noDigitsReason()
{
    return QStringLiteral("a number has digits");
}

QString noExponentDigitsReason()
{
    return QStringLiteral("an exponent has digits");
}

} // namespace

// Reads nothing yet. m_character starts as a space, so the first nextToken neither takes the
// stream for ended nor counts a line.
TextTokenizer::TextTokenizer(QIODevice* source)
    : m_source(source)
{
}

// Signs are delimiters, so "1-2" reads as the integers 1 and -2. A point and letters are not, so
// "1.2.3" and "12abc" are errors instead of two tokens.
bool TextTokenizer::isDelimiter(int c)
{
    return !isLetter(c) && !isDigit(c) && c != '_' && c != '.';
}

// Compares the whole word, so a caller has to take off a sign or a suffix first.
bool TextTokenizer::namesNonFiniteNumber(const QString& word)
{
    const QString lower = word.toLower();
    return lower == QLatin1String("nan") || lower == QLatin1String("inf") || lower == QLatin1String("infinity");
}

QString TextTokenizer::nonFiniteNumberMessage(const QString& text)
{
    return QStringLiteral("\"%1\" is no number; each value is a finite number").arg(text);
}

// Setting the kind to Error is what makes the error final. The line reported is that of the last
// character read, not of the token's start: an unterminated string is reported where the stream
// ends.
TextTokenizer::TokenKind TextTokenizer::fail(const QString& message)
{
    m_errorMessage = message;
    m_tokenKind = Error;
    m_tokenLine = m_line;
    return Error;
}

void TextTokenizer::readRestOfNumberWord()
{
    // A delimiter ended the number where it stands; any other character
    // carries the word on, within its line.
    if (isDelimiter(m_character)) {
        return;
    }
    keepNumberCharacter(m_character);
    // Stops once the kept text is full, so a long run without white space is not read to its end.
    // The character it stops at need not be handed on, since each caller fails right after.
    while (!m_numberTextCut && readCharacter() && !endsQuotedWord(m_character)) {
        keepNumberCharacter(m_character);
    }
}

QString TextTokenizer::numberText() const
{
    QString text = QString::fromLatin1(m_numberText, m_numberTextLength);
    // The ellipsis shows that the word went on past the 40 characters kept.
    if (m_numberTextCut) {
        text += QChar(0x2026);
    }
    return text;
}

TextTokenizer::TokenKind TextTokenizer::failOnNumberText(const QString& reason)
{
    return fail(QStringLiteral("\"%1\" is no number; %2").arg(numberText(), reason));
}

TextTokenizer::TokenKind TextTokenizer::failOnByte(int byte)
{
    if (byte == 0) {
        return fail(QStringLiteral("NUL byte in stream (a binary file, or text in UTF-16?)"));
    }
    // Read on only as far as the mark goes; the error is final, whatever follows it.
    const auto next = [this](int expected) { return readCharacter() && m_character == expected; };
    if (byte == 0xEF && next(0xBB) && next(0xBF)) {
        return fail(QStringLiteral("UTF-8 byte-order mark in stream"));
    }
    if ((byte == 0xFF && next(0xFE)) || (byte == 0xFE && next(0xFF))) {
        return fail(QStringLiteral("UTF-16 byte-order mark in stream; the text must be ASCII or UTF-8"));
    }
    // Names the byte passed in, in decimal, as m_character may have moved on: 0xEF without the
    // rest of its mark is reported as '239'.
    return fail(QStringLiteral("Invalid character '%1' in stream").arg(byte));
}

// The line number goes up on the character after a break, so the break itself belongs to the line
// it ends. In "a\r\nb" the "\n" raises it to 2 for the "\r" before it and takes that back; "b"
// then raises it to 2 for good.
bool TextTokenizer::readCharacter()
{
    // Bytes are read unsigned: 0xFF is data, only a failed read ends the stream.
    char byte = 0;
    if (m_source->getChar(&byte)) {
        // A character after a line break lies on the next line.
        if (m_character == '\n' || m_character == '\r') {
            ++m_line;
        }
        m_character = static_cast<unsigned char>(byte);
        // The "\n" of "\r\n" ends no second line.
        if (m_character == '\n' && m_afterCarriageReturn) {
            --m_line;
        }
        m_afterCarriageReturn = m_character == '\r';
        return true;
    }
    m_character = kEndOfStream;
    // At the true end this is a success with kEndOfStream as the character; otherwise the device
    // failed, and the caller turns that into an error.
    return m_source->atEnd();
}

TextTokenizer::TokenKind TextTokenizer::nextToken()
{
    m_tokenText.clear();
    m_numberValue = 0.0;
    m_numberResolution = 0.0;
    // Tested before the end of the stream: after an unterminated string both hold, and the error
    // must win.
    if (m_tokenKind == Error) {
        return Error;
    }
    // Also reached when the end of the stream closed the last name or number: that token was
    // returned first, and the end is told now without another read.
    if (m_character == kEndOfStream) {
        m_tokenKind = EndOfStream;
        return EndOfStream;
    }

    // A "#" that ended a number began a comment.
    State state = m_resumeInComment ? State::Comment : State::Start;
    m_resumeInComment = false;
    double sign = 1.0;
    // Doubles let a long run of digits lose its low digits where an integer type would overflow.
    double integerPart = 0.0;
    double fraction = 0.0;
    int fractionDigits = 0;
    double exponentSign = 1.0;
    double exponent = 0.0;
    bool mantissaDigits = false;
    bool exponentDigits = false;
    m_numberTextLength = 0;
    m_numberTextCut = false;

    // For tokens whose last character is their own, such as a bracket or closing quote: the next
    // call reads a fresh one.
    auto finish = [this](TokenKind kind) {
        m_tokenKind = kind;
        return kind;
    };
    // For numbers and names, ended by a character that is not theirs: in "5}" the brace must still
    // become a token.
    auto finishKeeping = [this](TokenKind kind) {
        m_reuseCharacter = true;
        m_tokenKind = kind;
        return kind;
    };
    auto finishInteger = [&]() {
        m_numberValue = sign * integerPart;
        m_numberResolution = 1.0;
        return finishKeeping(Integer);
    };
    auto finishReal = [&]() {
        m_numberValue = sign * numberFrom(integerPart, fraction, fractionDigits, exponentSign * exponent);
        // The place of the last digit is the exponent less the digits after the point: -3 for
        // "1737.401", 3 - 1 = 2 for "1.5e3".
        m_numberResolution = powerOfTen(exponentSign * exponent - fractionDigits);
        return finishKeeping(Real);
    };

    for (;;) {
        if (m_reuseCharacter) {
            m_reuseCharacter = false;
        } else if (!readCharacter()) {
            // A token under way is dropped, as its end is not known.
            return fail(QStringLiteral("Error reading stream."));
        }
        const int c = m_character;
        // The last character seen between tokens is the first of the next one.
        if (state == State::Start) {
            m_tokenLine = m_line;
        }

        switch (state) {
        case State::Start:
            if (c == kEndOfStream) {
                return finish(EndOfStream);
            } else if (isSpace(c)) {
                // White space separates tokens.
            } else if (isDigit(c)) {
                keepNumberCharacter(c);
                integerPart = c - '0';
                mantissaDigits = true;
                state = State::IntegerPart;
            } else if (c == '-') {
                keepNumberCharacter(c);
                sign = -1.0;
                state = State::IntegerPart;
            } else if (c == '+') {
                keepNumberCharacter(c);
                state = State::IntegerPart;
            } else if (c == '.') {
                keepNumberCharacter(c);
                state = State::Fraction;
            } else if (isLetter(c) || c == '_') {
                m_tokenText = QLatin1Char(char(c));
                state = State::Name;
            } else if (c == '#') {
                state = State::Comment;
            } else if (c == '"') {
                state = State::String;
            } else if (c == '{') {
                return finish(OpenBrace);
            } else if (c == '}') {
                return finish(CloseBrace);
            } else if (c == '[') {
                return finish(OpenBracket);
            } else if (c == ']') {
                return finish(CloseBracket);
            } else {
                // Other punctuation ends up here too: "1,2" gives the integer 1, then an error for
                // the comma.
                return failOnByte(c);
            }
            break;

        case State::IntegerPart:
            if (isDigit(c)) {
                keepNumberCharacter(c);
                integerPart = integerPart * 10.0 + (c - '0');
                mantissaDigits = true;
            } else if (c == '.') {
                keepNumberCharacter(c);
                state = State::Fraction;
            } else if ((c == 'E' || c == 'e') && mantissaDigits) {
                keepNumberCharacter(c);
                state = State::ExponentSign;
            } else if (!mantissaDigits && (isDelimiter(c) || c == 'E' || c == 'e')) {
                readRestOfNumberWord();
                return failOnNumberText(noDigitsReason());
            } else if (isDelimiter(c)) {
                // Digits are certain here, as the branch for a sign alone comes first.
                return finishInteger();
            } else if (!mantissaDigits && isLetter(c)) {
                // A sign before a word: "-nan" is told as "nan" is.
                const int signLength = m_numberTextLength;
                readRestOfNumberWord();
                // Only the letters right after the sign are compared, while the message quotes the
                // whole text: "-nan(ind)" is recognised by "nan". An unsigned "nan" does not come
                // here; it is read as a Name.
                int wordEnd = signLength;
                while (wordEnd < m_numberTextLength && isLetter(m_numberText[wordEnd])) {
                    ++wordEnd;
                }
                if (namesNonFiniteNumber(QString::fromLatin1(m_numberText + signLength, wordEnd - signLength))) {
                    return fail(nonFiniteNumberMessage(numberText()));
                }
                return fail(QStringLiteral("Invalid character in number"));
            } else {
                return fail(QStringLiteral("Invalid character in number"));
            }
            break;

        case State::Fraction:
            if (isDigit(c)) {
                keepNumberCharacter(c);
                mantissaDigits = true;
                // The digit and its count must be taken or dropped together, or the value would
                // shift by a power of ten.
                if (fraction < kFractionLimit) {
                    fraction = fraction * 10.0 + (c - '0');
                    ++fractionDigits;
                }
            } else if (!mantissaDigits && (isDelimiter(c) || c == 'E' || c == 'e')) {
                readRestOfNumberWord();
                return failOnNumberText(noDigitsReason());
            } else if (c == 'E' || c == 'e') {
                keepNumberCharacter(c);
                state = State::ExponentSign;
            } else if (c == '#' && fractionDigits == 0) {
                // Some C libraries print infinities and NaN as "1.#INF",
                // "-1.#IND", "1.#QNAN"; a "#" followed by no letter begins a
                // comment after the number "5.".
                keepNumberCharacter(c);
                // One more character tells "1.#INF" from a comment. This is done only right after
                // the point; "1.5#x" ends at the "#" as 1.5.
                if (!readCharacter()) {
                    return fail(QStringLiteral("Error reading stream."));
                }
                if (isLetter(m_character)) {
                    readRestOfNumberWord();
                    return fail(nonFiniteNumberMessage(numberText()));
                }
                // The "#" is used up and the character kept is the one after it. Without this flag
                // "5.#7" would give a second number, 7.
                m_resumeInComment = true;
                return finishReal();
            } else if (isDelimiter(c)) {
                return finishReal();
            } else {
                return fail(QStringLiteral("Invalid character in number"));
            }
            break;

        case State::ExponentSign:
            if (c == '-') {
                keepNumberCharacter(c);
                exponentSign = -1.0;
                state = State::ExponentDigits;
            } else if (c == '+') {
                keepNumberCharacter(c);
                state = State::ExponentDigits;
            } else if (isDigit(c)) {
                keepNumberCharacter(c);
                exponent = c - '0';
                exponentDigits = true;
                state = State::ExponentDigits;
            } else if (isDelimiter(c)) {
                return failOnNumberText(noExponentDigitsReason());
            } else {
                return fail(QStringLiteral("Invalid character in exponent"));
            }
            break;

        case State::ExponentDigits:
            if (isDigit(c)) {
                keepNumberCharacter(c);
                // An exponent too large is no error here: "1e999" becomes a Real with an infinite
                // value, so a caller that needs finite numbers has to test for it.
                exponent = exponent * 10.0 + (c - '0');
                exponentDigits = true;
            } else if (isDelimiter(c)) {
                if (!exponentDigits) {
                    // Reached by "1e+", where a sign but no digit followed the "e".
                    return failOnNumberText(noExponentDigitsReason());
                }
                return finishReal();
            } else {
                return fail(QStringLiteral("Invalid character in exponent"));
            }
            break;

        case State::Name:
            if (isLetter(c) || isDigit(c) || c == '_') {
                m_tokenText += QLatin1Char(char(c));
            } else {
                return finishKeeping(Name);
            }
            break;

        case State::Comment:
            if (c == '\n' || c == '\r' || c == kEndOfStream) {
                // The end of the stream is not returned from here: the next round meets it again
                // in Start, which makes the EndOfStream token.
                state = State::Start;
            }
            break;

        case State::String:
            if (c == '"') {
                return finish(String);
            } else if (c == '\\') {
                state = State::Escape;
            } else if (c == kEndOfStream) {
                return fail(QStringLiteral("Unterminated string"));
            } else {
                // Line breaks are kept as text. m_tokenLine stays at the opening quote while
                // m_line counts on.
                m_tokenText += QLatin1Char(char(c));
            }
            break;

        case State::Escape:
            if (c == '"' || c == '\\') {
                m_tokenText += QLatin1Char(char(c));
                state = State::String;
            } else if (c == 'n') {
                m_tokenText += QLatin1Char('\n');
                state = State::String;
            } else if (c == 't') {
                m_tokenText += QLatin1Char('\t');
                state = State::String;
            } else if (c == kEndOfStream) {
                return fail(QStringLiteral("Unterminated string"));
            } else {
                // Refused, not passed through: the escapes known are \", \\, \n and \t.
                return fail(QStringLiteral("Invalid string escape \\%1").arg(QLatin1Char(char(c))));
            }
            break;
        }
    }
}
