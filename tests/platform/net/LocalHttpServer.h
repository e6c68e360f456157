#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace tvn::test {

// A tiny HTTP/1.0 server on 127.0.0.1 for tests. It answers GET requests from
// a table of paths; it runs in the event loop of the thread that made it,
// which the requests under test spin while they wait.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool cutShort = false; // announce the full length, send half, close
        bool silent = false; // never answer
        // Sent as "Content-Encoding" when not empty, whatever the request
        // accepts; body then holds the encoded bytes (gzip(), zlib(),
        // rawDeflate()), and the announced length and cutShort count them.
        QByteArray contentEncoding {};
    };

    LocalHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    void set(const QString& path, const Response& response) { responses_.insert(path, response); }
    void set(const QString& path, const QByteArray& body) { set(path, Response { 200, body }); }
    // "127.0.0.1:<port>", as the host setting takes it.
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
    QString url(const QString& path) const { return QStringLiteral("http://") + hostPort() + path; }
    const QStringList& requested() const { return requested_; }

    // The body as a zlib stream (RFC 1950): qCompress's without its length
    // prefix.
    static QByteArray zlib(const QByteArray& body) { return qCompress(body, 9).mid(4); }
    // The body as raw deflate (RFC 1951): the zlib stream without its header
    // and Adler-32.
    static QByteArray rawDeflate(const QByteArray& body)
    {
        const QByteArray z = zlib(body);
        return z.mid(2, z.size() - 6);
    }
    // The body as a gzip member (RFC 1952): raw deflate framed by gzip's
    // header and its CRC-32 and size trailer.
    static QByteArray gzip(const QByteArray& body)
    {
        quint32 crc = 0xffffffffu;
        for (const char c : body) {
            crc ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        const auto littleEndian = [](quint32 v) {
            QByteArray bytes(4, '\0');
            for (int i = 0; i < 4; ++i)
                bytes[i] = char((v >> (8 * i)) & 0xffu);
            return bytes;
        };
        return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10) + rawDeflate(body)
            + littleEndian(~crc) + littleEndian(quint32(body.size()));
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
            requested_ << path;
            const Response r = responses_.value(path, Response { 404, "not found" });
            if (r.silent)
                return;
            QByteArray head = "HTTP/1.0 " + QByteArray::number(r.status)
                + " X\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n"
                + (r.contentEncoding.isEmpty() ? QByteArray()
                                               : "Content-Encoding: " + r.contentEncoding + "\r\n")
                + "Connection: close\r\n\r\n";
            socket->write(head + (r.cutShort ? r.body.left(r.body.size() / 2) : r.body));
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QHash<QString, Response> responses_;
    QStringList requested_;
};

} // namespace tvn::test
