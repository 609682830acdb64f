#include "app/textures/local_image_loader.h"

#include <QFile>
#include <QImageReader>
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
        if (!file.open(QIODevice::ReadOnly)) {
            emit textureLoadFailed(texture, file.errorString());
            return;
        }
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty()) {
            emit textureLoadFailed(texture, QStringLiteral("The file is empty"));
            return;
        }
        emit ddsTextureLoaded(texture, new tavril::DataChunk(bytes.constData(), std::uint64_t(bytes.size())));
        return;
    }

    QImageReader reader(fileName);
    const QImage image = reader.read();
    if (image.isNull()) {
        emit textureLoadFailed(texture, reader.errorString());
    } else {
        emit textureLoaded(texture, image);
    }
}
