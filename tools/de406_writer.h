#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// Writes a planetary ephemeris in the binary record layout of JPL's DE406
// (big-endian, 728 doubles a record): a header record, a record of constant
// values, then one record of Chebyshev coefficients per time span.
class De406Writer {
public:
    static constexpr int recordDoubles = 728;
    static constexpr int recordBytes = recordDoubles * 8;
    static constexpr int bodyCount = 11;
    static constexpr int titleLineLength = 84;
    static constexpr int deNumber = 406;

    // Bodies in file order: Mercury, Venus, Earth–Moon barycentre, Mars,
    // Jupiter, Saturn, Uranus, Neptune, Pluto, Moon (geocentric), Sun.
    struct BodyLayout {
        int coefficients;
        int subintervals;
    };
    static const std::array<BodyLayout, bodyCount> layout;

    // Index within a record of the body's first coefficient (after the record's two dates).
    static int firstCoefficient(int body);

    De406Writer(double startJd, double spanDays, int recordCount, double kilometresPerAu, double earthMoonMassRatio);

    // Up to three lines, each cut to 84 characters.
    void setTitle(const QStringList& lines) { m_title = lines; }

    double endJd() const { return m_startJd + m_spanDays * m_recordCount; }

    // Stores the coefficients (n x, then n y, then n z) of one subinterval.
    void setCoefficients(int record, int body, int subinterval, const double* xyz);

    // Writes the whole file under a temporary name and renames it at the end.
    bool write(const QString& path, QString& error) const;

private:
    double m_startJd;
    double m_spanDays;
    int m_recordCount;
    double m_kilometresPerAu;
    double m_earthMoonMassRatio;
    QStringList m_title;
    std::vector<double> m_records;
};
