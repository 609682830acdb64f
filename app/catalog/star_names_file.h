#pragma once

#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/visualizers/sky_label_layer.h"

#include <QByteArray>
#include <QString>

// How far zoomed in (the view's angular height, radians) a star's name shows:
// π/2 for magnitude 2, growing by 2.512^1.5 for each magnitude brighter.
float starNameVisibilityAngle(float magnitude);

// Reads a star names list: UTF-8 JSON, a list of objects each with "tychoId"
// (the star catalog's unsigned 32-bit identifier, an integer from 0 to
// 4294967295) and "name" (text). Each entry whose star the catalog holds
// becomes a label " " + name at the star's position; entries naming other
// stars are skipped silently. Problems go to Qt's debug log: text that does
// not parse or is not a list gives null; a bad entry is reported and skipped.
tavril::CountedPtr<tavril::SkyLabelLayer> readStarNames(const QByteArray& bytes, const tavril::StarCatalog& catalog);

// Star names lists hold some thousand names in a few hundred kilobytes.
constexpr qint64 MaxStarNamesFileBytes = 64 << 20;

// readStarNames on the file's bytes; null after a debug line naming the file
// and the reason when it is no regular file, is empty or larger than
// MaxStarNamesFileBytes, or cannot be read.
tavril::CountedPtr<tavril::SkyLabelLayer> loadStarNames(const QString& fileName, const tavril::StarCatalog& catalog);
