#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRgb>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

class QTcpSocket;

namespace testsupport {

// A WMS server on 127.0.0.1 at a port the system picks, for one test. It
// logs every request target and answers GetMap requests with a PNG of the
// asked width and height whose colour encodes longitude and latitude, or
// with a scripted fault. It runs on the thread that creates it, whose event
// loop must be running while clients wait.
class FakeWmsServer : public QObject {
    Q_OBJECT
public:
    enum class Answer {
        Map,
        NotFound,
        // Keeps the connection open and never answers.
        Silence,
        // Holds the request until answerHeld().
        Hold,
        CloseMidBody,
        // Headers, then body bytes for as long as the client reads them.
        EndlessBody,
        // A PNG whose header declares 30000 x 30000 pixels.
        HugeHeader,
        // A WMS service exception in XML, with status 200.
        XmlException,
        // The map as JPEG, labelled text/plain.
        JpegAsText,
        // 302 to the path "/redirected".
        Redirect,
    };

    FakeWmsServer();
    ~FakeWmsServer() override;

    // A whole GetMap template for the path: the path names the layer too.
    QString urlTemplate(const QString& path) const;
    QString baseUrl() const;

    // Requests whose target holds the text get the answer; the first rule
    // that matches wins, and requests no rule matches get the map. Answering
    // a text again changes its rule.
    void answer(const QString& match, Answer answer);
    // Answers every held request with its map.
    void answerHeld();

    // Request targets (path and query) in arrival order.
    QStringList requests() const { return m_requests; }
    int heldCount() const { return m_held.size(); }
    // Body bytes written to endless replies so far.
    qint64 endlessBytes() const { return m_endlessBytes; }

    // The colour of the map at a longitude and latitude in degrees: red
    // grows eastward from -180, green northward from -90, blue is fixed.
    static QRgb colourAt(double longitude, double latitude);
    static constexpr int kBlue = 60;

    // The map a GetMap target asks for: width x height pixels over its bbox,
    // each pixel the colour of its centre.
    static QImage mapFor(const QString& target);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QString& target);
    void writeAndClose(QTcpSocket* socket, const QByteArray& bytes);
    void feedEndless(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<QString, Answer>> m_rules;
    QStringList m_requests;
    QList<QPair<QTcpSocket*, QString>> m_held;
    qint64 m_endlessBytes = 0;
};

// Points the per-user cache location (tiles and the network cache) at a
// scratch directory while it exists.
class ScratchCacheLocation {
public:
    ScratchCacheLocation();
    ~ScratchCacheLocation();
    ScratchCacheLocation(const ScratchCacheLocation&) = delete;
    ScratchCacheLocation& operator=(const ScratchCacheLocation&) = delete;

private:
    QTemporaryDir m_directory;
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace testsupport
