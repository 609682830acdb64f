#pragma once

#include <QString>
#include <QStringList>

#include <Eigen/Core>

#include <vector>

// Positions from the swetest program: geometric (no light time, aberration or
// deflection), in ICRS axes without precession or nutation, in kilometres.
class SwetestSampler {
public:
    explicit SwetestSampler(const QString& program = QStringLiteral("swetest"));

    // Astronomical unit of the Swiss Ephemeris, which prints positions in au.
    static constexpr double kilometresPerAu = 149597870.700;

    // Positions of body (a swetest body letter) at startJd + i · stepDays (TT) for
    // i < count, relative to the solar-system barycentre or, when not
    // barycentric, to the Earth. False with error() set on any failure.
    bool sample(const QString& body, bool barycentric, double startJd, double stepDays, int count,
        std::vector<Eigen::Vector3d>& positions);

    // The program's version line, e.g. "2.10.03-deb1"; empty when it cannot be run.
    QString version();

    const QString& error() const { return m_error; }

private:
    bool runOnce(const QStringList& arguments, QByteArray& output);

    QString m_program;
    QString m_error;
};
