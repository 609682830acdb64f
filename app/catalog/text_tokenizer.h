#pragma once

#include <QString>

class QIODevice;

// Pull tokenizer over a byte stream: names, quoted strings, integers, real
// numbers and the four bracket characters; white space and "#" comments to
// the end of the line are skipped. The device is read one byte at a time and
// is not owned; it must stay open while the tokenizer is used.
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

private:
    // False when the read failed before the end of the stream.
    bool readCharacter();
    TokenKind fail(const QString& message);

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
};
