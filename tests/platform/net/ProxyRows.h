#pragma once

#include "tests/platform/net/LocalHttpServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QString>
#include <QTcpServer>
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
    quint16 applicationProxyPort; // 0: none set
    QString url;
    QString proxyNamed; // what Qt's factory names
    QString outcome; // the body, or how the failure begins
    // Not null: why Qt's network layer takes the body whole for this row,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;

    void apply() const
    {
        if (!httpProxy.isEmpty())
            qputenv("http_proxy", httpProxy);
        if (!noProxy.isEmpty()) {
            qputenv("no_proxy", noProxy);
            qputenv("NO_PROXY", noProxy);
        }
        if (applicationProxyPort) {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), applicationProxyPort));
        }
    }
};

// The proxy Qt's factory names, and only that one: the proxy that the
// environment or the application names when Qt takes it, also where
// no_proxy of the environment would make another program go direct, none
// for 127.0.0.1, and a proxy nobody listens on. server serves "/direct" and,
// as the proxy, kProxiedUrl.
inline std::vector<ProxyChoice> proxyChoices(LocalHttpServer& server)
{
    server.set(QStringLiteral("/direct"), "direct");
    server.set(kProxiedUrl, kProxiedBody);
    const QString local = server.url(QStringLiteral("/direct"));
    const QByteArray proxyUrl = "http://" + server.hostPort().toLatin1();
    const QString proxied = QString::fromLatin1(kProxiedBody);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();
    return {
        { "the environment's proxy, for 127.0.0.1", proxyUrl, {}, 0, local, {}, QStringLiteral("direct") },
        { "the environment's proxy", proxyUrl, {}, 0, kProxiedUrl, server.hostPort(), proxied },
        { "the environment's proxy beside no_proxy=*", proxyUrl, "*", 0, kProxiedUrl, server.hostPort(),
            proxied },
        { "the application's proxy beside no_proxy=*", {}, "*", server.port(), kProxiedUrl, server.hostPort(),
            proxied },
        // Told as the proxy's failure, not the server's.
        { "a dead proxy", {}, {}, deadPort, kProxiedUrl, QStringLiteral("127.0.0.1:%1").arg(deadPort),
            QStringLiteral("プロキシサーバー '127.0.0.1:%1' に接続できません (").arg(deadPort) },
    };
}

// A request through a proxy that asks for the user "nurse" and the password
// "s3cret" in its scheme.
struct ProxyPassword {
    const char* name;
    QByteArray scheme;
    bool fromEnvironment; // else the application's proxy
    QByteArray password; // "" names no user at all
    QString error; // "" for a success
    bool https = false; // through the proxy's CONNECT
    // Not null: why Qt's network layer takes the body whole for this row,
    // which ours refuses on purpose.
    const char* whyQtTakesIt = nullptr;

    QString url() const { return https ? kProxiedSecureUrl : kProxiedUrl; }
    QByteArray user() const { return password.isEmpty() ? QByteArray() : QByteArray("nurse"); }
    void apply(LocalHttpServer& proxy) const
    {
        proxy.requireProxyAuth({ scheme, "nurse", "s3cret" });
        if (fromEnvironment) {
            qputenv("http_proxy", "http://" + user() + ':' + password + '@' + proxy.hostPort().toLatin1());
        } else {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                    QString::fromLatin1(user()), QString::fromLatin1(password)));
        }
    }
};

// Passwords right and wrong, or none, in Basic and Digest, named by the
// application or the environment; a success answers kProxiedBody, which
// proxy serves at kProxiedUrl.
inline std::vector<ProxyPassword> proxyPasswords(LocalHttpServer& proxy)
{
    proxy.set(kProxiedUrl, kProxiedBody);
    const QString refused
        = QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
              .arg(proxy.hostPort());
    return {
        { "Basic", "Basic", false, "s3cret", {} },
        { "Digest", "Digest", false, "s3cret", {} },
        { "Digest, from the environment", "Digest", true, "s3cret", {} },
        { "Basic, a wrong password", "Basic", false, "wrong", refused },
        { "Digest, a wrong password", "Digest", true, "wrong", refused },
        { "Digest, a wrong password, for an https address", "Digest", false, "wrong", refused, true },
        { "no user named", "Digest", false, {},
            QStringLiteral("プロキシサーバー '%1' がユーザー名とパスワードを求めています (HTTP 407)")
                .arg(proxy.hostPort()) },
    };
}

} // namespace tvn::test
