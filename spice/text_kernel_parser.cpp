/*
 * Turns the text of a kernel into a list of assignments, one line at a time. parse switches
 * between comment and data blocks and splits data lines into tokens; accept runs each token
 * through a state machine that lasts from line to line, which is how lists span lines.
 * startAssignment, addValue and commit build the current assignment and move it to the finished
 * list. A failure stores its messages in failAt and returns false up the whole chain, so parsing
 * stops at the first one. Nothing resets the state between calls of parse, so each text needs its
 * own parser object.
 */
#include "spice/text_kernel_parser.h"

#include "common/constants.h"
#include "spice/calendar.h"
#include "spice/text_utilities.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace spice {

namespace {

// Data lines are short (the toolkit allows 132 characters); longer lines are
// only read whole in comments, which are skipped.
constexpr std::size_t kMaxLineLength = 1 << 16;

// Reads one line ending in LF, CRLF or CR. Characters past the cap are
// dropped and reported through `tooLong`. False at the end of input.
bool readLine(std::istream& input, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    // Reads the stream buffer directly, so the stream's own eof and fail flags are not set here.
    // `any` separates a last line without a line end from the end of input: "a", LF, "b" gives two
    // lines and then false.
    std::streambuf* buffer = input.rdbuf();
    bool any = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            return any;
        }
        any = true;
        if (c == '\n') {
            return true;
        }
        // The LF is consumed only when it directly follows; otherwise CRLF would count as two
        // lines and shift the line numbers in messages.
        if (c == '\r') {
            if (buffer->sgetc() == '\n') {
                buffer->sbumpc();
            }
            return true;
        }
        // Past the cap the loop still reads on to the line end, so the next call starts at a new
        // line while memory stays bounded.
        if (line.size() < kMaxLineLength) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

// '=' is not in this set; tokenizeLine tests for it beside each call.
bool endsValue(char c)
{
    return isSeparator(c) || c == ',' || c == '(' || c == ')';
}

void skipBlanks(const std::string& line, std::size_t& pos)
{
    while (pos < line.size() && isSeparator(line[pos])) {
        ++pos;
    }
}

// The word must fill the line apart from surrounding blanks, so a comment that merely mentions
// \begindata switches nothing.
bool isControlLine(const std::string& line, const char* word)
{
    return trim(line) == word;
}

bool isPrintable(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return c == '\t' || (u >= 32 && u < 127);
}

} // namespace

// Copies the accepted characters to a second text and lets strtod convert that, so the wider
// syntax of strtod, such as hexadecimal or "inf", is not accepted. D exponents become E on the
// way: "-1.5d3" is rebuilt as "-1.5E3" and gives -1500.
bool parseKernelNumber(const std::string& text, double& value)
{
    std::size_t pos = 0;
    double sign = 1.0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        sign = text[pos] == '-' ? -1.0 : 1.0;
        ++pos;
    }
    if (toUpper(text.substr(pos)) == "PI") {
        value = sign * kPi;
        return true;
    }
    std::string normalized = text.substr(0, pos);
    std::size_t digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        normalized += text[pos++];
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        normalized += text[pos++];
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            normalized += text[pos++];
            ++digits;
        }
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while ".", "+" and
    // an empty text fail.
    if (digits == 0) {
        return false;
    }
    if (pos < text.size() && std::strchr("EeDd", text[pos]) != nullptr) {
        normalized += 'E';
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            normalized += text[pos++];
        }
        std::size_t exponentDigits = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            normalized += text[pos++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    if (pos != text.size()) {
        return false;
    }
    value = std::strtod(normalized.c_str(), nullptr);
    // A number too large for a double comes back from strtod as infinity, so 1E999 fails here
    // although its form is right; `value` has been overwritten by then.
    return std::isfinite(value);
}

TextKernelParser::TextKernelParser(std::string sourceName)
    : m_sourceName(std::move(sourceName))
{
}

bool TextKernelParser::parse(std::istream& input)
{
    bool inData = false;
    bool tooLong = false;
    std::string line;
    std::vector<Token> tokens;
    while (readLine(input, line, tooLong)) {
        ++m_where.line;
        m_where.text = line;
        if (m_where.line == 1) {
            const std::string first = trimRight(line);
            if (first.compare(0, 4, "KPL/") == 0) {
                m_idWord = first;
            }
        }
        if (isControlLine(line, "\\begindata")) {
            m_hasControlWords = true;
            inData = true;
            continue;
        }
        if (isControlLine(line, "\\begintext")) {
            m_hasControlWords = true;
            // A bare list has no end mark of its own, so the control line has to close the last
            // one of the block.
            if (inData && !endBlock()) {
                return false;
            }
            inData = false;
            continue;
        }
        if (!inData) {
            continue;
        }
        // Tested after comment lines are skipped, so a long comment passes, while a data line that
        // was cut is not tokenized.
        if (tooLong) {
            return fail(
                "SPICE(LINETOOLONG)", "A data line is longer than " + std::to_string(kMaxLineLength) + " characters");
        }
        tokens.clear();
        // The whole line is tokenized before its first token is accepted, so a bad character at
        // its end also keeps out assignments at its start.
        if (!tokenizeLine(line, tokens)) {
            return false;
        }
        for (const Token& token : tokens) {
            if (!accept(token)) {
                return false;
            }
        }
    }
    // The empty text tells endBlock that the file has ended rather than a block, and keeps failAt
    // from quoting a line. The line number stays that of the last line read.
    m_where.text.clear();
    return endBlock();
}

bool TextKernelParser::tokenizeLine(const std::string& line, std::vector<Token>& tokens)
{
    for (char c : line) {
        if (!isPrintable(c)) {
            return fail("SPICE(NONPRINTINGCHAR)", "A data line holds a character that is not printable ASCII");
        }
    }
    std::size_t pos = 0;
    for (;;) {
        skipBlanks(line, pos);
        if (pos >= line.size()) {
            return true;
        }
        const char c = line[pos];
        if (c == '(' || c == ')' || c == ',' || c == '=') {
            tokens.push_back({ c == '(' ? Token::Kind::Open
                    : c == ')'          ? Token::Kind::Close
                    : c == ','          ? Token::Kind::Comma
                                        : Token::Kind::Assign,
                std::string(1, c) });
            ++pos;
        } else if (c == '+' && pos + 1 < line.size() && line[pos + 1] == '=') {
            // Takes a "+=" that stands apart from the name. A plus before anything else, as in +5,
            // goes to the word branch and stays the sign of a number.
            tokens.push_back({ Token::Kind::Append, "+=" });
            pos += 2;
        } else if (c == '\'') {
            std::string text;
            ++pos;
            // Each pass copies up to the next quote, and a second quote right behind it continues
            // the text: 'it''s' gives it's. A string must close on its own line, since only that
            // line is searched.
            for (;;) {
                const std::size_t quote = line.find('\'', pos);
                if (quote == std::string::npos) {
                    return fail("SPICE(UNTERMINATEDSTRING)", "A string value has no closing quote");
                }
                text += line.substr(pos, quote - pos);
                pos = quote + 1;
                if (pos < line.size() && line[pos] == '\'') {
                    text += '\'';
                    ++pos;
                    continue;
                }
                break;
            }
            // 'abc'def is refused here, but an '=' may follow: accept knows the current assignment
            // and refuses it with a message that names the variable.
            if (pos < line.size() && !endsValue(line[pos]) && line[pos] != '=') {
                return fail("SPICE(BADASSIGNMENT)", "A string value runs into other text");
            }
            tokens.push_back({ Token::Kind::String, text });
        } else {
            const std::size_t begin = pos;
            while (pos < line.size() && !endsValue(line[pos]) && line[pos] != '=' && line[pos] != '\'') {
                ++pos;
            }
            std::string word = line.substr(begin, pos - begin);
            // "NAME+=": the plus belongs to the operator.
            if (word.size() > 1 && word.back() == '+' && pos < line.size() && line[pos] == '=') {
                word.pop_back();
                tokens.push_back({ Token::Kind::Word, word });
                tokens.push_back({ Token::Kind::Append, "+=" });
                ++pos;
                continue;
            }
            tokens.push_back({ Token::Kind::Word, word });
        }
    }
}

// Advances the grammar by one token. Tokens must come in file order, and after false the caller
// must stop, since the state is not rolled back.
bool TextKernelParser::accept(const Token& token)
{
    using Kind = Token::Kind;
    // In a bare list a word is held back until the next token shows what it was. With A = 1 2 B =
    // 3, the 2 is held, B turns it into a value and is held in turn, and the second = commits A
    // with 1 and 2 and starts B.
    if (m_hasPendingWord) {
        m_hasPendingWord = false;
        if (token.kind == Kind::Assign || token.kind == Kind::Append) {
            // commit comes first because startAssignment overwrites m_current. This token is
            // already the operator, so the state goes straight to ExpectValue.
            if (!commit() || !startAssignment(m_pendingWord, m_pendingWhere)) {
                return false;
            }
            m_current.op = token.kind == Kind::Append ? KernelPool::Operator::Append : KernelPool::Operator::Assign;
            m_state = State::ExpectValue;
            return true;
        }
        // Uses the location saved with the word, as the token that settles its meaning may stand
        // lines later. The new token itself is then handled below.
        if (!addValue({ Kind::Word, m_pendingWord }, m_pendingWhere)) {
            return false;
        }
    }
    switch (m_state) {
    case State::ExpectName:
        if (token.kind != Kind::Word) {
            return fail("SPICE(BADASSIGNMENT)", "A variable name is expected before '" + token.text + "'");
        }
        if (!startAssignment(token.text, m_where)) {
            return false;
        }
        m_state = State::ExpectOperator;
        return true;
    case State::ExpectOperator:
        if (token.kind != Kind::Assign && token.kind != Kind::Append) {
            return fail("SPICE(BADASSIGNMENT)", "The variable " + m_current.name + " is not followed by = or +=");
        }
        m_current.op = token.kind == Kind::Append ? KernelPool::Operator::Append : KernelPool::Operator::Assign;
        m_state = State::ExpectValue;
        return true;
    case State::ExpectValue:
        if (token.kind == Kind::Open) {
            m_state = State::InList;
            return true;
        }
        if (token.kind != Kind::Word && token.kind != Kind::String) {
            return fail("SPICE(BADASSIGNMENT)", "The value of " + m_current.name + " is missing");
        }
        // The first value is added at once rather than held back: right after the operator a word
        // is taken as a value, not as a name.
        m_state = State::InBareList;
        return addValue(token, m_where);
    case State::InList:
        switch (token.kind) {
        // Commas are simply skipped, so blanks separate values just as well and "1,,2" holds two
        // values.
        case Kind::Comma:
            return true;
        case Kind::Close:
            if (!m_currentHasValues) {
                return fail("SPICE(BADASSIGNMENT)", "The list of values of " + m_current.name + " is empty");
            }
            return commit();
        case Kind::Word:
        case Kind::String:
            return addValue(token, m_where);
        default:
            return fail("SPICE(BADASSIGNMENT)",
                "The list of values of " + m_current.name + " holds '" + token.text + "', or its ')' is missing");
        }
    case State::InBareList:
        switch (token.kind) {
        case Kind::Comma:
            return true;
        case Kind::Word:
            m_hasPendingWord = true;
            m_pendingWord = token.text;
            m_pendingWhere = m_where;
            return true;
        case Kind::String:
            return addValue(token, m_where);
        default:
            return fail("SPICE(BADASSIGNMENT)",
                "The values of " + m_current.name + " are followed by '" + token.text
                    + "' where a value or the next assignment belongs");
        }
    }
    return true;
}

bool TextKernelParser::startAssignment(const std::string& name, const Location& where)
{
    if (name.size() > kMaxNameLength) {
        return failAt(where, "SPICE(BADVARNAME)",
            "The variable name " + name + " is longer than " + std::to_string(kMaxNameLength) + " characters");
    }
    if (name.find('.') != std::string::npos) {
        return failAt(where, "SPICE(BADVARNAME)", "The variable name " + name + " holds a period");
    }
    // The fresh object drops the values and operator of the assignment before; accept sets the new
    // operator afterwards.
    m_current = TextKernelAssignment();
    m_current.name = name;
    m_currentHasValues = false;
    return true;
}

// A Word token must read as a number or an @date, a String token is stored as it is, and the first
// value fixes which of the two kinds the variable holds.
bool TextKernelParser::addValue(const Token& token, const Location& where)
{
    PoolValues& values = m_current.values;
    const bool numeric = token.kind == Token::Kind::Word;
    if (numeric) {
        double value = 0.0;
        // Index 0 exists, because tokenizeLine starts a word only at a character that it keeps.
        if (token.text[0] == '@') {
            std::string reason;
            if (!parseCalendarText(token.text.substr(1), value, reason)) {
                return failAt(where, "SPICE(BADTIMESPEC)",
                    "The date " + token.text + " in the values of " + m_current.name + " cannot be read: " + reason);
            }
        } else if (!parseKernelNumber(token.text, value)) {
            return failAt(where, "SPICE(NUMBEREXPECTED)",
                "The value " + token.text + " of " + m_current.name
                    + " is neither a number, a quoted string nor a date");
        }
        values.numbers.push_back(value);
    } else {
        if (token.text.size() > kMaxStringLength) {
            return failAt(where, "SPICE(STRINGTOOLONG)",
                "A string value of " + m_current.name + " is longer than " + std::to_string(kMaxStringLength)
                    + " characters");
        }
        values.strings.push_back(token.text);
    }
    // The first value has nothing to be compared with, hence the test of m_currentHasValues. A
    // value of the wrong kind is already in its vector here, but parse stops on false, before the
    // assignment is committed.
    if (m_currentHasValues && values.numeric != numeric) {
        return failAt(where, "SPICE(TYPEMISMATCH)", "The values of " + m_current.name + " mix numbers and strings");
    }
    // A file cannot hold more values than the pool can keep.
    if (++m_valueCount > KernelPool::kMaxNumbers + KernelPool::kMaxStrings) {
        return failAt(
            where, "SPICE(KERNELPOOLFULL)", "The text kernel holds more values than the kernel pool can keep");
    }
    values.numeric = numeric;
    m_currentHasValues = true;
    return true;
}

// Closes what the block left open. A held word has no operator behind it, so it is a value and
// must be added before the bare list is committed. A name without an operator, an operator without
// a value or a list without its ')' leaves another state and is an error.
bool TextKernelParser::endBlock()
{
    if (m_hasPendingWord) {
        m_hasPendingWord = false;
        if (!addValue({ Token::Kind::Word, m_pendingWord }, m_pendingWhere)) {
            return false;
        }
    }
    if (m_state == State::InBareList) {
        return commit();
    }
    if (m_state != State::ExpectName) {
        return fail("SPICE(BADASSIGNMENT)",
            m_where.text.empty() ? "The file ends inside an assignment"
                                 : "An assignment is not finished before \\begintext");
    }
    return true;
}

// Moves the current assignment to the finished list and makes the machine ready for the next name.
// It returns true in every case, so callers can end on it.
bool TextKernelParser::commit()
{
    m_assignments.push_back(std::move(m_current));
    m_current = TextKernelAssignment();
    m_currentHasValues = false;
    m_state = State::ExpectName;
    return true;
}

bool TextKernelParser::fail(const char* shortMessage, const std::string& what)
{
    return failAt(m_where, shortMessage, what);
}

// Returns false in every case, so a caller can report and leave in one statement. `where` can be
// an earlier line than m_where when the word at fault had been held back.
bool TextKernelParser::failAt(const Location& where, const char* shortMessage, const std::string& what)
{
    m_shortMessage = shortMessage;
    m_longMessage = what + " at line " + std::to_string(where.line) + " of the text kernel '" + m_sourceName + "'";
    std::string line = trim(where.text).substr(0, 132);
    // A message about an unprintable character must not carry that character itself, so it shows
    // as '?'.
    for (char& c : line) {
        c = isPrintable(c) ? c : '?';
    }
    if (!line.empty()) {
        m_longMessage += ": " + line;
    }
    m_longMessage += ".";
    return false;
}

} // namespace spice
