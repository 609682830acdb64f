/*
 * Turns a JSON list of named images into gallery tiles, with each image path built from the list
 * file's own directory. That directory is worked out once, then the file is read, parsed and
 * walked element by element. A failure before the walk returns an empty list, so only the debug
 * log tells it from a list without usable tiles.
 */
#include "app/catalog/gallery_list_file.h"

#include "app/catalog/data_file.h"
#include "app/catalog/json_reader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

QVector<GalleryListEntry> loadGalleryList(const QString& fileName)
{
    QVector<GalleryListEntry> entries;
    if (fileName.isEmpty()) {
        return entries;
    }
    QString tileDirectory = QDir::current().relativeFilePath(QFileInfo(fileName).absolutePath());
    // A list in the current directory itself: its images are not at the root.
    if (tileDirectory.isEmpty()) {
        tileDirectory = QStringLiteral(".");
    }

    QByteArray bytes;
    QString reason;
    if (!readDataFile(fileName, MaxGalleryListBytes, bytes, reason)) {
        qDebug().noquote() << QStringLiteral("Could not open gallery file %1: %2").arg(fileName, reason);
        return entries;
    }
    QVariant document;
    JsonError error;
    if (!parseJson(bytes, &document, &error)) {
        qDebug().noquote() << QStringLiteral("Error parsing gallery file: %1 (line: %2)")
                                  .arg(error.message, QString::number(error.line));
        return entries;
    }
    // Valid JSON may still be a lone object or number, which toList() would silently turn into an
    // empty list.
    if (document.userType() != QMetaType::QVariantList) {
        qDebug().noquote() << QStringLiteral("Gallery file must contain a single JSON list.");
        return entries;
    }

    const QVariantList elements = document.toList();
    for (const QVariant& element : elements) {
        if (element.userType() != QMetaType::QVariantMap) {
            qDebug().noquote() << QStringLiteral("Bad record in gallery list.");
            continue;
        }
        const QVariantMap record = element.toMap();
        const QVariant name = record.value(QStringLiteral("name"));
        const QVariant image = record.value(QStringLiteral("image"));
        // The stored type is compared because toString() would also convert a number, making 12
        // the name "12". An absent key yields an invalid QVariant and fails the same test.
        const bool named = name.userType() == QMetaType::QString;
        const bool pictured = image.userType() == QMetaType::QString;
        if (!named) {
            qDebug().noquote() << QStringLiteral("Bad or missing name in gallery file");
        }
        if (!pictured) {
            qDebug().noquote() << QStringLiteral("Bad or missing image in gallery file");
        }
        // Empty strings pass the type tests and are dropped here without a message.
        if (!named || !pictured || name.toString().isEmpty() || image.toString().isEmpty()) {
            continue;
        }
        // With the list in data/gallery below the current directory, "a.png" becomes
        // "data/gallery/a.png".
        const QString imagePath = tileDirectory + QLatin1Char('/') + image.toString();
        qDebug().noquote() << imagePath;
        entries.append({ name.toString(), imagePath });
    }
    return entries;
}
