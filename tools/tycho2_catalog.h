#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// One star of the Tycho-2 catalogue, reduced to what the program draws.
struct Tycho2Star {
    uint32_t identifier = 0; // TYC1 + 10000 · TYC2 + 1000000000 · TYC3
    double rightAscension = 0.0; // degrees, ICRS, epoch J2000 where the catalogue allows
    double declination = 0.0;
    float magnitude = 0.0f; // Johnson V
    float colorIndex = 0.0f; // Johnson B−V; 0 when the catalogue has one band only
    int hipparcos = 0; // 0 for none
};

// Reads the text files of the Tycho-2 main catalogue ("tyc2.dat", whole or in
// its parts "tyc2.dat.00" …) and of its first supplement ("suppl_1.dat").
class Tycho2Catalog {
public:
    // Reads tyc2.dat (or its parts in order) and suppl_1.dat from a directory.
    bool readDirectory(const QString& directory);
    bool readMainCatalogue(const QString& path);
    bool readSupplement(const QString& path);

    const std::vector<Tycho2Star>& stars() const { return m_stars; }
    int mainCount() const { return m_mainCount; }
    int supplementCount() const { return m_supplementCount; }

    // The brightest star carrying this Hipparcos number, or null.
    const Tycho2Star* findHipparcos(int hipparcos) const;

    const QString& error() const { return m_error; }

    static uint32_t packIdentifier(int tyc1, int tyc2, int tyc3);

    // Parse one record (without its line break); false when it is malformed.
    static bool parseMainRecord(const char* line, int length, Tycho2Star& star);
    static bool parseSupplementRecord(const char* line, int length, Tycho2Star& star);

private:
    bool readFile(const QString& path, bool supplement);

    std::vector<Tycho2Star> m_stars;
    QHash<int, int> m_byHipparcos;
    int m_mainCount = 0;
    int m_supplementCount = 0;
    QString m_error;
};
