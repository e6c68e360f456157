#include "platform/net/Http.h"

#include "platform/net/BodyDecoder.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <memory>
#include <optional>
#include <thread>

#include <curl/curl.h>

namespace tvn::net {

namespace {

std::function<bool()>& connectionProbe()
{
    static std::function<bool()> probe;
    return probe;
}

std::function<QStringList(const QString&)>& resolver()
{
    static std::function<QStringList(const QString&)> r;
    return r;
}

QString bytes(qint64 n)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(n);
}

struct CurlFree {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The proxy Qt's own network layer would take for url (the application's
// proxy, or the system's where the program asks for it): "" for none, so that
// libcurl does not pick one of its own from the environment.
struct Proxy {
    QByteArray address, user, password;
};

Proxy proxyFor(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    Proxy proxy;
    if (proxies.isEmpty())
        return proxy;
    const QNetworkProxy& p = proxies.first();
    QByteArray scheme;
    switch (p.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        scheme = "http://";
        break;
    case QNetworkProxy::Socks5Proxy:
        scheme = "socks5h://";
        break;
    default:
        return proxy;
    }
    if (p.hostName().isEmpty())
        return proxy;
    proxy.address = scheme + QUrl::toAce(p.hostName()) + ':' + QByteArray::number(p.port());
    proxy.user = p.user().toUtf8();
    proxy.password = p.password().toUtf8();
    return proxy;
}

// One transfer's state, shared by the calling thread and the worker that runs
// libcurl; the caller reads it only after the worker has ended.
struct Transfer {
    CURL* handle = nullptr;
    qint64 maxBytes = 0;
    const std::function<bool(const QByteArray&)>* sink = nullptr;
    // Made at the first bytes of the body, once the headers are in.
    std::optional<BodyDecoder> decoder;
    long status = 0;
    qint64 received = 0; // bytes of the body as sent
};

// Made from the headers when the body begins (or, for an empty body, once
// the transfer ended): the status, and the decoder of the Content-Encoding.
BodyDecoder& decoderOf(Transfer& t)
{
    if (!t.decoder) {
        curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &t.status);
        curl_header* header = nullptr;
        QByteArray encoding;
        if (curl_easy_header(t.handle, "Content-Encoding", 0, CURLH_HEADER, -1, &header) == CURLHE_OK)
            encoding = header->value;
        t.decoder.emplace(encoding, t.maxBytes);
    }
    return *t.decoder;
}

// libcurl's write callback: the body as sent, after its chunked framing.
// Anything other than the size handed in ends the transfer at once.
size_t onBody(char* data, size_t size, size_t count, void* userData)
{
    Transfer& t = *static_cast<Transfer*>(userData);
    const size_t length = size * count;
    BodyDecoder& decoder = decoderOf(t);
    // The body of another status is not taken.
    if (t.status != 200)
        return 0;
    // Bytes that cannot be decoded are not worth receiving.
    if (!decoder.understood())
        return 0;
    t.received += qint64(length);
    return decoder.feed(QByteArray(data, qsizetype(length)), *t.sink) ? length : 0;
}

// What a failure of libcurl itself tells, in Japanese where the user can act
// on it, with libcurl's own words for a technician.
QString transportError(CURLcode code, const QUrl& url, const char* detail)
{
    const QString why = QString::fromLocal8Bit(*detail ? detail : curl_easy_strerror(code));
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        text = QStringLiteral("サーバー '%1' の名前を解決できません").arg(url.host());
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = QStringLiteral("プロキシサーバーの名前を解決できません");
        break;
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("サーバー '%1' に接続できません").arg(url.host());
        break;
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("サーバーが応答せずに接続を切りました");
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        text = QStringLiteral("通信が途中で切断されました");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = QStringLiteral("サーバーとの安全な接続を確立できません");
        break;
    default:
        text = QStringLiteral("通信エラーが発生しました");
        break;
    }
    return text + QStringLiteral(" (") + why + u')';
}

// Runs one GET and hands the body, decoded chunk by chunk as it arrives, to
// sink, at most maxBytes of it; the reply's status and error end up in result
// (body untouched). sink answering false aborts.
//
// libcurl runs the transfer on a worker thread (sink is called there) while
// the caller's thread waits in a local event loop, so its windows stay
// painted. libcurl reads the chunked framing and the announced length itself:
// a body cut short of either is a failed transfer (CURLE_PARTIAL_FILE), which
// Qt's network layer does not always report. Its own decoding is off: the
// body is asked for as sent, and what a server encodes anyway goes through
// BodyDecoder, which checks the stream's end and check value and keeps the
// ceiling.
void runGet(const QUrl& url, int timeoutMs, qint64 maxBytes,
    const std::function<bool(const QByteArray&)>& sink, HttpResult& result)
{
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("アドレスが正しくありません: %1").arg(url.toString());
        return;
    }
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    const std::unique_ptr<CURL, CurlFree> handle(curlReady ? curl_easy_init() : nullptr);
    if (!handle) {
        result.error = QStringLiteral("通信の準備ができません");
        return;
    }
    CURL* h = handle.get();
    Transfer t;
    t.handle = h;
    t.maxBytes = maxBytes;
    t.sink = &sink;
    char detail[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toEncoded();
    const Proxy proxy = proxyFor(url);
    // The body is asked for as it is sent, so that a length the server
    // announces counts the bytes that arrive.
    const std::unique_ptr<curl_slist, CurlFree> headers(
        curl_slist_append(nullptr, "Accept-Encoding: identity"));
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.address.constData());
    if (!proxy.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.user.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.password.constData());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    CURLcode code = CURLE_OK;
    QEventLoop loop;
    std::thread worker([&] {
        code = curl_easy_perform(h);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    const BodyDecoder& body = decoderOf(t);
    result.status = int(t.status);
    curl_off_t announced = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (code == CURLE_OPERATION_TIMEDOUT) {
        result.error = QStringLiteral("応答がありません (%1 ミリ秒)").arg(timeoutMs);
    } else if (body.stop() == BodyDecoder::Stop::SinkRefused) {
        result.error = QStringLiteral("受信したデータを保存できません");
    } else if (body.stop() == BodyDecoder::Stop::TooLarge) {
        result.error
            = QStringLiteral("受信したデータが大きすぎます (上限 %1 バイト)").arg(bytes(body.maxBytes()));
    } else if (body.stop() == BodyDecoder::Stop::Bomb) {
        result.error = QStringLiteral("受信したデータが大きすぎます (%1 バイトの圧縮データが %2 "
                                      "バイトを超えて展開されます)")
                           .arg(bytes(body.taken()), bytes(body.decoded()));
    } else if (result.status != 200 && result.status != 0) {
        result.error = QStringLiteral("HTTP %1").arg(result.status);
    } else if (!body.understood()) {
        result.error = QStringLiteral("受信したデータの圧縮形式 (%1) には対応していません").arg(body.name());
    } else if (code == CURLE_PARTIAL_FILE) {
        // Short of the announced length, or of the chunk that ends a chunked
        // body: counted as sent, whatever Content-Encoding the server chose.
        result.error = announced >= 0
            ? QStringLiteral("受信したデータが途中で切れています (%1 / %2 バイト)")
                  .arg(bytes(t.received), bytes(announced))
            : QStringLiteral("受信したデータが途中で切れています (%1 バイトで切断)").arg(bytes(t.received));
    } else if (code != CURLE_OK) {
        result.error = transportError(code, url, detail);
    } else if (result.status == 0) {
        result.error = QStringLiteral("サーバーの応答を読めません");
    } else if (!body.whole()) {
        // A compressed stream that does not end, fails its check value or
        // has bytes after its end.
        result.error = QStringLiteral("受信したデータが壊れています (%1)").arg(body.name());
    } else {
        result.ok = true;
    }
}

} // namespace

HttpResult httpGet(const QUrl& url, int timeoutMs, qint64 maxBytes)
{
    HttpResult result;
    QByteArray body;
    runGet(
        url, timeoutMs, maxBytes,
        [&](const QByteArray& chunk) {
            body += chunk;
            return true;
        },
        result);
    if (result.ok)
        result.body = body;
    return result;
}

bool downloadToFile(const QUrl& url, const QString& filePath, int timeoutMs, qint64 maxBytes, QString* error)
{
    win::SafeFile file(filePath);
    if (!file.openForWriting(error))
        return false;
    HttpResult result;
    runGet(
        url, timeoutMs, maxBytes, [&](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); },
        result);
    if (!result.ok) {
        if (error)
            *error = file.failure().isEmpty() ? result.error
                                              : result.error + QStringLiteral(" (%1)").arg(file.failure());
        file.cancel();
        return false;
    }
    return file.commitOrCancel(error);
}

bool isConnected()
{
    if (connectionProbe())
        return connectionProbe()();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

QStringList resolveIPv4(const QString& host)
{
    if (host.isEmpty())
        return {};
    if (resolver())
        return resolver()(host);
    // fromName asks the system's resolver each time; Qt's own cache is not used.
    const QHostInfo info = QHostInfo::fromName(host);
    QStringList addresses;
    if (info.error() != QHostInfo::NoError)
        return addresses;
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << a.toString();
    }
    return addresses;
}

void setConnectionProbeForTests(std::function<bool()> probe)
{
    connectionProbe() = std::move(probe);
}

void setResolverForTests(std::function<QStringList(const QString& host)> r)
{
    resolver() = std::move(r);
}

namespace {
const SeamReset resetSeams([] {
    connectionProbe() = nullptr;
    resolver() = nullptr;
});
}

} // namespace tvn::net
