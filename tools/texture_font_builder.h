#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Renders glyphs of a scalable font with FreeType into a TXF texture font: an
// 8-bit alpha bitmap holding every glyph, with each glyph's rectangle and metrics.
class TextureFontBuilder {
public:
    // Codes (Unicode) the font has no glyph for are left out.
    static QByteArray build(const QString& fontPath, int pixelSize, const std::vector<uint32_t>& codes, QString& error);

    // Latin-1 (32–126, 160–255) and the Greek letters.
    static std::vector<uint32_t> defaultCodes();
};
