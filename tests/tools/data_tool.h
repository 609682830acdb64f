#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Path of a generated file of the repository's data directory, or an empty
// string when scripts/prepare-data.sh has not made it.
QString dataDirectoryFile(const QString& name);

void writeFile(const QString& path, const QByteArray& contents);

// tyc2.dat and suppl_1.dat with a few real records each (bright named stars).
void writeTycho2Sample(const QString& directory);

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
