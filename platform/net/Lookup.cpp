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

// What one lookup told: the addresses found, or why none were.
struct Told {
    bool found = false;
    std::vector<std::string> addresses;
    std::string why;
};

// One asker waiting for the running lookup: the lookup hands it its own
// answer before its loop is told, so that a lookup begun by another asker
// meanwhile does not stand in for the one it waited for.
struct Waiter {
    QEventLoop* loop = nullptr;
    bool answered = false;
    Told told;
};

// One name: the addresses last found for it, and whether a lookup of it runs.
struct Entry {
    bool running = false;
    // The addresses below serve the askers of their age. A failure is never
    // kept: it answers only the askers that waited for it.
    bool kept = false;
    Clock::time_point foundAt;
    std::vector<std::string> addresses;
    // The askers that wait for the running lookup; each takes itself out
    // before its loop goes.
    std::vector<Waiter*> waiters;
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

// Asks the system for name, on the thread the lookup runs on, keeps the
// addresses found for every asker of their age, and hands each waiting asker
// the answer, found or not, before its loop is told.
void askTheSystem(const std::string& name)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int code = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    const int systemError = errno;
    Told told;
    if (code == 0) {
        for (const addrinfo* a = list; a; a = a->ai_next) {
            char text[NI_MAXHOST];
            if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
                continue;
            if (std::find(told.addresses.begin(), told.addresses.end(), text) == told.addresses.end())
                told.addresses.emplace_back(text);
        }
        ::freeaddrinfo(list);
    }
    told.found = !told.addresses.empty();
    if (!told.found)
        told.why = code == EAI_SYSTEM ? std::strerror(systemError) : ::gai_strerror(code ? code : EAI_NONAME);

    Book& b = book();
    const std::lock_guard lock(b.mutex);
    Entry& e = b.entries[name];
    e.running = false;
    e.kept = told.found;
    e.foundAt = Clock::now();
    e.addresses = told.addresses;
    for (Waiter* w : e.waiters) {
        w->answered = true;
        w->told = told;
        QMetaObject::invokeMethod(w->loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    e.waiters.clear();
}

LookupAnswer answerOf(const Told& told)
{
    LookupAnswer a;
    a.end = told.found ? LookupAnswer::End::Found : LookupAnswer::End::NotFound;
    for (const std::string& address : told.addresses)
        a.addresses << QByteArray::fromStdString(address);
    a.why = QString::fromLocal8Bit(told.why.c_str());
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
    Waiter waiter;
    waiter.loop = &loop;
    {
        const std::lock_guard lock(b.mutex);
        Entry& e = b.entries[name];
        const auto age = std::chrono::milliseconds(b.ageMs.load());
        if (!e.running && e.kept && Clock::now() - e.foundAt < age)
            return answerOf(Told { true, e.addresses, {} });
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
        }
        e.waiters.push_back(&waiter);
    }
    // Whatever ends the wait, the lookup no longer tells this asker.
    struct Leave {
        Book& b;
        const std::string& name;
        Waiter* waiter;
        ~Leave()
        {
            const std::lock_guard lock(b.mutex);
            const auto e = b.entries.find(name);
            if (e == b.entries.end())
                return;
            std::vector<Waiter*>& w = e->second.waiters;
            w.erase(std::remove(w.begin(), w.end(), waiter), w.end());
        }
    } leave { b, name, &waiter };

    bool timedOut = false;
    QTimer::singleShot(timeoutMs, Qt::PreciseTimer, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    const std::lock_guard lock(b.mutex);
    if (waiter.answered)
        return answerOf(waiter.told);
    answer.end = timedOut ? LookupAnswer::End::TimedOut : LookupAnswer::End::Quit;
    return answer;
}

void setLookupAgeForTests(int ms)
{
    book().ageMs = ms;
}

} // namespace tvn::net
