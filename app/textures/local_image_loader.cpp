#include "app/textures/local_image_loader.h"

#include <QFile>
#include <QtDebug>

LocalImageLoader::LocalImageLoader()
    : m_searchPath(QStringLiteral("."))
{
}

LocalImageLoader::~LocalImageLoader() = default;

void LocalImageLoader::setSearchPath(const QString& path)
{
    m_searchPath = path;
}

void LocalImageLoader::loadTexture(tavril::TextureMap* texture)
{
    if (!texture) {
        return;
    }
    const QString fileName = QString::fromStdString(texture->name());
    // Qt's message log: the library's debug log has no lock for this thread.
    qDebug().noquote() << "loadTexture:" << fileName;

    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (suffix == QLatin1String("dds") || suffix == QLatin1String("dxt5nm")) {
        QFile file(fileName);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
        }
        if (bytes.isEmpty()) {
            emit textureLoadFailed(texture);
            return;
        }
        emit ddsTextureLoaded(texture, new tavril::DataChunk(bytes.constData(), std::uint64_t(bytes.size())));
        return;
    }

    const QImage image(fileName);
    if (image.isNull()) {
        emit textureLoadFailed(texture);
    } else {
        emit textureLoaded(texture, image);
    }
}
