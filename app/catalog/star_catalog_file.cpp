#include "app/catalog/star_catalog_file.h"

#include "common/constants.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr qint64 StarRecordSize = 20;
constexpr float MaxColorIndex = 2.5f;

} // namespace

tavril::CountedPtr<tavril::StarCatalog> loadStarCatalog(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QDataStream in(&file);
    in.setByteOrder(QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);

    auto catalog = tavril::makeCounted<tavril::StarCatalog>();
    const qint64 recordCount = file.size() / StarRecordSize;
    catalog->reserve(static_cast<std::size_t>(recordCount));
    for (qint64 i = 0; i < recordCount; ++i) {
        qint32 identifier = 0;
        float rightAscension = 0.0f;
        float declination = 0.0f;
        float magnitude = 0.0f;
        float colorIndex = 0.0f;
        in >> identifier >> rightAscension >> declination >> magnitude >> colorIndex;
        if (in.status() != QDataStream::Ok) {
            break;
        }
        // std::min keeps a NaN in its first argument; the layers saturate it later.
        colorIndex = std::min(colorIndex, MaxColorIndex);
        catalog->addStar(static_cast<std::uint32_t>(identifier),
            static_cast<float>(double(rightAscension) * kPi / 180.0),
            static_cast<float>(double(declination) * kPi / 180.0), magnitude, colorIndex);
    }
    catalog->buildCatalogIndex();
    return catalog;
}
