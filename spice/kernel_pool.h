#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace spice {

// The values of one kernel pool variable: numbers or strings, never both.
struct PoolValues {
    bool numeric = true;
    std::vector<double> numbers;
    std::vector<std::string> strings;

    std::size_t size() const { return numeric ? numbers.size() : strings.size(); }
};

// The kernel pool. Every assignment is kept with the loaded file that made
// it, so that unloading a file removes exactly its contributions: a variable's
// value is its contributions folded in load order, "=" replacing and "+="
// appending.
class KernelPool {
public:
    using Owner = std::uint64_t;
    enum class Operator { Assign, Append };

    // The toolkit's capacities: distinct variables, numeric values and strings.
    static constexpr std::size_t kMaxVariables = 26003;
    static constexpr std::size_t kMaxNumbers = 400000;
    static constexpr std::size_t kMaxStrings = 15000;

    static KernelPool& instance();

    // Adds an assignment by `owner`, the most recently loaded file. Fails,
    // changing nothing, on a "+=" of the other type or when the pool would
    // overflow; the reason goes to shortMessage and longMessage.
    bool assign(Owner owner, const std::string& name, Operator op, PoolValues values, std::string& shortMessage,
        std::string& longMessage);
    // Removes every assignment of `owner`.
    void removeOwner(Owner owner);

    // The variable's values, or null when the pool does not hold it.
    const PoolValues* find(const std::string& name) const;
    // The names of the variables the pool holds that start with `prefix`, in no particular order.
    std::vector<std::string> namesStartingWith(const std::string& prefix) const;
    // Counts every change, so that callers can keep derived data until the pool changes.
    std::uint64_t generation() const { return m_generation; }

private:
    KernelPool() = default;

    struct Contribution {
        Owner owner;
        Operator op;
        PoolValues values;
    };
    struct Variable {
        std::vector<Contribution> contributions;
        PoolValues value;
    };

    // Whether the pool can hold this many numbers and strings; when not, says
    // so for the variable `name`.
    static bool fits(std::size_t numbers, std::size_t strings, const std::string& name, std::string& shortMessage,
        std::string& longMessage);
    static PoolValues fold(const std::vector<Contribution>& contributions);
    void setValue(Variable& variable, PoolValues value);

    std::unordered_map<std::string, Variable> m_variables;
    std::unordered_map<Owner, std::unordered_set<std::string>> m_namesByOwner;
    std::size_t m_numberCount = 0;
    std::size_t m_stringCount = 0;
    std::uint64_t m_generation = 0;
};

} // namespace spice
