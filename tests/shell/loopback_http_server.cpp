/*
 * Serves canned HTTP responses on the loopback address and records each request, with modes that
 * stall, drip or never end. The constructor opens a plain listening socket, and serve() hands it
 * to the Qt server once an application exists. From then on a new connection leads to onReadyRead,
 * which gathers the request head, looks up the response by path and acts on its mode. Held
 * requests wait until releaseHeld() is called.
 */
#include "tests/shell/loopback_http_server.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both the size of one write and the refill mark: 64 KiB is added when less than 64 KiB is queued,
// which keeps the queue under 128 KiB.
constexpr int kEndlessChunkBytes = 64 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    // Bound and listening without Qt, so that the port exists before the application does.
    m_listeningSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listeningSocket < 0 || ::bind(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(m_listeningSocket, 16) != 0
        || ::getsockname(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        qFatal("loopback server: no listening socket");
    }
    m_port = ntohs(address.sin_port);
    // Without an application yet, the caller has to call serve() later. Until then clients can
    // connect, since the system queues them, but get no answer.
    if (QCoreApplication::instance()) {
        serve();
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Once listening, the Qt server owns the descriptor and closes it; closing it here as well
    // would close it twice.
    if (m_server.isListening()) {
        m_server.close();
    } else if (m_listeningSocket >= 0) {
        ::close(m_listeningSocket);
    }
}

void LoopbackHttpServer::serve()
{
    if (!m_server.isListening()) {
        m_server.setSocketDescriptor(m_listeningSocket);
    }
}

void LoopbackHttpServer::setResponse(const QString& path, const Response& response)
{
    m_responses.insert(path, response);
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Counts complete request heads, whatever the mode, so silent and held requests are included. The
// path must match as sent, query included.
int LoopbackHttpServer::requestCount(const QString& path) const
{
    int count = 0;
    for (const Request& request : m_requests) {
        count += request.path == path ? 1 : 0;
    }
    return count;
}

int LoopbackHttpServer::openEndlessConnections() const
{
    int open = 0;
    // Sockets stay in m_endless after the client leaves, so the state decides which ones count.
    for (const QTcpSocket* socket : m_endless) {
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return open;
}

void LoopbackHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("head", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    // A head can arrive in pieces, so the bytes are joined in a property of the socket until the
    // blank line is found. The answered mark limits a connection to one response, even if more
    // data follows.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool()) {
        return;
    }
    socket->setProperty("answered", true);
    head.truncate(end);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // "GET /a HTTP/1.1" splits into three parts, and the second, "/a", is the path. A line without
    // a space gives an empty path.
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    m_requests.append({ path, head });

    Response response;
    const auto found = m_responses.constFind(path);
    if (found != m_responses.constEnd()) {
        response = found.value();
    } else {
        response.status = 404;
        response.body = "not found";
    }
    switch (response.mode) {
    case Mode::Silent:
        // The connection stays open without a byte sent, so the client is left waiting.
        return;
    case Mode::Endless:
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
        m_endless.append(socket);
        // Each write that drains the queue below the mark triggers the next chunk; the direct call
        // below starts the cycle.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() < kEndlessChunkBytes) {
                feedEndless(socket);
            }
        });
        feedEndless(socket);
        return;
    case Mode::Held:
        m_held.append({ socket, response });
        return;
    case Mode::Dripping:
        startDripping(socket);
        return;
    case Mode::Complete:
        answer(socket, response);
        return;
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Response& response)
{
    socket->write("HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
        + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(response.body.size())
        + "\r\nConnection: close\r\n\r\n" + response.body);
    // Qt sends the queued bytes before it closes the connection.
    socket->disconnectFromHost();
}

void LoopbackHttpServer::releaseHeld()
{
    for (const auto& held : m_held) {
        answer(held.first, held.second);
    }
    // Forgets the answered sockets, so a second call does not answer them again.
    m_held.clear();
}

void LoopbackHttpServer::startDripping(QTcpSocket* socket)
{
    // Promises 1000000 bytes but sends one per timer tick, so the client sees steady progress on a
    // body that is far from complete.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
    // The socket as context and parent: the timer ends with the connection.
    auto* drip = new QTimer(socket);
    connect(drip, &QTimer::timeout, socket, [socket] {
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->write("x", 1);
        }
    });
    drip->start(kDripIntervalMs);
}

void LoopbackHttpServer::feedEndless(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    const QByteArray chunk(kEndlessChunkBytes, 'x');
    // Counts bytes accepted into the socket's queue, which may be more than the client has
    // received.
    m_endlessBytes += socket->write(chunk);
}
