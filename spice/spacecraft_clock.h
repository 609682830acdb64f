#pragma once

#include "spice/frame_link.h"
#include "spice/time_system_constants.h"

#include <memory>
#include <vector>

namespace spice {

// A type 1 spacecraft clock from its SCLK kernel: encoded SCLK (ticks since
// the clock's start, integral or not) maps piecewise linearly to a parallel
// time system, TDB or TDT, through SCLK01_COEFFICIENTS_<ss> triples of ticks,
// parallel time and rate (parallel seconds per count of the most significant
// field, which has as many ticks as the product of the other fields'
// SCLK01_MODULI_<ss>). <ss> is the clock's ID without its minus sign.
class SpacecraftClock {
public:
    // The clock of that ID as the kernel pool now defines it, valid until the
    // pool changes. Missing, with the reason and nothing signalled, when no
    // SCLK kernel defines it or its definition is not sound; Failed after
    // signalling an error (a TDT clock with a damaged leapseconds kernel).
    static LinkStatus find(int clockId, const SpacecraftClock*& clock, MissingLink& missing);

    double etFromTicks(double ticks) const;
    double ticksFromEt(double et) const;

private:
    SpacecraftClock() = default;
    static LinkStatus read(int clockId, std::unique_ptr<SpacecraftClock>& clock, MissingLink& missing);

    struct Record {
        double ticks;
        double parallelTime;
        // Parallel seconds per tick.
        double rate;
    };
    std::vector<Record> m_records;
    bool m_terrestrial = false;
    TimeSystemConstants m_timeSystems;
};

} // namespace spice
