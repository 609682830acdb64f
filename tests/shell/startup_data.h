#pragma once

#include <QString>

// The data directory the program's start-up tests run on: the repository's
// committed data files with small stand-ins of the generated ones, made by the
// data tools (built next to the tests) the way scripts/prepare-data.sh makes
// the real ones.
namespace startupdata {

// A planetary ephemeris file covering at least startJd .. endJd (TDB), fitted
// to swetest by make_planetary_ephemeris. False after a message on failure.
bool writePlanetaryEphemeris(const QString& path, double startJd, double endJd);

// The star file: this many stars spread over the sky, identifiers from 1000.
constexpr int kStarCount = 400;
bool writeStarFile(const QString& path);

// Fills the directory: the committed catalogs and kernels, the texture
// fonts, a planetary file and its kernel over a few days around the Julian
// date, the star file, the Sun's glare, a small table of the Earth's
// atmosphere and the surface-feature catalogs made from a few places. False
// after a message on failure.
bool makeDataDirectory(const QString& directory, double aroundJd);

// A program's top folder: bin/ for the program, whose data directory is
// data/, filled for the present day. False after a message on failure.
bool makeProgramRoot(const QString& root);

} // namespace startupdata
