// Usage: tvn_net_child <address> <limit ms> wait|quit|throw [moment ms]
//        tvn_net_child <address> series <answers kept ms> <step>...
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

#include "platform/net/Http.h"
#include "platform/net/Lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace {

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
        std::cout << "get" << ++gets << ' ' << clock.elapsed() << ' '
                  << (r.ok ? "ok " + r.body.toStdString() : "error " + r.error.toStdString()) << std::endl;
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
            outcome = r.ok ? "ok " + r.body.toStdString() : "error " + r.error.toStdString();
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
