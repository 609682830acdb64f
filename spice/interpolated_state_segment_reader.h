#pragma once

#include "spice/spk_segment_reader.h"

#include <vector>

namespace spice {

// SPK types 8 and 9 (Lagrange interpolation of states) and 12 and 13 (Hermite
// interpolation of positions with their velocities), over equally spaced
// epochs (8, 12: a start epoch and a step) or listed ones (9, 13: N epochs and
// a directory of every 100th). A window of consecutive states centred on the
// request time is interpolated; near the ends it keeps its size and holds the
// first or last state.
class InterpolatedStateSegmentReader : public SpkSegmentReader {
public:
    // Windows are capped: interpolation of higher order is numerically meaningless.
    static constexpr int kMaxWindow = 28;

    // Null after signalling an error when the layout is not sound.
    static std::unique_ptr<InterpolatedStateSegmentReader> open(int type, const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    InterpolatedStateSegmentReader(const DafArray& array, bool hermite, bool equalSteps)
        : m_array(array)
        , m_hermite(hermite)
        , m_equalSteps(equalSteps)
    {
    }

    double epoch(std::int64_t index) const;

    DafArray m_array;
    bool m_hermite;
    bool m_equalSteps;
    int m_window = 0;
    std::int64_t m_count = 0;
    double m_startEpoch = 0.0;
    double m_step = 0.0;
    std::vector<double> m_epochs;
    std::int64_t m_loadedFirst = -1;
    std::vector<double> m_states;
    std::vector<double> m_windowEpochs;
    std::vector<double> m_work;
};

// The index of the first state of a window of `window` states among `count`
// whose epochs increase: for an even window, et lies between its two middle
// states; for an odd one, its middle state is the one nearest et (the later
// on a tie). Near the ends the window holds the first or last state.
// `upper` is the number of epochs not after et.
std::int64_t firstStateOfWindow(std::int64_t upper, bool nearerToLater, std::int64_t count, int window);

} // namespace spice
