/*
 * Answers HTTP over plain TCP sockets and computes its maps from the request itself, so a test can
 * check a fetched pixel against colourAt(). A connection passes from onNewConnection() to
 * onReadyRead(), which collects the request head, logs the target and hands it to respond() to
 * pick and write the scripted answer. The signal handlers share m_buffers, keyed by live socket,
 * and m_held, the requests waiting for answerHeld(). A rule has to be set before the request it
 * concerns arrives.
 */
#include "tests/support/fake_wms_server.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// The CRC-32 that PNG uses, low bit first. Subtracting the low bit from 0 gives a mask of all ones
// or all zeros, so the polynomial is applied exactly when that bit is 1.
quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(data.size()), chunk.data());
    // The checksum covers type and data but not the length, so these two are joined first.
    const QByteArray typed = QByteArray(type) + data;
    chunk += typed;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(typed), crc.data());
    return chunk + crc;
}

// A sound PNG header for a 30000 x 30000 RGB image, with a token of data.
QByteArray hugePng()
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(30000), header.data());
    qToBigEndian(quint32(30000), header.data() + 4);
    // Bit depth 8 and colour type 2, which is RGB; the three bytes after them stay zero.
    header[8] = 8;
    header[9] = 2;
    const QByteArray idat = QByteArray::fromHex("789c030000000001");
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", idat)
        + pngChunk("IEND", QByteArray());
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, format == QByteArray("JPEG") ? 95 : -1);
    return bytes;
}

// A negative length leaves Content-Length out, and the body then ends where the connection closes.
QByteArray header(const char* status, const QByteArray& type, qint64 length, const QByteArray& extra = {})
{
    QByteArray text = QByteArray("HTTP/1.1 ") + status + "\r\nConnection: close\r\n";
    if (!type.isEmpty()) {
        text += "Content-Type: " + type + "\r\n";
    }
    if (length >= 0) {
        text += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    return text + extra + "\r\n";
}

int channel(double fraction)
{
    return std::clamp(int(std::lround(fraction * 255.0)), 0, 255);
}

} // namespace

FakeWmsServer::FakeWmsServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeWmsServer::onNewConnection);
    m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

FakeWmsServer::~FakeWmsServer()
{
    m_server.close();
    for (QTcpSocket* socket : m_buffers.keys()) {
        // Cut first because abort() can emit disconnected, whose handler would change m_buffers
        // and m_held and schedule a second deletion.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

QString FakeWmsServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Leaves out bbox, width and height, which mapFor() looks up in lower case, so the client has to
// append them.
QString FakeWmsServer::urlTemplate(const QString& path) const
{
    return baseUrl()
        + QStringLiteral("/%1?service=WMS&version=1.1.1&request=GetMap&layers=%1&styles=&srs=EPSG:4326"
                         "&format=image/jpeg")
              .arg(path);
}

void FakeWmsServer::answer(const QString& match, Answer answer)
{
    for (auto& rule : m_rules) {
        if (rule.first == match) {
            rule.second = answer;
            return;
        }
    }
    m_rules.append({ match, answer });
}

void FakeWmsServer::answerHeld()
{
    // Works on a copy: closing a socket can run the disconnected handler, which erases from m_held
    // and would upset a loop over it.
    const auto held = m_held;
    m_held.clear();
    for (const auto& [socket, target] : held) {
        writeAndClose(socket, header("200 OK", "image/png", -1) + encode(mapFor(target), "PNG"));
    }
}

// Longitude 0 and latitude 0 give 0.5 for both fractions; 127.5 rounds to 128, so the colour is
// (128, 128, 60).
QRgb FakeWmsServer::colourAt(double longitude, double latitude)
{
    return qRgb(channel((longitude + 180.0) / 360.0), channel((latitude + 90.0) / 180.0), kBlue);
}

QImage FakeWmsServer::mapFor(const QString& target)
{
    const QUrlQuery query(QUrl(target).query());
    const int width = query.queryItemValue(QStringLiteral("width")).toInt();
    const int height = query.queryItemValue(QStringLiteral("height")).toInt();
    const QStringList bbox = query.queryItemValue(QStringLiteral("bbox")).split(QLatin1Char(','));
    // With a null image encode() yields no bytes, so such a request gets a reply with an empty
    // body.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || bbox.size() != 4) {
        return QImage();
    }
    const double west = bbox[0].toDouble();
    const double south = bbox[1].toDouble();
    const double east = bbox[2].toDouble();
    const double north = bbox[3].toDouble();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Row 0 is the northernmost. With 4 columns from -180 to 180, column 0 is sampled at -180
        // + 0.5 / 4 * 360 = -135.
        const double latitude = north - (y + 0.5) / height * (north - south);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = colourAt(west + (x + 0.5) / width * (east - west), latitude);
        }
    }
    return image;
}

void FakeWmsServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Takes the socket from the server object; from here on the disconnected handler or the
        // destructor deletes it.
        socket->setParent(nullptr);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Without this, answerHeld() would write to a socket that has been deleted.
            m_held.erase(std::remove_if(m_held.begin(), m_held.end(), [socket](const auto& held) {
                return held.first == socket;
            }), m_held.end());
            socket->deleteLater();
        });
    }
}

void FakeWmsServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // The head may arrive in pieces; what came so far stays in the buffer until the blank line is
    // there.
    if (end < 0) {
        return;
    }
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    // Must come before respond(), which can close the socket and so remove the hash entry this
    // reference points to.
    buffer.clear();
    const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
    m_requests.append(target);
    respond(socket, target);
}

void FakeWmsServer::respond(QTcpSocket* socket, const QString& target)
{
    Answer answer = Answer::Map;
    for (const auto& [match, ruleAnswer] : m_rules) {
        if (target.contains(match)) {
            answer = ruleAnswer;
            break;
        }
    }
    switch (answer) {
    case Answer::Map: {
        const QByteArray png = encode(mapFor(target), "PNG");
        writeAndClose(socket, header("200 OK", "image/png", png.size()) + png);
        break;
    }
    case Answer::NotFound:
        writeAndClose(socket, header("404 Not Found", "text/plain", 9) + "Not Found");
        break;
    case Answer::Silence:
        break;
    case Answer::Hold:
        m_held.append({ socket, target });
        break;
    case Answer::CloseMidBody: {
        const QByteArray png = encode(mapFor(target), "PNG");
        // Announces the full length but sends half the body, so the client can tell that the reply
        // was cut short.
        socket->write(header("200 OK", "image/png", png.size()) + png.left(png.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        break;
    }
    case Answer::EndlessBody:
        socket->write(header("200 OK", "image/png", -1) + encode(mapFor(target), "PNG"));
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
        feedEndless(socket);
        break;
    case Answer::HugeHeader: {
        const QByteArray png = hugePng();
        writeAndClose(socket, header("200 OK", "image/png", png.size()) + png);
        break;
    }
    case Answer::XmlException: {
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<ServiceExceptionReport version=\"1.1.1\">"
                               "<ServiceException code=\"LayerNotDefined\">No such layer</ServiceException>"
                               "</ServiceExceptionReport>\n";
        writeAndClose(socket, header("200 OK", "application/vnd.ogc.se_xml", xml.size()) + xml);
        break;
    }
    case Answer::JpegAsText: {
        const QByteArray jpeg = encode(mapFor(target), "JPEG");
        writeAndClose(socket, header("200 OK", "text/plain", jpeg.size()) + jpeg);
        break;
    }
    case Answer::Redirect:
        // The redirected request comes back here and is matched like the first. A rule on
        // "/roads?" no longer applies to it, while one on "layers=roads" would redirect it again.
        writeAndClose(socket,
            header("302 Found", "text/plain", 0,
                "Location: " + baseUrl().toLatin1() + "/redirected?" + QUrl(target).query().toLatin1() + "\r\n"));
        break;
    }
}

void FakeWmsServer::writeAndClose(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    socket->disconnectFromHost();
}

// Queues 1 MiB at a time and pauses while more than 2 MiB wait, so memory stays bounded if the
// client stops reading; bytesWritten calls it again as data drains. m_endlessBytes counts this
// filler when it is queued, without the PNG before it.
void FakeWmsServer::feedEndless(QTcpSocket* socket)
{
    constexpr qint64 kChunk = 1 << 20;
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 2 * kChunk) {
        return;
    }
    socket->write(QByteArray(kChunk, 'x'));
    m_endlessBytes += kChunk;
}

// The variable belongs to the whole process, so nested scopes must end in reverse order. The flag
// tells an unset variable from an empty one, which qgetenv() alone cannot.
ScratchCacheLocation::ScratchCacheLocation()
    : m_previous(qgetenv("XDG_CACHE_HOME"))
    , m_hadPrevious(qEnvironmentVariableIsSet("XDG_CACHE_HOME"))
{
    qputenv("XDG_CACHE_HOME", m_directory.path().toLocal8Bit());
}

ScratchCacheLocation::~ScratchCacheLocation()
{
    if (m_hadPrevious) {
        qputenv("XDG_CACHE_HOME", m_previous);
    } else {
        qunsetenv("XDG_CACHE_HOME");
    }
}

} // namespace testsupport
