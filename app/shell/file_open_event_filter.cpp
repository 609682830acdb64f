#include "app/shell/file_open_event_filter.h"

#include <QFileOpenEvent>

bool FileOpenEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::FileOpen) {
        return QObject::eventFilter(watched, event);
    }
    const auto* fileOpen = static_cast<QFileOpenEvent*>(event);
    // Qt gives a file event the file's URL too: a local file counts as a file.
    if (!fileOpen->url().isEmpty() && !fileOpen->url().isLocalFile()) {
        m_url = fileOpen->url().toString();
        emit urlOpened(m_url);
    } else if (!fileOpen->file().isEmpty()) {
        emit fileOpened(fileOpen->file());
    }
    return false;
}
