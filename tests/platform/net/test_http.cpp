#include "platform/net/Http.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

using tvn::test::readFile;

namespace {

TEST(Http, GetAnswersTheBodyOnlyForACompleteSuccess)
{
    LocalHttpServer server;
    server.set(QStringLiteral("/ok"), QByteArray("v5.00.10\nline\n"));
    server.set(QStringLiteral("/cut"), LocalHttpServer::Response { 200, QByteArray(4000, 'x'), true });
    server.set(QStringLiteral("/silent"), LocalHttpServer::Response { 200, {}, false, true });
    server.set(QStringLiteral("/gzip-cut"),
        LocalHttpServer::Response { .body = QByteArray(4000, 'x'), .cutShort = true, .gzip = true });

    const net::HttpResult ok = net::httpGet(QUrl(server.url(QStringLiteral("/ok"))), 5000);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, QByteArray("v5.00.10\nline\n"));

    const struct {
        const char* name;
        QString url;
        int timeoutMs;
        int status;
    } failures[] = {
        { "not found", server.url(QStringLiteral("/missing")), 5000, 404 },
        { "connection cut", server.url(QStringLiteral("/cut")), 5000, 200 },
        { "compressed body cut", server.url(QStringLiteral("/gzip-cut")), 5000, 200 },
        { "no answer", server.url(QStringLiteral("/silent")), 300, 0 },
        { "no host", QStringLiteral("http:///pub/x.txt"), 5000, 0 },
        { "other scheme", QStringLiteral("file:///etc/passwd"), 5000, 0 },
    };
    for (const auto& f : failures) {
        const net::HttpResult r = net::httpGet(QUrl(f.url), f.timeoutMs);
        EXPECT_FALSE(r.ok) << f.name;
        EXPECT_EQ(r.status, f.status) << f.name;
        EXPECT_FALSE(r.error.isEmpty()) << f.name;
    }
    // The requests without a usable address never reached the network.
    EXPECT_EQ(server.requested().size(), 5);
}

TEST(Http, DownloadReplacesTheFileOnlyWithACompleteBody)
{
    TempDir dir;
    LocalHttpServer server;
    const QByteArray body(100000, 'u');
    server.set(QStringLiteral("/file"), body);
    server.set(QStringLiteral("/cut"), LocalHttpServer::Response { 200, body, true });
    server.set(QStringLiteral("/gzip-cut"),
        LocalHttpServer::Response { .body = body, .cutShort = true, .gzip = true });
    const QString target = dir.file(QStringLiteral("got.bin"));

    ASSERT_TRUE(net::downloadToFile(QUrl(server.url(QStringLiteral("/file"))), target, 5000));
    EXPECT_EQ(readFile(target), body);

    // A body cut short of its announced length is told as cut, also when the
    // server compressed it although the request asked for it as sent.
    for (const QString& path : { QStringLiteral("/cut"), QStringLiteral("/gzip-cut") }) {
        QString error;
        EXPECT_FALSE(net::downloadToFile(QUrl(server.url(path)), target, 5000, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("途中で切れています"))) << error.toStdString();
    }
    EXPECT_FALSE(net::downloadToFile(QUrl(server.url(QStringLiteral("/none"))), target, 5000));
    EXPECT_EQ(readFile(target), body);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("got.bin") });
}

TEST(Http, ADownloadOntoAFullDiskFailsAndKeepsTheOldFile)
{
    TempDir dir;
    LocalHttpServer server;
    server.set(QStringLiteral("/file"), QByteArray(100000, 'n'));
    const QString target = dir.file(QStringLiteral("got.bin"));
    writeFile(target, "the updater of last month");
    const QString noSpace = noSpaceText();
    for (const auto& [name, fault] : fullDiskFaults()) {
        SCOPED_TRACE(name);
        WriteFaultScope full(fault);
        QString error;
        EXPECT_FALSE(net::downloadToFile(QUrl(server.url(QStringLiteral("/file"))), target, 5000, &error));
        EXPECT_TRUE(error.contains(noSpace)) << error.toStdString();
        EXPECT_EQ(readFile(target), "the updater of last month");
        EXPECT_EQ(namesIn(dir.path()), QStringList { QStringLiteral("got.bin") });
    }
}

TEST(Http, ResolverAndConnectionProbeCanBeReplaced)
{
    EXPECT_TRUE(net::resolveIPv4(QString()).isEmpty());
    EXPECT_EQ(net::resolveIPv4(QStringLiteral("127.0.0.1")), QStringList { QStringLiteral("127.0.0.1") });

    net::setResolverForTests([](const QString& host) {
        return host == QLatin1String("update.test") ? QStringList { QStringLiteral("127.0.0.1") }
                                                    : QStringList {};
    });
    net::setConnectionProbeForTests([] { return false; });
    EXPECT_EQ(net::resolveIPv4(QStringLiteral("update.test")), QStringList { QStringLiteral("127.0.0.1") });
    EXPECT_TRUE(net::resolveIPv4(QStringLiteral("other.test")).isEmpty());
    EXPECT_FALSE(net::isConnected());
}

} // namespace
