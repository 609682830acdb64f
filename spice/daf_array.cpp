/*
 * Gives segment readers a bounded view of a DAF's words. Offsets within the array start at zero; a
 * read is checked against the array's size and then shifted to the file's own addresses, which
 * start at one. Failed checks here go through one function that signals the error and returns
 * false, so a caller can pass the result straight on.
 */
#include "spice/daf_array.h"

#include "spice/daf_file.h"
#include "spice/error_subsystem.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

DafArray::DafArray(DafFile& file, std::int64_t firstAddress, std::int64_t lastAddress, std::string description)
    : m_file(&file)
    , m_firstAddress(firstAddress)
    , m_size(lastAddress - firstAddress + 1)
    , m_description(std::move(description))
{
}

bool DafArray::read(std::int64_t offset, std::int64_t count, double* values) const
{
    // Subtracting the count keeps the sum of two large numbers out of the test. In an array of 10
    // words, 3 words can start at offset 7 but not at 8.
    if (offset < 0 || count < 0 || offset > m_size - count) {
        return invalid("words " + std::to_string(offset) + " to " + std::to_string(offset + count - 1)
            + " were needed, but it has " + std::to_string(m_size));
    }
    return m_file->readDoubles(m_firstAddress + offset, count, values);
}

bool DafArray::readFromEnd(std::int64_t offsetFromEnd, double& value) const
{
    return read(m_size - offsetFromEnd, 1, &value);
}

bool DafArray::readCountFromEnd(
    std::int64_t offsetFromEnd, std::int64_t low, std::int64_t high, const char* what, std::int64_t& count) const
{
    double value = 0.0;
    if (!readFromEnd(offsetFromEnd, value)) {
        return false;
    }
    // The negated comparison also rejects NaN, and the range is settled before the conversion to
    // an integer below.
    if (!(value >= static_cast<double>(low) && value <= static_cast<double>(high)) || std::floor(value) != value) {
        return invalid(std::string("its ") + what + " is " + formatDouble(value) + ", not a whole number from "
            + std::to_string(low) + " to " + std::to_string(high));
    }
    count = static_cast<std::int64_t>(value);
    return true;
}

DafArray DafArray::part(std::int64_t offset, std::int64_t size, std::string description) const
{
    // The last address is inclusive, hence the -1; the constructor adds it back when it computes
    // the size.
    return DafArray(*m_file, m_firstAddress + offset, m_firstAddress + offset + size - 1, std::move(description));
}

bool DafArray::invalid(const std::string& reason) const
{
    signalError("SPICE(INVALIDSEGMENT)", "The " + m_description + " cannot be used: " + reason + ".");
    return false;
}

} // namespace spice
