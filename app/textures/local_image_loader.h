#pragma once

#include "app/textures/texture_metatypes.h"

#include <QImage>
#include <QObject>
#include <QString>

// Reads texture files on the texture loader's worker thread: ordinary images
// are decoded, DDS files go back untouched as bytes for the GL thread. Each
// request is answered by exactly one of the three signals.
class LocalImageLoader : public QObject {
    Q_OBJECT
public:
    // Without a parent: the texture loader owns it.
    LocalImageLoader();
    ~LocalImageLoader() override;

    // Touched by the GUI thread only; names arrive already resolved.
    QString searchPath() const { return m_searchPath; }

public slots:
    // Reads the file the texture's (resolved) name gives; reads nothing else
    // of the texture. A null texture is ignored.
    void loadTexture(tavril::TextureMap* texture);
    void setSearchPath(const QString& path);

signals:
    void textureLoaded(tavril::TextureMap* texture, const QImage& image);
    // The receiver adopts the chunk, which arrives with no reference held.
    void ddsTextureLoaded(tavril::TextureMap* texture, tavril::DataChunk* ddsData);
    // The reason is one line a user can act on, without the file name.
    void textureLoadFailed(tavril::TextureMap* texture, const QString& reason);

private:
    QString m_searchPath;
};
