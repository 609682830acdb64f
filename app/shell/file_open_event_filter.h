#pragma once

#include <QObject>
#include <QString>

// Turns the platform's file-open events into signals: a URL is stored (the
// main window applies one that arrived before it existed) and announced, a
// bare file name only announced. The events go on to their receivers.
class FileOpenEventFilter : public QObject {
    Q_OBJECT
public:
    // The last URL a file-open event delivered; empty until one arrives.
    QString url() const { return m_url; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void fileOpened(const QString& file);
    void urlOpened(const QString& url);

private:
    QString m_url;
};
