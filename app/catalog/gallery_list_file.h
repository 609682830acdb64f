#pragma once

#include <QString>
#include <QVector>

// One picture tile of the gallery: the body it names and its image file,
// relative to the data directory.
struct GalleryListEntry {
    QString name;
    QString imagePath;
};

// A gallery list names some dozen images in a few kilobytes.
constexpr qint64 MaxGalleryListBytes = 16 << 20;

// The tiles of a gallery list file (a JSON list of {"name", "image"}
// objects), in list order; the images lie in the list file's directory,
// given relative to the current directory. What is wrong with the file or an
// element goes to the debug log (a file that is no regular file, is empty or
// larger than MaxGalleryListBytes is not read); a bad element is skipped.
// Empty for an empty name.
QVector<GalleryListEntry> loadGalleryList(const QString& fileName);
