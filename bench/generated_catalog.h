#pragma once

#include <QString>

// What each body of a generated catalog carries besides its name, its
// Keplerian orbit about the Sun and its label.
enum class GeneratedBodies {
    // Nothing more: the shape of the element catalogs that mission users load.
    Plain,
    // A class, a trajectory plot and a small globe.
    Decorated,
    // As Plain, with a label fade size of 1000 km: seen from the solar
    // system's scale every label lies below its fade-in size and is faded out.
    FadedLabels,
};

// Writes a catalog of bodyCount main-belt-like bodies named "Body 1", "Body 2"...
// with the same elements on every run; the epochs are date texts. Returns
// false when the file cannot be written whole.
bool writeGeneratedCatalog(const QString& fileName, int bodyCount, GeneratedBodies bodies);
