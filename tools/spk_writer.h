#pragma once

#include <QString>

#include <string>
#include <vector>

// Writes SPICE SPK files (DAF, little-endian IEEE) of type 2 segments:
// Chebyshev polynomials for position over intervals of equal length, the
// velocity being their derivative.
class SpkWriter {
public:
    struct Type2Segment {
        int target = 0;
        int center = 0;
        int frame = 1;                 // 1: J2000
        double startEt = 0.0;          // TDB seconds past J2000.0, first record's start
        double intervalLength = 0.0;   // seconds
        int coefficientCount = 0;      // per axis: polynomial degree + 1
        // Per record, coefficientCount values of x, then of y, then of z (km).
        std::vector<double> coefficients;
        std::string name;              // up to 40 characters
    };

    explicit SpkWriter(std::string internalName);

    // False when the segment's counts do not match its coefficients.
    bool addSegment(const Type2Segment& segment);

    // The whole file.
    std::string bytes() const;

    // Written under a temporary name and renamed when complete.
    bool write(const QString& path, QString& error) const;

private:
    std::string m_internalName;
    std::vector<Type2Segment> m_segments;
};
