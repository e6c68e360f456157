#include "platform/net/Proxy.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

namespace tvn::net {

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

} // namespace tvn::net
