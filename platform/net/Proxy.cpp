#include "platform/net/Proxy.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <algorithm>
#include <iterator>

#include <curl/curl.h>

namespace tvn::net {

namespace {

// The schemes a password answers, by the name a challenge gives them (in
// lower case) and libcurl's bit for them.
struct PasswordScheme {
    const char* name;
    unsigned long curlAuth;
};
constexpr PasswordScheme kPasswordSchemes[] = {
    { "basic", CURLAUTH_BASIC },
    { "digest", CURLAUTH_DIGEST },
    { "ntlm", CURLAUTH_NTLM },
};

} // namespace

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
    // An IPv6 address stands in brackets, before the port, and is no name to
    // convert (toAce of one answers nothing); its zone, if any, is escaped
    // as a % in an address is.
    QString host = p.hostName();
    const QHostAddress ip(host);
    QByteArray hostPart;
    if (ip.protocol() == QAbstractSocket::IPv6Protocol) {
        proxy.host = ip.toString();
        host = u'[' + ip.toString() + u']';
        hostPart = host.toLatin1().replace("%", "%25");
    } else {
        hostPart = QUrl::toAce(host);
        proxy.host = QString::fromLatin1(hostPart);
    }
    proxy.port = p.port();
    proxy.address = scheme + hostPart + ':' + QByteArray::number(p.port());
    proxy.user = p.user().toUtf8();
    proxy.password = p.password().toUtf8();
    proxy.shown = host + u':' + QString::number(p.port());
    return proxy;
}

unsigned long passwordSchemesMask()
{
    unsigned long mask = 0;
    for (const PasswordScheme& s : kPasswordSchemes)
        mask |= s.curlAuth;
    return mask;
}

bool isPasswordScheme(const QByteArray& scheme)
{
    const QByteArray lower = scheme.toLower();
    return std::any_of(std::begin(kPasswordSchemes), std::end(kPasswordSchemes),
        [&](const PasswordScheme& s) { return lower == s.name; });
}

} // namespace tvn::net
