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
    // The name libcurl looks up to reach the proxy (in its ASCII form), or
    // its address (an IPv6 one without brackets), and its port.
    QString host;
    int port = 0;

    // An HTTP proxy (not SOCKS): it may ask for a sign-in, and an https
    // address goes through its CONNECT.
    bool http() const { return address.startsWith("http://"); }
};

Proxy proxyFor(const QUrl& url);

// The schemes of a proxy's question that the user and password it names
// answer (Basic, Digest, NTLM): libcurl's bits for them, and whether a
// scheme, as a challenge names it in any case, is one of them.
unsigned long passwordSchemesMask();
bool isPasswordScheme(const QByteArray& scheme);

} // namespace tvn::net
