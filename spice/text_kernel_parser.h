#pragma once

#include "spice/kernel_pool.h"

#include <istream>
#include <string>
#include <vector>

namespace spice {

// One "name = values" or "name += values" of a text kernel's data blocks.
struct TextKernelAssignment {
    std::string name;
    KernelPool::Operator op = KernelPool::Operator::Assign;
    PoolValues values;
};

// Reads the text kernel format: comment and data blocks switched by
// \begindata and \begintext lines, assignments of numbers (D or E exponents,
// "PI"), quoted strings (a doubled quote stands for one) and @dates, as one
// value, as a list in parentheses or as a bare list that runs up to the next
// "name =", spanning lines; LF, CRLF or CR line ends.
class TextKernelParser {
public:
    // Longest variable name and string element the pool keeps.
    static constexpr std::size_t kMaxNameLength = 32;
    static constexpr std::size_t kMaxStringLength = 80;

    // `sourceName` names the text in messages.
    explicit TextKernelParser(std::string sourceName);

    // Reads all of `input`; false at the first error, keeping the assignments read before it.
    bool parse(std::istream& input);

    const std::vector<TextKernelAssignment>& assignments() const { return m_assignments; }
    // The file type word ("KPL/FK") when the first line is one, else empty.
    const std::string& idWord() const { return m_idWord; }
    // Whether any \begindata or \begintext line was seen.
    bool hasControlWords() const { return m_hasControlWords; }
    const std::string& shortMessage() const { return m_shortMessage; }
    const std::string& longMessage() const { return m_longMessage; }

private:
    enum class State { ExpectName, ExpectOperator, ExpectValue, InList, InBareList };

    struct Token {
        enum class Kind { Word, String, Open, Close, Comma, Assign, Append };
        Kind kind;
        std::string text;
    };
    // Where a token was read, for messages.
    struct Location {
        int line = 0;
        std::string text;
    };

    bool tokenizeLine(const std::string& line, std::vector<Token>& tokens);
    bool accept(const Token& token);
    bool startAssignment(const std::string& name, const Location& where);
    bool addValue(const Token& token, const Location& where);
    bool endBlock();
    bool commit();
    bool fail(const char* shortMessage, const std::string& what);
    bool failAt(const Location& where, const char* shortMessage, const std::string& what);

    std::string m_sourceName;
    std::vector<TextKernelAssignment> m_assignments;
    std::string m_idWord;
    bool m_hasControlWords = false;
    std::string m_shortMessage;
    std::string m_longMessage;

    State m_state = State::ExpectName;
    TextKernelAssignment m_current;
    bool m_currentHasValues = false;
    // A bare word after a bare list's values: a value, or the next name when "=" follows.
    bool m_hasPendingWord = false;
    std::string m_pendingWord;
    Location m_pendingWhere;
    std::size_t m_valueCount = 0;
    Location m_where;
};

// Reads a number as text kernels write it: optional sign, digits with an
// optional point, an optional exponent with E or D in any case, or "PI".
bool parseKernelNumber(const std::string& text, double& value);

} // namespace spice
