#pragma once

#include "tests/platform/net/LocalHttpServer.h"
#include "tests/platform/net/SocksProxy.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

namespace tvn::test {

// The requests of the proxy tests and the proxy settings each is made
// under. A row's settings are made by its apply(), inside a
// ProxySettingsScope that puts them back, so that every test over the rows
// makes them alike.

// An address outside this machine, reached only through a proxy: asked
// through one, the request line holds the whole address, which the test
// server serves as a path.
inline const QString kProxiedUrl = QStringLiteral("http://update.test/pub/x.txt");
// The same asked for through the proxy's CONNECT.
inline const QString kProxiedSecureUrl = QStringLiteral("https://update.test/pub/x.txt");
// What the test server serves at kProxiedUrl.
inline const QByteArray kProxiedBody = "through the proxy";

// A request made where the environment or the application names a proxy,
// or none.
struct ProxyChoice {
    const char* name;
    QByteArray httpProxy; // the environment's
    QByteArray noProxy; // the environment's no_proxy and NO_PROXY
    QString applicationProxyHost; // "": none set
    quint16 applicationProxyPort;
    QString url;
    QString proxyNamed; // what Qt's factory names
    QString outcome; // the body, or how the failure begins
    // Not null: why Qt's network layer takes the body whole for this row,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;
    QNetworkProxy::ProxyType applicationProxyType = QNetworkProxy::HttpProxy;

    void apply() const
    {
        if (!httpProxy.isEmpty())
            qputenv("http_proxy", httpProxy);
        if (!noProxy.isEmpty()) {
            qputenv("no_proxy", noProxy);
            qputenv("NO_PROXY", noProxy);
        }
        if (!applicationProxyHost.isEmpty()) {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(applicationProxyType, applicationProxyHost, applicationProxyPort));
        }
    }
};

// A port of address that nobody listens on.
inline quint16 deadPort(const QHostAddress& address)
{
    QTcpServer closed;
    closed.listen(address, 0);
    return closed.serverPort();
}

// The proxy Qt's factory names, and only that one: the proxy that the
// environment or the application names when Qt takes it, by name, by an
// IPv6 address or by an IPv4 address mapped into IPv6, also where no_proxy
// of the environment would make another program go direct, none for
// 127.0.0.1, a proxy nobody listens on, and the application's SOCKS proxy,
// which is handed the server's name to look up itself.
// server serves "/direct", a server's own 407 at "/own-407" and, as the
// proxy, kProxiedUrl, and at kProxiedUrl's path what socks relays to it;
// v6, listening on ::1, serves kProxiedUrl as a proxy with a body of its
// own.
inline std::vector<ProxyChoice> proxyChoices(LocalHttpServer& server, LocalHttpServer& v6, SocksProxy& socks)
{
    server.set(QStringLiteral("/direct"), "direct");
    server.set(QUrl(kProxiedUrl).path(), kProxiedBody);
    // A server's own 407, with no proxy between: only its status to tell.
    server.set(QStringLiteral("/own-407"),
        LocalHttpServer::Response { .raw
            = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
              "Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n" });
    server.set(kProxiedUrl, kProxiedBody);
    v6.set(kProxiedUrl, "through the proxy on ::1");
    const QString local = server.url(QStringLiteral("/direct"));
    const QByteArray proxyUrl = "http://" + server.hostPort().toLatin1();
    const QString proxied = QString::fromLatin1(kProxiedBody);
    const QString proxied6 = QStringLiteral("through the proxy on ::1");
    const quint16 dead = deadPort(QHostAddress(QHostAddress::LocalHost));
    const quint16 dead6 = deadPort(QHostAddress(QHostAddress::LocalHostIPv6));
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString loopback6 = QStringLiteral("::1");
    // 127.0.0.1 as an IPv6 address: reached over IPv4 at server's port.
    const QString mapped = QStringLiteral("::ffff:127.0.0.1");
    return {
        { "the environment's proxy, for 127.0.0.1", proxyUrl, {}, {}, 0, local, {},
            QStringLiteral("direct") },
        { "the environment's proxy, a server's own 407 at 127.0.0.1", proxyUrl, {}, {}, 0,
            server.url(QStringLiteral("/own-407")), {}, QStringLiteral("HTTP 407") },
        { "the environment's proxy", proxyUrl, {}, {}, 0, kProxiedUrl, server.hostPort(), proxied },
        { "the environment's proxy beside no_proxy=*", proxyUrl, "*", {}, 0, kProxiedUrl, server.hostPort(),
            proxied },
        { "the application's proxy beside no_proxy=*", {}, "*", loopback, server.port(), kProxiedUrl,
            server.hostPort(), proxied },
        { "the environment's proxy at [::1]", "http://[::1]:" + QByteArray::number(v6.port()), {}, {}, 0,
            kProxiedUrl, QStringLiteral("::1:%1").arg(v6.port()), proxied6 },
        { "the application's proxy at ::1", {}, {}, loopback6, v6.port(), kProxiedUrl,
            QStringLiteral("::1:%1").arg(v6.port()), proxied6 },
        { "the application's proxy at ::ffff:127.0.0.1", {}, {}, mapped, server.port(), kProxiedUrl,
            QStringLiteral("::ffff:127.0.0.1:%1").arg(server.port()), proxied },
        { "the environment's proxy at [::ffff:127.0.0.1]",
            "http://[::ffff:127.0.0.1]:" + QByteArray::number(server.port()), {}, {}, 0, kProxiedUrl,
            QStringLiteral("::ffff:127.0.0.1:%1").arg(server.port()), proxied },
        // Told as the proxy's failure, not the server's.
        { "a dead proxy", {}, {}, loopback, dead, kProxiedUrl, QStringLiteral("127.0.0.1:%1").arg(dead),
            QStringLiteral("プロキシサーバー '127.0.0.1:%1' に接続できません (").arg(dead) },
        { "a dead proxy at ::1", {}, {}, loopback6, dead6, kProxiedUrl, QStringLiteral("::1:%1").arg(dead6),
            QStringLiteral("プロキシサーバー '[::1]:%1' に接続できません (").arg(dead6) },
        { "a dead proxy at ::ffff:127.0.0.1", {}, {}, mapped, dead, kProxiedUrl,
            QStringLiteral("::ffff:127.0.0.1:%1").arg(dead),
            QStringLiteral("プロキシサーバー '[::ffff:127.0.0.1]:%1' に接続できません (").arg(dead) },
        { "the application's SOCKS proxy", {}, {}, loopback, socks.port(), kProxiedUrl,
            QStringLiteral("127.0.0.1:%1").arg(socks.port()), proxied, nullptr, QNetworkProxy::Socks5Proxy },
    };
}

// A request through a proxy that asks for a sign-in in its scheme: the user
// "nurse" and the password "s3cret" in Basic and Digest; in Negotiate the
// Kerberos ticket, of which this machine holds none here; nothing in any
// other scheme.
struct ProxyPassword {
    std::string name;
    QByteArray scheme; // the one whose answer the proxy takes
    QList<QByteArray> alsoAsks; // challenges sent before it, never met
    bool fromEnvironment; // else the application's proxy
    QByteArray password; // "" names no user at all
    QString error; // "" for a success
    QByteArray heard; // the scheme of the one request with credentials; "" for none
    int requests; // how many requests this transport makes for one GET
    bool https = false; // through the proxy's CONNECT
    // Not null: why Qt's network layer takes the body whole for this row,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;
    // How the proxy's 407 sends its challenge and its length, and the
    // challenge it sends in place of the scheme's own, if any.
    LocalHttpServer::ProxyAuth::Challenge challengeForm = LocalHttpServer::ProxyAuth::Challenge::Plain;
    LocalHttpServer::ProxyAuth::Length lengthForm = LocalHttpServer::ProxyAuth::Length::Plain;
    std::optional<QByteArray> challengeAs = std::nullopt;
    bool keepAlive = false; // the proxy's 407 leaves the connection open
    // Not null: why Qt's network layer never answers this row (it asks the
    // proxy again without end), where ours ends it.
    const char* whyQtNeverAnswers = nullptr;

    QString url() const { return https ? kProxiedSecureUrl : kProxiedUrl; }
    QByteArray user() const { return password.isEmpty() ? QByteArray() : QByteArray("nurse"); }
    void apply(LocalHttpServer& proxy) const
    {
        proxy.requireProxyAuth({ .scheme = scheme,
            .user = "nurse",
            .password = "s3cret",
            .alsoAsks = alsoAsks,
            .challengeForm = challengeForm,
            .lengthForm = lengthForm,
            .challengeAs = challengeAs,
            .keepAlive = keepAlive });
        if (fromEnvironment) {
            const QByteArray userInfo = user().isEmpty() ? QByteArray() : user() + ':' + password + '@';
            qputenv("http_proxy", "http://" + userInfo + proxy.hostPort().toLatin1());
        } else {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                    QString::fromLatin1(user()), QString::fromLatin1(password)));
        }
    }
};

// Sign-ins right and wrong, or none, in the schemes a proxy may ask for,
// named by the application or the environment; a success answers
// kProxiedBody, which proxy serves at kProxiedUrl.
inline std::vector<ProxyPassword> proxyPasswords(LocalHttpServer& proxy)
{
    proxy.set(kProxiedUrl, kProxiedBody);
    const QString refused
        = QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
              .arg(proxy.hostPort());
    const QString asked
        = QStringLiteral("プロキシサーバー '%1' がユーザー名とパスワードを求めています (HTTP 407)")
              .arg(proxy.hostPort());
    const auto unanswerable = [&](const QString& schemes) {
        return QStringLiteral("プロキシサーバー '%1' が、このコンピューターでは応答できない方式 (%2) "
                              "での認証を求めています (HTTP 407)")
            .arg(proxy.hostPort(), schemes);
    };
    // A proxy that names more schemes than a message holds.
    QList<QByteArray> many;
    for (int i = 1; i <= 30; ++i)
        many << "X-Scheme-" + QByteArray::number(i).rightJustified(2, '0');
    // Cut after the last whole scheme within 200 characters, as every list
    // a message quotes: fifteen of thirteen characters each with its comma.
    const QString manyShown = QString::fromLatin1(many.mid(0, 15).join(", ")) + QStringLiteral(", …");
    return {
        { "Basic", "Basic", {}, false, "s3cret", {}, "Basic", 2 },
        { "Digest", "Digest", {}, false, "s3cret", {}, "Digest", 2 },
        { "Digest, from the environment", "Digest", {}, true, "s3cret", {}, "Digest", 2 },
        { "Basic, a wrong password", "Basic", {}, false, "wrong", refused, "Basic", 2 },
        { "Digest, a wrong password", "Digest", {}, true, "wrong", refused, "Digest", 2 },
        { "Digest, a wrong password, for an https address", "Digest", {}, false, "wrong", refused, "Digest",
            2, true },
        { "Digest, no user named", "Digest", {}, false, {}, asked, {}, 1 },
        { "Basic, no user named", "Basic", {}, true, {}, asked, {}, 1 },
        // Without a ticket Negotiate goes unanswered, and a password is no
        // answer to it.
        { "Negotiate, a user named", "Negotiate", {}, false, "s3cret",
            unanswerable(QStringLiteral("Negotiate")), {}, 2 },
        { "Negotiate, no user named", "Negotiate", {}, false, {}, unanswerable(QStringLiteral("Negotiate")),
            {}, 2 },
        { "Negotiate, no user named, for an https address", "Negotiate", {}, true, {},
            unanswerable(QStringLiteral("Negotiate")), {}, 2, true },
        // Offered beside Negotiate, the password's scheme is answered.
        { "Negotiate or Basic", "Basic", { "Negotiate" }, false, "s3cret", {}, "Basic", 4 },
        { "Negotiate or Digest, a wrong password, for an https address", "Digest", { "Negotiate" }, false,
            "wrong", refused, "Digest", 4, true },
        { "Negotiate or Basic, no user named", "Basic", { "Negotiate" }, false, {}, asked, {}, 2 },
        { "Bearer", "Bearer", {}, false, "s3cret", unanswerable(QStringLiteral("Bearer")), {}, 1 },
        { "Bearer, no user named", "Bearer", {}, true, {}, unanswerable(QStringLiteral("Bearer")), {}, 1 },
        { "a scheme unknown", "X-Tavenna-Token", {}, false, "s3cret",
            unanswerable(QStringLiteral("X-Tavenna-Token")), {}, 1 },
        // Challenges listed in one header, each scheme named once; a quoted
        // parameter's comma and words start no challenge.
        { "three schemes in two headers", "Bearer",
            { "Negotiate, X-Token realm=\"proxy, Kerberos-Gate sign-in\", error = \"x\", Bearer" }, false,
            "s3cret", unanswerable(QStringLiteral("Negotiate, X-Token, Bearer")), {}, 2 },
        { "thirty schemes", "Bearer", many, false, "s3cret", unanswerable(manyShown), {}, 1 },
    };
}

inline constexpr char kQtSendsNtlmsFirstMessageWithoutEnd[]
    = "Qt's layer answers a bare NTLM with NTLM's first message, again and again without end (tens of "
      "thousands of requests a few seconds); ours ends the GET at the proxy's 407 to the first message";

// A proxy that answers NTLM's first message (which holds no password) with
// a bare NTLM again, on the connection it keeps open: the exchange never
// comes to the third message, made from the password. shown is the proxy
// as a text names it.
inline ProxyPassword ntlmDropped(const QString& shown)
{
    ProxyPassword row { "challenge: NTLM, its first message answered with a bare NTLM", "NTLM", {}, false,
        "s3cret",
        QStringLiteral("プロキシサーバー '%1' の認証の求め (NTLM) に応答できません (HTTP 407)").arg(shown),
        {}, 2 };
    row.challengeAs = "NTLM";
    row.keepAlive = true;
    row.whyQtNeverAnswers = kQtSendsNtlmsFirstMessageWithoutEnd;
    return row;
}

inline constexpr char kQtAnswersAFoldedChallenge[]
    = "Qt's layer joins the folded lines of Proxy-Authenticate and answers the challenge; libcurl reads "
      "each line on its own, finds Digest without its nonce and cannot answer it, and ours cannot hand "
      "libcurl a challenge it did not read";

// What the proxy's 407 tells of the scheme it asks in: the challenge plain,
// folded or after another scheme's, its length plain, absent or folded;
// the user "nurse" and the password right, in Basic and Digest. Beside
// them, a folded challenge with a wrong password and with no user named,
// and challenges that libcurl cannot answer, so that no password is sent:
// a Digest without its nonce, one of an algorithm it does not know, a 407
// that names no scheme at all, and NTLM's first message (which holds no
// password) answered with a bare NTLM again, where the exchange never
// comes to the third message, made from the password.
inline std::vector<ProxyPassword> proxyChallengeForms(LocalHttpServer& proxy)
{
    using Auth = LocalHttpServer::ProxyAuth;
    proxy.set(kProxiedUrl, kProxiedBody);
    const QString shown = proxy.hostPort();
    const QString unread = QStringLiteral("プロキシサーバー '%1' の認証の求めを読めません "
                                          "(Proxy-Authenticate が次の行に折り返されています) (HTTP 407)")
                               .arg(shown);
    std::vector<ProxyPassword> rows;
    const char* const challenges[] = { "plain", "folded", "after another" };
    const char* const lengths[] = { "a length", "no length", "a folded length" };
    for (const QByteArray& scheme : { QByteArray("Basic"), QByteArray("Digest") }) {
        for (const Auth::Challenge challenge :
            { Auth::Challenge::Plain, Auth::Challenge::Folded, Auth::Challenge::BesideAnother }) {
            for (const Auth::Length length :
                { Auth::Length::Plain, Auth::Length::None, Auth::Length::Folded }) {
                ProxyPassword row { std::string("challenge: ") + scheme.constData() + ", "
                        + challenges[int(challenge)] + ", " + lengths[int(length)],
                    scheme, {}, false, "s3cret", {}, scheme, 2 };
                row.challengeForm = challenge;
                row.lengthForm = length;
                // Digest's nonce on a line libcurl does not read; with the
                // length folded too, libcurl refuses that line first.
                if (scheme == "Digest" && challenge == Auth::Challenge::Folded) {
                    row.error = length == Auth::Length::Folded
                        ? QStringLiteral(
                            "応答ヘッダーを読めません (Content-Length の値が空か、数字で始まっていません)")
                        : unread;
                    row.heard = {};
                    row.requests = 1;
                    row.whyQtTakesIt
                        = length == Auth::Length::Folded ? kQtJoinsAFoldedLength : kQtAnswersAFoldedChallenge;
                }
                rows.push_back(row);
            }
        }
    }
    ProxyPassword wrong { "challenge: Basic, folded, a wrong password", "Basic", {}, false, "wrong",
        QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
            .arg(shown),
        "Basic", 2 };
    wrong.challengeForm = Auth::Challenge::Folded;
    rows.push_back(wrong);
    for (const QByteArray& scheme : { QByteArray("Basic"), QByteArray("Digest") }) {
        ProxyPassword none { std::string("challenge: ") + scheme.constData() + ", folded, no user named",
            scheme, {}, true, {},
            QStringLiteral("プロキシサーバー '%1' がユーザー名とパスワードを求めています (HTTP 407)")
                .arg(shown),
            {}, 1 };
        none.challengeForm = Auth::Challenge::Folded;
        rows.push_back(none);
    }
    const QString cannotAnswer
        = QStringLiteral("プロキシサーバー '%1' の認証の求め (Digest) に応答できません (HTTP 407)")
              .arg(shown);
    const struct {
        const char* name;
        QByteArray challenge;
        QString error;
    } unanswered[] = {
        { "Digest without its nonce", "Digest realm=\"x\"", cannotAnswer },
        { "Digest of an algorithm unknown",
            QByteArray("Digest realm=\"") + LocalHttpServer::kRealm + "\", nonce=\"" + LocalHttpServer::kNonce
                + "\", qop=\"auth\", algorithm=XYZ-999",
            cannotAnswer },
        { "no scheme named", "",
            QStringLiteral("プロキシサーバー '%1' が認証の方式を示さずに認証を求めています (HTTP 407)")
                .arg(shown) },
    };
    for (const auto& u : unanswered) {
        ProxyPassword row { std::string("challenge: ") + u.name, "Digest", {}, false, "s3cret", u.error, {},
            1 };
        row.challengeAs = u.challenge;
        rows.push_back(row);
    }
    rows.push_back(ntlmDropped(shown));
    // NTLM carried on to its third message, made from the password, which
    // the proxy refuses.
    ProxyPassword third { "challenge: NTLM, its third message refused", "NTLM", {}, false, "s3cret",
        QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
            .arg(shown),
        "NTLM", 3 };
    third.keepAlive = true;
    rows.push_back(third);
    return rows;
}

// An https GET of kProxiedSecureUrl through the application's proxy, which
// names the user "nurse" and the password "s3cret", and through its tunnel
// to the test's TLS server, which stands for update.test. The proxy asks
// for a sign-in before it opens the tunnel, in scheme, or for none.
struct TunnelRow {
    const char* name;
    QByteArray scheme; // the proxy's sign-in before CONNECT; "" for none
    LocalHttpServer::Response reply; // the server's, inside the tunnel
    QString error; // "" for a success, which delivers the sound body
    QByteArray heard; // the scheme of the one CONNECT with credentials; "" for none
    int connects; // how many CONNECTs ours makes for one GET
    // Not null: why Qt's network layer takes the body whole for this row,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;

    void apply(LocalHttpServer& proxy, LocalHttpServer& server) const
    {
        server.set(QUrl(kProxiedSecureUrl).path(), reply);
        proxy.requireProxyAuth({ scheme, "nurse", "s3cret" });
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy,
            QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("nurse"), QStringLiteral("s3cret")));
    }
};

// The replies of server through the tunnel of proxy, a success delivering
// sound whole: as sent, gzip-encoded (the server's header read after the
// proxy's 200, not the proxy's), after the proxy's 407 to CONNECT was
// answered, and a 407 of the server inside the tunnel, which is only its
// status: it asks nothing of the proxy, which hears no CONNECT more than
// its own sign-in took.
inline std::vector<TunnelRow> tunnelRows(
    LocalHttpServer& proxy, LocalHttpServer& server, const QByteArray& sound)
{
    using Response = LocalHttpServer::Response;
    proxy.tunnelTo(server.port());
    const QByteArray gzip = LocalHttpServer::gzip(sound);
    const QByteArray serversOwn407
        = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
          "realm=\"update\"\r\nContent-Length: 0\r\n\r\n";
    const QString status407 = QStringLiteral("HTTP 407");
    return {
        { "the body as sent", {}, Response { .body = sound }, {}, {}, 1 },
        { "a gzip body", {}, Response { .body = gzip, .contentEncoding = "gzip" }, {}, {}, 1 },
        { "a gzip body in chunks", {},
            Response { .body = gzip, .contentEncoding = "gzip", .chunkSize = 4096 }, {}, {}, 1 },
        { "the CONNECT's 407 answered in Basic", "Basic", Response { .body = sound }, {}, "Basic", 2 },
        { "the CONNECT's 407 answered in Digest", "Digest",
            Response { .body = gzip, .contentEncoding = "gzip" }, {}, "Digest", 2 },
        { "the server's 407", {}, Response { .raw = serversOwn407 }, status407, {}, 1 },
        { "the server's 407 after the CONNECT's 407 answered in Digest", "Digest",
            Response { .raw
                = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest "
                  "realm=\"update\", nonce=\"0a1b2c\", qop=\"auth\"\r\nContent-Length: 0\r\n\r\n" },
            status407, "Digest", 2 },
        { "the server's 407 whose chunked trailer begins as a status line does", {},
            Response { .raw = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                              "realm=\"update\"\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nnone\r\n0\r\n"
                              "HTTP/1.1 200 OK: still the trailer\r\n\r\n" },
            status407, {}, 1 },
    };
}

} // namespace tvn::test
