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
    // address without brackets.
    QList<QByteArray> addresses;
    QString why;
};

// The addresses of host as the system's resolver gives them (one getaddrinfo,
// IPv4 and IPv6), kept as Qt's network layer kept its lookups: an answer
// serves every asker of the next minute, and a name is asked of the system
// by one lookup at a time, which a second asker waits for. Qt's layer kept
// only the addresses found; a name not found is kept here too, so that the
// GETs after a failed lookup (the check's, the page's) do not each wait for
// a name server that does not answer. An IP address is its own answer.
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
