#include "app/catalog/json_reader.h"

#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

// Builds the QVariant tree from the parser's events, refusing nesting deeper
// than kMaxJsonNesting, and notes repeated keys when asked to.
class VariantBuilder : public nlohmann::json_sax<Json> {
public:
    explicit VariantBuilder(bool watchRepeats)
        : m_watchRepeats(watchRepeats)
    {
    }

    bool null() override { return addValue(QVariant()); }
    bool boolean(bool value) override { return addValue(value); }
    bool number_integer(number_integer_t value) override { return addValue(qlonglong(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (value <= static_cast<number_unsigned_t>(std::numeric_limits<qlonglong>::max())) {
            return addValue(qlonglong(value));
        }
        return addValue(static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t& /*text*/) override { return addValue(double(value)); }
    bool string(string_t& value) override { return addValue(sharedText(value)); }
    bool binary(binary_t& /*value*/) override { return false; }

    bool start_object(std::size_t /*elements*/) override { return open(true); }
    bool key(string_t& value) override
    {
        Container& object = m_stack.back();
        object.key = sharedText(value);
        object.keyOrdinal = m_keyCount++;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t /*elements*/) override { return open(false); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string& /*lastToken*/,
        const nlohmann::detail::exception& exception) override
    {
        m_errorPosition = position;
        m_errorMessage = QString::fromStdString(exception.what());
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }
    std::size_t errorPosition() const { return m_errorPosition; }
    QString errorMessage() const { return m_errorMessage; }
    QVariant takeResult() { return std::move(m_result); }
    // The listed repeats without their lines, and the ordinal (0-based, in
    // text order among all keys) of each.
    // The repeats in text order, with the ordinals of their keys among all keys.
    JsonRepeatedKeys takeRepeats(std::vector<qint64>* ordinals)
    {
        // A repeat is seen when its value is complete: one holding an object
        // is seen after the repeats within it.
        std::vector<std::size_t> order(m_repeatOrdinals.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return m_repeatOrdinals[a] < m_repeatOrdinals[b]; });
        JsonRepeatedKeys repeats;
        repeats.count = m_repeats.count;
        ordinals->clear();
        for (const std::size_t i : order) {
            repeats.listed.append(m_repeats.listed[static_cast<int>(i)]);
            ordinals->push_back(m_repeatOrdinals[i]);
        }
        return repeats;
    }

private:
    struct Container {
        bool isObject = false;
        QVariantMap map;
        QVariantList list;
        QString key;
        qint64 keyOrdinal = 0;
    };

    bool open(bool isObject)
    {
        if (m_stack.size() >= static_cast<std::size_t>(kMaxJsonNesting)) {
            m_tooDeep = true;
            return false;
        }
        m_stack.emplace_back();
        m_stack.back().isObject = isObject;
        return true;
    }

    bool close()
    {
        Container top = std::move(m_stack.back());
        m_stack.pop_back();
        return addValue(top.isObject ? QVariant(std::move(top.map)) : QVariant(std::move(top.list)));
    }

    // The stack's top is the object that holds the key.
    void noteRepeat(const QString& key, qint64 ordinal)
    {
        if (m_repeats.count++ >= kMaxListedRepeatedKeys) {
            return;
        }
        JsonRepeatedKey repeat;
        repeat.key = key;
        for (std::size_t level = 0; level + 1 < m_stack.size(); ++level) {
            const Container& container = m_stack[level];
            repeat.path.append(container.isObject ? QVariant(container.key) : QVariant(container.list.size()));
        }
        m_repeats.listed.append(repeat);
        m_repeatOrdinals.push_back(ordinal);
    }

    bool addValue(QVariant&& value)
    {
        if (m_stack.empty()) {
            m_result = std::move(value);
        } else if (m_stack.back().isObject) {
            Container& object = m_stack.back();
            // A key already there leaves the size as it was: no second look-up for the many that are not.
            const int size = object.map.size();
            object.map.insert(object.key, std::move(value));
            if (m_watchRepeats && object.map.size() == size) {
                noteRepeat(object.key, object.keyOrdinal);
            }
        } else {
            m_stack.back().list.append(std::move(value));
        }
        return true;
    }

    // Catalogs repeat the same keys and many of the same values ("type",
    // "Keplerian", "Sun") in every item: one shared QString each saves an
    // allocation and a conversion per occurrence. Texts longer than a name
    // are rarely repeated and are not kept.
    QString sharedText(const std::string& text)
    {
        if (text.size() > kMaxSharedTextBytes) {
            return QString::fromStdString(text);
        }
        auto found = m_sharedTexts.find(text);
        if (found != m_sharedTexts.end()) {
            return found->second;
        }
        QString converted = QString::fromStdString(text);
        if (m_sharedTexts.size() < kMaxSharedTexts) {
            m_sharedTexts.emplace(text, converted);
        }
        return converted;
    }

    static constexpr std::size_t kMaxSharedTextBytes = 32;
    // Bounds the table for files of mostly distinct texts (the names of a large catalog).
    static constexpr std::size_t kMaxSharedTexts = 4096;

    std::unordered_map<std::string, QString> m_sharedTexts;
    std::vector<Container> m_stack;
    QVariant m_result;
    const bool m_watchRepeats;
    qint64 m_keyCount = 0;
    JsonRepeatedKeys m_repeats;
    std::vector<qint64> m_repeatOrdinals;
    bool m_tooDeep = false;
    std::size_t m_errorPosition = 0;
    QString m_errorMessage;
};

// The parser's messages begin with their exception id ("[json.exception.…] ")
// and, for syntax errors, a position of their own; the reason follows.
QString reasonOf(QString message)
{
    if (message.startsWith(QLatin1Char('['))) {
        const int end = message.indexOf(QLatin1String("] "));
        if (end > 0) {
            message = message.mid(end + 2);
        }
    }
    if (message.startsWith(QLatin1String("parse error"))) {
        const int colon = message.indexOf(QLatin1String(": "));
        if (colon > 0) {
            message = message.mid(colon + 2);
        }
    }
    return message;
}

// The 1-based lines of ascending offsets: "\n", "\r\n" and a lone "\r" each end a line.
std::vector<int> linesAt(const QByteArray& text, const std::vector<std::size_t>& positions)
{
    std::vector<int> lines;
    lines.reserve(positions.size());
    const std::size_t size = static_cast<std::size_t>(text.size());
    int line = 1;
    std::size_t scanned = 0;
    for (const std::size_t position : positions) {
        for (const std::size_t end = std::min(position, size); scanned < end; ++scanned) {
            const char c = text[static_cast<int>(scanned)];
            if (c == '\n' || (c == '\r' && (scanned + 1 == size || text[static_cast<int>(scanned) + 1] != '\n'))) {
                ++line;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

int lineAt(const QByteArray& text, std::size_t position)
{
    return linesAt(text, { position }).front();
}

bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The offsets of the keys of the given ordinals (ascending; 0-based among
// all keys in text order). The parser accepted the text, so strings and
// escapes are well formed, and a key is a string that a colon follows.
std::vector<std::size_t> keyPositions(const QByteArray& text, const std::vector<qint64>& ordinals)
{
    std::vector<std::size_t> positions;
    positions.reserve(ordinals.size());
    const int size = text.size();
    qint64 ordinal = 0;
    for (int i = 0; i < size && positions.size() < ordinals.size(); ++i) {
        if (text[i] != '"') {
            continue;
        }
        const int start = i;
        for (++i; i < size && text[i] != '"'; ++i) {
            if (text[i] == '\\') {
                ++i;
            }
        }
        int next = i + 1;
        while (next < size && isJsonWhitespace(text[next])) {
            ++next;
        }
        if (next < size && text[next] == ':') {
            if (ordinal == ordinals[positions.size()]) {
                positions.push_back(static_cast<std::size_t>(start));
            }
            ++ordinal;
        }
    }
    return positions;
}

// The offset just past the bracket that opens nesting level kMaxJsonNesting + 1:
// the parser accepted everything before it, so strings and escapes are well formed.
std::size_t tooDeepPosition(const QByteArray& text)
{
    int depth = 0;
    bool inString = false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) {
                return static_cast<std::size_t>(i) + 1;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return static_cast<std::size_t>(text.size());
}

} // namespace

bool parseJson(const QByteArray& text, QVariant* value, JsonError* error, JsonRepeatedKeys* repeatedKeys)
{
    *value = QVariant();
    if (repeatedKeys) {
        *repeatedKeys = JsonRepeatedKeys();
    }
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
    }
    VariantBuilder builder(repeatedKeys != nullptr);
    const bool parsed = Json::sax_parse(body.constBegin(), body.constEnd(), &builder, nlohmann::json::input_format_t::json,
        true, false);
    if (parsed) {
        *value = builder.takeResult();
        if (repeatedKeys) {
            std::vector<qint64> ordinals;
            *repeatedKeys = builder.takeRepeats(&ordinals);
            const std::vector<int> lines = linesAt(body, keyPositions(body, ordinals));
            for (int i = 0; i < repeatedKeys->listed.size() && i < static_cast<int>(lines.size()); ++i) {
                repeatedKeys->listed[i].line = lines[static_cast<std::size_t>(i)];
            }
        }
        return true;
    }
    if (error) {
        if (builder.tooDeep()) {
            error->line = lineAt(body, tooDeepPosition(body));
            error->message = QStringLiteral("nesting deeper than %1 levels").arg(kMaxJsonNesting);
        } else {
            // The position counts the character that failed; its line is the error's.
            const std::size_t position = builder.errorPosition();
            error->line = lineAt(body, position > 0 ? position - 1 : 0);
            error->message = reasonOf(builder.errorMessage());
        }
    }
    return false;
}
