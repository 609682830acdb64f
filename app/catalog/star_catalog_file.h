#pragma once

#include "tavril/geometry/star_catalog.h"
#include "tavril/scene/counted_ptr.h"

#include <QString>
#include <QtGlobal>

// Reads a star file ("tycho2.stars"): 20-byte big-endian records of an int32
// packed Tycho-2 identifier (kept as its unsigned bit pattern) and four IEEE
// single floats, right ascension and declination in degrees, V magnitude and
// B−V. Angles become radians, B−V is capped at 2.5, a partial last record is
// dropped and the catalog comes back indexed: records in identifier order,
// as the data tool writes them, are kept as they are; others (files written
// in the catalogue's order) are sorted. Null, without a message, when the
// file cannot be opened: the sky then has no stars; null after a debug line
// naming it when it is no regular file (a FIFO, a device, a directory), which
// is never waited for, or is larger than MaxStarCatalogFileBytes, which is
// not read. An empty file gives a catalog without stars.
tavril::CountedPtr<tavril::StarCatalog> loadStarCatalog(const QString& fileName);

// Larger star files are refused before they are read: Tycho-2's 2.5 million
// stars take 50 MB, and each record read costs about twice its size.
inline constexpr qint64 MaxStarCatalogFileBytes = qint64(256) << 20;
