#include "platform/net/Http.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <vector>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

using tvn::test::readFile;

namespace {

using Response = LocalHttpServer::Response;

// A body its server encoded although the request asked for it as sent.
struct EncodedBody {
    const char* name;
    Response response;
    const char* error; // nullptr: decoded whole; else what the failure tells
};

// body as servers send it encoded, sound and damaged. Each row is served
// under "/encoded/<row>".
std::vector<EncodedBody> encodedBodies(const QByteArray& body)
{
    const auto encoded = [](const QByteArray& bytes, const QByteArray& encoding) {
        return Response { .body = bytes, .contentEncoding = encoding };
    };
    const QByteArray gzip = LocalHttpServer::gzip(body);
    const QByteArray zlib = LocalHttpServer::zlib(body);
    QByteArray crcAltered = gzip;
    crcAltered[crcAltered.size() - 8] ^= 0x01; // the trailer is the CRC-32, then the length
    QByteArray adlerAltered = zlib;
    adlerAltered[adlerAltered.size() - 1] ^= 0x01;
    return {
        { "gzip", encoded(gzip, "gzip"), nullptr },
        { "x-gzip", encoded(gzip, "x-gzip"), nullptr },
        { "deflate in the zlib format", encoded(zlib, "deflate"), nullptr },
        { "raw deflate", encoded(LocalHttpServer::rawDeflate(body), "Deflate"), nullptr },
        { "brotli", encoded(body, "br"), "受信したデータの圧縮形式 (br) には対応していません" },
        { "gzip with its CRC altered", encoded(crcAltered, "gzip"), "受信したデータが壊れています (gzip)" },
        { "deflate with its Adler-32 altered", encoded(adlerAltered, "deflate"),
            "受信したデータが壊れています (deflate)" },
        // Announced with the length actually sent: only the stream shows the cut.
        { "gzip stream cut at half", encoded(gzip.left(gzip.size() / 2), "gzip"),
            "受信したデータが壊れています (gzip)" },
        { "bytes after the end of the stream", encoded(zlib + "tail", "deflate"),
            "受信したデータが壊れています (deflate)" },
    };
}

QString encodedPath(std::size_t row)
{
    return QStringLiteral("/encoded/%1").arg(row);
}

std::vector<EncodedBody> serveEncoded(LocalHttpServer& server, const QByteArray& body)
{
    std::vector<EncodedBody> rows = encodedBodies(body);
    for (std::size_t i = 0; i < rows.size(); ++i)
        server.set(encodedPath(i), rows[i].response);
    return rows;
}

TEST(Http, GetAnswersTheBodyOnlyForACompleteSuccess)
{
    LocalHttpServer server;
    const QByteArray text("v5.00.10\nline\n");
    server.set(QStringLiteral("/ok"), text);
    server.set(QStringLiteral("/cut"), Response { 200, QByteArray(4000, 'x'), true });
    server.set(QStringLiteral("/silent"), Response { 200, {}, false, true });
    server.set(QStringLiteral("/gzip-cut"),
        Response { .body = LocalHttpServer::gzip(QByteArray(4000, 'x')),
            .cutShort = true,
            .contentEncoding = "gzip" });
    const std::vector<EncodedBody> encoded = serveEncoded(server, text);

    const net::HttpResult ok = net::httpGet(QUrl(server.url(QStringLiteral("/ok"))), 5000);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, text);

    // A body the server encoded anyway answers what it stands for, or fails.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const EncodedBody& e = encoded[i];
        const net::HttpResult r = net::httpGet(QUrl(server.url(encodedPath(i))), 5000);
        EXPECT_EQ(r.ok, e.error == nullptr) << e.name;
        EXPECT_EQ(r.status, 200) << e.name;
        if (e.error)
            EXPECT_EQ(r.error, QString::fromUtf8(e.error)) << e.name;
        else
            EXPECT_EQ(r.body, text) << e.name;
    }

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
    EXPECT_EQ(server.requested().size(), qsizetype(encoded.size()) + 5);
}

TEST(Http, DownloadReplacesTheFileOnlyWithACompleteBody)
{
    TempDir dir;
    LocalHttpServer server;
    // Varied enough that its compressed forms arrive in several pieces.
    QByteArray body;
    for (quint32 x = 1; body.size() < 300000; x = x * 1103515245u + 12345u)
        body += char('a' + (x >> 16) % 26);
    server.set(QStringLiteral("/file"), body);
    server.set(QStringLiteral("/cut"), Response { 200, body, true });
    server.set(QStringLiteral("/gzip-cut"),
        Response { .body = LocalHttpServer::gzip(body), .cutShort = true, .contentEncoding = "gzip" });
    const std::vector<EncodedBody> encoded = serveEncoded(server, body);
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";

    ASSERT_TRUE(net::downloadToFile(QUrl(server.url(QStringLiteral("/file"))), target, 5000));
    EXPECT_EQ(readFile(target), body);

    // A body the server encoded although asked for as sent is stored decoded
    // and whole; a damaged one, or one of an encoding not understood, keeps
    // the old file.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const EncodedBody& e = encoded[i];
        writeFile(target, old);
        QString error;
        EXPECT_EQ(net::downloadToFile(QUrl(server.url(encodedPath(i))), target, 5000, &error), !e.error)
            << e.name;
        EXPECT_EQ(error, e.error ? QString::fromUtf8(e.error) : QString()) << e.name;
        EXPECT_EQ(readFile(target), e.error ? old : body) << e.name;
        EXPECT_EQ(namesIn(dir.path()), QStringList { QStringLiteral("got.bin") }) << e.name;
    }

    // A body cut short of its announced length is told as cut, also when the
    // server compressed it although the request asked for it as sent.
    writeFile(target, old);
    for (const QString& path : { QStringLiteral("/cut"), QStringLiteral("/gzip-cut") }) {
        QString error;
        EXPECT_FALSE(net::downloadToFile(QUrl(server.url(path)), target, 5000, &error)) << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("途中で切れています"))) << error.toStdString();
    }
    EXPECT_FALSE(net::downloadToFile(QUrl(server.url(QStringLiteral("/none"))), target, 5000));
    EXPECT_EQ(readFile(target), old);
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
