/*
 * Computes a position and velocity by fitting polynomials through a window of neighbouring states.
 * open checks the layout, loads listed epochs and sizes the buffers once; state then picks the
 * window, reads it only when it has moved, and interpolates each axis. Since state writes to the
 * reader's own buffers, calls on one reader must not overlap.
 */
#include "spice/interpolated_state_segment_reader.h"

#include "spice/polynomial_interpolation.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

std::unique_ptr<InterpolatedStateSegmentReader> InterpolatedStateSegmentReader::open(int type, const DafArray& array)
{
    const bool hermite = type == 12 || type == 13;
    const bool equalSteps = type == 8 || type == 12;
    std::unique_ptr<InterpolatedStateSegmentReader> reader(
        new InterpolatedStateSegmentReader(array, hermite, equalSteps));
    const std::int64_t size = array.size();
    std::int64_t count = 0;
    std::int64_t parameter = 0;
    if (!array.readCountFromEnd(1, 1, size / 6, "state count", count)) {
        return nullptr;
    }
    // Types 8 and 9 give the degree, 12 and 13 the window size less one.
    if (!array.readCountFromEnd(
            2, hermite ? 0 : 1, kMaxWindow - 1, hermite ? "window size less one" : "degree", parameter)) {
        return nullptr;
    }
    // A stored 7 gives 8 states for either method: degree 7 for Lagrange, but 15 for Hermite,
    // which also fits the velocities.
    reader->m_window = static_cast<int>(parameter + 1);
    reader->m_count = count;
    // For 250 states, equal steps need 1504 words and listed epochs 1750 + 2 + 2 = 1754. Extra
    // words are accepted.
    const std::int64_t needed = equalSteps ? 6 * count + 4 : 7 * count + (count - 1) / 100 + 2;
    if (needed > size) {
        array.invalid(std::to_string(count) + " states and their epochs need " + std::to_string(needed)
            + " words, but it has " + std::to_string(size));
        return nullptr;
    }
    // A window larger than the count would give firstStateOfWindow an upper limit below 0, for
    // which std::clamp is undefined.
    if (reader->m_window > count) {
        array.invalid("its window of " + std::to_string(reader->m_window) + " states is larger than its "
            + std::to_string(count) + " states");
        return nullptr;
    }
    if (equalSteps) {
        if (!array.readFromEnd(4, reader->m_startEpoch) || !array.readFromEnd(3, reader->m_step)) {
            return nullptr;
        }
        // Written as a negation, the step test also rejects a NaN; state divides by this step.
        if (!std::isfinite(reader->m_startEpoch) || !(reader->m_step > 0.0) || !std::isfinite(reader->m_step)) {
            array.invalid("its states start at " + formatDouble(reader->m_startEpoch) + " with the step "
                + formatDouble(reader->m_step) + " s");
            return nullptr;
        }
    } else {
        reader->m_epochs.resize(static_cast<std::size_t>(count));
        if (!array.read(6 * count, count, reader->m_epochs.data())) {
            return nullptr;
        }
    }
    reader->m_states.resize(static_cast<std::size_t>(6 * reader->m_window));
    reader->m_windowEpochs.resize(static_cast<std::size_t>(reader->m_window));
    reader->m_work.resize(static_cast<std::size_t>(4 * reader->m_window));
    return reader;
}

double InterpolatedStateSegmentReader::epoch(std::int64_t index) const
{
    return m_equalSteps ? m_startEpoch + static_cast<double>(index) * m_step
                        : m_epochs[static_cast<std::size_t>(index)];
}

bool InterpolatedStateSegmentReader::state(double et, double state[6])
{
    // The number of epochs not after et, and whether et is nearer the next one.
    std::int64_t upper = 0;
    if (m_equalSteps) {
        // The comparison is made in double because converting a value too large for the integer
        // type is undefined. With start 0, step 10 and 5 states, 25 gives upper 3, 47 gives 5 and
        // -3 leaves 0.
        const double steps = std::floor((et - m_startEpoch) / m_step);
        if (steps >= static_cast<double>(m_count)) {
            upper = m_count;
        } else if (steps >= 0.0) {
            upper = static_cast<std::int64_t>(steps) + 1;
        }
    } else {
        upper = std::upper_bound(m_epochs.begin(), m_epochs.end(), et) - m_epochs.begin();
    }
    bool nearerToLater = false;
    if (upper > 0 && upper < m_count) {
        nearerToLater = epoch(upper) - et <= et - epoch(upper - 1);
    }
    const std::int64_t first = firstStateOfWindow(upper, nearerToLater, m_count, m_window);
    if (first != m_loadedFirst) {
        // Cleared before the read, so a failed read cannot leave a half-filled window that a later
        // call would reuse.
        m_loadedFirst = -1;
        if (!m_array.read(6 * first, 6 * m_window, m_states.data())) {
            return false;
        }
        for (int i = 0; i < m_window; ++i) {
            m_windowEpochs[static_cast<std::size_t>(i)] = epoch(first + i);
        }
        m_loadedFirst = first;
    }
    const double* epochs = m_windowEpochs.data();
    for (int i = 0; i < 3; ++i) {
        if (m_hermite) {
            interpolateHermite(epochs, m_states.data() + i, m_states.data() + i + 3, 6, m_window, et, state[i],
                state[i + 3], m_work.data());
        } else {
            // Velocities are interpolated from their own stored values, so they need not equal the
            // derivative of the interpolated position.
            state[i] = interpolateLagrange(epochs, m_states.data() + i, 6, m_window, et, m_work.data());
            state[i + 3] = interpolateLagrange(epochs, m_states.data() + i + 3, 6, m_window, et, m_work.data());
        }
    }
    return true;
}

std::int64_t firstStateOfWindow(std::int64_t upper, bool nearerToLater, std::int64_t count, int window)
{
    std::int64_t first = 0;
    if (window % 2 == 0) {
        // Epoch upper - 1 is the last not after et: it is the window's state window/2 (from 1).
        first = upper - window / 2;
    } else {
        const std::int64_t nearest = nearerToLater ? upper : upper - 1;
        first = nearest - (window - 1) / 2;
    }
    // Among 10 states with a window of 4, upper 6 gives first 4, so the request lies between
    // states 5 and 6. At the ends, upper 0 gives -2, raised to 0, and upper 10 gives 8, lowered to
    // 6.
    return std::clamp<std::int64_t>(first, 0, count - window);
}

} // namespace spice
