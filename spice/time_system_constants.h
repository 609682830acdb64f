#pragma once

#include <cstdint>
#include <vector>

namespace spice {

// The leap-seconds kernel's description of how TDB, TDT, TAI and UTC relate:
// TDB - TDT = K sin(E) with E = M + EB sin(M), M = M0 + M1 t; TDT - TAI =
// DELTA_T_A; TAI - UTC = DELTA_AT, a step function of UTC.
class TimeSystemConstants {
public:
    // Reads the DELTET/ variables from the kernel pool; false after signalling
    // an error when a leap-seconds kernel is not loaded or is not sound.
    bool load();

    double tdtFromTdb(double tdb) const;
    double tdbFromTdt(double tdt) const;
    double taiFromTdb(double tdb) const { return tdtFromTdb(tdb) - m_deltaTA; }

    // The UTC name of a TAI instant: day number from 2000 January 1 and
    // seconds into that day, 86400 or more inside a leap second.
    void utcFromTai(double tai, std::int64_t& day, double& secondOfDay) const;

private:
    struct LeapStep {
        double deltaAT; // TAI - UTC from this step on
        double utc; // UTC seconds past J2000 of the step, counting days of 86400 s
    };

    double m_deltaTA = 32.184;
    double m_k = 0.0;
    double m_eb = 0.0;
    double m_m0 = 0.0;
    double m_m1 = 0.0;
    std::vector<LeapStep> m_steps;
};

} // namespace spice
