/*
 * Builds one object at a time by recursive descent over the tokenizer's stream. readObject asks
 * readValue for each part in turn, readValue advances one token and lets parseValue interpret it,
 * and parseValue enters readTable or readArray, which call it back for nested values. The methods
 * share the tokenizer's current token: it must be advanced before parseValue runs, and afterwards
 * it still shows what kind of token ended the value. An invalid QVariant means failure or end of
 * stream, and m_error separates the two.
 */
#include "app/catalog/ssc_parser.h"

#include "app/catalog/catalog_values.h"
#include "tavril/scene/saturating_cast.h"

#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

SscParser::SscParser(QIODevice* device)
    : m_tokenizer(std::make_unique<TextTokenizer>(device))
{
}

SscParser::~SscParser() = default;

// Takes the line where the tokenizer stands now, so it must run before another token is read. A
// later call overwrites the earlier message and line.
void SscParser::fail(const QString& message)
{
    m_error = true;
    m_errorMessage = message;
    m_errorLine = m_tokenizer->lineNumber();
}

QVariant SscParser::readValue()
{
    if (m_error) {
        return QVariant();
    }
    m_tokenizer->nextToken();
    m_value = parseValue(0);
    return m_value;
}

// Interprets the token that is already current. A scalar leaves that token current, while a table
// or array ends on its closing brace or bracket.
QVariant SscParser::parseValue(int depth)
{
    switch (m_tokenizer->currentToken()) {
    // No error is set here, because the stream may end normally between objects. readTable and
    // readArray turn the end into an error when it comes inside them.
    case TextTokenizer::EndOfStream:
        return QVariant();
    case TextTokenizer::Error:
        fail(m_tokenizer->errorMessage());
        return QVariant();
    case TextTokenizer::String:
        return m_tokenizer->stringValue();
    case TextTokenizer::Name: {
        const QString name = m_tokenizer->stringValue();
        if (name == QLatin1String("true")) {
            return true;
        }
        if (name == QLatin1String("false")) {
            return false;
        }
        // A bare name and a quoted string both come back as text, so only the token kind still
        // tells Add from "Add".
        return name;
    }
    case TextTokenizer::Integer:
        // Beyond 32 bits the value saturates.
        return tavril::saturatingCast<std::int32_t>(m_tokenizer->numberValue());
    case TextTokenizer::Real:
        return m_tokenizer->numberValue();
    case TextTokenizer::OpenBrace:
        // The outermost table or array has depth 1, so 256 nested levels are accepted and the
        // 257th fails.
        return readTable(depth + 1);
    case TextTokenizer::OpenBracket:
        return readArray(depth + 1);
    default:
        fail(QString());
        return QVariant();
    }
}

QVariant SscParser::readTable(int depth)
{
    if (depth > MaxNestingDepth) {
        fail(QString());
        return QVariant();
    }
    QVariantMap table;
    for (;;) {
        const TextTokenizer::TokenKind token = m_tokenizer->nextToken();
        if (token == TextTokenizer::CloseBrace) {
            return table;
        }
        if (token != TextTokenizer::Name) {
            if (token == TextTokenizer::Error) {
                fail(m_tokenizer->errorMessage());
            } else {
                fail(QString());
            }
            return QVariant();
        }
        const QString key = m_tokenizer->stringValue();
        m_tokenizer->nextToken();
        const QVariant value = parseValue(depth);
        // parseValue returns an invalid value at the end of the stream without calling fail, so
        // the flag is set here; a message recorded deeper down is kept. Empty tables and empty
        // strings are valid values and pass.
        if (!value.isValid()) {
            m_error = true;
            return QVariant();
        }
        // A key that occurs twice keeps its last value.
        table.insert(key, value);
    }
}

QVariant SscParser::readArray(int depth)
{
    if (depth > MaxNestingDepth) {
        fail(QString());
        return QVariant();
    }
    QVariantList array;
    for (;;) {
        const TextTokenizer::TokenKind token = m_tokenizer->nextToken();
        // The bracket is tested before parseValue, which would refuse it as an unexpected token.
        // An empty array therefore gives an empty list.
        if (token == TextTokenizer::CloseBracket) {
            return array;
        }
        const QVariant value = parseValue(depth);
        if (!value.isValid()) {
            m_error = true;
            return QVariant();
        }
        array.append(value);
    }
}

QVariant SscParser::readObject()
{
    QString disposition = QStringLiteral("Add");
    QString kind = QStringLiteral("Body");

    QVariant value = readValue();
    // The end of the stream in place of a first token returns without an error; once a part has
    // been read, failStep reports it as the next part missing.
    if (!value.isValid() && m_tokenizer->currentToken() == TextTokenizer::EndOfStream) {
        return QVariant();
    }
    const auto isName = [&] { return value.isValid() && m_tokenizer->currentToken() == TextTokenizer::Name; };
    // The disposition must come before the kind. In Body Add "X", Body is taken as the kind and
    // Add is then refused as an unknown type.
    if (isName()) {
        const QString name = value.toString();
        if (name == QLatin1String("Add") || name == QLatin1String("Modify") || name == QLatin1String("Replace")) {
            disposition = name;
            value = readValue();
        }
    }
    if (isName()) {
        const QString name = value.toString();
        if (name == QLatin1String("Body") || name == QLatin1String("Location") || name == QLatin1String("AltSurface")) {
            kind = name;
            value = readValue();
        }
    }
    if (isName()) {
        fail(QStringLiteral("Unknown object type '%1'").arg(messageQuote(value.toString())));
        return QVariant();
    }

    // The tokenizer's own message stands when it failed; otherwise the step's
    // message replaces whatever a failing table or value recorded.
    const auto failStep = [&](const QString& message) {
        if (m_tokenizer->currentToken() == TextTokenizer::Error) {
            fail(m_tokenizer->errorMessage());
        } else {
            fail(message);
        }
        return QVariant();
    };
    const auto isString = [&] { return value.isValid() && m_tokenizer->currentToken() == TextTokenizer::String; };
    if (!isString()) {
        return failStep(QStringLiteral("Object name expected in catalog file."));
    }
    const QString objectName = value.toString();

    value = readValue();
    if (!isString()) {
        return failStep(QStringLiteral("Object parent name expected in catalog file."));
    }
    const QString parentName = value.toString();

    value = readValue();
    if (value.type() != QVariant::Map) {
        return failStep(QStringLiteral("Object property table expected."));
    }
    QVariantMap properties = value.toMap();
    // Inserted last, so a property of the same name in the file's own table cannot replace them.
    properties.insert(QStringLiteral("_disposition"), disposition);
    properties.insert(QStringLiteral("_type"), kind);
    properties.insert(QStringLiteral("_name"), objectName);
    properties.insert(QStringLiteral("_parent"), parentName);
    return properties;
}
