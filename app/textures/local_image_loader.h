#pragma once

#include "app/textures/texture_metatypes.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <limits>

// The one-line message of a texture file that is refused: its name and why.
QString textureRefusal(const QString& fileName, const QString& reason);

// Whether the file goes to the GL thread as DDS bytes: its suffix is "dds"
// or "dxt5nm", compared case-sensitively.
bool isDdsTextureFile(const QString& fileName);

// Reads texture files on the texture loader's worker thread: ordinary images
// are decoded, checked by their declared size first and delivered in the
// upload's 32-bit layout; DDS files go back untouched as bytes for the GL
// thread. Images past the GL side limit or kMaxTexturePixels arrive scaled
// down. Only regular files are read: a FIFO, a device, a directory or an
// empty file is refused without waiting. A request to measure is answered by
// textureMeasured, or by textureLoadFailed (with its line) for a file that
// loading would refuse by its header. A request to load is answered by
// exactly one of textureLoaded, ddsTextureLoaded and textureLoadFailed, each
// with one line in Qt's message log ("loadTexture: <file>" when it is
// delivered, or its textureRefusal); or, when the file has grown past what
// it was measured at, by textureMeasured with what it delivers now, without
// anything decoded or kept.
class LocalImageLoader : public QObject {
    Q_OBJECT
public:
    // Larger images are refused before decoding: 256 MiB once decoded, beyond
    // the texture memory budget, while a forged header can declare gigabytes.
    static constexpr qint64 kMaxImagePixels = 8192 * 8192;
    // Larger images are decoded scaled down to this many pixels: the image
    // and its GL copy with mipmaps are in memory together while it uploads,
    // all of it in the program's own memory with software GL. An 8192 x 4096
    // map, the largest common size, stays whole.
    static constexpr qint64 kMaxTexturePixels = 8192 * 4096;
    // A 16384-pixel square DXT1 texture with its mipmaps takes 179 MB.
    static constexpr qint64 kMaxDdsFileBytes = 256 << 20;

    // Without a parent: the texture loader owns it.
    LocalImageLoader();
    ~LocalImageLoader() override;

    // Touched by the GUI thread only; names arrive already resolved.
    QString searchPath() const { return m_searchPath; }

public slots:
    // Reads the file the texture's (resolved) name gives; reads nothing else
    // of the texture. A null texture is ignored. It delivers at most
    // measuredBytes (as textureMeasured counts them).
    void loadTexture(tavril::TextureMap* texture, quint64 measuredBytes = std::numeric_limits<quint64>::max());
    // Reads only what the texture's file holds before its pixels, to say
    // what loading it will deliver. A null texture is ignored.
    void measureTexture(tavril::TextureMap* texture);
    void setSearchPath(const QString& path);
    // The GL limit on a texture side in pixels: larger images are decoded
    // scaled down to fit, keeping their aspect. 0, the start, sets no limit.
    // Safe from any thread.
    void setMaxTextureSize(int pixels);

signals:
    void textureLoaded(tavril::TextureMap* texture, const QImage& image);
    // The bytes loading the texture will deliver: a DDS file's bytes, or the
    // decoded image's pixels in the upload's 32-bit layout.
    void textureMeasured(tavril::TextureMap* texture, quint64 bytes);
    // The receiver adopts the chunk, which arrives with no reference held.
    void ddsTextureLoaded(tavril::TextureMap* texture, tavril::DataChunk* ddsData);
    // The reason is one line a user can act on, without the file name.
    void textureLoadFailed(tavril::TextureMap* texture, const QString& reason);

private:
    // Writes the refusal's line and answers the request with it.
    void refuse(tavril::TextureMap* texture, const QString& fileName, const QString& reason);

    QString m_searchPath;
    std::atomic<int> m_maxTextureSize { 0 };
};
