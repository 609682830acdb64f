#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 at a free port, for the lifetime of the
// object, that answers GET requests from a table of paths and records every
// request it reads. Unknown paths get 404 with the text "not found".
// The port listens from construction; made before the Qt application
// exists, the server starts answering (what waited in the backlog too) at
// serve(), which needs the application's event loop.
class LoopbackHttpServer : public QObject {
public:
    enum class Mode {
        Complete, // status, headers and the whole body, then close
        Endless, // 200 and a body that never ends
        Silent, // reads the request and never answers
        Held, // answers as Complete once releaseHeld() is called
        Dripping, // 200 and one byte of a long body every kDripIntervalMs
    };
    static constexpr int kDripIntervalMs = 100;
    struct Response {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Complete;
    };
    struct Request {
        QString path;
        QByteArray head; // request line and headers as received
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer() override;

    void serve();
    void setResponse(const QString& path, const Response& response);
    // "http://127.0.0.1:<port>" with no slash at the end.
    QString baseUrl() const;
    const QList<Request>& requests() const { return m_requests; }
    int requestCount(const QString& path) const;
    // Bytes written by endless answers so far, and whether their sockets are still open.
    qint64 endlessBytesWritten() const { return m_endlessBytes; }
    int openEndlessConnections() const;
    // Answers the requests held so far.
    void releaseHeld();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void feedEndless(QTcpSocket* socket);
    void startDripping(QTcpSocket* socket);
    static void answer(QTcpSocket* socket, const Response& response);

    QTcpServer m_server;
    int m_listeningSocket = -1;
    quint16 m_port = 0;
    QMap<QString, Response> m_responses;
    QList<Request> m_requests;
    QList<QTcpSocket*> m_endless;
    QList<QPair<QTcpSocket*, Response>> m_held;
    qint64 m_endlessBytes = 0;
};
