#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Index of the first sample whose time is not less than t; the sample count
// when t lies after every sample. Samples have a field `time`, in increasing
// order.
template <typename Sample> std::size_t firstSampleNotBefore(const std::vector<Sample>& samples, double t)
{
    const auto found = std::lower_bound(
        samples.begin(), samples.end(), t, [](const Sample& sample, double time) { return sample.time < time; });
    return std::size_t(found - samples.begin());
}
