#include "platform/net/Http.h"

#include "platform/net/Lookup.h"
#include "platform/net/Proxy.h"
#include "platform/net/Transfer.h"
#include "platform/net/Verdict.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkInterface>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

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

QByteArray& certificateAuthority()
{
    static QByteArray pem;
    return pem;
}

struct CurlFree {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// CURLM and CURL are both void.
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// The scheme a password answers at once that a proxy's 407 asked in where
// libcurl could not answer it: the challenge folded onto lines libcurl does
// not read, or a line of the 407 that libcurl refused before it answered.
// Basic needs nothing of the challenge; Digest needs the nonce libcurl read
// itself. 0 for none.
long unansweredScheme(const Transfer& t, long offered)
{
    const ReplyHead& head = t.head;
    if (head.status != 407 || t.passwordSent || (!head.proxyChallengeFolded && head.ended))
        return 0;
    const auto named = [&](const char* scheme) {
        return std::any_of(head.proxySchemes.begin(), head.proxySchemes.end(),
            [&](const QByteArray& s) { return s.compare(scheme, Qt::CaseInsensitive) == 0; });
    };
    if (named("Basic"))
        return CURLAUTH_BASIC;
    // Digest's parameters folded onto lines libcurl did not read cannot be
    // answered.
    if (named("Digest") && (offered & CURLAUTH_DIGEST) && !head.proxyChallengeFolded)
        return CURLAUTH_DIGEST;
    return 0;
}

// Runs the transfer of h into t and reads what libcurl tells of its end.
// libcurl takes Negotiate before the schemes a password answers, and
// without a ticket gets no further; Qt's layer took Negotiate only where it
// had a ticket, and answered with the password otherwise. So where a user is
// named (withPassword), a proxy that refused beside offering both is asked
// once more, without Negotiate, within the same time limit. Qt's layer read
// a challenge folded over lines, and a 407 whose length folded, and
// answered them: where libcurl could not, the proxy is asked once more in
// the scheme its challenge named, the password sent at once.
Finished runTransfer(CURLM* multi, CURL* h, Transfer& t, bool withPassword, int timeoutMs, char* detail)
{
    Finished f;
    QElapsedTimer clock;
    clock.start();
    bool negotiate = withPassword;
    bool unread = withPassword;
    for (bool again = true; again;) {
        f = Finished {};
        f.code = Worker(multi, h).wait();
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &f.status);
        curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &f.connectStatus);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &f.announced);
        long offered = 0;
        curl_easy_getinfo(h, CURLINFO_PROXYAUTH_AVAIL, &offered);
        const qint64 left = timeoutMs - clock.elapsed();
        const bool asked = f.code && proxyAsked(t, f) && left > 0;
        const long scheme = unread && asked ? unansweredScheme(t, offered) : 0;
        const bool withoutNegotiate
            = negotiate && asked && (offered & CURLAUTH_NEGOTIATE) && (offered & passwordSchemesMask());
        again = scheme || withoutNegotiate;
        if (again) {
            if (scheme)
                unread = false;
            else
                negotiate = false;
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, scheme ? scheme : long(passwordSchemesMask()));
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left));
            t.head = ReplyHead {};
            t.tunnelOpen = false;
            t.decoder.reset();
            t.received = 0;
            t.lengthHeld = -1;
            t.lengthReached = false;
            t.passwordSent = false;
            detail[0] = '\0';
        }
    }
    f.detail = detail;
    return f;
}

// A link-local IPv6 address of a lookup's answer and the interfaces of its
// zones, in the answer's order (the same address may be answered in more than
// one zone); next is the zone of its next connection.
struct Zoned {
    in6_addr address {};
    std::vector<unsigned> scopes;
    std::size_t next = 0;
};

// Where a GET goes: the name libcurl would reach, looked up here so that its
// answer serves every GET of the next minute (the proxy's where one is
// named, a SOCKS proxy that resolves names itself handed the server's; else
// the server's), and handed to libcurl as its entry for the name, so that
// libcurl asks the system nothing.
struct Destination {
    QString error; // "" when the name was found
    std::unique_ptr<curl_slist, CurlFree> entry; // null for an IP address
    std::vector<Zoned> zoned; // the link-local addresses among them
};

// The interface a zone names, by its name or its number; 0 for none.
unsigned zoneIndex(const QByteArray& zone)
{
    bool number = false;
    const unsigned index = zone.toUInt(&number);
    return number ? index : ::if_nametoindex(zone.constData());
}

// libcurl reads an entry "name:port:address,address", an IPv6 address in
// brackets, but no zone in it, and CURLOPT_ADDRESS_SCOPE gives one zone to
// every IPv6 address of a GET. So a link-local address goes into the entry
// without its zone, which the socket libcurl opens for it gets (openSocket):
// libcurl tries each address in turn within the GET's limit, as Qt's layer
// did, the link-local ones of every zone too. An address of a zone no
// interface has is left out.
Destination lookUpDestination(const QUrl& url, const Proxy& proxy, int timeoutMs)
{
    Destination d;
    const bool direct = proxy.address.isEmpty();
    const QString server = url.host();
    const QString name = !direct        ? proxy.host
        : QHostAddress(server).isNull() ? QString::fromLatin1(QUrl::toAce(server))
                                        : server;
    const LookupAnswer where = lookUp(name, timeoutMs);
    if (where.end != LookupAnswer::End::Found) {
        d.error = lookupFailure(url, proxy, where, timeoutMs);
        return d;
    }
    if (!QHostAddress(name).isNull())
        return d;
    QList<QByteArray> addresses;
    for (const QByteArray& a : where.addresses) {
        const qsizetype percent = a.indexOf('%');
        const QByteArray address = percent >= 0 ? a.left(percent) : a;
        if (percent >= 0) {
            const unsigned zone = zoneIndex(a.mid(percent + 1));
            in6_addr bytes {};
            if (zone == 0 || ::inet_pton(AF_INET6, address.constData(), &bytes) != 1)
                continue;
            const auto same = std::find_if(d.zoned.begin(), d.zoned.end(),
                [&](const Zoned& z) { return std::memcmp(&z.address, &bytes, sizeof bytes) == 0; });
            if (same == d.zoned.end())
                d.zoned.push_back({ bytes, { zone } });
            else
                same->scopes.push_back(zone);
        }
        addresses << (address.contains(':') ? '[' + address + ']' : address);
    }
    // None left (a zone of no interface): libcurl looks the name up itself.
    if (addresses.isEmpty())
        return d;
    const int port = direct ? url.port(url.scheme() == QLatin1String("https") ? 443 : 80) : proxy.port;
    d.entry.reset(curl_slist_append(
        nullptr, name.toLatin1() + ':' + QByteArray::number(port) + ':' + addresses.join(',')));
    return d;
}

// libcurl's socket for a connection to address (CURLOPT_OPENSOCKETFUNCTION,
// which may change the address it connects to): a link-local address of the
// lookup's answer gets its zone, the next one where the answer named it in
// more than one.
curl_socket_t openSocket(void* zonedList, curlsocktype, curl_sockaddr* address)
{
    if (address->family == AF_INET6 && address->addrlen >= sizeof(sockaddr_in6)) {
        auto* const a = reinterpret_cast<sockaddr_in6*>(&address->addr);
        for (Zoned& z : *static_cast<std::vector<Zoned>*>(zonedList)) {
            if (a->sin6_scope_id == 0 && std::memcmp(&z.address, &a->sin6_addr, sizeof z.address) == 0) {
                a->sin6_scope_id = z.scopes[z.next++ % z.scopes.size()];
                break;
            }
        }
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

// Hands libcurl Qt's proxy alone: "" is none, and an empty exception list
// keeps libcurl from applying no_proxy of the environment on top of it.
//
// More than one scheme allowed: libcurl sends nothing until the proxy asks
// (407), then answers in the strongest scheme it names, Basic only when the
// proxy asks for Basic. Negotiate answers with the Kerberos ticket this
// computer holds, also where no user is named: libcurl then wants the empty
// user of ":", and Negotiate as the one scheme would send the ticket unasked,
// but CURLAUTH_ONLY has it wait for the question as more than one scheme
// does. No password is ever sent for an empty user.
void useProxy(CURL* h, const Proxy& proxy)
{
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.address.constData());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (proxy.user.isEmpty() && proxy.http()) {
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_NEGOTIATE | CURLAUTH_ONLY);
        curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, ":");
    } else if (!proxy.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, passwordSchemesMask() | CURLAUTH_NEGOTIATE);
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxy.user.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxy.password.constData());
    }
}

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
// ceiling. The lookup counts within the limit: the transfer has what is left
// of it.
void runGet(const QUrl& url, int timeoutMs, qint64 maxBytes,
    const std::function<bool(const QByteArray&)>& sink, HttpResult& result)
{
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("アドレスが正しくありません: %1").arg(shortened(url.toString()));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const Proxy proxy = proxyFor(url);
    Destination destination = lookUpDestination(url, proxy, timeoutMs);
    if (!destination.error.isEmpty()) {
        result.error = destination.error;
        return;
    }
    const int left = int(std::max<qint64>(1, timeoutMs - clock.elapsed()));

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
    t.httpProxy = proxy.http();
    t.tunnel = url.scheme() == QLatin1String("https") && proxy.http();
    // The body is asked for as it is sent, so that a length the server
    // announces counts the bytes that arrive; the languages are the ones Qt's
    // layer asked for.
    const QByteArray language = "Accept-Language: " + acceptLanguage(QLocale::system());
    const std::unique_ptr<curl_slist, CurlFree> headers(
        curl_slist_append(curl_slist_append(nullptr, "Accept-Encoding: identity"), language.constData()));
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(left));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_RESOLVE, destination.entry.get());
    if (!destination.zoned.empty()) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &destination.zoned);
    }
    // Should libcurl look a name up after all, a transfer ended during that
    // lookup (the limit passed, the program quit, a handler threw) leaves
    // libcurl's lookup thread to end on its own, and to free what it holds
    // then, rather than waiting for it: the system's lookup cannot be cut
    // short and may take far longer than the limit.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    useProxy(h, proxy);
    // The system's authorities, but where a test names its own.
    if (!certificateAuthority().isEmpty()) {
        curl_blob authority { certificateAuthority().data(), size_t(certificateAuthority().size()),
            CURL_BLOB_COPY };
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &authority);
    }
    readInto(h, t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    const Finished f = runTransfer(multi.get(), h, t, !proxy.user.isEmpty(), left, detail);
    judge(url, proxy, timeoutMs, t, f, result);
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

QByteArray acceptLanguage(const QLocale& locale)
{
    const QString name = locale.name().replace(u'_', u'-');
    if (name == QLatin1String("C"))
        return "en,*";
    if (name.startsWith(QLatin1String("en-")))
        return name.toLatin1() + ",*";
    return name.toLatin1() + ",en,*";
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

QStringList resolveIPv4(const QString& host, int timeoutMs)
{
    if (host.isEmpty())
        return {};
    if (resolver())
        return resolver()(host);
    // The lookup the GETs use, so that its answer serves the GET after.
    QStringList addresses;
    for (const QByteArray& a : lookUp(host, timeoutMs).addresses) {
        if (QHostAddress(QString::fromLatin1(a)).protocol() == QAbstractSocket::IPv4Protocol)
            addresses << QString::fromLatin1(a);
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

void setCertificateAuthorityForTests(const QByteArray& pem)
{
    certificateAuthority() = pem;
}

namespace {
const SeamReset resetSeams([] {
    connectionProbe() = nullptr;
    resolver() = nullptr;
    certificateAuthority().clear();
});
}

} // namespace tvn::net
