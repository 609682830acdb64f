/*
 * Turns a JSON list of star names into a layer of text labels placed at catalog positions. The
 * bytes are read whole, parsed into a variant tree, and each entry is looked up by identifier, so
 * the catalog must hold its stars beforehand. A fault in the text as a whole gives null, while a
 * fault in one entry costs only that entry.
 */
#include "app/catalog/star_names_file.h"

#include "app/catalog/data_file.h"
#include "app/catalog/json_reader.h"

#include <QDebug>
#include <QFile>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const tavril::Spectrum StarNameColor(0.5f, 0.5f, 0.7f);

// The identifier as the catalog's unsigned 32-bit number: an integral number
// (or text holding one) from 0 to 4294967295.
bool readIdentifier(const QVariant& value, std::uint32_t* identifier)
{
    constexpr double Largest = double(std::numeric_limits<std::uint32_t>::max());
    double number = 0.0;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        // Parsing as signed 64-bit lets "-1" through to the range check below, while "12.0"
        // already fails here.
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        if (!ok) {
            return false;
        }
        number = double(parsed);
        break;
    }
    default:
        return false;
    }
    // The negated range test also refuses NaN, and it must precede the cast, which is undefined
    // for a double outside the target's range.
    if (!(number >= 0.0 && number <= Largest) || number != std::floor(number)) {
        return false;
    }
    *identifier = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

float starNameVisibilityAngle(float magnitude)
{
    // Magnitude 2 gives 2.512^0 = 1, so 1.5708; magnitude 3 gives about 0.39 and magnitude 1 about
    // 6.25.
    return std::pow(std::pow(2.512f, 2.0f - magnitude), 1.5f) * 1.5707964f;
}

tavril::CountedPtr<tavril::SkyLabelLayer> readStarNames(const QByteArray& bytes, const tavril::StarCatalog& catalog)
{
    QVariant document;
    JsonError error;
    if (!parseJson(bytes, &document, &error)) {
        qDebug().noquote() << QStringLiteral("Error parsing star names list: %1 (line: %2)")
                                  .arg(error.message, QString::number(error.line));
        return {};
    }
    if (document.userType() != QMetaType::QVariantList) {
        qDebug().noquote() << QStringLiteral("Star names file must contain a single JSON list.");
        return {};
    }

    auto layer = tavril::makeCounted<tavril::SkyLabelLayer>();
    const QVariantList entries = document.toList();
    for (const QVariant& entry : entries) {
        // Stays empty for an entry that is no object, so both lookups below fail too and the entry
        // is skipped after three messages.
        QVariantMap record;
        if (entry.userType() == QMetaType::QVariantMap) {
            record = entry.toMap();
        } else {
            qDebug().noquote() << QStringLiteral("Bad record in star names list.");
        }
        std::uint32_t identifier = 0;
        const bool identified = readIdentifier(record.value(QStringLiteral("tychoId")), &identifier);
        if (!identified) {
            qDebug().noquote() << QStringLiteral("Bad or missing Tycho ID in star names list");
        }
        const QVariant name = record.value(QStringLiteral("name"));
        const bool named = name.userType() == QMetaType::QString;
        if (!named) {
            qDebug().noquote() << QStringLiteral("Bad or missing name in star names list");
        }
        if (!identified || !named) {
            continue;
        }
        // Declination goes before right ascension here; loadStarCatalog stores both in radians.
        if (const tavril::StarRecord* star = catalog.findStar(identifier)) {
            layer->addLabel(" " + name.toString().toStdString(), star->declination, star->rightAscension, StarNameColor,
                starNameVisibilityAngle(star->apparentMagnitude));
        }
    }
    // An empty list gives a layer without labels, not null.
    return layer;
}

tavril::CountedPtr<tavril::SkyLabelLayer> loadStarNames(const QString& fileName, const tavril::StarCatalog& catalog)
{
    QByteArray bytes;
    QString reason;
    if (!readDataFile(fileName, MaxStarNamesFileBytes, bytes, reason)) {
        qDebug().noquote() << QStringLiteral("Error opening star names file %1: %2").arg(fileName, reason);
        return {};
    }
    // Faults found from here on are logged without the file's name.
    return readStarNames(bytes, catalog);
}
