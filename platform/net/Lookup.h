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
// IPv4 and IPv6), kept as Qt's network layer kept its lookups: an answer
// serves every asker of the next minute, and a name is asked of the system
// by one lookup at a time, which a second asker waits for. Qt's layer kept
// only the addresses found; the name server's definite answer that a name
// does not exist (EAI_NONAME) is kept here too, so that the GETs after it
// (the check's, the page's) do not each ask again for a name that is not
// there. Any other failure may pass (EAI_AGAIN, the name server's "try
// again"; EAI_FAIL; EAI_SYSTEM; EAI_MEMORY): it answers only the askers who
// waited for that lookup, and the next asker asks the system again. An IP
// address is its own answer.
//
// The lookup runs on a thread of its own, which ends when the system
// answers, however long that takes, and keeps the answer then even if
// nobody waits for it any longer. The calling thread waits at most
// timeoutMs (above 0) in a local event loop (a QCoreApplication must exist),
// so its windows stay painted; the program's quit ends the wait at once, and
// an exception thrown by a handler that ran in the wait reaches the caller.
// Nothing the lookup's thread touches is ever destroyed, so a process that
// ends during a lookup neither waits for it nor meets it.
LookupAnswer lookUp(const QString& host, int timeoutMs);

// Test seam: how long an answer is kept, in milliseconds (60 s unless a test
// sets it). The seams' reset also forgets every answer.
void setLookupAgeForTests(int ms);

} // namespace tvn::net
