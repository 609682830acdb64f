/*
 * Fetches network resources under size and time limits, builds the announcement address, and
 * reduces HTML to a subset for rich-text display. A fetch starts in getBoundedResource, which
 * stores its byte cap on the reply for isWithinResourceLimits to read after it has finished. HTML
 * enters through boundedRichText, which calls sanitizeRichText and then checks table nesting in
 * the result; each surviving opening tag has its attributes split by parseAttributes and filtered
 * by keptAttribute. The limits and the network check are process-wide values without a lock.
 */
#include "app/shell/network_resources.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>

const char* const kAnnouncementServerKey = "AnnouncementServer";

namespace {

// The byte cap of a reply, for the check once it has finished.
const char* const kMaxBytesProperty = "orrelisMaxBytes";

// The single shared instance behind the getter and setter. Each fetch copies it at its start, so a
// change affects later fetches and leaves running ones alone.
ResourceLimits& currentLimits()
{
    static ResourceLimits limits;
    return limits;
}

NetworkAccessibleCheck& accessibleCheck()
{
    static NetworkAccessibleCheck check = nullptr;
    return check;
}

// Elements whose content goes with them.
const QSet<QString>& droppedContainers()
{
    static const QSet<QString> names { QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("object"),
        QStringLiteral("iframe"), QStringLiteral("applet"), QStringLiteral("frameset"), QStringLiteral("noscript"),
        QStringLiteral("template"), QStringLiteral("svg"), QStringLiteral("math"), QStringLiteral("title"),
        QStringLiteral("form"), QStringLiteral("textarea"), QStringLiteral("select"), QStringLiteral("audio"),
        QStringLiteral("video"), QStringLiteral("head") };
    return names;
}

// Elements dropped alone (void elements, or their content is harmless text).
const QSet<QString>& droppedElements()
{
    static const QSet<QString> names { QStringLiteral("img"), QStringLiteral("link"), QStringLiteral("embed"),
        QStringLiteral("frame"), QStringLiteral("meta"), QStringLiteral("base"), QStringLiteral("input"),
        QStringLiteral("button"), QStringLiteral("source"), QStringLiteral("track"), QStringLiteral("image"),
        QStringLiteral("param") };
    return names;
}

// Accepts a target by its scheme prefix in any letter case. Relative targets have no such prefix
// and are refused. The target must already be compacted, since a leading blank would defeat the
// prefix test.
bool isAllowedLink(const QString& target)
{
    static const char* const schemes[] = { "help:", "goto:", "orrel:", "http:", "https:", "mailto:" };
    return std::any_of(std::begin(schemes), std::end(schemes),
        [&](const char* scheme) { return target.startsWith(QLatin1String(scheme), Qt::CaseInsensitive); });
}

// Character references in an attribute value, as a rich-text reader decodes them.
QString decodeEntities(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('&')) {
            out += value[i];
            continue;
        }
        // Without a later semicolon the entity stays empty, matches nothing, and the ampersand is
        // copied as plain text.
        const int end = value.indexOf(QLatin1Char(';'), i);
        const QString entity = end > i ? value.mid(i + 1, end - i - 1) : QString();
        bool ok = false;
        uint code = 0;
        if (entity.startsWith(QLatin1Char('#'))) {
            // The prefix is cut off before parsing: for "#x41" the digits "41" are read in base 16
            // and give "A".
            code = entity.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? entity.mid(2).toUInt(&ok, 16)
                                                                                 : entity.mid(1).toUInt(&ok, 10);
        } else {
            static const QMap<QString, uint> named { { QStringLiteral("amp"), '&' }, { QStringLiteral("lt"), '<' },
                { QStringLiteral("gt"), '>' }, { QStringLiteral("quot"), '"' }, { QStringLiteral("apos"), '\'' },
                { QStringLiteral("colon"), ':' }, { QStringLiteral("tab"), ' ' }, { QStringLiteral("newline"), ' ' } };
            const auto found = named.constFind(entity);
            ok = found != named.constEnd();
            code = ok ? found.value() : 0;
        }
        // Zero and values beyond the last Unicode code point are not decoded. After a hit the scan
        // jumps to the semicolon, so decoded text is not decoded again: an escaped ampersand
        // followed by "lt;" yields the text of an entity, not a "<".
        if (ok && code > 0 && code <= 0x10FFFF) {
            out += QString::fromUcs4(&code, 1);
            i = end;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The value without white space and control characters, which URL readers skip.
QString compacted(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c.unicode() > 0x20 && c.unicode() != 0x7f) {
            out += c;
        }
    }
    return out;
}

struct Attribute {
    QString name;
    QString value;
};

// Letters and digits of any script count. The colon is included so that prefixed names such as
// xlink:href are read as one name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// Reads the attributes of a tag body (the text after the element name, up to
// but without the closing ">").
QList<Attribute> parseAttributes(const QString& text)
{
    QList<Attribute> attributes;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Slashes separate attributes just as white space does, so the slash of a self-closing tag
        // does not become a name.
        while (i < n && (text[i].isSpace() || text[i] == QLatin1Char('/'))) {
            ++i;
        }
        const int nameStart = i;
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('=') && text[i] != QLatin1Char('/')) {
            ++i;
        }
        // A stray "=" gives an empty name here. It is still consumed below, so the loop moves
        // forward, and the nameless attribute is discarded at the end.
        Attribute attribute { text.mid(nameStart, i - nameStart).toLower(), QString() };
        while (i < n && text[i].isSpace()) {
            ++i;
        }
        if (i < n && text[i] == QLatin1Char('=')) {
            ++i;
            while (i < n && text[i].isSpace()) {
                ++i;
            }
            if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
                const QChar quote = text[i];
                const int end = text.indexOf(quote, i + 1);
                // A value whose closing quote is missing takes the rest of the text; i then lies
                // past n and the outer loop ends.
                const int stop = end < 0 ? n : end;
                attribute.value = text.mid(i + 1, stop - i - 1);
                i = stop + 1;
            } else {
                const int valueStart = i;
                // An unquoted value ends at white space alone, so the slashes of a path remain
                // part of it.
                while (i < n && !text[i].isSpace()) {
                    ++i;
                }
                attribute.value = text.mid(valueStart, i - valueStart);
            }
        }
        if (!attribute.name.isEmpty()) {
            attributes.append(attribute);
        }
    }
    return attributes;
}

// The attribute as it may stay, or an empty name when it goes.
Attribute keptAttribute(const Attribute& attribute)
{
    const QString& name = attribute.name;
    // The tests need the decoded text, because a reader decodes references before using the value:
    // a scheme spelled with numeric references would otherwise not be recognized. sanitizeRichText
    // escapes the value again when writing it.
    const QString value = decodeEntities(attribute.value);
    const QString lowered = compacted(value).toLower();
    // Attributes that name something to load, and event handlers.
    static const QSet<QString> loading { QStringLiteral("src"), QStringLiteral("srcset"),
        QStringLiteral("background"), QStringLiteral("data"), QStringLiteral("action"), QStringLiteral("formaction"),
        QStringLiteral("xlink:href"), QStringLiteral("poster"), QStringLiteral("codebase") };
    if (name.startsWith(QLatin1String("on")) || loading.contains(name)) {
        return {};
    }
    // The compacted, lower-case form is searched, so blanks or capitals inside a word such as url
    // do not hide it. A backslash drops the style as well, since CSS escapes can spell the same
    // words.
    if (name == QLatin1String("style")
        && (lowered.contains(QLatin1String("url")) || lowered.contains(QLatin1String("image"))
            || lowered.contains(QLatin1String("@import")) || lowered.contains(QLatin1Char('\\'))
            || lowered.contains(QLatin1String("expression")))) {
        return {};
    }
    if (name == QLatin1String("href")) {
        // The compacted target is both tested and returned, so the link written out is exactly the
        // one that passed. A refused target removes the attribute, while the element and its text
        // stay.
        const QString target = compacted(value);
        if (!isAllowedLink(target)) {
            return {};
        }
        return { name, target };
    }
    if (!isNameChar(name.isEmpty() ? QChar() : name[0])) {
        return {};
    }
    // The name is written to the output unescaped, so a single character outside the name set,
    // such as a quote or "<", drops the whole attribute.
    for (const QChar c : name) {
        if (!isNameChar(c)) {
            return {};
        }
    }
    return { name, value };
}

} // namespace

ResourceLimits resourceLimits()
{
    return currentLimits();
}

void setResourceLimits(const ResourceLimits& limits)
{
    currentLimits() = limits;
}

// Three limits apply together: the transfer timeout ends a stalled connection, the progress
// handler ends an oversized body, and the deadline ends a transfer that keeps trickling and so
// never stalls. Returns at once with the running reply, which the caller must delete when done, as
// with other Qt replies.
QNetworkReply* getBoundedResource(QNetworkAccessManager* manager, QNetworkRequest request, qint64 maxBytes)
{
    const ResourceLimits limits = currentLimits();
    request.setTransferTimeout(limits.transferTimeoutMs);
    QNetworkReply* reply = manager->get(request);
    reply->setProperty(kMaxBytesProperty, maxBytes);
    // Progress is reported after bytes have arrived, so the count may pass the cap before the
    // abort. The size is therefore checked again in isWithinResourceLimits.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes && reply->isRunning()) {
            reply->abort();
        }
    });
    // The reply as context: the timer goes with it.
    QTimer::singleShot(limits.deadlineMs, reply, [reply] {
        if (reply->isRunning()) {
            reply->abort();
        }
    });
    return reply;
}

// Call this before reading the body, because bytesAvailable counts only unread bytes. A body of
// exactly the cap passes. An abort shows as a canceled operation and fails; other network errors
// are not judged here and need their own check. The reply must come from getBoundedResource:
// without the stored cap the limit reads as 0.
bool isWithinResourceLimits(const QNetworkReply* reply)
{
    return reply->error() != QNetworkReply::OperationCanceledError
        && reply->bytesAvailable() <= reply->property(kMaxBytesProperty).toLongLong();
}

bool isNetworkAccessible(const QNetworkAccessManager* manager)
{
    // An installed check replaces the manager's own answer entirely; setting it to null brings
    // that answer back.
    if (const NetworkAccessibleCheck check = accessibleCheck()) {
        return check(manager);
    }
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return manager->networkAccessible() == QNetworkAccessManager::Accessible;
    QT_WARNING_POP
}

void setNetworkAccessibleCheck(NetworkAccessibleCheck check)
{
    accessibleCheck() = check;
}

// Returns an empty URL unless the trimmed text is a valid http or https address with a host. Port
// and user information are kept, while query and fragment are removed.
QUrl announcementUrl(const QString& server)
{
    QUrl url(server.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return QUrl();
    }
    QString path = url.path();
    // All trailing slashes go, so a path of "/base//" becomes "/base/announcements/current.html"
    // without doubled separators. A bare host with no path gives "/announcements/current.html".
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QStringLiteral("/announcements/current.html"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Scans once from left to right, copying text and rebuilding each kept tag from its parsed parts
// instead of copying it. Every branch moves i forward, so malformed input still ends.
QString sanitizeRichText(const QString& html)
{
    QString out;
    out.reserve(html.size());
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const QChar c = html[i];
        // Escaping a ">" found in text leaves unescaped ones only at the ends of written tags,
        // which the tag pattern in boundedRichText relies on.
        if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
            ++i;
            continue;
        }
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            const int end = html.indexOf(QLatin1String("-->"), i + 4);
            // A comment that is never closed swallows the rest of the input.
            i = end < 0 ? n : end + 3;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == QLatin1Char('/');
        int nameStart = i + (closing ? 2 : 1);
        int nameEnd = nameStart;
        // Tag names start with a letter; "<3" is text.
        if (nameStart < n && html[nameStart].isLetter()) {
            while (nameEnd < n && isNameChar(html[nameEnd])) {
                ++nameEnd;
            }
        }
        const bool declaration = !closing && nameStart < n && (html[nameStart] == QLatin1Char('!') || html[nameStart] == QLatin1Char('?'));
        // A "<" that starts neither a name nor a declaration is text: in "a < b" only that
        // character is escaped, and the scan resumes right after it.
        if (nameEnd == nameStart && !declaration) {
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        // A tag ends at the first ">" outside quotes.
        int end = nameEnd;
        // Null while outside quotes. It holds the opening quote character, so a ">" or the other
        // kind of quote inside a value does not end the tag. A quote left open carries the tag to
        // the end of the input.
        QChar quote;
        while (end < n && (html[end] != QLatin1Char('>') || !quote.isNull())) {
            if (quote.isNull() && (html[end] == QLatin1Char('"') || html[end] == QLatin1Char('\''))) {
                quote = html[end];
            } else if (html[end] == quote) {
                quote = QChar();
            }
            ++end;
        }
        const int next = end < n ? end + 1 : n;
        if (declaration) {
            i = next;
            continue;
        }
        const QString name = html.mid(nameStart, nameEnd - nameStart).toLower();
        if (droppedContainers().contains(name)) {
            if (!closing) {
                // Everything up to the element's closing tag goes too.
                const QString closeTag = QStringLiteral("</") + name;
                int search = next;
                int close = -1;
                while ((close = html.indexOf(closeTag, search, Qt::CaseInsensitive)) >= 0) {
                    const int after = close + closeTag.size();
                    // The match must end the name: when looking for the end of "head", the closing
                    // tag of "header" is passed over and the search goes on behind it.
                    if (after >= n || !isNameChar(html[after])) {
                        break;
                    }
                    search = after;
                }
                // Without a closing tag, everything after the opening one is dropped.
                if (close < 0) {
                    i = n;
                } else {
                    const int closeEnd = html.indexOf(QLatin1Char('>'), close);
                    i = closeEnd < 0 ? n : closeEnd + 1;
                }
            } else {
                // A closing tag with no open container before it is dropped alone, and the text
                // after it is kept.
                i = next;
            }
            continue;
        }
        i = next;
        if (droppedElements().contains(name)) {
            continue;
        }
        // Closing tags are rewritten from the name alone, so anything else inside them disappears.
        if (closing) {
            out += QStringLiteral("</%1>").arg(name);
            continue;
        }
        QString body = html.mid(nameEnd, end - nameEnd);
        const bool selfClosing = body.trimmed().endsWith(QLatin1Char('/'));
        out += QLatin1Char('<') + name;
        for (const Attribute& attribute : parseAttributes(body)) {
            const Attribute kept = keptAttribute(attribute);
            if (!kept.name.isEmpty()) {
                // Values are written in double quotes with quotes, ampersands and angle brackets
                // escaped, so a decoded value cannot end its attribute or tag early.
                out += QStringLiteral(" %1=\"%2\"").arg(kept.name, kept.value.toHtmlEscaped());
            }
        }
        out += selfClosing ? QStringLiteral(" />") : QStringLiteral(">");
    }
    return out;
}

// Returns the cleaned HTML while its tables nest no deeper than the limit, and otherwise the same
// content as text without tags. That text keeps its character escapes, so it can still be shown as
// rich text.
QString boundedRichText(const QString& html)
{
    const QString cleaned = sanitizeRichText(html);
    // The cleaned text holds only tags of known names with quoted, escaped
    // attributes; every other "<" and ">" is escaped.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // The character after the name must be white space, a slash or ">", so longer names that begin
    // with "table" are not counted.
    static const QRegularExpression tableTag(
        QStringLiteral("^<(/?)table[\\s/>]"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    QRegularExpressionMatchIterator tags = tag.globalMatch(cleaned);
    while (tags.hasNext()) {
        const QRegularExpressionMatch match = tableTag.match(tags.next().captured());
        if (!match.hasMatch()) {
            continue;
        }
        // Open, open, close, open gives depths 1, 2, 1, 2. The floor at 0 keeps stray closing tags
        // from driving the depth negative, which would let later tables nest deeper than the
        // limit.
        depth = match.capturedLength(1) > 0 ? std::max(0, depth - 1) : depth + 1;
        if (depth > kMaxRichTextTableDepth) {
            // Block boundaries stay word boundaries: cells and paragraphs
            // must not run together into one word.
            static const QRegularExpression blockTag(
                QStringLiteral("</?(?:br|p|div|table|tr|td|th|li|ul|ol|dl|dt|dd|h[1-6]|hr|blockquote|pre|center)"
                               "(?:[\\s/][^>]*)?>"),
                QRegularExpression::CaseInsensitiveOption);
            // Block tags must become newlines before the remaining tags are removed. Two
            // neighboring cells "a" and "b" come out with two newlines between them, while inline
            // tags vanish without splitting a word.
            return QString(cleaned).replace(blockTag, QStringLiteral("\n")).remove(tag).trimmed();
        }
    }
    return cleaned;
}
