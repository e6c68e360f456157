#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace tvn::test {

// A socket to port on 127.0.0.1 whose bytes go to socket, as socket's go to
// it; either end's close closes the other once its bytes went. The tests'
// proxies relay so once they let a client through.
inline QTcpSocket* relayTo(QTcpSocket* socket, quint16 port)
{
    auto far = new QTcpSocket(socket);
    QObject::connect(far, &QTcpSocket::readyRead, socket, [socket, far] { socket->write(far->readAll()); });
    QObject::connect(far, &QTcpSocket::disconnected, socket, [socket, far] {
        socket->write(far->readAll());
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QTcpSocket::disconnected, far, [far] { far->disconnectFromHost(); });
    far->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    return far;
}

// A tiny HTTP server on 127.0.0.1 (or ::1) for tests. It answers GET requests
// from a table of paths, with a length (HTTP/1.0) or in chunks (HTTP/1.1), or with
// bytes given whole, and closes each connection after its answer; it runs in
// the event loop of the thread that made it, which the requests under test
// spin while they wait. Made with a TLS configuration it speaks https
// alone. As a proxy (requireProxyAuth) it asks for a sign-in (a user and
// password, or a Kerberos ticket) before it answers; with a tunnel's end
// (tunnelTo) it answers CONNECT, after the sign-in where it asks for one,
// with 200 and relays the bytes both ways.
class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body {};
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
        // Not empty: the whole reply, status line and header included, sent
        // as it stands in place of all the above, then the connection closed.
        QByteArray raw {};
        // Announce a megabyte more than the body (raw: send raw as it
        // stands), send the body and then hold the connection open, sending
        // nothing more, until the client closes it.
        bool holdOpen = false;
        // Above zero: the reply goes out in pieces of this many bytes, one
        // every paceMs milliseconds.
        qsizetype paceBytes = 0;
        int paceMs = 0;
    };

    // What a proxy asks for: the scheme and the user and password it takes.
    // Basic and Digest take them; Negotiate takes a token its acceptor takes;
    // NTLM is asked for bare and answers its first message with its second,
    // but takes no third; any other scheme ("Bearer", one made up) takes
    // nothing, and is asked for with a challenge with a realm. alsoAsks are Proxy-Authenticate
    // values sent before the scheme's own, whose answers are never taken.
    // Each 407 goes out askAfterMs after its request; after asksAtMost of
    // them (when at or above 0) a request that needs one is never answered.
    struct ProxyAuth {
        QByteArray scheme;
        QByteArray user {};
        QByteArray password {};
        QList<QByteArray> alsoAsks {};
        std::function<bool(const QByteArray& token)> acceptToken {};
        int askAfterMs = 0;
        int asksAtMost = -1;
        // How the 407 sends its challenge: on one line; folded (the whole
        // onto the line after the header's name, or a challenge with
        // parameters over three lines); or after a header that asks in
        // another scheme, X-Token.
        enum class Challenge { Plain, Folded, BesideAnother };
        Challenge challengeForm = Challenge::Plain;
        // How the 407 tells its body's length: on one line, not at all (the
        // close ends it), or folded onto the line after the header's name.
        enum class Length { Plain, None, Folded };
        Length lengthForm = Length::Plain;
        // Set: the challenge sent in place of the scheme's own ("" sends
        // none at all).
        std::optional<QByteArray> challengeAs = std::nullopt;
        // The 407 leaves the connection open for the next request, as a
        // proxy that signs in with NTLM does, rather than closing it.
        bool keepAlive = false;
    };
    static constexpr char kRealm[] = "tavenna-test";
    static constexpr char kNonce[] = "6f1c2a9e0b7d4c3a";

    // On port of address; 0 takes a free one.
    explicit LocalHttpServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
        const std::optional<QSslConfiguration>& tls = std::nullopt, quint16 port = 0)
    {
        server_.tls = tls;
        server_.listen(address, port);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    void set(const QString& path, const Response& response) { responses_.insert(path, response); }
    void set(const QString& path, const QByteArray& body) { set(path, Response { 200, body }); }
    // "127.0.0.1:<port>" ("[::1]:<port>" on ::1), as the host setting takes it.
    QString hostPort() const
    {
        const QHostAddress a = server_.serverAddress();
        return (a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']' : a.toString())
            + QStringLiteral(":%1").arg(server_.serverPort());
    }
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const { return QStringLiteral("http://") + hostPort() + path; }
    const QStringList& requested() const { return requested_; }
    // The request line and header of every request, in order.
    const QList<QByteArray>& heads() const { return heads_; }
    // From now on every request without the user and password of auth, in
    // its scheme, is answered 407 asking for that scheme (after alsoAsks);
    // an empty scheme asks for nothing.
    void requireProxyAuth(const ProxyAuth& auth)
    {
        proxyAuth_ = auth;
        asked_ = 0;
    }
    // From now on a CONNECT is answered 200 and its bytes relayed to and
    // from port on 127.0.0.1, whatever address it names; 0 answers it as
    // any other request.
    void tunnelTo(quint16 port) { tunnelPort_ = port; }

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
    // A QTcpServer whose connections speak TLS when it has a configuration:
    // each is handed over as its handshake starts, and what it reads and
    // writes is the plain text inside.
    class Listener : public QTcpServer {
    public:
        std::optional<QSslConfiguration> tls;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            if (!tls) {
                QTcpServer::incomingConnection(descriptor);
                return;
            }
            auto socket = new QSslSocket(this);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
            socket->setSslConfiguration(*tls);
            addPendingConnection(socket);
            socket->startServerEncryption();
        }
    };

    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        // The socket to the tunnel's end, once a CONNECT opened it.
        auto far = std::make_shared<QTcpSocket*>(nullptr);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, far] {
            if (*far) {
                (*far)->write(socket->readAll());
                return;
            }
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            const QByteArray rest = buffer->mid(end + 4);
            buffer->clear();
            heads_ << head;
            const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
            const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
            requested_ << path;
            if (!proxyAuth_.scheme.isEmpty() && !authorized(first.value(0), head)) {
                if (proxyAuth_.asksAtMost >= 0 && asked_ >= proxyAuth_.asksAtMost)
                    return;
                ++asked_;
                const QByteArray question = proxyAsks(head);
                const Response held { .holdOpen = proxyAuth_.keepAlive };
                QTimer::singleShot(proxyAuth_.askAfterMs, socket,
                    [socket, question, held] { send(socket, question, held); });
                return;
            }
            if (first.value(0) == "CONNECT" && tunnelPort_ != 0) {
                *far = relayTo(socket, tunnelPort_);
                socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                (*far)->write(rest);
                return;
            }
            const Response r = responses_.value(path, Response { 404, "not found" });
            if (r.silent)
                return;
            send(socket, reply(r), r);
        });
    }

    // The reply to r as it goes on the wire.
    static QByteArray reply(const Response& r)
    {
        if (!r.raw.isEmpty())
            return r.raw;
        const QByteArray encoding
            = r.contentEncoding.isEmpty() ? QByteArray() : "Content-Encoding: " + r.contentEncoding + "\r\n";
        if (r.chunkSize > 0) {
            return "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nTransfer-Encoding: chunked\r\n"
                + encoding + "Connection: close\r\n\r\n" + chunked(r);
        }
        const qsizetype announced = r.body.size() + (r.holdOpen ? 1024 * 1024 : 0);
        return "HTTP/1.0 " + QByteArray::number(r.status)
            + " X\r\nContent-Length: " + QByteArray::number(announced) + "\r\n" + encoding
            + "Connection: close\r\n\r\n" + (r.cutShort ? r.body.left(r.body.size() / 2) : r.body);
    }

    // Sends bytes at r's pace, then closes unless r holds the connection open.
    static void send(QTcpSocket* socket, const QByteArray& bytes, const Response& r)
    {
        if (r.paceBytes <= 0) {
            socket->write(bytes);
            if (!r.holdOpen)
                socket->disconnectFromHost();
            return;
        }
        auto timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, at, r] {
            socket->write(bytes.mid(*at, r.paceBytes));
            *at += r.paceBytes;
            if (*at >= bytes.size()) {
                timer->stop();
                if (!r.holdOpen)
                    socket->disconnectFromHost();
            }
        });
        timer->start(r.paceMs);
    }

    // The 407 that asks for proxyAuth_, in its forms.
    QByteArray proxyAsks(const QByteArray& request) const
    {
        using Auth = ProxyAuth;
        QList<QByteArray> asks = proxyAuth_.alsoAsks;
        if (proxyAuth_.challengeForm == Auth::Challenge::BesideAnother)
            asks << "X-Token realm=\"elsewhere\"";
        QByteArray out = "HTTP/1.1 407 Proxy Authentication Required\r\n";
        for (const QByteArray& value : asks)
            out += "Proxy-Authenticate: " + value + "\r\n";
        const QByteArray own = proxyAuth_.challengeAs.value_or(challenge(request));
        if (!own.isEmpty() && proxyAuth_.challengeForm == Auth::Challenge::Folded) {
            // Digest's parameters: the realm, the nonce, the rest.
            const QList<QByteArray> parts = own.split(',');
            out += parts.size() < 3 ? "Proxy-Authenticate:\r\n " + own + "\r\n"
                                    : "Proxy-Authenticate: " + parts[0] + ",\r\n" + parts[1] + ",\r\n"
                    + QList<QByteArray>(parts.begin() + 2, parts.end()).join(',') + "\r\n";
        } else if (!own.isEmpty()) {
            out += "Proxy-Authenticate: " + own + "\r\n";
        }
        switch (proxyAuth_.lengthForm) {
        case Auth::Length::Plain:
            out += "Content-Length: 9\r\n";
            break;
        case Auth::Length::None:
            break;
        case Auth::Length::Folded:
            out += "Content-Length:\r\n 9\r\n";
            break;
        }
        return out + (proxyAuth_.keepAlive ? "" : "Connection: close\r\n") + "\r\nsign in.\n";
    }

    // The challenge of the 407 to request: NTLM's bare, or its second
    // message where request carried its first.
    QByteArray challenge(const QByteArray& request) const
    {
        if (proxyAuth_.scheme == "NTLM") {
            const QByteArray credentials = credentialsOf(request);
            const bool first = credentials.startsWith("NTLM ")
                && QByteArray::fromBase64(credentials.mid(5)).startsWith(QByteArray("NTLMSSP\0\x01", 9));
            return first ? "NTLM " + ntlmSecond().toBase64() : QByteArray("NTLM");
        }
        if (proxyAuth_.scheme == "Digest") {
            return QByteArray("Digest realm=\"") + kRealm + "\", nonce=\"" + kNonce
                + "\", qop=\"auth\", algorithm=MD5";
        }
        if (proxyAuth_.scheme == "Negotiate")
            return proxyAuth_.scheme;
        return proxyAuth_.scheme + " realm=\"" + kRealm + '"';
    }

    // The value of the Proxy-Authorization of a request's head, "" for none.
    static QByteArray credentialsOf(const QByteArray& head)
    {
        QByteArray credentials;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("proxy-authorization:"))
                credentials = line.mid(line.indexOf(':') + 1).trimmed();
        }
        return credentials;
    }

    // NTLM's second message, the proxy's challenge to the first: no target
    // name nor information, Unicode and NTLM, and a challenge of 8 bytes.
    static QByteArray ntlmSecond()
    {
        QByteArray m("NTLMSSP\0", 8);
        const auto number = [&](quint32 n) {
            for (int i = 0; i < 4; ++i)
                m += char((n >> (8 * i)) & 0xff);
        };
        // An empty field: its length twice (16 bits each), then where it
        // would stand.
        const auto none = [&] {
            number(0);
            number(48);
        };
        number(2); // the type
        none(); // the target's name
        number(0x00000201); // Unicode, NTLM
        m += QByteArray("\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
        m += QByteArray(8, '\0'); // reserved
        none(); // the target's information
        return m;
    }

    // Whether the request's Proxy-Authorization holds the user and password
    // in the scheme asked for, or a token the acceptor takes; method is the
    // request's (GET, or CONNECT for a tunnel).
    bool authorized(const QByteArray& method, const QByteArray& head) const
    {
        QByteArray credentials = credentialsOf(head);
        const QByteArray prefix = proxyAuth_.scheme + ' ';
        if (!credentials.startsWith(prefix))
            return false;
        credentials = credentials.mid(prefix.size());
        if (proxyAuth_.scheme == "Basic")
            return credentials == (proxyAuth_.user + ':' + proxyAuth_.password).toBase64();
        // Negotiate takes a token its acceptor takes; a scheme with none
        // (Bearer, one made up) takes nothing.
        if (proxyAuth_.scheme != "Digest")
            return proxyAuth_.acceptToken && proxyAuth_.acceptToken(QByteArray::fromBase64(credentials));
        // Digest (RFC 7616 with MD5 and qop auth): the response is the hash of
        // the hashed user, realm and password, the nonce, the counts and the
        // hashed method and address.
        QHash<QByteArray, QByteArray> field;
        static const QRegularExpression pair(QStringLiteral("(\\w+)=(\"([^\"]*)\"|[^,\\s]*)"));
        for (auto it = pair.globalMatch(QString::fromLatin1(credentials)); it.hasNext();) {
            const auto m = it.next();
            field.insert(m.captured(1).toLatin1(),
                (m.captured(2).startsWith(u'"') ? m.captured(3) : m.captured(2)).toLatin1());
        }
        const auto md5 = [](const QByteArray& text) {
            return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
        };
        const QByteArray ha1 = md5(proxyAuth_.user + ':' + kRealm + ':' + proxyAuth_.password);
        const QByteArray ha2 = md5(method + ':' + field.value("uri"));
        const QByteArray expected = md5(ha1 + ':' + kNonce + ':' + field.value("nc") + ':'
            + field.value("cnonce") + ':' + field.value("qop") + ':' + ha2);
        return field.value("username") == proxyAuth_.user && field.value("nonce") == kNonce
            && field.value("qop") == "auth" && field.value("response") == expected;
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

    Listener server_;
    QHash<QString, Response> responses_;
    QStringList requested_;
    QList<QByteArray> heads_;
    ProxyAuth proxyAuth_;
    int asked_ = 0; // 407s sent since the sign-in was asked for
    quint16 tunnelPort_ = 0;
};

// Puts Qt's proxy settings and the environment's proxy variables back as
// they were. Setting the application proxy turns Qt's use of the system's
// proxy settings off for the rest of the process, so that use is given back
// on its own.
class ProxySettingsScope {
public:
    // Within the scope the environment names no proxy until the test names
    // one: a proxy of the machine that runs the tests takes no part.
    ProxySettingsScope()
        : system_(QNetworkProxyFactory::usesSystemConfiguration())
        , application_(QNetworkProxy::applicationProxy())
    {
        for (const char* name : kVariables) {
            saved_.emplace_back(
                name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
    }
    ~ProxySettingsScope()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
        if (system_)
            QNetworkProxyFactory::setUseSystemConfiguration(true);
        else
            QNetworkProxy::setApplicationProxy(application_);
    }
    ProxySettingsScope(const ProxySettingsScope&) = delete;
    ProxySettingsScope& operator=(const ProxySettingsScope&) = delete;

private:
    static constexpr const char* kVariables[]
        = { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY", "all_proxy" };
    bool system_;
    QNetworkProxy application_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// The most characters a failure may tell, whatever a server sent.
inline constexpr qsizetype kToldAtMost = 300;

// Why Qt's network layer takes a body from a reply that ours refuses on
// purpose, for reasons that several rows share.
inline constexpr char kQtTakesTheFirstOfTwoLengths[]
    = "Qt's layer reads the first length alone and takes as many bytes; ours cannot tell which length "
      "the server meant, and the bytes of the other might be missing";
inline constexpr char kQtTakesALengthThatIsNone[]
    = "Qt's layer passes over a Content-Length that is no length and reads to the close; libcurl refuses "
      "it before the body, and a server that announces a length it does not mean cannot be trusted "
      "with the body's end";

inline constexpr char kQtTakesALengthNotAllDigits[]
    = "Qt's layer reads a Content-Length that is not all digits as no length, or with its sign as the "
      "number, and takes the body to the close or by its chunks; libcurl reads its leading digits and "
      "would end the body there (\"0x1e078\" as 0), so ours refuses a length no reader can trust";
inline constexpr char kQtJoinsAFoldedLength[]
    = "Qt's layer joins the folded line and reads the length; libcurl refuses a Content-Length line "
      "without a value before the body, and ours cannot read past that refusal";
inline constexpr char kQtTakesIdentityHoweverOftenNamed[]
    = "Qt's layer reads Transfer-Encoding: identity, however often named, as no transfer coding and takes "
      "the body by its length or to the close; libcurl undoes at most five codings besides chunked and "
      "refuses the header that names a sixth before the body, and ours cannot read past that refusal";
inline constexpr char kQtJoinsAFoldedChunked[]
    = "Qt's layer joins the folded line and undoes the chunks; libcurl reads Transfer-Encoding from its "
      "first line alone and would hand over the chunk framing as the body, so ours refuses the reply "
      "rather than store the framing";

// Replies as servers send them whole, or cut inside their header, with
// headers that repeat, that are folded onto a next line, that libcurl
// refuses, or with a trailer after a chunked body. Each row stands for body:
// a whole one delivers it. The server closes the connection after each, or
// keeps it open (kept) until the client closes it.
struct RawReply {
    std::string name;
    QByteArray raw;
    const char* error; // nullptr: whole; else how the failure begins
    // Not null: why Qt's network layer takes body whole from this reply,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;
    bool kept = false;
    // Holds error where the row made its text (it quotes what the row sent).
    std::shared_ptr<const std::string> errorText = {};

    LocalHttpServer::Response response() const { return { .raw = raw, .holdOpen = kept }; }
};

// The headers that frame a body, each in the forms servers send, as
// combined in framingReplies().
struct Framing {
    // IdentityManyTimes names identity on 9,000 lines of their own.
    enum class Coding {
        None,
        Chunked,
        ChunkedCapital,
        Identity,
        ChunkedTwice,
        IdentityChunked,
        GzipChunked,
        IdentityManyTimes
    };
    // From BlankInside on they announce the body's length in a text that is
    // not all digits: a blank after its first digit, a plus sign before it,
    // in hex ("0x..."), letters after it, nothing at all, a list with an
    // empty item after it ("n,") or before it (", n").
    enum class Length {
        None,
        Right,
        TwoEqualLines,
        TwoEqualInOne,
        More,
        BlankInside,
        Sign,
        Hex,
        Letters,
        Empty,
        EmptyItemAfter,
        EmptyItemBefore
    };
    enum class Encoding { None, Gzip, XGzip, GzipCapital, Deflate, Identity, TwoLines };
    static constexpr Coding kCodings[]
        = { Coding::None, Coding::Chunked, Coding::ChunkedCapital, Coding::Identity, Coding::ChunkedTwice,
              Coding::IdentityChunked, Coding::GzipChunked, Coding::IdentityManyTimes };
    static constexpr Length kLengths[] = { Length::None, Length::Right, Length::TwoEqualLines,
        Length::TwoEqualInOne, Length::More, Length::BlankInside, Length::Sign, Length::Hex, Length::Letters,
        Length::Empty, Length::EmptyItemAfter, Length::EmptyItemBefore };
    static constexpr Encoding kEncodings[] = { Encoding::None, Encoding::Gzip, Encoding::XGzip,
        Encoding::GzipCapital, Encoding::Deflate, Encoding::Identity, Encoding::TwoLines };

    Coding coding;
    Length length;
    Encoding encoding;
    bool kept; // else the server closes after the reply
    bool folded; // each framing header's value on a line that continues it

    // Whether Qt's layer reads the body in chunks: a coding that names
    // chunked, however folded.
    bool chunked() const
    {
        return coding != Coding::None && coding != Coding::Identity && coding != Coding::IdentityManyTimes;
    }
    bool lengthNotAllDigits() const { return length >= Length::BlankInside; }
    // Whether the header gives the body's end to Qt's layer and libcurl
    // alike, so that a server may keep the connection: chunks, or one
    // length that is right (Qt's layer reads "n, n" as no length).
    bool endsWithoutClose() const
    {
        return chunked() || length == Length::Right || length == Length::TwoEqualLines;
    }
    std::string name() const
    {
        static const char* const codings[] = { "none", "chunked", "Chunked", "identity", "chunked twice",
            "identity, chunked", "gzip, chunked", "identity on 9,000 lines" };
        static const char* const lengths[] = { "none", "right", "two equal lines", "n, n", "more than sent",
            "a blank inside", "a sign", "hex", "letters after it", "empty", "n,", ", n" };
        static const char* const encodings[]
            = { "none", "gzip", "x-gzip", "GZIP", "deflate", "identity", "gzip on two lines" };
        return std::string("coding ") + codings[int(coding)] + ", length " + lengths[int(length)]
            + ", encoding " + encodings[int(encoding)] + (kept ? ", kept" : ", closed")
            + (folded ? ", folded" : "");
    }
};

// body and its encoded forms, made once for every framing of it.
struct EncodedForms {
    QByteArray body, gzip, zlib, gzipTwice;
    explicit EncodedForms(const QByteArray& b)
        : body(b)
        , gzip(LocalHttpServer::gzip(b))
        , zlib(LocalHttpServer::zlib(b))
        , gzipTwice(LocalHttpServer::gzip(gzip))
    {
    }
};

// body in the framing of f, as its headers say: encoded as the
// Content-Encoding names (twice for two lines), gzipped once more for
// "gzip, chunked", in chunks of 4,096 bytes where the coding names chunked,
// announced as the lengths say ("more than sent" announces 100 bytes more
// than the body as sent, so that a body taken is still the row's), with
// "Connection: close" unless kept. Folded, each framing header's value goes
// on the line after its name. The row tells what ours makes of it, and
// whether the program on Qt's layer took it where ours refuses it on
// purpose.
inline RawReply framedReply(const Framing& f, const EncodedForms& forms)
{
    using F = Framing;
    const QByteArray& body = forms.body;
    QByteArray sent = body;
    QList<QByteArray> encodings;

    switch (f.encoding) {
    case F::Encoding::None:
        break;
    case F::Encoding::Gzip:
    case F::Encoding::XGzip:
    case F::Encoding::GzipCapital:
        sent = forms.gzip;
        encodings << (f.encoding == F::Encoding::Gzip ? "gzip"
                : f.encoding == F::Encoding::XGzip    ? "x-gzip"
                                                      : "GZIP");
        break;
    case F::Encoding::Deflate:
        sent = forms.zlib;
        encodings << "deflate";
        break;
    case F::Encoding::Identity:
        encodings << "identity";
        break;
    case F::Encoding::TwoLines:
        sent = LocalHttpServer::gzip(LocalHttpServer::gzip(body));
        encodings << "gzip"
                  << "gzip";
        break;
    }
    const QByteArray n = QByteArray::number(sent.size());
    QList<QByteArray> lengths;
    switch (f.length) {
    case F::Length::None:
        break;
    case F::Length::Right:
        lengths << n;
        break;
    case F::Length::TwoEqualLines:
        lengths << n << n;
        break;
    case F::Length::TwoEqualInOne:
        lengths << n + ", " + n;
        break;
    case F::Length::More:
        lengths << QByteArray::number(sent.size() + 100);
        break;
    case F::Length::BlankInside:
        lengths << n.left(1) + ' ' + n.mid(1);
        break;
    case F::Length::Sign:
        lengths << '+' + n;
        break;
    case F::Length::Hex:
        lengths << "0x" + QByteArray::number(sent.size(), 16);
        break;
    case F::Length::Letters:
        lengths << n + "bytes";
        break;
    case F::Length::Empty:
        lengths << "";
        break;
    case F::Length::EmptyItemAfter:
        lengths << n + ',';
        break;
    case F::Length::EmptyItemBefore:
        lengths << ", " + n;
        break;
    }
    QList<QByteArray> codings;
    switch (f.coding) {
    case F::Coding::None:
        break;
    case F::Coding::Chunked:
        codings << "chunked";
        break;
    case F::Coding::ChunkedCapital:
        codings << "Chunked";
        break;
    case F::Coding::Identity:
        codings << "identity";
        break;
    case F::Coding::ChunkedTwice:
        codings << "chunked"
                << "chunked";
        break;
    case F::Coding::IdentityChunked:
        codings << "identity, chunked";
        break;
    case F::Coding::GzipChunked:
        codings << "gzip, chunked";
        sent = LocalHttpServer::gzip(sent); // over the content coding's bytes
        break;
    case F::Coding::IdentityManyTimes:
        for (int i = 0; i < 9000; ++i)
            codings << "identity";
        break;
    }
    if (f.chunked()) {
        QByteArray chunks;
        for (qsizetype at = 0; at < sent.size(); at += 4096) {
            const QByteArray chunk = sent.mid(at, 4096);
            chunks += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        sent = chunks + "0\r\n\r\n";
    }
    QByteArray raw = "HTTP/1.1 200 OK\r\n";
    const auto put = [&](const char* name, const QList<QByteArray>& values) {
        for (const QByteArray& value : values)
            raw += QByteArray(name) + (f.folded ? ":\r\n " : value.isEmpty() ? ":" : ": ") + value + "\r\n";
    };
    put("Transfer-Encoding", codings);
    put("Content-Length", lengths);
    put("Content-Encoding", encodings);
    if (!f.kept)
        raw += "Connection: close\r\n";
    raw += "\r\n" + sent;

    // What ours tells, in the order it finds it: libcurl refuses a sixth
    // coding (its header comes first); libcurl refuses a length line
    // without a value, or whose value begins with no digit; libcurl would
    // read the chunks of a folded coding as the body; a length not all
    // digits; a coding other than chunked; two codings; a body short of its
    // length where no chunks end it.
    const char* error = nullptr;
    const char* why = nullptr;
    std::shared_ptr<const std::string> errorText;
    const char* lengthRefused
        = "応答ヘッダーを読めません (Content-Length の値が空か、数字で始まっていません)";
    if (f.coding == F::Coding::IdentityManyTimes) {
        error = "応答ヘッダーを読めません (Transfer-Encoding の転送形式が多すぎます)";
        why = kQtTakesIdentityHoweverOftenNamed;
    } else if (f.folded && f.length != F::Length::None) {
        error = lengthRefused;
        why = kQtJoinsAFoldedLength;
    } else if (f.length == F::Length::Empty || f.length == F::Length::EmptyItemBefore) {
        error = lengthRefused;
        why = kQtTakesALengthThatIsNone;
    } else if (f.folded && f.chunked()) {
        error = "応答ヘッダーを読めません (Transfer-Encoding が次の行に折り返されています)";
        why = kQtJoinsAFoldedChunked;
    } else if (f.lengthNotAllDigits()) {
        errorText = std::make_shared<const std::string>(
            "応答ヘッダーを読めません (Content-Length: " + lengths.first().toStdString() + ')');
        error = errorText->c_str();
        why = kQtTakesALengthNotAllDigits;
    } else if (f.coding == F::Coding::GzipChunked) {
        error = "受信したデータの転送形式 (gzip, chunked) には対応していません";
    } else if (f.encoding == F::Encoding::TwoLines) {
        error = "受信したデータの圧縮形式 (gzip, gzip) には対応していません";
    } else if (f.length == F::Length::More && !f.chunked()) {
        error = "受信したデータが途中で切れています (";
    }
    // What the program took on Qt's layer: not a body still coded (gzip as
    // a transfer coding), nor two content codings, nor a body short of the
    // length Qt's layer read.
    const bool qtTakes = f.coding != F::Coding::GzipChunked && f.encoding != F::Encoding::TwoLines
        && f.length != F::Length::More;
    return { "framing: " + f.name(), raw, error, qtTakes ? why : nullptr, f.kept, errorText };
}

// body framed by every combination of the headers that frame it, closed
// and, where the header ends the body, kept; folded where a framing header
// is sent.
inline std::vector<RawReply> framingReplies(const QByteArray& body)
{
    const EncodedForms forms(body);
    std::vector<RawReply> rows;
    for (const Framing::Coding coding : Framing::kCodings) {
        for (const Framing::Length length : Framing::kLengths) {
            for (const Framing::Encoding encoding : Framing::kEncodings) {
                for (const bool kept : { false, true }) {
                    for (const bool folded : { false, true }) {
                        const Framing f { coding, length, encoding, kept, folded };
                        const bool anyHeader = coding != Framing::Coding::None
                            || length != Framing::Length::None || encoding != Framing::Encoding::None;
                        if ((kept && !f.endsWithoutClose()) || (folded && !anyHeader))
                            continue;
                        // A length not all digits is refused before the
                        // body's coding matters, and libcurl refuses a
                        // folded one first.
                        if (f.lengthNotAllDigits()
                            && (folded
                                || (encoding != Framing::Encoding::None
                                    && encoding != Framing::Encoding::Gzip)))
                            continue;
                        // libcurl refuses 9,000 codings whatever the other
                        // headers say: the two Qt's layer takes stand for
                        // the rest (it never ends a kept one).
                        if (coding == Framing::Coding::IdentityManyTimes
                            && (folded || kept || encoding != Framing::Encoding::None
                                || (length != Framing::Length::None && length != Framing::Length::Right)))
                            continue;
                        rows.push_back(framedReply(f, forms));
                    }
                }
            }
        }
    }
    return rows;
}

inline std::vector<RawReply> rawReplies(const QByteArray& body)
{
    const QByteArray gzip = LocalHttpServer::gzip(body);
    const QByteArray gzipTwice = LocalHttpServer::gzip(gzip);
    const QByteArray length = QByteArray::number(body.size());
    const QByteArray longer = QByteArray::number(body.size() + 100);
    const QByteArray gzipLength = QByteArray::number(gzip.size());
    // bytes in chunks of 4,096 up to the size line of the last chunk: the
    // trailer and the blank line that end the body follow.
    const auto chunks = [](const QByteArray& bytes) {
        QByteArray out;
        for (qsizetype at = 0; at < bytes.size(); at += 4096) {
            const QByteArray chunk = bytes.mid(at, 4096);
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        return out + "0\r\n";
    };
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks(body);
    QByteArray manyLengths;
    for (int i = 0; i < 10000; ++i)
        manyLengths += "Content-Length: " + QByteArray::number(body.size() + i) + "\r\n";
    const char* cut = "受信したデータが途中で切れています (応答ヘッダーの途中で切断)";
    std::vector<RawReply> rows = {
        { "closed after the status line", "HTTP/1.1 200 OK\r\n", cut },
        { "closed after a header line", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", cut },
        { "closed inside a header line", "HTTP/1.1 200 OK\r\nContent-Le", cut },
        { "closed after the status line of HTTP/1.0", "HTTP/1.0 200 OK\r\n", cut },
        { "identity, then gzip",
            "HTTP/1.0 200 OK\r\nContent-Encoding: identity\r\nContent-Encoding: gzip\r\nContent-Length: "
                + gzipLength + "\r\n\r\n" + gzip,
            "受信したデータの圧縮形式 (identity, gzip) には対応していません" },
        { "gzip twice on a body gzipped twice",
            "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Encoding: gzip\r\nContent-Length: "
                + QByteArray::number(gzipTwice.size()) + "\r\n\r\n" + gzipTwice,
            "受信したデータの圧縮形式 (gzip, gzip) には対応していません" },
        { "two lengths, the longer first",
            "HTTP/1.0 200 OK\r\nContent-Length: " + longer + "\r\nContent-Length: " + length + "\r\n\r\n"
                + body,
            "受信したデータの長さが食い違っています (Content-Length: " },
        { "two lengths in one header",
            "HTTP/1.0 200 OK\r\nContent-Length: " + length + ", " + longer + "\r\n\r\n" + body,
            "受信したデータの長さが食い違っています (Content-Length: ", kQtTakesTheFirstOfTwoLengths },
        { "two lengths, the shorter first",
            "HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\nContent-Length: " + longer + "\r\n\r\n"
                + body,
            "受信したデータの長さが食い違っています (Content-Length: ", kQtTakesTheFirstOfTwoLengths },
        { "two equal lengths",
            "HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\nContent-Length: " + length + "\r\n\r\n"
                + body,
            nullptr },
        { "100 Continue before the 200",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: " + length
                + "\r\nConnection: close\r\n\r\n" + body,
            nullptr },
        // The interim reply's header ended; the 200's did not.
        { "100 Continue before a 200 closed inside its header",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", cut },
        { "100 Continue before a gzip 200",
            "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: "
                + gzipLength + "\r\nConnection: close\r\n\r\n" + gzip,
            nullptr },
        { "gzip in chunks",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n"
                + QByteArray::number(gzip.size() / 2, 16) + "\r\n" + gzip.left(gzip.size() / 2) + "\r\n"
                + QByteArray::number(gzip.size() - gzip.size() / 2, 16) + "\r\n" + gzip.mid(gzip.size() / 2)
                + "\r\n0\r\n\r\n",
            nullptr },
        // A line that begins with a blank or a tab goes on with the line
        // before it.
        { "a coding folded onto the next line",
            "HTTP/1.0 200 OK\r\nContent-Encoding:\r\n gzip\r\nContent-Length: " + gzipLength + "\r\n\r\n"
                + gzip,
            nullptr },
        { "a coding folded onto the next line, each line ended by LF alone",
            "HTTP/1.0 200 OK\nContent-Encoding:\n\tgzip\nContent-Length: " + gzipLength + "\n\n" + gzip,
            nullptr },
        { "identity with gzip folded onto the next line",
            "HTTP/1.0 200 OK\r\nContent-Encoding: identity\r\n\tgzip\r\nContent-Length: " + gzipLength
                + "\r\n\r\n" + gzip,
            "受信したデータの圧縮形式 (identity gzip) には対応していません" },
        // libcurl reads these itself, each line on its own, and would take
        // the chunks' framing, or a part of the body, as the body.
        { "chunked folded onto the next line",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n" + chunks(body) + "\r\n",
            "応答ヘッダーを読めません (Transfer-Encoding が次の行に折り返されています)",
            kQtJoinsAFoldedChunked },
        { "chunked after a blank before the colon",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n" + chunks(body) + "\r\n",
            "応答ヘッダーを読めません (Transfer-Encoding の名前とコロンの間に空白があります)" },
        { "a length folded onto the next line",
            "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n " + length + "\r\n\r\n" + body,
            "応答ヘッダーを読めません (Content-Length が次の行に折り返されています)",
            "Qt's layer joins the folded line and takes the body to the close; libcurl reads Content-Length "
            "from its first line alone and would cut the body there, so ours refuses the reply" },
        // Under identity libcurl reads to the close; the body ends at its
        // length, as Qt's layer ended it.
        { "identity with bytes past its length",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: " + length
                + "\r\nConnection: close\r\n\r\n" + body + "bytes past the length",
            nullptr },
        { "gzip as a transfer coding",
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunks(gzip) + "\r\n",
            "受信したデータの転送形式 (gzip, chunked) には対応していません" },
        // What follows a chunked body is its trailer, never a new reply.
        { "a trailer with two lengths", chunked + "Content-Length: 5\r\nContent-Length: 7\r\n\r\n", nullptr },
        { "a trailer line that begins as a status line does",
            chunked + "HTTP/1.1 200 OK: still the trailer\r\nContent-Encoding: gzip\r\n\r\n", nullptr },
        { "a trailer line without a colon", chunked + "HTTP/1.1 200 OK\r\n\r\n", "通信エラーが発生しました (",
            "Qt's layer passes over a trailer line it cannot read; libcurl 7.88 refuses a trailer line "
            "without a colon before the header callback sees it, and ours cannot read past that refusal" },
        // Lines libcurl refuses.
        { "a first header line that begins with a blank",
            "HTTP/1.0 200 OK\r\n X-Note: x\r\nContent-Length: " + length + "\r\n\r\n" + body,
            "応答ヘッダーを読めません (最初のヘッダー行が空白で始まっています)",
            "Qt's layer passes over a first header line that begins with a blank; libcurl 7.88 refuses such "
            "a "
            "line, which has no line before it to go on with, before the header callback sees it" },
        { "a negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n" + body,
            "応答ヘッダーを読めません (Content-Length の値が空か、数字で始まっていません)",
            kQtTakesALengthThatIsNone },
        { "a length that is no number", "HTTP/1.0 200 OK\r\nContent-Length: abc\r\n\r\n" + body,
            "応答ヘッダーを読めません (Content-Length の値が空か、数字で始まっていません)",
            kQtTakesALengthThatIsNone },
        { "a header line past libcurl's limit",
            "HTTP/1.0 200 OK\r\nX-Padding: " + QByteArray(110 * 1024, 'x') + "\r\nContent-Length: " + length
                + "\r\n\r\n" + body,
            "応答ヘッダーの行が長すぎます (",
            "Qt's layer reads a header line of any length; libcurl holds one to 100 KiB and refuses a longer "
            "one, a bound ours keeps on what a server may make it hold" },
        // Lists longer than any message may tell.
        { "10,000 codings",
            "HTTP/1.0 200 OK\r\n" + QByteArray("Content-Encoding: gzip\r\n").repeated(10000)
                + "Content-Length: " + gzipLength + "\r\n\r\n" + gzip,
            "受信したデータの圧縮形式 (gzip, gzip, " },
        { "10,000 lengths that differ", "HTTP/1.0 200 OK\r\n" + manyLengths + "\r\n" + body,
            "受信したデータの長さが食い違っています (Content-Length: ", kQtTakesTheFirstOfTwoLengths },
    };
    for (RawReply& framed : framingReplies(body))
        rows.push_back(std::move(framed));
    return rows;
}

// A body its server encoded although the request asked for it as sent.
struct EncodedBody {
    const char* name;
    LocalHttpServer::Response response;
    const char* error; // nullptr: decoded whole; else what the failure tells
    // Not null: why Qt's network layer takes body whole from this reply,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;
};

// body as servers send it encoded, sound and damaged.
inline std::vector<EncodedBody> encodedBodies(const QByteArray& body)
{
    using Response = LocalHttpServer::Response;
    const auto encoded = [](const QByteArray& bytes, const QByteArray& encoding, qsizetype chunkSize = 0) {
        return Response { .body = bytes, .contentEncoding = encoding, .chunkSize = chunkSize };
    };
    const QByteArray gzip = LocalHttpServer::gzip(body);
    const QByteArray zlib = LocalHttpServer::zlib(body);
    QByteArray crcAltered = gzip;
    crcAltered[crcAltered.size() - 8] ^= 0x01; // the trailer is the CRC-32, then the length
    QByteArray adlerAltered = zlib;
    adlerAltered[adlerAltered.size() - 1] ^= 0x01;
    return {
        { "gzip", encoded(gzip, "gzip"), nullptr },
        { "gzip sent in chunks", encoded(gzip, "gzip", 1000), nullptr },
        { "not encoded, sent in chunks", encoded(body, {}, 1000), nullptr },
        { "x-gzip", encoded(gzip, "x-gzip"), nullptr },
        { "deflate in the zlib format", encoded(zlib, "deflate"), nullptr },
        { "raw deflate", encoded(LocalHttpServer::rawDeflate(body), "Deflate"), nullptr },
        { "brotli", encoded(body, "br"), "受信したデータの圧縮形式 (br) には対応していません" },
        { "gzip with its CRC altered", encoded(crcAltered, "gzip"), "受信したデータが壊れています (gzip)" },
        { "deflate with its Adler-32 altered", encoded(adlerAltered, "deflate"),
            "受信したデータが壊れています (deflate)" },
        // Announced with the length actually sent: only the stream shows the cut.
        { "gzip stream cut at half", encoded(gzip.left(gzip.size() / 2), "gzip"),
            "受信したデータが壊れています (gzip)" },
        { "bytes after the end of the stream", encoded(zlib + "tail", "deflate"),
            "受信したデータが壊れています (deflate)" },
        // The stream ends with its own chunk: the decoder meets the tail in a
        // later piece, once the stream has ended.
        { "bytes after the end of the stream in a later chunk",
            encoded(zlib + "tail", "deflate", zlib.size()), "受信したデータが壊れています (deflate)" },
    };
}

// Why Qt's network layer takes a chunked body whose last chunk never came.
inline constexpr char kQtTakesChunksWithoutTheLast[]
    = "Qt's layer, when the close came before it read the chunks (as on a busy machine), ends the body at "
      "the close as if no length had been announced; ours refuses a chunked body without its chunk of "
      "size 0, the one sign that nothing was cut after the chunks that came";

// A body sent in chunks and cut before its last one, which no length
// announced: only the missing chunk of size 0 shows the cut.
struct ChunkedCut {
    const char* name;
    LocalHttpServer::Response response;
    // Not null: why Qt's network layer takes body whole from this reply,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;
};

// body cut in its chunked framing: all its chunks whole without the last,
// or cut inside one; as sent, and as a gzip stream, whose own end came
// where every chunk of it did.
inline std::vector<ChunkedCut> chunkedCuts(const QByteArray& body)
{
    using Response = LocalHttpServer::Response;
    using ChunkCut = Response::ChunkCut;
    const QByteArray gzip = LocalHttpServer::gzip(body);
    return {
        { "whole chunks without the last",
            Response { .body = body, .chunkSize = 4096, .chunkCut = ChunkCut::BeforeLastChunk },
            kQtTakesChunksWithoutTheLast },
        { "cut in a chunk", Response { .body = body, .chunkSize = 4096, .chunkCut = ChunkCut::InAChunk } },
        { "a whole gzip stream without the last chunk",
            Response { .body = gzip,
                .contentEncoding = "gzip",
                .chunkSize = 1024,
                .chunkCut = ChunkCut::BeforeLastChunk },
            kQtTakesChunksWithoutTheLast },
        { "gzip cut in a chunk",
            Response { .body = gzip,
                .contentEncoding = "gzip",
                .chunkSize = 1024,
                .chunkCut = ChunkCut::InAChunk } },
    };
}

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
