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
#include <atomic>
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
// CURLM and CURL are both void.
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The proxy Qt's own network layer would take for url (the application's
// proxy, or the system's where the program asks for it), with the user and
// password it names; an empty address for none.
struct Proxy {
    QByteArray address, user, password;
    QString shown; // "host:port", for the messages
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
    proxy.shown = p.hostName() + u':' + QString::number(p.port());
    return proxy;
}

// The header of one reply as libcurl hands them over, line by line. A status
// line begins a new reply: an interim 100, or a proxy's 407 before libcurl
// asks again with the password, is followed by the reply that counts.
struct ReplyHead {
    int status = 0;
    bool statusSeen = false;
    bool ended = false; // the blank line that ends the header came
    QList<QByteArray> encodings; // every Content-Encoding, in order
    QList<QByteArray> lengths; // every Content-Length, each value of a list on its own

    // The codings of all Content-Encoding headers as one list, as a header
    // repeated stands for ("identity, gzip").
    QByteArray encoding() const { return encodings.join(", "); }
    // Two lengths that differ leave the body's end unknown.
    bool lengthsDiffer() const
    {
        for (const QByteArray& length : lengths) {
            if (length != lengths.first())
                return true;
        }
        return false;
    }
};

// One transfer's state, shared by the calling thread and the worker that runs
// libcurl; the caller reads it only after the worker has ended.
struct Transfer {
    qint64 maxBytes = 0;
    const std::function<bool(const QByteArray&)>* sink = nullptr;
    ReplyHead head;
    // Made at the first bytes of the body, once the header is in.
    std::optional<BodyDecoder> decoder;
    qint64 received = 0; // bytes of the body as sent
};

// Made from the header when the body begins (or, for an empty body, once
// the transfer ended): the decoder of the Content-Encoding.
BodyDecoder& decoderOf(Transfer& t)
{
    if (!t.decoder)
        t.decoder.emplace(t.head.encoding(), t.maxBytes);
    return *t.decoder;
}

// A length as a number where it reads as one, so that "07" and "7" agree.
QByteArray lengthValue(const QByteArray& text)
{
    bool number = false;
    const qint64 n = text.toLongLong(&number);
    return number && n >= 0 ? QByteArray::number(n) : text;
}

// libcurl's header callback: each line of each reply's header, the status
// line and the blank line that ends it among them (the trailer of a chunked
// body too, after the body).
size_t onHeader(char* data, size_t size, size_t count, void* userData)
{
    Transfer& t = *static_cast<Transfer*>(userData);
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        t.head = ReplyHead {};
        t.head.statusSeen = true;
        t.head.status = line.split(' ').value(1).toInt();
        return length;
    }
    if (t.head.ended)
        return length; // a trailer
    if (line.isEmpty()) {
        t.head.ended = true;
        // A 200 is the reply that counts: with lengths that differ, where
        // its body ends cannot be known.
        return t.head.status == 200 && t.head.lengthsDiffer() ? 0 : length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-encoding" && !value.isEmpty()) {
        t.head.encodings << value;
    } else if (name == "content-length") {
        for (const QByteArray& part : value.split(','))
            t.head.lengths << lengthValue(part.trimmed());
    }
    return length;
}

// libcurl's write callback: the body as sent, after its chunked framing.
// Anything other than the size handed in ends the transfer at once.
size_t onBody(char* data, size_t size, size_t count, void* userData)
{
    Transfer& t = *static_cast<Transfer*>(userData);
    const size_t length = size * count;
    // The body of another status, or of a reply whose header did not end,
    // is not taken.
    if (t.head.status != 200 || !t.head.ended)
        return 0;
    BodyDecoder& decoder = decoderOf(t);
    // Bytes that cannot be decoded are not worth receiving.
    if (!decoder.understood())
        return 0;
    t.received += qint64(length);
    return decoder.feed(QByteArray(data, qsizetype(length)), *t.sink) ? length : 0;
}

// What a failure of libcurl itself tells, in Japanese where the user can act
// on it, with libcurl's own words for a technician. Through a proxy, the
// connection is the proxy's.
QString transportError(CURLcode code, const QUrl& url, const Proxy& proxy, const char* detail)
{
    const QString why = QString::fromLocal8Bit(*detail ? detail : curl_easy_strerror(code));
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        text = QStringLiteral("サーバー '%1' の名前を解決できません").arg(url.host());
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = QStringLiteral("プロキシサーバー '%1' の名前を解決できません").arg(proxy.shown);
        break;
    case CURLE_COULDNT_CONNECT:
        text = proxy.address.isEmpty()
            ? QStringLiteral("サーバー '%1' に接続できません").arg(url.host())
            : QStringLiteral("プロキシサーバー '%1' に接続できません").arg(proxy.shown);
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

// Runs the transfer of h through multi until it ends or stop is set (then
// answers nullopt). Called on the worker thread; curl_multi_wakeup from the
// caller's thread ends the wait at once.
std::optional<CURLcode> perform(CURLM* multi, CURL* h, const std::atomic<bool>& stop)
{
    std::optional<CURLcode> code;
    if (curl_multi_add_handle(multi, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    while (!stop) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h)
                code = message->data.result;
        }
        if (code)
            break;
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, h);
    return code;
}

// Waits for perform on a worker thread while the caller's thread turns a
// local event loop, so its windows stay painted. The worker is joined on
// every way out: when the loop ends for another reason than the transfer's
// end (the program quits, which ends every event loop and every later one
// at once), and when a handler that ran in the loop throws, the transfer is
// stopped first, so the wait never outlasts it and nothing the worker uses
// goes while it runs.
class Worker {
public:
    Worker(CURLM* multi, CURL* h)
        : multi_(multi)
        , thread_([this, h] {
            code_ = perform(multi_, h, stop_);
            QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
        })
    {
    }
    ~Worker() { stopAndJoin(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The transfer's result; nullopt when it was stopped.
    std::optional<CURLcode> wait()
    {
        loop_.exec();
        stopAndJoin();
        return code_;
    }

private:
    void stopAndJoin()
    {
        if (!thread_.joinable())
            return;
        stop_ = true;
        curl_multi_wakeup(multi_);
        thread_.join();
    }

    CURLM* multi_;
    std::atomic<bool> stop_ { false };
    std::optional<CURLcode> code_;
    QEventLoop loop_; // made before the thread, which may post to it at once
    std::thread thread_;
};

// Runs one GET and hands the body, decoded chunk by chunk as it arrives, to
// sink, at most maxBytes of it; the reply's status and error end up in result
// (body untouched). sink answering false aborts.
//
// libcurl runs the transfer on a worker thread (sink is called there); see
// Worker. libcurl reads the chunked framing and the announced length itself:
// a body cut short of either is a failed transfer (CURLE_PARTIAL_FILE), which
// Qt's network layer does not always report. A reply counts only once the
// blank line that ends its header came. Its own decoding is off: the body is
// asked for as sent, and what a server encodes anyway goes through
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
    const std::unique_ptr<CURLM, MultiFree> multi(curlReady ? curl_multi_init() : nullptr);
    if (!handle || !multi) {
        result.error = QStringLiteral("通信の準備ができません");
        return;
    }
    CURL* h = handle.get();
    Transfer t;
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
    // Qt's proxy alone: "" is none, and an empty exception list keeps
    // libcurl from applying no_proxy of the environment on top of it.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.address.constData());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (!proxy.user.isEmpty()) {
        // More than one scheme allowed: libcurl sends no password until the
        // proxy asks (407), then answers in the strongest scheme it names,
        // Basic only when the proxy asks for Basic.
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM);
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.user.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.password.constData());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    const std::optional<CURLcode> done = Worker(multi.get(), h).wait();
    const CURLcode code = done.value_or(CURLE_ABORTED_BY_CALLBACK);

    const BodyDecoder& body = decoderOf(t);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long connectStatus = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    result.status = int(status);
    curl_off_t announced = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (!done) {
        result.error = QStringLiteral("通信を中止しました (プログラムの終了)");
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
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
    } else if (body.stop() == BodyDecoder::Stop::Damaged) {
        result.error = QStringLiteral("受信したデータが壊れています (%1)").arg(body.name());
    } else if (t.head.statusSeen && !t.head.ended) {
        result.error = QStringLiteral("受信したデータが途中で切れています (応答ヘッダーの途中で切断)");
    } else if (t.head.status == 200 && t.head.lengthsDiffer()) {
        result.error = QStringLiteral("受信したデータの長さが食い違っています (Content-Length: %1)")
                           .arg(QString::fromLatin1(t.head.lengths.join(", ")));
    } else if (!proxy.address.isEmpty() && (status == 407 || connectStatus == 407)) {
        result.status = 407;
        result.error = (proxy.user.isEmpty()
                ? QStringLiteral("プロキシサーバー '%1' がユーザー名とパスワードを求めています (HTTP 407)")
                : QStringLiteral(
                    "プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)"))
                           .arg(proxy.shown);
    } else if (status != 200 && status != 0) {
        result.error = QStringLiteral("HTTP %1").arg(status);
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
        result.error = transportError(code, url, proxy, detail);
    } else if (status == 0) {
        result.error = QStringLiteral("サーバーの応答を読めません");
    } else if (!body.whole()) {
        // A compressed stream that does not end.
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
