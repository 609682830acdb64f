/*
 * Looks variables up in the shared kernel pool and hands them out only when their type and count
 * fit the request. The output argument is written after the last check, so a caller's default
 * survives a false return.
 */
#include "spice/pool_lookup.h"

#include "spice/kernel_pool.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

bool poolInteger(const std::string& name, int& value)
{
    const PoolValues* values = KernelPool::instance().find(name);
    if (values == nullptr || !values->numeric || values->numbers.size() != 1) {
        return false;
    }
    const double number = values->numbers[0];
    // The negated comparison refuses NaN, and the limit is checked before the cast: 3.0 passes,
    // 3.5 does not, and neither does -2147483648, as the limit is symmetric.
    if (!(std::fabs(number) <= 2147483647.0) || std::floor(number) != number) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool poolString(const std::string& name, std::string& value)
{
    const PoolValues* values = KernelPool::instance().find(name);
    if (values == nullptr || values->numeric || values->strings.size() != 1) {
        return false;
    }
    value = trim(values->strings[0]);
    return true;
}

bool poolNumbers(const std::string& name, std::vector<double>& values)
{
    const PoolValues* found = KernelPool::instance().find(name);
    if (found == nullptr || !found->numeric) {
        return false;
    }
    values = found->numbers;
    return true;
}

bool poolHas(const std::string& name)
{
    return KernelPool::instance().find(name) != nullptr;
}

} // namespace spice
