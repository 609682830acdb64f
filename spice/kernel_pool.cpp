/*
 * Keeps the variables that text kernels define, each as a list of contributions by owner plus the
 * value they fold to. Assigning checks the capacities first, then records the contribution and
 * updates the value; removing an owner drops its contributions and folds what is left again.
 * Lookups read the ready value and never fold. The running totals of numbers and strings cover the
 * current values, not the contributions hidden behind them, and must move with each change of a
 * value. Owners must assign in load order, since contributions are added at the end.
 */
#include "spice/kernel_pool.h"

#include <algorithm>

namespace spice {

namespace {

void appendValues(PoolValues& target, const PoolValues& source)
{
    target.numbers.insert(target.numbers.end(), source.numbers.begin(), source.numbers.end());
    target.strings.insert(target.strings.end(), source.strings.begin(), source.strings.end());
}

const char* typeName(bool numeric)
{
    return numeric ? "numeric" : "character";
}

} // namespace

KernelPool& KernelPool::instance()
{
    // Allocated once and never deleted, so the pool can still be used while static objects are
    // destroyed at exit.
    static KernelPool* const pool = new KernelPool;
    return *pool;
}

bool KernelPool::assign(Owner owner, const std::string& name, Operator op, PoolValues values, std::string& shortMessage,
    std::string& longMessage)
{
    auto existing = m_variables.find(name);
    const bool isNew = existing == m_variables.end();
    // Just new names are refused here: with all 26003 places taken, a variable that exists can
    // still be replaced or extended.
    if (isNew && m_variables.size() >= kMaxVariables) {
        shortMessage = "SPICE(KERNELPOOLFULL)";
        longMessage = "The kernel pool holds " + std::to_string(kMaxVariables)
            + " variables, as many as it can; the variable " + name + " does not fit.";
        return false;
    }

    if (op == Operator::Append && !isNew) {
        Variable& variable = existing->second;
        if (variable.value.numeric != values.numeric) {
            shortMessage = "SPICE(TYPEMISMATCH)";
            longMessage = "The kernel variable " + name + " has " + typeName(variable.value.numeric)
                + " values; values of " + typeName(values.numeric) + " type cannot be appended to it.";
            return false;
        }
        if (!fits(m_numberCount + values.numbers.size(), m_stringCount + values.strings.size(), name, shortMessage,
                longMessage)) {
            return false;
        }
        // Appends extend the value and the owner's last contribution in place,
        // so that a file of many "+=" lines loads in linear time.
        m_numberCount += values.numbers.size();
        m_stringCount += values.strings.size();
        appendValues(variable.value, values);
        auto& list = variable.contributions;
        // Merging keeps the operator of the earlier contribution, which folds to the same value:
        // "X = 1" and then "X += 2" from one file become a single assignment of 1, 2.
        if (!list.empty() && list.back().owner == owner) {
            appendValues(list.back().values, values);
        } else {
            list.push_back({ owner, op, std::move(values) });
        }
    } else {
        const PoolValues* current = isNew ? nullptr : &existing->second.value;
        // The old value gives up its room before the new one is counted, so replacing 10 numbers
        // by 12 asks for 2 more. This runs before the variable is created, so a refusal leaves no
        // empty entry behind.
        if (!fits(m_numberCount - (current ? current->numbers.size() : 0) + values.numbers.size(),
                m_stringCount - (current ? current->strings.size() : 0) + values.strings.size(), name,
                shortMessage, longMessage)) {
            return false;
        }
        Variable& variable = m_variables[name];
        // A direct assignment hides what the same file assigned before; those
        // contributions can never count again, since they leave together.
        if (op == Operator::Assign) {
            auto& list = variable.contributions;
            list.erase(
                std::remove_if(list.begin(), list.end(), [owner](const Contribution& c) { return c.owner == owner; }),
                list.end());
        }
        // Two copies are needed, one for the contribution and one for the current value, because
        // later appends by other owners extend the value alone.
        PoolValues value = values;
        variable.contributions.push_back({ owner, op, std::move(values) });
        setValue(variable, std::move(value));
    }

    // This index lets removeOwner visit the owner's own variables instead of searching the whole
    // pool.
    m_namesByOwner[owner].insert(name);
    ++m_generation;
    return true;
}

void KernelPool::removeOwner(Owner owner)
{
    auto owned = m_namesByOwner.find(owner);
    if (owned == m_namesByOwner.end()) {
        return;
    }
    for (const std::string& name : owned->second) {
        auto found = m_variables.find(name);
        if (found == m_variables.end()) {
            continue;
        }
        Variable& variable = found->second;
        auto& list = variable.contributions;
        list.erase(
            std::remove_if(list.begin(), list.end(), [owner](const Contribution& c) { return c.owner == owner; }),
            list.end());
        if (list.empty()) {
            // Setting an empty value first takes the variable's numbers and strings off the
            // totals; erasing it directly would leave them counted for good.
            setValue(variable, PoolValues());
            m_variables.erase(found);
        } else {
            setValue(variable, fold(list));
        }
    }
    m_namesByOwner.erase(owned);
    ++m_generation;
}

const PoolValues* KernelPool::find(const std::string& name) const
{
    // The pointer refers to the pool's own value, so it must not be kept once the generation
    // changes: unloading a file may erase the variable.
    auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : &found->second.value;
}

std::vector<std::string> KernelPool::namesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> names;
    for (const auto& entry : m_variables) {
        if (entry.first.compare(0, prefix.size(), prefix) == 0) {
            names.push_back(entry.first);
        }
    }
    return names;
}

bool KernelPool::fits(std::size_t numbers, std::size_t strings, const std::string& name, std::string& shortMessage,
    std::string& longMessage)
{
    if (numbers <= kMaxNumbers && strings <= kMaxStrings) {
        return true;
    }
    shortMessage = "SPICE(KERNELPOOLFULL)";
    longMessage = "The kernel pool can hold " + std::to_string(kMaxNumbers) + " numbers and "
        + std::to_string(kMaxStrings) + " strings; the values of " + name + " do not fit.";
    return false;
}

// Replays the contributions in load order. With "= 1, 2", "+= 3", "= 9" and "+= 10" from four
// files the value is 9, 10; once the third file is unloaded, it is 1, 2, 3, 10.
PoolValues KernelPool::fold(const std::vector<Contribution>& contributions)
{
    PoolValues value;
    bool empty = true;
    for (const Contribution& contribution : contributions) {
        // An append of the other type can only meet a value here after the
        // file in between was unloaded; it then starts the value afresh.
        if (empty || contribution.op == Operator::Assign || value.numeric != contribution.values.numeric) {
            value = contribution.values;
        } else {
            appendValues(value, contribution.values);
        }
        empty = false;
    }
    return value;
}

void KernelPool::setValue(Variable& variable, PoolValues value)
{
    // The old sizes must come off before the value is overwritten, as nothing else remembers them.
    m_numberCount -= variable.value.numbers.size();
    m_stringCount -= variable.value.strings.size();
    variable.value = std::move(value);
    m_numberCount += variable.value.numbers.size();
    m_stringCount += variable.value.strings.size();
}

} // namespace spice
