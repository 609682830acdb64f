#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <Eigen/Core>

#include <cstdint>
#include <vector>

// Helpers of the tests of the data tools: running a tool, small samples of
// the source catalogues, and readers of the outputs written here, apart
// from the tools' own code.
namespace datatest {

struct ToolRun {
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program of tools/ (built next to the tests) and waits for it.
ToolRun runTool(const QString& tool, const QStringList& arguments);
// Runs a Python program of the source tree's tools/ and waits for it.
ToolRun runPythonTool(const QString& script, const QStringList& arguments);

// Path of a generated file of the repository's data directory, or an empty
// string when scripts/prepare-data.sh has not made it.
QString dataDirectoryFile(const QString& name);

void writeFile(const QString& path, const QByteArray& contents);

// tyc2.dat and suppl_1.dat with a few real records each (bright named stars).
void writeTycho2Sample(const QString& directory);

// A place of a placemark list of marble-qt-data: degrees east and north,
// the list's kind letter, size in metres (0 or -1: none given).
struct Placemark {
    QString name;
    double longitude;
    double latitude;
    QString kind;
    qint64 size;
};

// The bytes of a placemark list (moonterrain.cache, moonlandingsites.cache)
// holding the places.
QByteArray placemarkList(const std::vector<Placemark>& places);

// A few places of the Moon's two lists.
const std::vector<Placemark>& moonTerrainSample();
const std::vector<Placemark>& moonLandingSiteSample();

// A few lines of the Gazetteer's list in stellarium-data's layout (tab-
// separated text, before its gzip compression), Mars' and one of the Moon.
QByteArray nomenclatureSample();

// The semi-axes (km) of a body's globe in the repository's data/solarsys.json.
Eigen::Vector3d solarSystemRadii(const QString& body);

// Runs tools/make_feature_labels.py on the samples above, which writes the
// catalogs features/moon.json and features/mars.json below the directory;
// false when it fails.
bool writeFeatureCatalogs(const QString& directory);

// The Moon's feature catalog features/moon.json of the repository's data
// directory when scripts/prepare-data.sh made it; else the one
// writeFeatureCatalogs makes below `directory` (empty when that fails).
QString moonFeatureCatalog(const QString& directory);

struct StarFileRecord {
    uint32_t identifier;
    float rightAscension;
    float declination;
    float magnitude;
    float colorIndex;
};

// Every whole 20-byte big-endian record of a star file.
std::vector<StarFileRecord> readStarFile(const QString& path);

uint32_t packTycho(int tyc1, int tyc2, int tyc3);

double separationDegrees(double ra1, double dec1, double ra2, double dec2);

// Big-endian fields at a byte offset.
uint32_t bigEndianUint32(const QByteArray& bytes, qint64 offset);
double bigEndianDouble(const QByteArray& bytes, qint64 offset);

} // namespace datatest
