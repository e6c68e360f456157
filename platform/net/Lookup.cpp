#include "platform/net/Lookup.h"

#include "platform/types/Seams.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>

namespace tvn::net {

namespace {

using Clock = std::chrono::steady_clock;

// Qt's network layer kept a lookup's answer a minute.
constexpr int kAgeMs = 60'000;

// One name: its last answer, and whether a lookup of it runs.
struct Entry {
    bool running = false;
    bool answered = false; // the answer below is the last lookup's
    Clock::time_point answeredAt;
    // The answer serves the askers of its age: addresses found, or the name
    // server's word that the name does not exist. A failure that may pass
    // (no answer from the name server, its "try again", a failure of this
    // computer) served only those who waited for it.
    bool kept = false;
    bool found = false;
    std::vector<std::string> addresses;
    std::string why;
    // The event loops that wait for the running lookup; each waiter takes
    // its own out before its loop goes.
    std::vector<QEventLoop*> waiters;
};

// The answers of this process and the lookups under way. Made once and never
// destroyed: a lookup's thread that ends while the process ends, after every
// static object went, finds it whole.
struct Book {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
    std::atomic<int> ageMs { kAgeMs };
};

Book& book()
{
    static Book* const b = new Book;
    return *b;
}

const SeamReset resetBook([] {
    Book& b = book();
    b.ageMs = kAgeMs;
    const std::lock_guard lock(b.mutex);
    for (auto i = b.entries.begin(); i != b.entries.end();) {
        if (i->second.running)
            ++i;
        else
            i = b.entries.erase(i);
    }
});

// Asks the system for name, on the thread the lookup runs on, and keeps the
// answer for every asker; the loops that wait for it are told.
void askTheSystem(const std::string& name)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int code = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    const int systemError = errno;
    std::vector<std::string> addresses;
    std::string why;
    if (code == 0) {
        for (const addrinfo* a = list; a; a = a->ai_next) {
            char text[NI_MAXHOST];
            if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
                continue;
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                addresses.emplace_back(text);
        }
        ::freeaddrinfo(list);
    }
    if (addresses.empty())
        why = code == EAI_SYSTEM ? std::strerror(systemError) : ::gai_strerror(code ? code : EAI_NONAME);

    Book& b = book();
    const std::lock_guard lock(b.mutex);
    Entry& e = b.entries[name];
    e.running = false;
    e.answered = true;
    e.answeredAt = Clock::now();
    e.found = !addresses.empty();
    e.kept = e.found || code == EAI_NONAME;
    e.addresses = std::move(addresses);
    e.why = std::move(why);
    for (QEventLoop* loop : e.waiters)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

LookupAnswer answerOf(const Entry& e)
{
    LookupAnswer a;
    a.end = e.found ? LookupAnswer::End::Found : LookupAnswer::End::NotFound;
    for (const std::string& address : e.addresses)
        a.addresses << QByteArray::fromStdString(address);
    a.why = QString::fromLocal8Bit(e.why.c_str());
    return a;
}

} // namespace

LookupAnswer lookUp(const QString& host, int timeoutMs)
{
    LookupAnswer answer;
    const QHostAddress ip(host);
    if (!ip.isNull()) {
        answer.end = LookupAnswer::End::Found;
        answer.addresses << ip.toString().toLatin1();
        return answer;
    }
    // The name as it goes to the system: a name of other letters in its
    // ASCII form, which QUrl::toAce leaves empty where it cannot be one.
    const std::string name = QUrl::toAce(host).toLower().toStdString();
    if (name.empty()) {
        answer.why = QString::fromLocal8Bit(::gai_strerror(EAI_NONAME));
        return answer;
    }

    Book& b = book();
    QEventLoop loop;
    {
        const std::lock_guard lock(b.mutex);
        Entry& e = b.entries[name];
        const auto age = std::chrono::milliseconds(b.ageMs.load());
        if (e.answered && !e.running && e.kept && Clock::now() - e.answeredAt < age)
            return answerOf(e);
        if (!e.running) {
            // A thread that nobody joins: the system's lookup cannot be cut
            // short, and neither a waiter's limit nor the program's end waits
            // for it.
            try {
                std::thread(askTheSystem, name).detach();
            } catch (const std::system_error& error) {
                answer.why = QString::fromLocal8Bit(error.what());
                return answer;
            }
            e.running = true;
            e.answered = false;
        }
        e.waiters.push_back(&loop);
    }
    // Whatever ends the wait, the lookup no longer tells this loop.
    struct Leave {
        Book& b;
        const std::string& name;
        QEventLoop* loop;
        ~Leave()
        {
            const std::lock_guard lock(b.mutex);
            std::vector<QEventLoop*>& w = b.entries[name].waiters;
            w.erase(std::remove(w.begin(), w.end(), loop), w.end());
        }
    } leave { b, name, &loop };

    bool timedOut = false;
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    const std::lock_guard lock(b.mutex);
    const Entry& e = b.entries[name];
    if (e.answered && !e.running)
        return answerOf(e);
    answer.end = timedOut ? LookupAnswer::End::TimedOut : LookupAnswer::End::Quit;
    return answer;
}

void setLookupAgeForTests(int ms)
{
    book().ageMs = ms;
}

} // namespace tvn::net
