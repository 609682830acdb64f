#pragma once

#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

// The network access of a QML engine that shows the panels: only the
// program's own files ("qrc:" and "file:") load. Every other request fails,
// without touching the network, with ContentAccessDenied and the error text
// "Not loaded: <url> (the panels load only the program's own files)", which
// the item that asked shows as its QML warning. So a rich-text page (help,
// announcement, catalog descriptions) fetches nothing from outside.
class PanelNetworkAccessFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;

    // Gives the engine the process-wide factory; call before the engine loads anything.
    static void install(QQmlEngine* engine);
};
