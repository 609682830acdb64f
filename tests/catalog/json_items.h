#pragma once

#include "app/catalog/catalog_item_keys.h"
#include "app/catalog/json_reader.h"

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// A value or an item as the catalog's JSON reader delivers it; a text that
// does not parse fails the test.
inline QVariant jsonValue(const std::string& text)
{
    QVariant value;
    JsonError error;
    EXPECT_TRUE(parseJson(QByteArray::fromStdString(text), &value, &error))
        << text << ": " << error.message.toStdString();
    return value;
}

inline QVariantMap jsonItem(const std::string& text)
{
    return jsonValue(text).toMap();
}

// An object as a reader of its family reads it.
inline CatalogObject jsonObject(CatalogFamily family, const std::string& text)
{
    return CatalogObject(family, jsonItem(text));
}

} // namespace testsupport
