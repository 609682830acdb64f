#pragma once

#include <QByteArray>
#include <QString>

// Reads a planetary ephemeris in the binary record layout of JPL's DE406
// (big-endian, 728 doubles a record) as written by De406Writer: the header
// record's dates, constants and coefficient pointers, then the records of
// Chebyshev coefficients (kilometres, over subintervals of each record).
class De406Reader {
public:
    static constexpr int bodyCount = 11;

    // False with error set when the file is missing, shorter than its header
    // says, or its pointers reach outside a record.
    bool load(const QString& path, QString& error);

    double startJd() const { return m_startJd; }
    double spanDays() const { return m_spanDays; }
    int recordCount() const { return m_recordCount; }
    double earthMoonMassRatio() const { return m_earthMoonMassRatio; }

    // Body in DE order (0 Mercury … 8 Pluto, 9 Moon geocentric, 10 Sun).
    int coefficientCount(int body) const { return m_pointers[body][1]; }
    int subintervalCount(int body) const { return m_pointers[body][2]; }

    // Coefficient k of an axis (0 x, 1 y, 2 z) of one subinterval of a record.
    double coefficient(int record, int body, int subinterval, int axis, int k) const;

private:
    double word(qint64 index) const;

    QByteArray m_bytes;
    double m_startJd = 0.0;
    double m_spanDays = 0.0;
    int m_recordCount = 0;
    double m_earthMoonMassRatio = 0.0;
    int m_pointers[bodyCount][3] = {};
};
