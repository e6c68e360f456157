// Usage: tvn_net_child <address> <limit ms> wait|quit|throw [moment ms]
//        tvn_net_child <address> series <answers kept ms> <step>...
//        tvn_net_child <address> pair <block at ms> <block for ms>
//
// One GET in a second process, for the tests of a name lookup that hangs:
// they preload a slow lookup into this program. The GET runs in the
// program's event loop, beside a timer that ticks every 50 ms; with "quit"
// the program quits, with "throw" a handler throws, the moment given into
// the wait. Prints, each on a line of its own:
//   took <milliseconds the GET took>
//   after <milliseconds from the quit or the throw to the GET's return>
//   gap <the longest milliseconds the event loop went unturned during the GET>
//   error <the GET's error> | ok <the body> | caught <what the handler threw>
//
// With "series", the lookup keeps its answers as long as given, and the
// program makes one GET after another, each step a GET within the limit it
// names or, "+" and milliseconds, a pause in the event loop; for the n-th GET
// it prints
//   get<n> <milliseconds it took> ok <the body> | error <the GET's error>
//
// With "pair", two threads ask at once, each a GET within 5 s: the
// program's own thread one GET and, as soon as it ends, another; a thread
// of its own one GET, its event loop held (the thread asleep in a handler)
// from the first moment given for the second's milliseconds, so that an
// answer reaches it after the first thread began its next GET. Prints
//   first1 | first2 | second <milliseconds it took> ok <the body> | error <the GET's error>

#include "platform/net/Http.h"
#include "platform/net/Lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::string outcomeOf(const tvn::net::HttpResult& r)
{
    return r.ok ? "ok " + r.body.toStdString() : "error " + r.error.toStdString();
}

int pair(const QUrl& url, int blockAtMs, int blockForMs)
{
    using namespace tvn;
    std::string second;
    std::unique_ptr<QThread> other(QThread::create([&] {
        QTimer::singleShot(blockAtMs, [blockForMs] { QThread::msleep(blockForMs); });
        QElapsedTimer clock;
        clock.start();
        const net::HttpResult r = net::httpGet(url, 5000, 1024 * 1024);
        second = std::to_string(clock.elapsed()) + ' ' + outcomeOf(r);
    }));
    other->start();
    for (const char* word : { "first1", "first2" }) {
        QElapsedTimer clock;
        clock.start();
        const net::HttpResult r = net::httpGet(url, 5000, 1024 * 1024);
        std::cout << word << ' ' << clock.elapsed() << ' ' << outcomeOf(r) << std::endl;
    }
    other->wait();
    std::cout << "second " << second << std::endl;
    return 0;
}

int series(const QUrl& url, int argc, char** argv)
{
    using namespace tvn;
    net::setLookupAgeForTests(std::atoi(argv[3]));
    int gets = 0;
    for (int i = 4; i < argc; ++i) {
        if (argv[i][0] == '+') {
            QEventLoop pause;
            QTimer::singleShot(std::atoi(argv[i] + 1), &pause, &QEventLoop::quit);
            pause.exec();
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        const net::HttpResult r = net::httpGet(url, std::atoi(argv[i]), 1024 * 1024);
        std::cout << "get" << ++gets << ' ' << clock.elapsed() << ' ' << outcomeOf(r) << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    using namespace tvn;
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    if (QByteArray(argv[2]) == "series")
        return series(url, argc, argv);
    if (QByteArray(argv[2]) == "pair" && argc == 5)
        return pair(url, std::atoi(argv[3]), std::atoi(argv[4]));
    const int limitMs = std::atoi(argv[2]);
    const QByteArray what = argv[3];
    const int momentMs = argc > 4 ? std::atoi(argv[4]) : 0;

    QElapsedTimer clock; // from the GET's start
    qint64 lastTurn = 0;
    qint64 gap = 0;
    QTimer ticks;
    ticks.setInterval(50);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        gap = std::max(gap, now - lastTurn);
        lastTurn = now;
    });
    qint64 eventAt = -1;
    QTimer::singleShot(0, [&] {
        clock.start();
        ticks.start();
        if (what == "quit") {
            QTimer::singleShot(momentMs, [&] {
                eventAt = clock.elapsed();
                QCoreApplication::quit();
            });
        } else if (what == "throw") {
            QTimer::singleShot(momentMs, [&] {
                eventAt = clock.elapsed();
                throw std::runtime_error("a handler failed");
            });
        }
        std::string outcome;
        try {
            const net::HttpResult r = net::httpGet(url, limitMs, 1024 * 1024);
            outcome = outcomeOf(r);
        } catch (const std::runtime_error& e) {
            outcome = std::string("caught ") + e.what();
        }
        const qint64 took = clock.elapsed();
        gap = std::max(gap, took - lastTurn);
        ticks.stop();
        std::cout << "took " << took << '\n';
        if (eventAt >= 0)
            std::cout << "after " << took - eventAt << '\n';
        std::cout << "gap " << gap << '\n' << outcome << std::endl;
        QCoreApplication::quit();
    });
    return app.exec();
}
