#pragma once

#include <QString>

class QIODevice;

// Pull tokenizer over a byte stream: names, quoted strings, integers, real
// numbers and the four bracket characters; white space and "#" comments to
// the end of the line are skipped. The device is read one byte at a time and
// is not owned; it must stay open while the tokenizer is used.
//
// A number has digits: a sign or a point alone ("-", "+", ".", "-.") and an
// exponent without digits ("1e", "1e+") are errors, as are the words some C
// libraries print for infinities and NaN, signed ("-nan", "+inf") or glued
// to a number ("1.#INF", "-1.#IND", "1.#QNAN"). A "#" right after a number's
// point begins a comment only when no letter follows it ("5.# noon").
// Bytes no text holds are named as what they are: a NUL byte (a binary file,
// or text in UTF-16), a UTF-8 byte-order mark where a token would begin, a
// UTF-16 one.
class TextTokenizer {
public:
    enum TokenKind {
        None = 0,
        EndOfStream = 1,
        Error = 2,
        Name = 3,
        String = 4,
        Real = 5,
        Integer = 6,
        OpenBrace = 7,
        CloseBrace = 8,
        OpenBracket = 9,
        CloseBracket = 10,
    };

    explicit TextTokenizer(QIODevice* source);

    // Reads the next token. EndOfStream and Error are final: every later call
    // returns them again.
    TokenKind nextToken();

    TokenKind currentToken() const { return m_tokenKind; }
    // Value of the last Real or Integer token; 0 after any other.
    double numberValue() const { return m_numberValue; }
    // What a unit of the last digit written of that token is worth, the
    // value it was rounded to: 1 for "7000", 0.001 for "1737.401" and
    // "1.737401e3", 100 for "1.5e3"; 0 after any other token.
    double numberResolution() const { return m_numberResolution; }
    // Text of the last Name or String token, escapes resolved; empty otherwise.
    QString stringValue() const { return m_tokenText; }
    QString errorMessage() const { return m_errorMessage; }
    // The line (from 1) on which the last token began; after an Error, the
    // line of the character that failed; after EndOfStream, the last line.
    // A line ends at "\n", "\r\n" or a lone "\r".
    int lineNumber() const { return m_tokenLine; }

    // True for every character but letters, digits, "_" and "."; also for the
    // end of the stream (-1).
    static bool isDelimiter(int character);

    // Whether a word is one that C libraries and spreadsheets print for a
    // value that is no finite number: "nan", "inf" or "infinity", in any case.
    static bool namesNonFiniteNumber(const QString& word);
    // The message for such a word, as written ("-nan", "1.#INF").
    static QString nonFiniteNumberMessage(const QString& text);

private:
    // False when the read failed before the end of the stream.
    bool readCharacter();
    TokenKind fail(const QString& message);
    // The error for a byte that begins no token: a NUL byte and byte-order
    // marks by name, whose further bytes are read to tell them.
    TokenKind failOnByte(int byte);
    // Adds the rest of the word that the current character carries on to
    // the number text; nothing where the character ended the number.
    void readRestOfNumberWord();
    // The number text read, marked where it was cut.
    QString numberText() const;
    // Fails with: "<number text>" is no number; <reason>.
    TokenKind failOnNumberText(const QString& reason);
    // Runs for every character of every number: inline.
    void keepNumberCharacter(int character)
    {
        if (m_numberTextLength < kQuotedNumberLength) {
            m_numberText[m_numberTextLength++] = char(character);
        } else {
            m_numberTextCut = true;
        }
    }

    QIODevice* m_source;
    TokenKind m_tokenKind = None;
    QString m_errorMessage;
    bool m_reuseCharacter = false;
    // The last byte read (0 to 255), or -1 once the stream is exhausted.
    int m_character = ' ';
    // The line of the last character read, and whether that character was a "\r".
    int m_line = 1;
    bool m_afterCarriageReturn = false;
    int m_tokenLine = 1;
    double m_numberValue = 0.0;
    double m_numberResolution = 0.0;
    QString m_tokenText;
    // The first characters of the number under way, for the messages that
    // quote it; a fixed array, as the tokenizer runs a character at a time.
    static constexpr int kQuotedNumberLength = 40;
    char m_numberText[kQuotedNumberLength] = {};
    int m_numberTextLength = 0;
    // Whether the number went on past them.
    bool m_numberTextCut = false;
    // Set where "#" ended a number: the next token begins inside a comment.
    bool m_resumeInComment = false;
};
