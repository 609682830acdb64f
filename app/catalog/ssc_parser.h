#pragma once

#include "app/catalog/text_tokenizer.h"

#include <QString>
#include <QVariant>

#include <memory>

class QIODevice;

// Reads the objects of an ssc catalog file: an optional disposition ("Add",
// "Modify", "Replace"), an optional kind ("Body", "Location", "AltSurface"),
// a quoted name, a quoted parent path and a property table. Each object
// becomes a map of its properties with "_disposition", "_type", "_name" and
// "_parent" added. The first error ends all reading.
class SscParser {
public:
    // Tables and arrays nest at most this deep, as in JSON catalogs: deeper
    // input would overflow the stack.
    static constexpr int MaxNestingDepth = 256;

    // The device stays with the caller and must stay open.
    explicit SscParser(QIODevice* device);
    ~SscParser();
    SscParser(const SscParser&) = delete;
    SscParser& operator=(const SscParser&) = delete;

    // The next object's map, or an invalid value at the end of the stream
    // or after an error (hasError tells which).
    QVariant readObject();

    bool hasError() const { return m_error; }
    QString errorMessage() const { return m_errorMessage; }
    // The line (from 1) of the token at which reading failed.
    int errorLine() const { return m_errorLine; }

private:
    // Reads a token and parses it; invalid at once after an error.
    QVariant readValue();
    QVariant parseValue(int depth);
    QVariant readTable(int depth);
    QVariant readArray(int depth);
    void fail(const QString& message);

    std::unique_ptr<TextTokenizer> m_tokenizer;
    QVariant m_value;
    QString m_errorMessage;
    int m_errorLine = 0;
    bool m_error = false;
};
