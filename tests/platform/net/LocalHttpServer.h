#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

#include <zlib.h>

namespace tvn::test {

// A tiny HTTP server on 127.0.0.1 for tests. It answers GET requests from a
// table of paths, with a length (HTTP/1.0) or in chunks (HTTP/1.1), and
// closes each connection after its answer; it runs in the event loop of the
// thread that made it, which the requests under test spin while they wait.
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
        // Above zero: sent with "Transfer-Encoding: chunked" and no length,
        // body in chunks of this many bytes (the last one shorter), then the
        // chunk of size 0 that ends it, unless chunkCut closes before.
        qsizetype chunkSize = 0;
        enum class ChunkCut {
            None,
            BeforeLastChunk, // every chunk of the body whole, then close
            InAChunk, // the middle chunk's size line and half its bytes, then close
        };
        ChunkCut chunkCut = ChunkCut::None;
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
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const { return QStringLiteral("http://") + hostPort() + path; }
    const QStringList& requested() const { return requested_; }

    // n bytes of letters varied enough that their compressed forms are
    // large and arrive in several pieces.
    static QByteArray letters(qsizetype n)
    {
        QByteArray body;
        body.reserve(n);
        for (quint32 x = 1; body.size() < n; x = x * 1103515245u + 12345u)
            body += char('a' + (x >> 16) % 26);
        return body;
    }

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
    static QByteArray gzip(const QByteArray& body) { return gzipWithZeros(body, 0); }
    // head followed by zeros zero bytes as one gzip member, made piece by
    // piece (at zlib's quickest level), so that a body of gigabytes (a bomb)
    // is never held whole.
    static QByteArray gzipWithZeros(const QByteArray& head, qint64 zeros)
    {
        z_stream z {};
        deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray out;
        const QByteArray zeroPiece(1024 * 1024, '\0');
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        const auto put = [&](const QByteArray& in, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            z.avail_in = uInt(in.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer.data());
                z.avail_out = uInt(buffer.size());
                deflate(&z, flush);
                out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
            } while (z.avail_out == 0);
        };
        put(head, Z_NO_FLUSH);
        for (qint64 left = zeros; left > 0; left -= zeroPiece.size())
            put(zeroPiece.left(qsizetype(std::min<qint64>(left, zeroPiece.size()))), Z_NO_FLUSH);
        put({}, Z_FINISH);
        deflateEnd(&z);
        return out;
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
            const QByteArray encoding = r.contentEncoding.isEmpty()
                ? QByteArray()
                : "Content-Encoding: " + r.contentEncoding + "\r\n";
            if (r.chunkSize > 0) {
                socket->write("HTTP/1.1 " + QByteArray::number(r.status)
                    + " X\r\nTransfer-Encoding: chunked\r\n" + encoding + "Connection: close\r\n\r\n"
                    + chunked(r));
            } else {
                socket->write("HTTP/1.0 " + QByteArray::number(r.status)
                    + " X\r\nContent-Length: " + QByteArray::number(r.body.size()) + "\r\n" + encoding
                    + "Connection: close\r\n\r\n" + (r.cutShort ? r.body.left(r.body.size() / 2) : r.body));
            }
            socket->disconnectFromHost();
        });
    }

    // The body in chunked framing, cut as r.chunkCut says.
    static QByteArray chunked(const Response& r)
    {
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < r.body.size(); at += r.chunkSize)
            chunks << r.body.mid(at, r.chunkSize);
        QByteArray out;
        for (qsizetype i = 0; i < chunks.size(); ++i) {
            const QByteArray size = QByteArray::number(chunks[i].size(), 16) + "\r\n";
            if (r.chunkCut == Response::ChunkCut::InAChunk && i == chunks.size() / 2)
                return out + size + chunks[i].left(chunks[i].size() / 2);
            out += size + chunks[i] + "\r\n";
        }
        return r.chunkCut == Response::ChunkCut::BeforeLastChunk ? out : out + "0\r\n\r\n";
    }

    QTcpServer server_;
    QHash<QString, Response> responses_;
    QStringList requested_;
};

// The decoded bytes that the refusal of a compressed bomb names at the end
// of text (where the transfer was stopped), or -1 when text ends otherwise.
inline qint64 BombStoppedAt(const QString& text)
{
    static const QRegularExpression told(
        QStringLiteral("受信したデータが大きすぎます \\([0-9,]+ バイトの圧縮データが ([0-9,]+) "
                       "バイトを超えて展開されます\\)$"));
    const auto m = told.match(text);
    return m.hasMatch() ? m.captured(1).remove(u',').toLongLong() : -1;
}

// Where a bomb must be stopped: past the 10 MiB floor, within one piece of
// decoded output after it.
inline constexpr qint64 kBombFloor = 10 * 1024 * 1024;
inline constexpr qint64 kBombStoppedWithin = kBombFloor + 64 * 1024;

} // namespace tvn::test
