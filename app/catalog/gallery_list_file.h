#pragma once

#include <QString>
#include <QVector>

// One picture tile of the gallery: the body it names and its image file,
// relative to the data directory.
struct GalleryListEntry {
    QString name;
    QString imagePath;
};

// The tiles of a gallery list file (a JSON list of {"name", "image"}
// objects), in list order; the images lie in the list file's directory,
// given relative to the current directory. What is wrong with the file or an
// element goes to the debug log; a bad element is skipped. Empty for an empty
// name.
QVector<GalleryListEntry> loadGalleryList(const QString& fileName);
