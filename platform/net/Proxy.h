#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tvn::net {

// The proxy Qt's own network layer would take for url (the application's
// proxy, or the system's where the program asks for it), with the user and
// password it names; an empty address for none.
struct Proxy {
    QByteArray address, user, password;
    QString shown; // "host:port" ("[::1]:port" for an IPv6 address), for the messages
};

Proxy proxyFor(const QUrl& url);

} // namespace tvn::net
