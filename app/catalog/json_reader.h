#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Where and why a JSON text was refused: the 1-based line and the reason.
struct JsonError {
    int line = 0;
    QString message;
};

// Objects and arrays may nest this deep; deeper text is refused, so that no
// tree is built or torn down without bound.
constexpr int kMaxJsonNesting = 256;

// A key written again in one object: the key, the 1-based line of the
// repeat, and the object's place as the keys (QString) and array indices
// (int) that lead to it from the root (empty for the root itself).
struct JsonRepeatedKey {
    QString key;
    int line = 0;
    QVariantList path;
};

// A text of nothing but repeats would otherwise list one every few bytes.
constexpr int kMaxListedRepeatedKeys = 100;

// The repeated keys of a text: the first kMaxListedRepeatedKeys in text
// order, and the number of all of them.
struct JsonRepeatedKeys {
    QList<JsonRepeatedKey> listed;
    qint64 count = 0;
};

// Parses one JSON value from UTF-8 text (a leading byte-order mark is
// skipped; comments are not JSON) into a QVariant tree: objects as
// QVariantMap (a repeated key keeps its last value), arrays as QVariantList,
// strings as QString, true and false as bool, null as a null QVariant,
// integral literals as qlonglong (beyond its range, double) and every other
// number as double. On failure returns false, leaves `value` null and, when
// `error` is given, fills it. When `repeatedKeys` is given it is filled on
// success and emptied on failure. Lines end at "\n", "\r\n" or a lone "\r".
bool parseJson(const QByteArray& text, QVariant* value, JsonError* error = nullptr,
    JsonRepeatedKeys* repeatedKeys = nullptr);
