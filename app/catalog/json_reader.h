#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Where and why a JSON text was refused: the 1-based line and the reason.
struct JsonError {
    int line = 0;
    QString message;
};

// Objects and arrays may nest this deep; deeper text is refused, so that no
// tree is built or torn down without bound.
constexpr int kMaxJsonNesting = 256;

// Parses one JSON value from UTF-8 text (a leading byte-order mark is
// skipped; comments are not JSON) into a QVariant tree: objects as
// QVariantMap (a repeated key keeps its last value), arrays as QVariantList,
// strings as QString, true and false as bool, null as a null QVariant,
// integral literals as qlonglong (beyond its range, double) and every other
// number as double. On failure returns false, leaves `value` null and, when
// `error` is given, fills it. Lines end at "\n", "\r\n" or a lone "\r".
bool parseJson(const QByteArray& text, QVariant* value, JsonError* error = nullptr);
