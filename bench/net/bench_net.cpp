// The cost of small GETs with no proxy, as the update check and the
// information page make them: a version file of a few dozen bytes from a
// server on this computer. The server runs in a process of its own (this
// program started again with --serve), so that what is measured, by time
// or by an instruction count, is the GETs' side alone.
//
//   bench_net                  the GETs timed (Google Benchmark)
//   bench_net --gets N         exactly N GETs, then the end: for counting
//                              instructions (valgrind --tool=callgrind), where
//                              N = 0 counts the program's own start and end
//   bench_net --serve          the server: prints its port, answers until killed

#include "bench/BenchMode.h"
#include "platform/net/Http.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr char kBody[] = "v5.00.10\nTavenna 5.00.10 (2026-12-01)\n";

// Answers every request on a connection of its own with kBody, and closes.
int serve()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(qsizetype(sizeof kBody - 1)) + "\r\nConnection: close\r\n\r\n" + kBody;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reply] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    });
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The server process, started once and ended with the program.
class Server {
public:
    Server()
    {
        process_.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--serve") });
        if (process_.waitForReadyRead(10000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~Server()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(port_)); }
    bool up() const { return port_ > 0; }

private:
    QProcess process_;
    int port_ = 0;
};

Server& server()
{
    static Server s;
    return s;
}

bool get()
{
    const tvn::net::HttpResult r = tvn::net::httpGet(server().url(), 5000, 1024 * 1024);
    return r.ok && r.body == kBody;
}

void BM_SmallGetWithoutProxy(benchmark::State& state)
{
    if (!server().up()) {
        state.SkipWithError("the server did not start");
        return;
    }
    for (auto _ : state) {
        if (!get()) {
            state.SkipWithError("a GET failed");
            return;
        }
    }
}
BENCHMARK(BM_SmallGetWithoutProxy)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--serve")))
        return serve();
    // No proxy of the environment takes part.
    for (const char* name : { "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY" })
        qunsetenv(name);
    if (const qsizetype at = args.indexOf(QStringLiteral("--gets")); at >= 0) {
        const int n = args.value(at + 1).toInt();
        if (!server().up())
            return 1;
        for (int i = 0; i < n; ++i) {
            if (!get())
                return 1;
        }
        return 0;
    }
    return tvn::bench::RunBenchmarks(argc, argv);
}
