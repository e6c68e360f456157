#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tvn::net {

// What a lookup of a name told.
struct LookupAnswer {
    enum class End {
        Found, // addresses holds them
        NotFound, // why holds the system's words
        TimedOut, // no answer came within the limit
        Quit, // the program quit during the wait
    };
    End end = End::NotFound;
    // Numeric, in the order the system gave them, each once; an IPv6
    // address without brackets, one with a zone (a link-local address, as
    // mDNS answers) with its interface after a "%" ("fe80::1%eth0").
    QList<QByteArray> addresses;
    QString why;
};

// The addresses of host as the system's resolver gives them (one getaddrinfo,
// IPv4 and IPv6), kept as Qt's network layer kept its lookups: only the
// addresses found are kept, and serve every asker of the next minute; a name
// is asked of the system by one lookup at a time, which a second asker waits
// for. A failure is never kept, whatever the system told (the name server's
// "no such name", EAI_NONAME, as much as its "try again"): it answers only
// the askers that waited for that lookup, each of them with that lookup's
// own failure, and the next asker asks the system again, so that a name the
// name server comes to know a moment later (a name being moved, a resolver
// of a VPN, a router before its line is up) is reached at the next GET. An
// IP address is its own answer.
//
// The lookup runs on a thread of its own, which ends when the system
// answers, however long that takes, and keeps the addresses found then even
// if nobody waits for them any longer. The calling thread waits at most
// timeoutMs (above 0) in a local event loop (a QCoreApplication must exist),
// so its windows stay painted; the program's quit ends the wait at once, and
// an exception thrown by a handler that ran in the wait reaches the caller.
// Nothing the lookup's thread touches is ever destroyed but an asker's own
// place for its answer, which the asker takes back from the lookup before it
// goes, so a process that ends during a lookup neither waits for it nor
// meets it.
LookupAnswer lookUp(const QString& host, int timeoutMs);

// Test seam: how long an answer is kept, in milliseconds (60 s unless a test
// sets it). The seams' reset also forgets every answer.
void setLookupAgeForTests(int ms);

} // namespace tvn::net
