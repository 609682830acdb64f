#pragma once

#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The program's own downloads (the announcement page, element-set sources):
// bounded requests, the network check, and the clean-up of fetched HTML.

// Bounds of every resource reply: a transfer that stalls for the timeout is
// aborted, and so is one whose body grows beyond the byte cap (Qt buffers a
// reply whole before `finished`, so nothing else would stop an endless one)
// or that is still running at the deadline (a server dripping a byte now
// and then never stalls).
struct ResourceLimits {
    int transferTimeoutMs = 60 * 1000;
    // Element-set files of whole constellations are a few megabytes.
    qint64 maxBytes = 16 * 1024 * 1024;
    int deadlineMs = 3 * 60 * 1000;
};
ResourceLimits resourceLimits();
// For tests: limits small enough to reach quickly.
void setResourceLimits(const ResourceLimits& limits);

// An announcement is a page of news: larger pages are stopped while they
// download, long before the text layout would take seconds over them.
constexpr qint64 kMaxAnnouncementBytes = 64 * 1024;

// Sends a GET for the request with the time limits applied and the body
// capped at maxBytes; the reply belongs to the manager and ends with
// OperationCanceledError when a limit stops it.
QNetworkReply* getBoundedResource(QNetworkAccessManager* manager, QNetworkRequest request, qint64 maxBytes);
// Whether a finished reply of getBoundedResource stayed within its limits:
// not stopped by one, and no more body than its cap (a body that arrives in
// one piece is whole before anything could stop it).
bool isWithinResourceLimits(const QNetworkReply* reply);

// Whether the manager reports the network accessible, unless a test replaced the check.
bool isNetworkAccessible(const QNetworkAccessManager* manager);
using NetworkAccessibleCheck = bool (*)(const QNetworkAccessManager*);
// For tests; null restores the manager's own report.
void setNetworkAccessibleCheck(NetworkAccessibleCheck check);

// The stored setting naming the announcement server: an http or https base URL.
extern const char* const kAnnouncementServerKey;
// The announcement page of the server ("/announcements/current.html" below
// its base URL); an invalid URL for an empty text or any other scheme.
QUrl announcementUrl(const QString& server);

// Outside HTML made safe to show as rich text: elements that load or run
// anything (img, script, style, link, object, iframe, embed, applet, frames,
// meta, base, forms) are removed with the content of those that have one,
// as are comments, event handlers, src and background attributes and styles
// that name a URL or an image; links keep only help:, goto:, orrel:, http:,
// https: and mailto: targets. Other markup is written back with its
// attribute values quoted and escaped, and a stray "<" becomes "&lt;".
QString sanitizeRichText(const QString& html);

// Each table nested in another doubles the time Qt's text layout takes over
// it (two dozen levels take minutes, thousands overflow the stack), while a
// page of news needs two or three.
constexpr int kMaxRichTextTableDepth = 6;

// The page as the panels may show it: the sanitizeRichText result, or, when
// its tables nest deeper than kMaxRichTextTableDepth (an unclosed table
// counts as open to the end), that result's text without any markup, a
// line break where a block (paragraph, cell, list item...) began or ended.
QString boundedRichText(const QString& html);
