#include "app/textures/local_image_loader.h"

#include "app/catalog/data_file.h"
#include "app/textures/bounded_image_reading.h"

#include <QFile>
#include <QImageReader>
#include <QtDebug>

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

void LocalImageLoader::loadTexture(tavril::TextureMap* texture)
{
    if (!texture) {
        return;
    }
    const QString fileName = QString::fromStdString(texture->name());
    // Qt's message log: the library's debug log has no lock for this thread.
    auto refuse = [&](const QString& reason) {
        qDebug().noquote() << textureRefusal(fileName, reason);
        emit textureLoadFailed(texture, reason);
    };
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    QString reason;
    if (suffix == QLatin1String("dds") || suffix == QLatin1String("dxt5nm")) {
        // Read straight into the chunk's own storage: a DDS file may be
        // hundreds of megabytes, and a copy would double that while it loads.
        std::vector<unsigned char> bytes;
        if (!readDataFile(fileName, kMaxDdsFileBytes, bytes, reason)) {
            refuse(reason);
            return;
        }
        qDebug().noquote() << "loadTexture:" << fileName;
        emit ddsTextureLoaded(texture, new tavril::DataChunk(std::move(bytes)));
        return;
    }

    QFile file(fileName);
    if (openDataFile(file, reason) != DataFileOpening::Opened) {
        refuse(reason);
        return;
    }
    // The suffix names formats that carry no signature, as for a file name.
    QImageReader reader(&file, suffix.toLower().toLatin1());
    const QImage image = readBoundedImage(reader, kMaxImagePixels, m_maxTextureSize.load(), kMaxTexturePixels, reason);
    if (image.isNull()) {
        refuse(reason);
        return;
    }
    qDebug().noquote() << "loadTexture:" << fileName;
    emit textureLoaded(texture, withUploadLayout(image));
}

QString textureRefusal(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Texture file %1 not loaded: %2").arg(fileName, reason);
}
