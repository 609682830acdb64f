#include "app/catalog/star_catalog_file.h"

#include "app/catalog/data_file.h"
#include "common/constants.h"

#include <QFile>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 StarRecordSize = 20;
constexpr float MaxColorIndex = 2.5f;
constexpr qint64 RecordsPerBlock = 4096;

} // namespace

tavril::CountedPtr<tavril::StarCatalog> loadStarCatalog(const QString& fileName)
{
    QFile file(fileName);
    QString reason;
    const DataFileOpening opening = openDataFile(file, reason, MaxStarCatalogFileBytes);
    if (opening == DataFileOpening::Unavailable) {
        return {};
    }
    // An empty regular file is a catalog without stars; nothing else that
    // is refused is read.
    if (opening == DataFileOpening::Refused) {
        qDebug().noquote() << QStringLiteral("Star catalog file %1 not loaded: %2").arg(fileName, reason);
        return {};
    }
    auto catalog = tavril::makeCounted<tavril::StarCatalog>();
    const qint64 recordCount = file.size() / StarRecordSize;
    catalog->reserve(static_cast<std::size_t>(recordCount));
    const auto bigEndianFloat = [](const uchar* at) {
        const quint32 bits = qFromBigEndian<quint32>(at);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    };
    // Whole records a block at a time, decoded in place: reading a field at a
    // time through a stream takes a quarter of the load for Tycho-2's 2.5
    // million stars. The size of a regular file bounds what is read; other
    // files have none.
    std::vector<uchar> block(static_cast<std::size_t>(RecordsPerBlock * StarRecordSize));
    for (qint64 done = 0; done < recordCount;) {
        const qint64 wanted = std::min(RecordsPerBlock, recordCount - done);
        const qint64 got = file.read(reinterpret_cast<char*>(block.data()), wanted * StarRecordSize);
        const qint64 records = got > 0 ? got / StarRecordSize : 0;
        for (qint64 i = 0; i < records; ++i) {
            const uchar* record = block.data() + i * StarRecordSize;
            const float rightAscension = bigEndianFloat(record + 4);
            const float declination = bigEndianFloat(record + 8);
            // std::min keeps a NaN in its first argument; the layers saturate it later.
            const float colorIndex = std::min(bigEndianFloat(record + 16), MaxColorIndex);
            catalog->addStar(qFromBigEndian<quint32>(record), static_cast<float>(double(rightAscension) * kPi / 180.0),
                static_cast<float>(double(declination) * kPi / 180.0), bigEndianFloat(record + 12), colorIndex);
        }
        if (records < wanted) {
            break;
        }
        done += records;
    }
    catalog->buildCatalogIndex();
    return catalog;
}
