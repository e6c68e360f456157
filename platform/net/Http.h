#pragma once

#include "platform/net/Result.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tvn::net {

// One GET; the calling thread waits for it in a local event loop (a
// QCoreApplication must exist), so its windows stay painted. The wait ends
// with the transfer: when the program quits meanwhile the GET fails at once,
// and an exception thrown by a handler that ran in the wait reaches the
// caller after the transfer was stopped. Redirects are not followed.
//
// The proxy is the one Qt's proxy factory names for url, and no other. Nothing
// is sent to it for a sign-in until it asks (407); then the user and password
// it carries answer in the scheme it asks for (Basic, Digest or NTLM), and
// this computer's Kerberos ticket, where it holds one, answers Negotiate,
// with a user named or not. A proxy that offers Negotiate beside a scheme
// the password answers, where no ticket answers it, hears the password. A
// challenge folded onto next lines, which libcurl reads a line at a time,
// or in a 407 with a line libcurl refuses, is answered once more in Basic,
// the password sent at once, or in Digest where libcurl read its nonce;
// otherwise it is told as a challenge that could not be read. A 407 is told
// as the password refused only where a request carried it; otherwise by
// the scheme whose challenge could not be answered (a Digest without its
// nonce), or as one that names no scheme.
// The request carries the system locale's languages (acceptLanguage).
//
// A 407 is the proxy's question only where the proxy answers: a request
// through an HTTP proxy, or its CONNECT for an https address before the
// tunnel opened. A server's 407 (no proxy, or inside the tunnel) is only its
// status ("HTTP 407"): the transfer ends at its status line, and the proxy
// hears nothing more.
//
// A reply counts only when the blank line that ends its header came. Its
// header is read as Qt's network layer read it: a line that begins with a
// blank or a tab goes on with the line before. libcurl reads where the body
// ends itself, each line on its own: a Transfer-Encoding or Content-Length
// folded onto a next line, or with a blank before its colon, is an error
// where libcurl would read the body's end otherwise (chunks it does not see,
// a length it goes by), and so is a transfer coding other than chunked and
// identity (in any case, however often named), two different lengths, a
// length that is not all digits (libcurl would read "123 000" as 123), or a
// line that libcurl refuses. Under identity without chunked libcurl reads
// to the close whatever the length says: the body is held to the length
// here, as Qt's layer held it, ends there also where the server keeps the
// connection, and is an error short of it. What follows a chunked body is
// its trailer, never a new reply. The body is asked for as
// sent; one the server encoded anyway (gzip or deflate, as the
// Content-Encoding headers together name it) is decoded and ok only when its
// stream ended with its check value right; any other encoding, or more than
// one, is an error, and damaged data end the transfer at once. A body cut
// short of its announced length, or sent chunked without its last chunk, is
// an error.
//
// timeoutMs, the most the whole GET may take, must be above 0 (libcurl
// reads 0 as no limit at all). It counts the lookup of the name the GET
// reaches (the proxy's where one is named, else the server's), which goes
// through lookUp, so that the addresses found serve every GET and name test
// of the next minute; a failed lookup is not kept, and the next GET asks
// again. A limit that passes during the lookup is told as the lookup's
// ("名前の解決が時間内に終わりません"), and neither it nor a quit nor an
// exception waits for the lookup to end. A link-local address that the
// lookup answers with its zone is reached through that zone's interface,
// the addresses of each zone of the answer tried in turn.
//
// maxBytes is the most the body may hold, decoded: a body past it, or a
// compressed one that decodes past 10 MiB at more than 40 times its size (a
// bomb), ends the transfer at once and is an error. body holds the body only
// when ok. error quotes what the server sent through shortened(), so it stays
// a few hundred characters long and nothing quoted reorders its words.
HttpResult httpGet(const QUrl& url, int timeoutMs, qint64 maxBytes);

// GETs url into filePath: the body goes to a temporary file beside it, which
// is synced and renamed over filePath only when the whole answer arrived with
// status 200 (and, when encoded, decoded whole, as httpGet tells, within
// maxBytes). On failure the temporary file is removed, filePath is left as it
// was and error (if given) says why.
bool downloadToFile(
    const QUrl& url, const QString& filePath, int timeoutMs, qint64 maxBytes, QString* error = nullptr);

// The Accept-Language header's value that Qt's network layer (6.4) sent for
// locale: "ja-JP,en,*", "en-US,*", and "en,*" for the C locale.
QByteArray acceptLanguage(const QLocale& locale);

// True when the computer has a network interface that is up, running, not a
// loopback and carries an address.
bool isConnected();

// The IPv4 addresses of host in dotted form, from the lookup the GETs use
// (lookUp), so that a GET of host in the next minute asks the system
// nothing where addresses were found; empty when the name cannot be resolved (or host is empty), or
// when no answer came within timeoutMs (above 0). The calling thread waits
// in a local event loop as a GET does, so its windows stay painted and the
// program's quit ends the wait; a lookup left unanswered ends on its own.
QStringList resolveIPv4(const QString& host, int timeoutMs);

// Test seams: replace the connection test and the resolver of this process.
// An empty function returns to the system's own.
void setConnectionProbeForTests(std::function<bool()> probe);
void setResolverForTests(std::function<QStringList(const QString& host)> resolver);
// Test seam: the certificate authorities (PEM) that every GET verifies an
// https server against in place of the system's; empty returns to the
// system's.
void setCertificateAuthorityForTests(const QByteArray& pem);

} // namespace tvn::net
