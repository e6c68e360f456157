#include "platform/net/Http.h"
#include "platform/net/Transfer.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/platform/net/ProxyRows.h"
#include "tests/platform/net/TestAuthority.h"
#include "tests/support/Files.h"
#include "tests/support/SlowLookup.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

using tvn::test::readFile;

namespace {

using Response = LocalHttpServer::Response;

constexpr qint64 kMiB = 1024 * 1024;
// A ceiling no body of these tests reaches but where it says so.
constexpr qint64 kRoomy = 64 * kMiB;

// target holds expected, and no file stands beside it: a download leaves
// no temporary file, whatever its end.
void expectAlone(const TempDir& dir, const QString& target, const QByteArray& expected)
{
    EXPECT_EQ(readFile(target), expected);
    EXPECT_EQ(namesIn(dir.path()), QStringList { QFileInfo(target).fileName() });
}

QString encodedPath(std::size_t row)
{
    return QStringLiteral("/encoded/%1").arg(row);
}

// Serves each row of encodedBodies(body) under "/encoded/<row>".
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
    server.set(QStringLiteral("/own-407"),
        Response { .raw = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Bearer\r\n"
                          "Content-Length: 0\r\n\r\n" });
    server.set(QStringLiteral("/own-407-trailer"),
        Response { .raw = "HTTP/1.1 407 Proxy Authentication Required\r\nTransfer-Encoding: chunked\r\n\r\n"
                          "4\r\nnone\r\n0\r\nHTTP/1.1 200 OK: still the trailer\r\n\r\n" });
    server.set(QStringLiteral("/gzip-cut"),
        Response { .body = LocalHttpServer::gzip(QByteArray(4000, 'x')),
            .cutShort = true,
            .contentEncoding = "gzip" });
    const std::vector<EncodedBody> encoded = serveEncoded(server, text);

    const net::HttpResult ok = net::httpGet(QUrl(server.url(QStringLiteral("/ok"))), 5000, kRoomy);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, text);

    // A body the server encoded anyway answers what it stands for, or fails.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const EncodedBody& e = encoded[i];
        const net::HttpResult r = net::httpGet(QUrl(server.url(encodedPath(i))), 5000, kRoomy);
        EXPECT_EQ(r.ok, e.error == nullptr) << e.name;
        EXPECT_EQ(r.status, 200) << e.name;
        if (e.error)
            EXPECT_EQ(r.error, QString::fromUtf8(e.error)) << e.name;
        else
            EXPECT_EQ(r.body, text) << e.name;
    }

    // A port nobody listens on.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* name;
        QString url;
        int timeoutMs;
        int status;
        const char* told; // how the error begins
    } failures[] = {
        { "not found", server.url(QStringLiteral("/missing")), 5000, 404, "HTTP 404" },
        // A server's own 407, with no proxy in use, asks for nothing the
        // program could give: it is only a status.
        { "a server's own 407", server.url(QStringLiteral("/own-407")), 5000, 407, "HTTP 407" },
        // Its trailer is no new reply, whatever its first line looks like.
        { "a server's own 407 whose chunked trailer begins as a status line does",
            server.url(QStringLiteral("/own-407-trailer")), 5000, 407, "HTTP 407" },
        { "connection cut", server.url(QStringLiteral("/cut")), 5000, 200,
            "受信したデータが途中で切れています (2,000 / 4,000 バイト)" },
        { "compressed body cut", server.url(QStringLiteral("/gzip-cut")), 5000, 200,
            "受信したデータが途中で切れています" },
        { "no answer", server.url(QStringLiteral("/silent")), 300, 0, "応答がありません (300 ミリ秒)" },
        { "nobody listening", refused, 5000, 0, "サーバー '127.0.0.1' に接続できません (" },
        { "no host", QStringLiteral("http:///pub/x.txt"), 5000, 0, "アドレスが正しくありません" },
        { "other scheme", QStringLiteral("file:///etc/passwd"), 5000, 0, "アドレスが正しくありません" },
    };
    for (const auto& f : failures) {
        const net::HttpResult r = net::httpGet(QUrl(f.url), f.timeoutMs, kRoomy);
        EXPECT_FALSE(r.ok) << f.name;
        EXPECT_EQ(r.status, f.status) << f.name;
        EXPECT_TRUE(r.error.startsWith(QString::fromUtf8(f.told))) << f.name << ": " << r.error.toStdString();
    }
    // The requests without a usable address never reached the network.
    EXPECT_EQ(server.requested().size(), qsizetype(encoded.size()) + 7);
}

TEST(Http, DownloadReplacesTheFileOnlyWithACompleteBody)
{
    TempDir dir;
    LocalHttpServer server;
    const QByteArray body = LocalHttpServer::letters(300000);
    server.set(QStringLiteral("/file"), body);
    server.set(QStringLiteral("/cut"), Response { 200, body, true });
    server.set(QStringLiteral("/gzip-cut"),
        Response { .body = LocalHttpServer::gzip(body), .cutShort = true, .contentEncoding = "gzip" });
    const std::vector<EncodedBody> encoded = serveEncoded(server, body);
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";

    ASSERT_TRUE(net::downloadToFile(QUrl(server.url(QStringLiteral("/file"))), target, 5000, kRoomy));
    EXPECT_EQ(readFile(target), body);

    // A body the server encoded although asked for as sent is stored decoded
    // and whole; a damaged one, or one of an encoding not understood, keeps
    // the old file.
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const EncodedBody& e = encoded[i];
        writeFile(target, old);
        QString error;
        EXPECT_EQ(
            net::downloadToFile(QUrl(server.url(encodedPath(i))), target, 5000, kRoomy, &error), !e.error)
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
        EXPECT_FALSE(net::downloadToFile(QUrl(server.url(path)), target, 5000, kRoomy, &error))
            << path.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("途中で切れています"))) << error.toStdString();
    }
    EXPECT_FALSE(net::downloadToFile(QUrl(server.url(QStringLiteral("/none"))), target, 5000, kRoomy));
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("got.bin") });
}

// Ceilings of the decoded body, and bombs: a compressed body that decodes to
// more than 40 times its size past 10 MiB.
TEST(Http, ABodyPastItsCeilingIsRefusedAndTheOldFileKept)
{
    TempDir dir;
    LocalHttpServer server;
    const QByteArray small = LocalHttpServer::letters(100000);
    // Past 10 MiB decoded, at some 1.6 to one: no bomb.
    const QByteArray large = LocalHttpServer::letters(12 * kMiB);
    const QByteArray bomb = LocalHttpServer::gzipWithZeros({}, 64 * kMiB);
    // Under 10 MiB decoded, a sound body may compress far past forty to one.
    QByteArray page;
    while (page.size() < 6 * kMiB)
        page += "<tr><td class=\"day\">お知らせ</td><td class=\"text\">更新のご案内</td></tr>\n";
    const QByteArray pageGzip = LocalHttpServer::gzip(page);
    ASSERT_GT(page.size(), 40 * pageGzip.size());
    const QString tooLarge = QStringLiteral("受信したデータが大きすぎます (上限 %1 バイト)");
    const struct {
        const char* name;
        Response response;
        qint64 maxBytes;
        QByteArray decoded; // what a success holds
        QString error; // "" for a success
    } cases[] = {
        { "as sent, at its ceiling", Response { .body = small }, small.size(), small, {} },
        { "as sent, a byte past its ceiling", Response { .body = small }, small.size() - 1, {},
            tooLarge.arg(QStringLiteral("99,999")) },
        { "as sent in chunks, a byte past its ceiling", Response { .body = small, .chunkSize = 4096 },
            small.size() - 1, {}, tooLarge.arg(QStringLiteral("99,999")) },
        { "gzip, at its ceiling",
            Response { .body = LocalHttpServer::gzip(small), .contentEncoding = "gzip" }, small.size(), small,
            {} },
        { "gzip, a byte past its ceiling",
            Response { .body = LocalHttpServer::gzip(small), .contentEncoding = "gzip" }, small.size() - 1,
            {}, tooLarge.arg(QStringLiteral("99,999")) },
        { "gzip past 10 MiB at a low ratio",
            Response { .body = LocalHttpServer::gzip(large), .contentEncoding = "gzip" }, kRoomy, large, {} },
        { "gzip under 10 MiB at more than forty to one",
            Response { .body = pageGzip, .contentEncoding = "gzip" }, kRoomy, page, {} },
        { "gzip far past its ceiling", Response { .body = bomb, .contentEncoding = "gzip" }, 4 * kMiB, {},
            tooLarge.arg(QStringLiteral("4,194,304")) },
        { "a bomb under a roomy ceiling", Response { .body = bomb, .contentEncoding = "gzip" }, 1024 * kMiB,
            {}, QStringLiteral("bomb") },
    };
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(QStringLiteral("/body"), c.response);
        const QUrl url(server.url(QStringLiteral("/body")));
        const auto expectError = [&](const QString& error) {
            if (c.error == QLatin1String("bomb")) {
                // Stopped as soon as the ratio passed forty past 10 MiB.
                EXPECT_TRUE(error.startsWith(QStringLiteral("受信したデータが大きすぎます (")))
                    << error.toStdString();
                EXPECT_GT(BombStoppedAt(error), kBombFloor) << error.toStdString();
                EXPECT_LE(BombStoppedAt(error), kBombStoppedWithin);
            } else {
                EXPECT_EQ(error, c.error);
            }
        };
        const net::HttpResult r = net::httpGet(url, 5000, c.maxBytes);
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.body, c.decoded);
        if (!c.error.isEmpty())
            expectError(r.error);

        writeFile(target, old);
        QString error;
        EXPECT_EQ(net::downloadToFile(url, target, 5000, c.maxBytes, &error), c.error.isEmpty());
        if (!c.error.isEmpty())
            expectError(error);
        expectAlone(dir, target, c.error.isEmpty() ? c.decoded : old);
    }
}

// The chunked framing shows a body cut short when no length was announced:
// with the last chunk missing, a body of whole chunks (a gzip stream among
// them, whose own end came) is not taken whole, not once in a hundred runs.
TEST(Http, AChunkedBodyCutBeforeItsLastChunkIsAFailureEveryTime)
{
    TempDir dir;
    LocalHttpServer server;
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    writeFile(target, old);
    for (const ChunkedCut& c : chunkedCuts(LocalHttpServer::letters(20000))) {
        SCOPED_TRACE(c.name);
        server.set(QStringLiteral("/cut"), c.response);
        const QUrl url(server.url(QStringLiteral("/cut")));
        int taken = 0;
        for (int run = 0; run < 100; ++run) {
            const net::HttpResult r = net::httpGet(url, 5000, kRoomy);
            QString error;
            const bool downloaded = net::downloadToFile(url, target, 5000, kRoomy, &error);
            taken += int(r.ok) + int(downloaded);
            if (run == 0) {
                EXPECT_TRUE(r.error.startsWith(QStringLiteral("受信したデータが途中で切れています")))
                    << r.error.toStdString();
                EXPECT_EQ(error, r.error);
            }
        }
        EXPECT_EQ(taken, 0);
        expectAlone(dir, target, old);
    }
}

// The address Qt's proxy factory names for url, "" for none.
QString proxyQtNames(const QString& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(url)));
    if (proxies.isEmpty()
        || (proxies.first().type() != QNetworkProxy::HttpProxy
            && proxies.first().type() != QNetworkProxy::Socks5Proxy))
        return {};
    return QStringLiteral("%1:%2").arg(proxies.first().hostName()).arg(proxies.first().port());
}

// The proxy is the one Qt's proxy factory names, and only that one: a
// request goes through the proxy that the environment or the application
// names when Qt takes it, also where no_proxy of the environment would make
// another program go direct, and straight to 127.0.0.1, which Qt never
// proxies. A proxy named by its IPv6 address is reached at that address and
// shown as "[address]:port". A SOCKS proxy is handed the server's name,
// which nothing here looks up (update.test is known to no name server).
TEST(Http, TheProxyIsTheOneQtWouldTake)
{
    LocalHttpServer server;
    LocalHttpServer v6 { QHostAddress(QHostAddress::LocalHostIPv6) };
    SocksProxy socks(server.port());
    ASSERT_EQ(v6.hostPort(), QStringLiteral("[::1]:%1").arg(v6.port()));
    for (const ProxyChoice& c : proxyChoices(server, v6, socks)) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        c.apply();
        EXPECT_EQ(proxyQtNames(c.url), c.proxyNamed);
        const net::HttpResult r = net::httpGet(QUrl(c.url), 5000, kRoomy);
        if (r.ok) {
            EXPECT_EQ(QString::fromUtf8(r.body), c.outcome);
        } else {
            EXPECT_TRUE(r.error.startsWith(c.outcome)) << r.error.toStdString();
        }
    }
    EXPECT_EQ(socks.hosts(), QList<QByteArray> { "update.test" });
}

// A proxy that asks for a sign-in is told nothing before it asks, and then
// only in a scheme it asks for: the password in Basic, Digest or NTLM, and
// in Negotiate the Kerberos ticket, of which this machine holds none. A
// refusal is a failed GET told as the proxy's, the old file kept: a password
// refused, a user and password asked for where none is named, or a sign-in
// asked for in schemes that nothing here answers, named as the proxy sent
// them. A challenge folded onto next lines is answered as one on a line;
// one libcurl cannot read (Digest's nonce on a folded line) is told so,
// with no password sent, and so is NTLM dropped after its first message,
// which holds none.
TEST(Http, AProxyHearsThePasswordOnlyWhenItAsksAndInItsScheme)
{
    TempDir dir;
    LocalHttpServer proxy;
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the version file of last month";
    const QByteArray language = "Accept-Language: " + net::acceptLanguage(QLocale::system());
    std::vector<ProxyPassword> rows = proxyPasswords(proxy);
    for (ProxyPassword& c : proxyChallengeForms(proxy))
        rows.push_back(std::move(c));
    // NTLM dropped by a proxy that closes after each 407: on each new
    // connection libcurl would send the first message again, thousands of
    // times until its room for headers ran out (Qt's layer too, without
    // end, so that the tables it is compared on leave this row out).
    ProxyPassword closing = ntlmDropped(proxy.hostPort());
    closing.name += ", the connection closed after each 407";
    closing.keepAlive = false;
    rows.push_back(std::move(closing));
    for (const ProxyPassword& c : rows) {
        SCOPED_TRACE(c.name);
        const QString remote = c.url();
        const ProxySettingsScope scope;
        c.apply(proxy);
        // The GET's first request carries no credentials; the proxy hears
        // them at most once, in the scheme of the row, in the last request
        // (NTLM's first message, before, holds none).
        const auto expectAskedFirst = [&](qsizetype before) {
            const QList<QByteArray> heads = proxy.heads().mid(before);
            ASSERT_EQ(heads.size(), c.requests);
            EXPECT_FALSE(heads[0].contains("Proxy-Authorization")) << heads[0].toStdString();
            const auto carrying = std::count_if(heads.begin(), heads.end(), [](const QByteArray& head) {
                return head.contains("Proxy-Authorization")
                    && !head.contains(
                        "Proxy-Authorization: NTLM " + QByteArray("NTLMSSP\0\x01", 9).toBase64());
            });
            EXPECT_EQ(carrying, c.heard.isEmpty() ? 0 : 1);
            if (!c.heard.isEmpty()) {
                EXPECT_TRUE(heads.last().contains("Proxy-Authorization: " + c.heard + ' '))
                    << heads.last().toStdString();
            }
            // What the proxy hears beside the sign-in, in every request.
            if (!c.https) {
                for (const QByteArray& head : heads)
                    EXPECT_TRUE(head.contains(language)) << head.toStdString();
            }
        };

        qsizetype before = proxy.heads().size();
        const net::HttpResult r = net::httpGet(QUrl(remote), 5000, kRoomy);
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.status, c.error.isEmpty() ? 200 : 407);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.body, c.error.isEmpty() ? kProxiedBody : QByteArray());
        expectAskedFirst(before);

        writeFile(target, old);
        before = proxy.heads().size();
        QString error;
        EXPECT_EQ(net::downloadToFile(QUrl(remote), target, 5000, kRoomy, &error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        expectAlone(dir, target, c.error.isEmpty() ? kProxiedBody : old);
        expectAskedFirst(before);
    }
}

// A proxy that offered Negotiate beside Basic is asked once more without
// Negotiate within what is left of the GET's limit, not within a fresh one:
// a proxy slow to ask (1.4 s for its two 407s of the first attempt) that
// never answers the retry ends a GET of 2 s at its limit, where a fresh
// limit would end it at 3.4 s.
TEST(Http, TheRetryWithoutNegotiateKeepsToWhatIsLeftOfTheLimit)
{
    LocalHttpServer proxy;
    proxy.set(kProxiedUrl, kProxiedBody);
    const ProxySettingsScope scope;
    proxy.requireProxyAuth({ .scheme = "Basic",
        .user = "nurse",
        .password = "s3cret",
        .alsoAsks = { "Negotiate" },
        .askAfterMs = 700,
        .asksAtMost = 2 });
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
        proxy.port(), QStringLiteral("nurse"), QStringLiteral("s3cret")));
    QElapsedTimer clock;
    clock.start();
    const net::HttpResult r = net::httpGet(QUrl(kProxiedUrl), 2000, kRoomy);
    const qint64 took = clock.elapsed();
    EXPECT_EQ(r.error, QStringLiteral("応答がありません (2000 ミリ秒)"));
    // The first attempt's two requests, and the retry's first, unanswered.
    ASSERT_EQ(proxy.heads().size(), 3);
    EXPECT_FALSE(proxy.heads()[2].contains("Proxy-Authorization")) << proxy.heads()[2].toStdString();
    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 3000);
}

// An https GET through an HTTP proxy goes through its tunnel to a server
// that the test's authority vouches for (handed to libcurl for the test;
// the program trusts the system's authorities alone, to which it is a
// stranger). The server's reply is read as any other, its header after the
// proxy's 200 to CONNECT; the proxy's 407 to CONNECT is answered with the
// password in its scheme; a server's 407 inside the tunnel is only its
// status, and the proxy hears no CONNECT beyond its own sign-in and the
// password at most once. A failure keeps the old file.
TEST(Http, AnHttpsGetThroughTheTunnelTakesTheServersReplyAndAnswersOnlyTheProxy)
{
    TempDir dir;
    TempDir certificates;
    const TestAuthority authority(certificates.path());
    ASSERT_EQ(authority.failure(), QString());
    LocalHttpServer proxy;
    LocalHttpServer server { QHostAddress(QHostAddress::LocalHost), authority.serverConfiguration() };
    const QByteArray body = LocalHttpServer::letters(100000);
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    const QUrl url(kProxiedSecureUrl);
    for (const TunnelRow& row : tunnelRows(proxy, server, body)) {
        SCOPED_TRACE(row.name);
        const ProxySettingsScope scope;
        row.apply(proxy, server);
        net::setCertificateAuthorityForTests(authority.authorityPem());
        // One CONNECT for the tunnel's address, and one more after the
        // proxy's own question: the first carries nothing, at most one the
        // password, in the row's scheme.
        const auto expectConnects = [&](qsizetype before) {
            const QList<QByteArray> heads = proxy.heads().mid(before);
            const std::string shown = heads.join("\n\n").toStdString();
            ASSERT_EQ(heads.size(), row.connects) << shown;
            for (const QByteArray& head : heads)
                EXPECT_TRUE(head.startsWith("CONNECT update.test:443 ")) << shown;
            EXPECT_FALSE(heads[0].contains("Proxy-Authorization")) << shown;
            const auto carrying = std::count_if(heads.begin(), heads.end(),
                [](const QByteArray& head) { return head.contains("Proxy-Authorization"); });
            EXPECT_EQ(carrying, row.heard.isEmpty() ? 0 : 1) << shown;
            if (!row.heard.isEmpty()) {
                EXPECT_TRUE(heads.last().contains("Proxy-Authorization: " + row.heard + ' ')) << shown;
            }
        };

        qsizetype before = proxy.heads().size();
        const net::HttpResult r = net::httpGet(url, 5000, kRoomy);
        EXPECT_EQ(r.error, row.error);
        EXPECT_EQ(r.ok, row.error.isEmpty());
        EXPECT_EQ(r.status, row.error.isEmpty() ? 200 : 407);
        EXPECT_EQ(r.body, row.error.isEmpty() ? body : QByteArray());
        expectConnects(before);

        writeFile(target, old);
        before = proxy.heads().size();
        QString error;
        EXPECT_EQ(net::downloadToFile(url, target, 5000, kRoomy, &error), row.error.isEmpty());
        EXPECT_EQ(error, row.error);
        expectAlone(dir, target, row.error.isEmpty() ? body : old);
        expectConnects(before);
    }

    // Without the test's authority the server is a stranger.
    const ProxySettingsScope scope;
    tunnelRows(proxy, server, body).front().apply(proxy, server);
    net::setCertificateAuthorityForTests({});
    const net::HttpResult r = net::httpGet(url, 5000, kRoomy);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("サーバーとの安全な接続を確立できません (")))
        << r.error.toStdString();
}

// Every request asks for the system locale's languages, as Qt's layer
// asked for them: the locale's name, then English and any other, and
// English and any other alone for the C locale.
TEST(Http, TheRequestAsksForTheSystemsLanguagesAsQtDid)
{
    const struct {
        QLocale locale;
        const char* value;
    } locales[] = {
        { QLocale(QLocale::Japanese, QLocale::Japan), "ja-JP,en,*" },
        { QLocale(QLocale::English, QLocale::UnitedStates), "en-US,*" },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "en-GB,*" },
        { QLocale(QLocale::German, QLocale::Germany), "de-DE,en,*" },
        { QLocale::c(), "en,*" },
    };
    for (const auto& l : locales)
        EXPECT_EQ(net::acceptLanguage(l.locale), QByteArray(l.value)) << l.locale.name().toStdString();

    LocalHttpServer server;
    server.set(QStringLiteral("/file"), "body");
    ASSERT_TRUE(net::httpGet(QUrl(server.url(QStringLiteral("/file"))), 5000, kRoomy).ok);
    ASSERT_EQ(server.heads().size(), 1);
    // The header's whole line, the last of the head or not.
    const QByteArray language = "\r\nAccept-Language: " + net::acceptLanguage(QLocale::system()) + "\r\n";
    EXPECT_TRUE((server.heads().first() + "\r\n").contains(language)) << server.heads().first().toStdString();
}

// A reply counts only when its header ended with its blank line and tells
// the body's end and form as libcurl reads them; more than one content
// coding, a transfer coding other than chunked and identity, two lengths
// that differ, or a body short of its length also where libcurl reads to
// the close, is a failure, told in a few hundred characters at most
// whatever the server sent. Each keeps the old file. Every combination of
// the headers that frame a body is among the replies.
TEST(Http, AReplyIsTakenOnlyWhenWhole)
{
    TempDir dir;
    LocalHttpServer server;
    const QByteArray body = LocalHttpServer::letters(123000);
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    for (const RawReply& reply : rawReplies(body)) {
        SCOPED_TRACE(reply.name);
        server.set(QStringLiteral("/raw"), reply.response());
        const QUrl url(server.url(QStringLiteral("/raw")));
        const auto expectTold = [&](const QString& error) {
            if (reply.error)
                EXPECT_TRUE(error.startsWith(QString::fromUtf8(reply.error)))
                    << error.left(1000).toStdString();
            else
                EXPECT_EQ(error, QString());
            EXPECT_LE(error.size(), kToldAtMost);
        };
        const net::HttpResult r = net::httpGet(url, 5000, kRoomy);
        EXPECT_EQ(r.ok, !reply.error);
        EXPECT_EQ(r.body, reply.error ? QByteArray() : body);
        expectTold(r.error);

        writeFile(target, old);
        QString error;
        EXPECT_EQ(net::downloadToFile(url, target, 5000, kRoomy, &error), !reply.error);
        expectTold(error);
        expectAlone(dir, target, reply.error ? old : body);
    }
}

// A header folded over many lines costs each line once, appended where the
// value stands, in the reading of the header alone: 300,000 lines that go
// on each header ours reads (the three that frame a body, and a proxy's
// challenge) take about as long as as many lines of their own. Through a
// whole GET libcurl takes at most 300 KiB of header, where a cost that
// grows with the value shows far less (copying the growing value at each
// line took 81 s here, and passed the whole GET's test below).
TEST(Http, AHeaderFoldedOverManyLinesIsReadInLinearTime)
{
    constexpr int kLines = 300000;
    const auto timed = [](net::ReplyHead& head, const QByteArray& first, const QByteArray& line) {
        QElapsedTimer clock;
        clock.start();
        head.read(first);
        for (int i = 0; i < kLines; ++i)
            head.read(line);
        return clock.elapsed();
    };
    net::ReplyHead own;
    const qint64 ownMs = timed(own, "Content-Encoding: gzip\r\n", "X-Note: x\r\n");
    // Every folded line read: the value as one that long.
    QByteArray joined = "gzip";
    for (int i = 0; i < kLines; ++i)
        joined += " x";
    for (const QByteArray& name : { QByteArray("Content-Encoding"), QByteArray("Content-Length"),
             QByteArray("Transfer-Encoding"), QByteArray("Proxy-Authenticate") }) {
        SCOPED_TRACE(name.toStdString());
        net::ReplyHead head;
        const qint64 foldedMs = timed(head, name + ": gzip\r\n", " x\r\n");
        EXPECT_LT(foldedMs, 5 * ownMs + 500) << "lines of their own: " << ownMs << " ms";
        EXPECT_EQ(head.lines, kLines + 1);
        if (name == "Content-Encoding") {
            EXPECT_EQ(head.encoding(), joined);
        } else if (name == "Content-Length") {
            EXPECT_EQ(head.lengths, QList<QByteArray> { joined });
            EXPECT_EQ(head.unreadableLength(), joined);
            EXPECT_EQ(head.misreading().how, net::ReplyHead::Misread::Folded);
            EXPECT_EQ(head.misreading().name, name);
        } else if (name == "Transfer-Encoding") {
            EXPECT_EQ(head.transferCoding(), joined);
            EXPECT_EQ(head.transferCodingsFirstLines, QList<QByteArray> { "gzip" });
        } else {
            EXPECT_TRUE(head.proxyChallengeFolded);
            EXPECT_EQ(head.proxySchemes, (QList<QByteArray> { "gzip", "x" }));
        }
    }
}

// The time libcurl alone takes over the reply at url, where nothing of ours
// reads it: the same transfer, through the proxy at proxyPort (0 for none)
// with the user and password, its header and body passed over. libcurl
// runs on a thread of its own while this one turns its event loop, where
// the test server answers.
qint64 libcurlAloneMs(const QString& url, quint16 proxyPort)
{
    const auto passOver = +[](char*, size_t size, size_t count, void*) { return size * count; };
    CURL* h = curl_easy_init();
    const QByteArray address = url.toLatin1();
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(proxyPort);
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, passOver);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, passOver);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    if (proxyPort != 0) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
        // More than one scheme: the password waits for the proxy's 407.
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        curl_easy_setopt(h, CURLOPT_PROXYUSERPWD, "nurse:s3cret");
    }
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    std::thread transfer([&] {
        curl_easy_perform(h);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    transfer.join();
    const qint64 ms = clock.elapsed();
    curl_easy_cleanup(h);
    return ms;
}

// Under the address sanitizer libcurl's own copy of the growing value at
// each folded line (its header store's, never ours) takes tens of seconds
// there, which vary by seconds from one transfer to the next, more than a
// GET's limit: the header is folded over a quarter of the lines there,
// which leaves libcurl a sixteenth of that copying and still shows a cost
// of ours at each line.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFoldedShare = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kFoldedShare = 4;
#else
constexpr int kFoldedShare = 1;
#endif
#else
constexpr int kFoldedShare = 1;
#endif

// A header folded over as many lines as libcurl takes (300 KiB of header
// in one transfer) costs time in proportion to its size through the whole
// GET: each header that frames a body, a proxy's challenge (in both of its
// 407s, the second after the password), and a header ours passes over,
// folded over them, takes about as long as the same header followed by as
// many lines of their own, beside what libcurl alone spends on the folded
// reply (measured without our reading: libcurl copies the growing value at
// each line, which the sanitizer's build makes seconds). Less that, the GET
// ends well within its limit of 2 s (reading the growing value again at
// each line here took over a minute).
TEST(Http, AHeaderFoldedOverAsManyLinesAsLibcurlTakesCostsItsSize)
{
    constexpr qsizetype kHeaderRoom = 300 * 1024 - 300;
    constexpr int kLimitMs = 2000;
    LocalHttpServer server;
    const QByteArray body = "hello";
    const struct {
        const char* name;
        QByteArray head; // the status line, the header's first line and those before it
        QByteArray sent;
        int replies; // in one transfer, which share libcurl's room for a header
        QString told; // how the folded GET's failure begins: every line read as the header's
    } headers[] = {
        { "Transfer-Encoding", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: identity\r\n",
            body, 1, QStringLiteral("受信したデータの転送形式 (identity x x x ") },
        { "Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", body, 1,
            QStringLiteral("応答ヘッダーを読めません (Content-Length が次の行に折り返されています)") },
        { "Content-Encoding", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n", LocalHttpServer::gzip(body), 1,
            QStringLiteral("受信したデータの圧縮形式 (gzip x x x ") },
        { "a header ours passes over", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Note: x\r\n", body, 1,
            QString() },
        // libcurl reads Basic on the first line and sends the password.
        { "Proxy-Authenticate",
            "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n"
            "Proxy-Authenticate: Basic realm=\"x\"\r\n",
            {}, 2,
            QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
                .arg(server.hostPort()) },
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.name);
        const ProxySettingsScope scope;
        const bool proxied = h.replies == 2;
        if (proxied) {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port(),
                    QStringLiteral("nurse"), QStringLiteral("s3cret")));
        }
        const QString path = proxied ? kProxiedUrl : QStringLiteral("/folded");
        const QString url = proxied ? kProxiedUrl : server.url(path);
        const qsizetype lines = kHeaderRoom / h.replies / 4 / kFoldedShare;
        const auto serve = [&](const QByteArray& more) {
            server.set(path, Response { .raw = h.head + more + "Connection: close\r\n\r\n" + h.sent });
        };
        QString error;
        const auto timed = [&](const QByteArray& more) {
            serve(more);
            QElapsedTimer clock;
            clock.start();
            const net::HttpResult r = net::httpGet(QUrl(url), kLimitMs, kRoomy);
            const qint64 ms = clock.elapsed();
            error = r.error;
            // Neither past libcurl's room nor past the limit.
            EXPECT_FALSE(error.contains(QStringLiteral("Too large"))) << error.toStdString();
            EXPECT_FALSE(error.startsWith(QStringLiteral("応答がありません"))) << error.toStdString();
            if (h.told.isEmpty()) {
                EXPECT_EQ(r.body, body) << error.toStdString();
            }
            return ms;
        };
        const QByteArray folds = QByteArray(" x\r\n").repeated(lines);
        const qint64 ownMs = timed(QByteArray("x:\r\n").repeated(lines));
        serve(folds);
        const qint64 libcurlsMs = libcurlAloneMs(url, proxied ? server.port() : 0);
        const qint64 foldedMs = timed(folds);
        EXPECT_TRUE(error.startsWith(h.told)) << error.left(200).toStdString();
        EXPECT_LT(foldedMs, 4 * ownMs + libcurlsMs + 1000)
            << "lines of their own: " << ownMs << " ms, libcurl alone on the folded reply: " << libcurlsMs
            << " ms";
        EXPECT_LT(foldedMs - libcurlsMs, kLimitMs)
            << "libcurl alone on the folded reply: " << libcurlsMs << " ms";
    }
}

// Damaged compressed data end the transfer as soon as they arrive: a server
// that holds the connection open after them does not hold the GET.
TEST(Http, ADamagedStreamEndsTheTransferAtOnce)
{
    TempDir dir;
    LocalHttpServer server;
    const QByteArray body = LocalHttpServer::letters(50000);
    const QByteArray gzip = LocalHttpServer::gzip(body);
    QByteArray crcAltered = gzip;
    crcAltered[crcAltered.size() - 8] ^= 0x01;
    const struct {
        const char* name;
        QByteArray sent;
    } cases[] = {
        { "a second member after the stream's end", gzip + gzip },
        { "a wrong check value", crcAltered },
        { "bad data", gzip.left(20) + QByteArray(2000, '\xff') },
    };
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(QStringLiteral("/damaged"),
            Response { .body = c.sent, .contentEncoding = "gzip", .holdOpen = true });
        const QUrl url(server.url(QStringLiteral("/damaged")));
        QElapsedTimer clock;
        clock.start();
        const net::HttpResult r = net::httpGet(url, 20000, kRoomy);
        EXPECT_EQ(r.error, QStringLiteral("受信したデータが壊れています (gzip)"));
        writeFile(target, old);
        QString error;
        EXPECT_FALSE(net::downloadToFile(url, target, 20000, kRoomy, &error));
        EXPECT_EQ(error, QStringLiteral("受信したデータが壊れています (gzip)"));
        EXPECT_LT(clock.elapsed(), 5000);
        expectAlone(dir, target, old);
    }
}

// What a server or a version file sent, quoted into a GET's told text,
// turns none of the words around it: an address holding a right-to-left
// override stands between isolates (U+2068, U+2069), also where it is cut;
// a header's value is read byte by byte as Latin-1, so the override's UTF-8
// bytes arrive as three characters that turn nothing, quoted as they are.
TEST(Http, AServersTextInATransfersToldTextTurnsNoneOfItsWords)
{
    LocalHttpServer server;
    const QString rlo(u'\u202e');
    const QString address = QStringLiteral("ftp://update.test/") + rlo + QStringLiteral("gpj.exe");
    const QString longAddress = address + QString(300, u'x');
    server.set(QStringLiteral("/turned"),
        Response { .body = "abc", .contentEncoding = QByteArray("x") + rlo.toUtf8() + "gzip" });
    const struct {
        const char* name;
        QString url;
        QString told;
    } cases[] = {
        { "an address", address,
            QStringLiteral("アドレスが正しくありません: \u2068") + address + QStringLiteral("\u2069") },
        { "a long address, cut", longAddress,
            QStringLiteral("アドレスが正しくありません: \u2068") + longAddress.left(199)
                + QStringLiteral("\u2069…") },
        { "a header's value", server.url(QStringLiteral("/turned")),
            QStringLiteral("受信したデータの圧縮形式 (x\u00e2\u0080\u00aegzip) には対応していません") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(net::httpGet(QUrl(c.url), 5000, kRoomy).error, c.told);
    }
}

// An exception thrown by a handler that runs while a GET waits reaches the
// caller's try at once, after the transfer was stopped: no file is left and
// the old one is kept. The throw comes while bytes arrive, and while the
// server is silent at a moment apart from libcurl's own waking, so that the
// worker must be woken to stop.
TEST(Http, AnExceptionDuringTheWaitReachesTheCaller)
{
    TempDir dir;
    LocalHttpServer server;
    server.set(QStringLiteral("/slow"),
        Response { .body = LocalHttpServer::letters(100000), .paceBytes = 1000, .paceMs = 50 });
    server.set(QStringLiteral("/silent"), Response { .silent = true });
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    writeFile(target, old);
    const struct {
        const char* name;
        std::function<void(const QUrl&)> get;
    } gets[] = {
        { "httpGet", [&](const QUrl& url) { net::httpGet(url, 30000, kRoomy); } },
        { "downloadToFile", [&](const QUrl& url) { net::downloadToFile(url, target, 30000, kRoomy); } },
    };
    const struct {
        const char* path;
        int throwAtMs;
    } moments[] = { { "/slow", 200 }, { "/silent", 450 } };
    for (const auto& g : gets) {
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(g.name) + ' ' + m.path + ' ' + std::to_string(m.throwAtMs));
            QElapsedTimer sinceThrow;
            QTimer::singleShot(m.throwAtMs, [&] {
                sinceThrow.start();
                throw std::runtime_error("a handler failed");
            });
            QString caught;
            try {
                g.get(QUrl(server.url(QString::fromLatin1(m.path))));
            } catch (const std::runtime_error& e) {
                caught = QString::fromUtf8(e.what());
            }
            EXPECT_EQ(caught, QStringLiteral("a handler failed"));
            // Unwoken, the worker would stop the silent server's transfer
            // at libcurl's own waking, 550 ms after the throw.
            EXPECT_LT(sinceThrow.elapsed(), 400);
            expectAlone(dir, target, old);
        }
    }
}

// The program's quit during a GET ends it at once, told, at moments apart
// from libcurl's own waking, so that the worker must be woken to stop; a GET
// asked for after the quit ends within a second too.
TEST(Http, AQuitEndsTheGetAtOnce)
{
    LocalHttpServer server;
    server.set(QStringLiteral("/silent"), Response { .silent = true });
    const QUrl url(server.url(QStringLiteral("/silent")));
    for (const int quitAtMs : { 200, 450 }) {
        SCOPED_TRACE(quitAtMs);
        std::vector<net::HttpResult> results;
        qint64 during = -1;
        qint64 after = -1;
        QTimer::singleShot(0, [&] {
            QElapsedTimer clock;
            QTimer::singleShot(quitAtMs, [&] {
                clock.start();
                QCoreApplication::quit();
            });
            results.push_back(net::httpGet(url, 30000, kRoomy));
            during = clock.elapsed();
            clock.restart();
            results.push_back(net::httpGet(url, 30000, kRoomy));
            after = clock.elapsed();
        });
        QCoreApplication::exec();
        ASSERT_EQ(results.size(), 2u);
        EXPECT_LT(during, 400);
        EXPECT_LT(after, 1000);
        for (const net::HttpResult& r : results) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, QStringLiteral("通信を中止しました (プログラムの終了)"));
        }
    }
}

// A GET whose server's name takes long to look up (in a child program, into
// which the lookup is preloaded): the lookup counts within the GET's limit, a
// limit that passes while it runs is told as the lookup's, with the lookup
// left to end on its own, and the event loop turns throughout. A lookup that
// ends within the limit, failing or answering, goes on as usual, to an IPv6
// address as to an IPv4 one, with what is left of the limit. Through a proxy
// the proxy's name is the one looked up, once. A link-local address with
// its zone (as mDNS answers a name) is reached where a server listens on
// it, and beside it the answer's other addresses; where none can be
// reached, the failure is the connection's, naming the server.
TEST(Http, ASlowNameLookupHoldsTheGetNoLongerThanItsLimit)
{
    LocalHttpServer server;
    LocalHttpServer v6 { QHostAddress(QHostAddress::LocalHostIPv6) };
    server.set(QStringLiteral("/name"), QByteArray("found"));
    server.set(QStringLiteral("/silent"), Response { .silent = true });
    server.set(kProxiedUrl, kProxiedBody);
    v6.set(QStringLiteral("/name"), QByteArray("found at ::1"));
    const auto at = [](const LocalHttpServer& s, const char* path) {
        return QStringLiteral("http://%1:%2%3").arg(kSlowName).arg(s.port()).arg(QLatin1String(path));
    };
    const QString timedOut
        = QStringLiteral("サーバー 'slow.test' の名前の解決が時間内に終わりません (1000 ミリ秒)");
    const QByteArray slowProxy = "http://" + kSlowName.toLatin1() + ':' + QByteArray::number(server.port());
    const QString zoned = QStringLiteral("fe80::1%lo");
    struct Case {
        std::string name;
        SlowLookup lookup;
        int limitMs;
        QString url;
        QByteArray httpProxy; // "": none
        const char* word; // the outcome's line
        QString outcome; // how that line begins
        qint64 belowMs;
    };
    std::vector<Case> cases = {
        { "the limit passes while the lookup hangs", { 4000, false }, 1000, at(server, "/name"), {}, "error",
            timedOut, 2000 },
        { "the limit passes before the lookup fails", { 4000, true }, 1000, at(server, "/name"), {}, "error",
            timedOut, 2000 },
        { "the lookup fails within the limit", { 300, true }, 5000, at(server, "/name"), {}, "error",
            QStringLiteral("サーバー 'slow.test' の名前を解決できません ("), 2000 },
        { "the lookup answers within the limit", { 300, false }, 5000, at(server, "/name"), {}, "ok",
            QStringLiteral("found"), 2000 },
        { "the lookup answers an IPv6 address", { 300, false, QStringLiteral("::1") }, 5000, at(v6, "/name"),
            {}, "ok", QStringLiteral("found at ::1"), 2000 },
        // A fresh limit after the lookup would end at 3.5 s.
        { "a silent server after the lookup has the rest of the limit", { 1500, false }, 2000,
            at(server, "/silent"), {}, "error", QStringLiteral("応答がありません (2000 ミリ秒)"), 3000 },
        { "the proxy's name is looked up", { 300, false }, 5000, kProxiedUrl, slowProxy, "ok",
            QString::fromLatin1(kProxiedBody), 2000 },
        { "the proxy's name is not found", { 300, true }, 5000, kProxiedUrl, slowProxy, "error",
            QStringLiteral("プロキシサーバー 'slow.test:%1' の名前を解決できません (").arg(server.port()),
            2000 },
        // Nothing listens on fe80::1 of the loopback.
        { "a link-local address with its zone beside an IPv4 one",
            { 300, false, zoned + QStringLiteral(",127.0.0.1") }, 5000, at(server, "/name"), {}, "ok",
            QStringLiteral("found"), 2000 },
        { "the proxy's name answered a link-local address with its zone beside an IPv4 one",
            { 300, false, zoned + QStringLiteral(",127.0.0.1") }, 5000, kProxiedUrl, slowProxy, "ok",
            QString::fromLatin1(kProxiedBody), 2000 },
        { "a link-local address with its zone alone, where nothing listens", { 300, false, zoned }, 5000,
            at(server, "/name"), {}, "error",
            QStringLiteral("サーバー 'slow.test' に接続できません (Failed to connect to slow.test port %1")
                .arg(server.port()),
            2000 },
    };
    // A link-local address of this computer, with its zone, where one is
    // configured: a server listening there is reached at it alone.
    std::optional<LocalHttpServer> linkLocal;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (linkLocal || !a.isLinkLocal() || a.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        linkLocal.emplace(a);
        if (linkLocal->port() == 0) {
            linkLocal.reset();
            continue;
        }
        linkLocal->set(QStringLiteral("/name"), QByteArray("found at its link-local address"));
        cases.push_back(
            { "a link-local address of this computer with its zone alone", { 300, false, a.toString() }, 5000,
                at(*linkLocal, "/name"), {}, "ok", QStringLiteral("found at its link-local address"), 2000 });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        if (!c.httpProxy.isEmpty())
            qputenv("http_proxy", c.httpProxy);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_net_child"),
            { c.url, QString::number(c.limitMs), QStringLiteral("wait") }, c.lookup);
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_TRUE(out[QString::fromLatin1(c.word)].startsWith(c.outcome))
            << out.lines.keys().join(u' ').toStdString() << ": "
            << out[QStringLiteral("error")].toStdString();
        EXPECT_GE(out.number(QStringLiteral("took")), std::min(c.lookup.ms, c.limitMs));
        EXPECT_LT(out.number(QStringLiteral("took")), c.belowMs);
        EXPECT_LT(out.number(QStringLiteral("gap")), 1000);
        EXPECT_EQ(out.lookups, 1);
    }
}

// A name answered with a link-local address of this computer in its zone is
// reached there, the server's name and a proxy's alike, and so is a name
// answered with link-local addresses of two zones, the first not answering
// (fe80::1 in the loopback's zone, which holds no such address): each
// address is tried in its own zone, as Qt's layer tried them (in a child
// program, into which the lookup is preloaded). Only where this computer
// has a link-local address a server can listen at.
TEST(Http, ALinkLocalAddressIsReachedInItsZoneAndEachZoneOfAnAnswerIsTried)
{
    std::optional<LocalHttpServer> linkLocal;
    QString address; // with its zone
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (linkLocal || !a.isLinkLocal() || a.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        linkLocal.emplace(a);
        if (linkLocal->port() == 0)
            linkLocal.reset();
        else
            address = a.toString();
    }
    if (!linkLocal)
        GTEST_SKIP()
            << "this computer has no interface with a link-local IPv6 address a server can listen at";
    ASSERT_TRUE(address.contains(u'%')) << address.toStdString();
    linkLocal->set(QStringLiteral("/name"), QByteArray("found at its link-local address"));
    linkLocal->set(kProxiedUrl, kProxiedBody);
    const QString url = QStringLiteral("http://%1:%2/name").arg(kSlowName).arg(linkLocal->port());
    const QByteArray slowProxy
        = "http://" + kSlowName.toLatin1() + ':' + QByteArray::number(linkLocal->port());
    const QString twoZones = QStringLiteral("fe80::1%lo,") + address;
    const struct {
        const char* name;
        QString answer;
        QByteArray httpProxy; // "": none
    } cases[] = {
        { "the server's name answered this computer's link-local address", address, {} },
        { "the proxy's name answered this computer's link-local address", address, slowProxy },
        { "the server's name answered link-local addresses of two zones", twoZones, {} },
        { "the proxy's name answered link-local addresses of two zones", twoZones, slowProxy },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        if (!c.httpProxy.isEmpty())
            qputenv("http_proxy", c.httpProxy);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_net_child"),
            { c.httpProxy.isEmpty() ? url : kProxiedUrl, QStringLiteral("5000"), QStringLiteral("wait") },
            { 300, false, c.answer });
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_EQ(out[QStringLiteral("ok")],
            c.httpProxy.isEmpty() ? QStringLiteral("found at its link-local address")
                                  : QString::fromLatin1(kProxiedBody))
            << out[QStringLiteral("error")].toStdString();
        EXPECT_LT(out.number(QStringLiteral("took")), 2000);
        EXPECT_EQ(out.lookups, 1);
    }
}

// A quit or a throw while the server's name is being looked up ends the GET
// within a second: the caller does not wait for the lookup, and its event
// loop turned until the quit or the throw.
TEST(Http, AQuitOrAThrowDuringASlowNameLookupEndsTheGetAtOnce)
{
    const QString url = QStringLiteral("http://%1/name").arg(kSlowName);
    const struct {
        const char* what;
        const char* word; // the outcome's line
        QString outcome;
    } cases[] = {
        { "quit", "error", QStringLiteral("通信を中止しました (プログラムの終了)") },
        { "throw", "caught", QStringLiteral("a handler failed") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_net_child"),
            { url, QStringLiteral("30000"), QString::fromLatin1(c.what), QStringLiteral("200") },
            { 4000, false });
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_EQ(out[QString::fromLatin1(c.word)], c.outcome) << out.lines.keys().join(u' ').toStdString();
        EXPECT_GE(out.number(QStringLiteral("after")), 0);
        EXPECT_LT(out.number(QStringLiteral("after")), 1000);
        EXPECT_LT(out.number(QStringLiteral("gap")), 1000);
    }
}

// The addresses a name was found at serve the GETs of the answer's age, and
// no longer: a name that moved is reached at its new address after it. A
// failure is never kept, whatever the system told (the name server's "no
// such name" as much as its "try again", or a failure of this computer): it
// answers only the GET that waited for it, and the next asks the system
// again, the server's name as much as a proxy's. One lookup of a name runs
// at a time, a second GET waits for it, and its answer is kept although
// every GET that waited for it gave up (in a child program, into which the
// lookup is preloaded and counted; the answers kept 1.5 s instead of a
// minute).
TEST(Http, ALookedUpNameServesTheGetsOfAnAnswersAgeAndNoLonger)
{
    LocalHttpServer server;
    // The same port at another address of the loopback, where the name
    // moves to.
    LocalHttpServer moved(QHostAddress(QStringLiteral("127.0.0.2")), std::nullopt, server.port());
    ASSERT_EQ(moved.port(), server.port());
    server.set(QStringLiteral("/name"), QByteArray("found"));
    moved.set(QStringLiteral("/name"), QByteArray("moved"));
    server.set(kProxiedUrl, kProxiedBody);
    const QString url = QStringLiteral("http://%1:%2/name").arg(kSlowName).arg(server.port());
    const QString notFound = QStringLiteral("サーバー 'slow.test' の名前を解決できません (");
    const QByteArray slowProxy = "http://" + kSlowName.toLatin1() + ':' + QByteArray::number(server.port());
    const QString proxyNotFound
        = QStringLiteral("プロキシサーバー 'slow.test:%1' の名前を解決できません (").arg(server.port());
    const QString timedOut
        = QStringLiteral("サーバー 'slow.test' の名前の解決が時間内に終わりません (300 ミリ秒)");
    struct Get {
        QString outcome; // how the line after the time begins
        qint64 atLeastMs, belowMs;
    };
    const Get found { QStringLiteral("ok found"), 400, 1400 };
    // Below the lookup's 400 ms.
    const Get cached { QStringLiteral("ok found"), 0, 400 };
    struct Case {
        std::string name;
        SlowLookup lookup;
        QStringList steps;
        std::vector<Get> gets;
        int lookups;
        QByteArray httpProxy = {}; // "": none; else the GETs are of kProxiedUrl
    };
    std::vector<Case> cases = {
        { "an answer", { 400, false }, { "5000", "5000", "+1600", "5000", "5000" },
            { found, cached, found, cached }, 2 },
        { "a name not found", { 400, true }, { "5000", "5000", "+1600", "5000", "5000" },
            { { QStringLiteral("error ") + notFound, 400, 1400 },
                { QStringLiteral("error ") + notFound, 400, 1400 },
                { QStringLiteral("error ") + notFound, 400, 1400 },
                { QStringLiteral("error ") + notFound, 400, 1400 } },
            4 },
        { "a proxy's name not found", { 400, true }, { "5000", "5000" },
            { { QStringLiteral("error ") + proxyNotFound, 400, 1400 },
                { QStringLiteral("error ") + proxyNotFound, 400, 1400 } },
            2, slowProxy },
        { "a GET that gives up, then one that waits", { 1500, false }, { "300", "5000", "5000" },
            { { QStringLiteral("error ") + timedOut, 300, 1000 }, { QStringLiteral("ok found"), 700, 2000 },
                cached },
            1 },
        { "a GET that gives up, then one after the answer came", { 800, false }, { "300", "+800", "5000" },
            { { QStringLiteral("error ") + timedOut, 300, 1000 }, cached }, 1 },
        { "a name that moved", { 400, false, QStringLiteral("127.0.0.1|127.0.0.2") },
            { "5000", "5000", "+1600", "5000" }, { found, cached, { QStringLiteral("ok moved"), 400, 1400 } },
            2 },
    };
    const QString throughProxy = QStringLiteral("ok ") + QString::fromLatin1(kProxiedBody);
    for (const char* code : { "EAI_NONAME", "EAI_AGAIN", "EAI_FAIL", "EAI_SYSTEM", "EAI_MEMORY" }) {
        cases.push_back({ code, { 400, false, {}, QString::fromLatin1(code) }, { "5000", "5000", "5000" },
            { { QStringLiteral("error ") + notFound, 400, 1400 }, found, cached }, 2 });
        cases.push_back({ std::string("a proxy's name, ") + code,
            { 400, false, {}, QString::fromLatin1(code) }, { "5000", "5000", "5000" },
            { { QStringLiteral("error ") + proxyNotFound, 400, 1400 }, { throughProxy, 400, 1400 },
                { throughProxy, 0, 400 } },
            2, slowProxy });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        if (!c.httpProxy.isEmpty())
            qputenv("http_proxy", c.httpProxy);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_net_child"),
            QStringList {
                c.httpProxy.isEmpty() ? url : kProxiedUrl, QStringLiteral("series"), QStringLiteral("1500") }
                + c.steps,
            c.lookup);
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_EQ(out.lookups, c.lookups);
        for (std::size_t i = 0; i < c.gets.size(); ++i) {
            const QString line = out[QStringLiteral("get%1").arg(i + 1)];
            SCOPED_TRACE(QStringLiteral("GET %1: %2").arg(i + 1).arg(line).toStdString());
            const qsizetype blank = line.indexOf(u' ');
            const qint64 took = line.left(blank).toLongLong();
            EXPECT_TRUE(line.mid(blank + 1).startsWith(c.gets[i].outcome));
            EXPECT_GE(took, c.gets[i].atLeastMs);
            EXPECT_LT(took, c.gets[i].belowMs);
        }
    }
}

// Two GETs on two threads waiting on one lookup each get that lookup's
// answer, its failure too, also where the first, told first, asks again at
// once and so begins the next lookup before the second GET's event loop
// turns (held asleep there from 300 ms into the 600 ms lookup for 700 ms): the
// second is never told that the program quit, nor given the next lookup's
// answer (in a child program, into which the lookup is preloaded and
// counted).
TEST(Http, TwoGetsWaitingOnOneLookupEachGetThatLookupsAnswer)
{
    LocalHttpServer server;
    server.set(QStringLiteral("/name"), QByteArray("found"));
    const QString url = QStringLiteral("http://%1:%2/name").arg(kSlowName).arg(server.port());
    const QString notFound = QStringLiteral("error サーバー 'slow.test' の名前を解決できません (");
    const QString found = QStringLiteral("ok found");
    const struct {
        const char* name;
        SlowLookup lookup;
        QString first1, first2, second; // how each GET's outcome begins
        int lookups;
    } cases[] = {
        { "a failure that may pass, then an answer", { 600, false, {}, QStringLiteral("EAI_AGAIN") },
            notFound, found, notFound, 2 },
        { "no such name, then an answer", { 600, false, {}, QStringLiteral("EAI_NONAME") }, notFound, found,
            notFound, 2 },
        { "no such name every time", { 600, true }, notFound, notFound, notFound, 2 },
        { "an answer", { 600, false }, found, found, found, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_net_child"),
            { url, QStringLiteral("pair"), QStringLiteral("300"), QStringLiteral("700") }, c.lookup);
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        const auto outcome
            = [&](const char* word) { return out[QString::fromLatin1(word)].section(u' ', 1); };
        EXPECT_TRUE(outcome("first1").startsWith(c.first1)) << outcome("first1").toStdString();
        EXPECT_TRUE(outcome("first2").startsWith(c.first2)) << outcome("first2").toStdString();
        EXPECT_TRUE(outcome("second").startsWith(c.second)) << outcome("second").toStdString();
        EXPECT_GE(out[QStringLiteral("second")].section(u' ', 0, 0).toInt(), 600);
        EXPECT_EQ(out.lookups, c.lookups);
    }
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
        EXPECT_FALSE(
            net::downloadToFile(QUrl(server.url(QStringLiteral("/file"))), target, 5000, kRoomy, &error));
        EXPECT_TRUE(error.contains(noSpace)) << error.toStdString();
        expectAlone(dir, target, "the updater of last month");
    }
}

TEST(Http, ResolverAndConnectionProbeCanBeReplaced)
{
    EXPECT_TRUE(net::resolveIPv4(QString(), 5000).isEmpty());
    EXPECT_EQ(
        net::resolveIPv4(QStringLiteral("127.0.0.1"), 5000), QStringList { QStringLiteral("127.0.0.1") });

    net::setResolverForTests([](const QString& host) {
        return host == QLatin1String("update.test") ? QStringList { QStringLiteral("127.0.0.1") }
                                                    : QStringList {};
    });
    net::setConnectionProbeForTests([] { return false; });
    EXPECT_EQ(
        net::resolveIPv4(QStringLiteral("update.test"), 5000), QStringList { QStringLiteral("127.0.0.1") });
    EXPECT_TRUE(net::resolveIPv4(QStringLiteral("other.test"), 5000).isEmpty());
    EXPECT_FALSE(net::isConnected());
}

} // namespace
