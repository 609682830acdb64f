#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects every message written to Qt's message log (qDebug, qWarning, ...)
// while it exists, then puts the previous handler back.
class QtMessageCapture {
public:
    QtMessageCapture();
    ~QtMessageCapture();
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

} // namespace testsupport
