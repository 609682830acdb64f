#include "app/textures/local_image_loader.h"

#include "app/catalog/data_file.h"
#include "app/textures/bounded_image_reading.h"

#include <QFile>
#include <QImageReader>
#include <QtDebug>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

LocalImageLoader::LocalImageLoader()
    : m_searchPath(QStringLiteral("."))
{
}

LocalImageLoader::~LocalImageLoader() = default;

void LocalImageLoader::setSearchPath(const QString& path)
{
    m_searchPath = path;
}

void LocalImageLoader::setMaxTextureSize(int pixels)
{
    m_maxTextureSize = pixels;
}

namespace {

// The suffix names formats that carry no signature, as for a file name.
QByteArray formatBySuffix(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QByteArray() : fileName.mid(dot + 1).toLower().toLatin1();
}

// What an image decoded at `size` delivers: 32-bit pixels.
quint64 imageBytes(const QSize& size)
{
    return quint64(size.width()) * quint64(size.height()) * 4;
}

} // namespace

void LocalImageLoader::refuse(tavril::TextureMap* texture, const QString& fileName, const QString& reason)
{
    // Qt's message log: the library's debug log has no lock for this thread.
    qDebug().noquote() << textureRefusal(fileName, reason);
    emit textureLoadFailed(texture, reason);
}

void LocalImageLoader::loadTexture(tavril::TextureMap* texture, quint64 measuredBytes)
{
    if (!texture) {
        return;
    }
    const QString fileName = QString::fromStdString(texture->name());
    QString reason;
    if (isDdsTextureFile(fileName)) {
        // Read straight into the chunk's own storage: a DDS file may be
        // hundreds of megabytes, and a copy would double that while it loads.
        std::vector<unsigned char> bytes;
        const qint64 cap = qint64(std::min(quint64(kMaxDdsFileBytes), measuredBytes));
        if (!readDataFile(fileName, cap, bytes, reason)) {
            // Not read within what was measured: a file that has grown since
            // is measured anew; any other is refused, for what opening it
            // finds now or else for what kept it from being read.
            QFile file(fileName);
            QString now;
            if (openDataFile(file, now, kMaxDdsFileBytes) != DataFileOpening::Opened) {
                refuse(texture, fileName, now);
            } else if (quint64(file.size()) > measuredBytes) {
                emit textureMeasured(texture, quint64(file.size()));
            } else {
                refuse(texture, fileName, reason);
            }
            return;
        }
        qDebug().noquote() << "loadTexture:" << fileName;
        emit ddsTextureLoaded(texture, new tavril::DataChunk(std::move(bytes)));
        return;
    }

    QFile file(fileName);
    if (openDataFile(file, reason) != DataFileOpening::Opened) {
        refuse(texture, fileName, reason);
        return;
    }
    QImageReader reader(&file, formatBySuffix(fileName));
    // The header read for decoding is the one checked: the image delivered
    // is the size it declares, or refused.
    QSize outgrown;
    const QImage image = readBoundedImage(reader, kMaxImagePixels, m_maxTextureSize.load(), kMaxTexturePixels, reason,
        [measuredBytes, &outgrown](const QSize& size) {
            if (imageBytes(size) <= measuredBytes) {
                return true;
            }
            outgrown = size;
            return false;
        });
    if (outgrown.isValid()) {
        emit textureMeasured(texture, imageBytes(outgrown));
        return;
    }
    if (image.isNull()) {
        refuse(texture, fileName, reason);
        return;
    }
    qDebug().noquote() << "loadTexture:" << fileName;
    emit textureLoaded(texture, withUploadLayout(image));
}

void LocalImageLoader::measureTexture(tavril::TextureMap* texture)
{
    if (!texture) {
        return;
    }
    const QString fileName = QString::fromStdString(texture->name());
    QString reason;
    QFile file(fileName);
    const bool dds = isDdsTextureFile(fileName);
    if (openDataFile(file, reason, dds ? kMaxDdsFileBytes : std::numeric_limits<qint64>::max())
        != DataFileOpening::Opened) {
        refuse(texture, fileName, reason);
        return;
    }
    if (dds) {
        emit textureMeasured(texture, quint64(file.size()));
        return;
    }
    QImageReader reader(&file, formatBySuffix(fileName));
    const QSize size = boundedImageSize(reader, kMaxImagePixels, m_maxTextureSize.load(), kMaxTexturePixels, reason);
    if (!size.isValid()) {
        refuse(texture, fileName, reason);
        return;
    }
    emit textureMeasured(texture, imageBytes(size));
}

QString textureRefusal(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Texture file %1 not loaded: %2").arg(fileName, reason);
}

bool isDdsTextureFile(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".dds")) || fileName.endsWith(QLatin1String(".dxt5nm"));
}
