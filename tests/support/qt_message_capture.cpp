/*
 * Collects Qt's log messages in one process-wide list while a QtMessageCapture exists, since a Qt
 * message handler is a plain function without an object. The messages are not passed on to the
 * previous handler.
 */
#include "tests/support/qt_message_capture.h"

#include <utility>
#include <vector>

namespace testsupport {

namespace {

std::vector<std::pair<QtMsgType, QString>>& capturedMessages()
{
    static std::vector<std::pair<QtMsgType, QString>> messages;
    return messages;
}

void capture(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    capturedMessages().emplace_back(type, message);
}

} // namespace

QtMessageCapture::QtMessageCapture()
    : m_previous(qInstallMessageHandler(capture))
{
    // Captures share the list, so starting or ending one inside another also discards what the
    // outer one had collected.
    capturedMessages().clear();
}

QtMessageCapture::~QtMessageCapture()
{
    // The previous handler goes back first, so nothing more is added through this one after the
    // list is emptied.
    qInstallMessageHandler(m_previous);
    capturedMessages().clear();
}

QStringList QtMessageCapture::messages() const
{
    QStringList result;
    for (const auto& [type, message] : capturedMessages()) {
        result << message;
    }
    return result;
}

QStringList QtMessageCapture::messages(QtMsgType type) const
{
    QStringList result;
    for (const auto& [messageType, message] : capturedMessages()) {
        if (messageType == type) {
            result << message;
        }
    }
    return result;
}

void QtMessageCapture::clear()
{
    capturedMessages().clear();
}

} // namespace testsupport
