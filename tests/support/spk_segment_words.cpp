/*
 * Lays out the words of SPK segments as flat arrays, data first and counts last, since a reader
 * starts from a segment's end. The functions keep no state and do not check that the lengths of
 * their arguments agree. The Chebyshev fit feeds the type 20 template in the header.
 */
#include "tests/support/spk_segment_words.h"

#include <cmath>

namespace testsupport {

std::vector<double> type18Words(
    int subtype, int window, const std::vector<double>& epochs, const std::vector<double>& packets)
{
    std::vector<double> words = packets;
    words.insert(words.end(), epochs.begin(), epochs.end());
    const std::size_t count = epochs.size();
    // An entry is written only when more epochs follow it: 100 epochs give none, 101 give one,
    // epochs[99].
    for (std::size_t k = 100; k < count; k += 100) {
        words.push_back(epochs[k - 1]);
    }
    words.insert(words.end(), { double(subtype), double(window), double(count) });
    return words;
}

std::vector<double> type19Words(
    const std::vector<std::vector<double>>& miniSegments, const std::vector<double>& boundaries, int flag)
{
    std::vector<double> words;
    std::vector<double> pointers;
    for (const std::vector<double>& miniSegment : miniSegments) {
        pointers.push_back(double(words.size() + 1));
        words.insert(words.end(), miniSegment.begin(), miniSegment.end());
    }
    // Pointers count words from 1 and number one more than the mini-segments: a single one of 40
    // words gives 1 and 41. The last marks the end, so it is taken before the boundaries are
    // appended.
    pointers.push_back(double(words.size() + 1));
    words.insert(words.end(), boundaries.begin(), boundaries.end());
    const std::size_t count = miniSegments.size();
    // N intervals have N + 1 boundaries, hence <= here where type 18 has <.
    for (std::size_t k = 100; k <= count; k += 100) {
        words.push_back(boundaries[k - 1]);
    }
    words.insert(words.end(), pointers.begin(), pointers.end());
    words.insert(words.end(), { double(flag), double(count) });
    return words;
}

std::vector<double> type21FromType1(const std::vector<double>& type1, int terms)
{
    // A type 1 record: the reference epoch, 15 steps, the reference position
    // and velocity (6), 15 differences per axis, then 4 words of orders.
    const std::size_t count = static_cast<std::size_t>(type1.back());
    std::vector<double> words;
    for (std::size_t r = 0; r < count; ++r) {
        const double* record = type1.data() + 71 * r;
        words.push_back(record[0]);
        words.insert(words.end(), record + 1, record + 16);
        // Padding to the longer line; terms must be at least 15, as the count is unsigned.
        words.insert(words.end(), static_cast<std::size_t>(terms - 15), 0.0);
        words.insert(words.end(), record + 16, record + 22);
        for (int axis = 0; axis < 3; ++axis) {
            words.insert(words.end(), record + 22 + 15 * axis, record + 37 + 15 * axis);
            words.insert(words.end(), static_cast<std::size_t>(terms - 15), 0.0);
        }
        words.insert(words.end(), record + 67, record + 71);
    }
    // The epochs and their directory as they are, then the line size and count.
    words.insert(words.end(), type1.begin() + static_cast<std::ptrdiff_t>(71 * count), type1.end() - 1);
    // A line holds 1 + terms + 6 + 3 · terms + 4 words: 71 for 15 terms, 111 for 25.
    words.insert(words.end(), { double(4 * terms + 11), double(count) });
    return words;
}

std::vector<double> chebyshevFit(const std::function<double(double)>& f, double middle, double radius, int degree)
{
    const int n = degree + 1;
    std::vector<double> coefficients(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < n; ++k) {
        const double theta = kPi * (k + 0.5) / n;
        const double value = f(middle + radius * std::cos(theta));
        for (int j = 0; j < n; ++j) {
            coefficients[static_cast<std::size_t>(j)] += 2.0 / n * value * std::cos(j * theta);
        }
    }
    // The sum doubles the constant term: f = 3 gives 6 here, halved to 3.
    coefficients[0] *= 0.5;
    return coefficients;
}

} // namespace testsupport
