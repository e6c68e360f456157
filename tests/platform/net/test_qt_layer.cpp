// The GETs ran on Qt's network layer before they ran on libcurl. These
// tests run the network tests' rows through both and hold that the change
// lost nothing: a body the program took on Qt's layer, ours takes too,
// unless the row says why ours refuses it on purpose (and then the program
// on Qt's layer must still take it, so that the reason stays true); a body
// ours takes is the row's. The program on Qt's layer asked for the body as
// sent ("Accept-Encoding: identity", which also turns Qt's own decoding
// off), decoded gzip, x-gzip and deflate itself, and refused a body short
// of the length Qt's layer read: the GET here does the same, with a decoder
// of its own, so that a fault of ours in decoding is no fault of the oracle.

#include "platform/net/Http.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/platform/net/ProxyRows.h"
#include "tests/platform/net/SocksProxy.h"
#include "tests/platform/net/TestAuthority.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <sched.h>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

namespace {

constexpr qint64 kQtLayerCeiling = 64 * 1024 * 1024;
constexpr int kQtLayerWaitMs = 5000;

// What Qt's network layer made of a GET.
struct QtLayerReply {
    bool finished = false; // else aborted at the end of the wait
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body; // as sent
    QByteArray encoding; // the Content-Encoding Qt's layer read
    QVariant length; // the Content-Length Qt's layer read, if any
    QString errorText;
};

// body as the program on Qt's layer decoded what it asked for as sent,
// after encoding: none or identity as it is; gzip and x-gzip as one gzip
// member; deflate as the zlib format, or raw deflate where the first two
// bytes are no zlib header. nullopt for any other encoding, and for a
// stream that does not end, fails its check value or has bytes after its
// end.
std::optional<QByteArray> decodedAsBefore(const QByteArray& encoding, const QByteArray& body)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        return body;
    int windowBits = 16 + MAX_WBITS;
    if (name == "deflate") {
        const bool zlibHeader = body.size() >= 2 && (quint8(body[0]) & 0x0f) == Z_DEFLATED
            && (quint8(body[0]) >> 4) <= 7 && (quint8(body[0]) * 256u + quint8(body[1])) % 31 == 0;
        windowBits = zlibHeader ? MAX_WBITS : -MAX_WBITS;
    } else if (name != "gzip" && name != "x-gzip") {
        return std::nullopt;
    }
    z_stream z {};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    z.avail_in = uInt(body.size());
    QByteArray out;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece.data());
        z.avail_out = uInt(piece.size());
        code = inflate(&z, Z_NO_FLUSH);
        out.append(piece.constData(), piece.size() - qsizetype(z.avail_out));
    }
    const bool whole = code == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? std::optional(out) : std::nullopt;
}

// Keeps the calling thread, and the threads it starts meanwhile, on the
// processor it runs on, and gives it back its processors afterwards.
class OneProcessorScope {
public:
    OneProcessorScope()
        : saved_(::sched_getaffinity(0, sizeof mask_, &mask_) == 0)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(::sched_getcpu(), &one);
        ::sched_setaffinity(0, sizeof one, &one);
    }
    ~OneProcessorScope()
    {
        if (saved_)
            ::sched_setaffinity(0, sizeof mask_, &mask_);
    }
    OneProcessorScope(const OneProcessorScope&) = delete;
    OneProcessorScope& operator=(const OneProcessorScope&) = delete;

private:
    cpu_set_t mask_;
    bool saved_;
};

// A GET through Qt's network layer, made as the program made its GETs on
// it: through a manager of its own, made for the GET and gone with it, the
// body asked for as sent, redirects not followed, the wait also the
// request's transfer timeout, through the proxy
// Qt's factory names (a manager without a proxy of its own asks the
// factory), an https server verified against authorities where the test
// names them, else against the system's. It waits in a local event loop,
// where the test servers of this thread answer.
//
// Qt's layer reads in a thread of its own, and some replies it takes only
// when the server's close came before it read them, as on a busy machine.
// That thread runs on this thread's one processor, so that it mostly reads
// after the server, in this thread, has sent its reply and closed: Qt's
// layer at its most accepting.
QtLayerReply getThroughQt(const QUrl& url, const QList<QSslCertificate>& authorities)
{
    const OneProcessorScope oneProcessor;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kQtLayerWaitMs);
    request.setRawHeader("Accept-Encoding", "identity");
    if (!authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authorities);
        request.setSslConfiguration(tls);
    }
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kQtLayerWaitMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    QtLayerReply r;
    // Nothing here aborts the reply before the wait's end, so a reply
    // canceled before it was ended by its transfer timeout: unanswered too.
    r.finished = reply->isFinished() && reply->error() != QNetworkReply::OperationCanceledError
        && reply->error() != QNetworkReply::TimeoutError;
    if (!reply->isFinished())
        reply->abort();
    r.error = reply->error();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.encoding = reply->rawHeader("Content-Encoding");
    r.length = reply->header(QNetworkRequest::ContentLengthHeader);
    r.errorText = reply->errorString();
    return r;
}

// Whether the program on Qt's layer took body whole: finished without
// error, status 200, not short of the length Qt's layer read, and decoded
// to body byte for byte.
bool qtTook(const QtLayerReply& qt, const QByteArray& body)
{
    const bool cutShort = qt.length.isValid() && qt.body.size() < qt.length.toLongLong();
    return qt.finished && qt.error == QNetworkReply::NoError && qt.status == 200 && !cutShort
        && decodedAsBefore(qt.encoding, qt.body) == body;
}

// One row: a GET of url whose sound body is sound; an https server is
// verified against authorities, which ours is handed too, where they are
// named.
struct QtLayerRow {
    QString name;
    QUrl url;
    QByteArray sound;
    const char* whyQtTakesIt; // the row's reason, or nullptr
    QList<QSslCertificate> authorities {};
};

// Qt's layer takes some rows only at times, as a race in its reading goes.
// A row whose reason says it takes the row is asked again until it does, at
// most this often (the chunked cuts are taken about once in three GETs
// here). A row without a reason counts as taken when two GETs running take
// it, so that a race that goes Qt's way once in a thousand GETs (a close
// before the first of two lengths) does not count.
constexpr int kQtLayerTries = 1000;
// A GET that stalls past its wait is no answer: it is asked again, at most
// this often in all.
constexpr int kQtLayerStallTries = 3;

// The time that asking Qt's layer again may take, in all, for every row of
// every table of the run: a reason that stopped holding, or a row Qt's
// layer never answers, is told in this time and not at ctest's limit.
constexpr qint64 kQtLayerAgainMs = 60000;

class AskingAgain {
public:
    static AskingAgain& ofTheRun()
    {
        static AskingAgain budget;
        return budget;
    }
    bool left() const { return spentMs_ < kQtLayerAgainMs; }
    // Runs get, its time charged once, also where it asks again within.
    QtLayerReply charged(const std::function<QtLayerReply()>& get)
    {
        QElapsedTimer clock;
        clock.start();
        ++depth_;
        QtLayerReply r = get();
        if (--depth_ == 0)
            spentMs_ += clock.elapsed();
        return r;
    }

private:
    qint64 spentMs_ = 0;
    int depth_ = 0;
};

// Qt's layer's answer to a GET of url, its GETs that stall asked again
// while the run's budget lasts; finished false when it never answered.
QtLayerReply answerOfQt(const QUrl& url, const QList<QSslCertificate>& authorities)
{
    AskingAgain& again = AskingAgain::ofTheRun();
    QtLayerReply r = getThroughQt(url, authorities);
    for (int tries = 1; !r.finished && tries < kQtLayerStallTries && again.left(); ++tries)
        r = again.charged([&] { return getThroughQt(url, authorities); });
    return r;
}

// Runs row through Qt's layer and through ours (a GET and a download into
// dir) and holds what the file's header says.
void expectOursTakesWhatQtTakes(const QtLayerRow& row, const TempDir& dir)
{
    SCOPED_TRACE(row.name.toStdString());
    AskingAgain& again = AskingAgain::ofTheRun();
    const auto answered = [&](const QtLayerReply& qt) {
        EXPECT_TRUE(qt.finished) << "Qt's layer never answered within " << kQtLayerWaitMs << " ms, "
                                 << kQtLayerStallTries
                                 << " times or until the run's time to ask again ran out";
        return qt;
    };
    QtLayerReply qt = answered(answerOfQt(row.url, row.authorities));
    int tries = 1;
    bool qtTakes = qtTook(qt, row.sound);
    if (row.whyQtTakesIt) {
        while (!qtTakes && qt.finished && tries < kQtLayerTries && again.left()) {
            qt = answered(again.charged([&] { return answerOfQt(row.url, row.authorities); }));
            qtTakes = qtTook(qt, row.sound);
            ++tries;
        }
    } else if (qtTakes) {
        qt = answered(answerOfQt(row.url, row.authorities));
        qtTakes = qtTook(qt, row.sound);
        ++tries;
    }

    const net::HttpResult got = net::httpGet(row.url, 5000, kQtLayerCeiling);
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the updater of last month";
    writeFile(target, old);
    QString error;
    const bool downloaded = net::downloadToFile(row.url, target, 5000, kQtLayerCeiling, &error);

    if (got.ok) {
        EXPECT_EQ(got.body, row.sound) << "ours took a body that is not the row's";
    }
    EXPECT_EQ(readFile(target), downloaded ? row.sound : old);
    if (row.whyQtTakesIt) {
        EXPECT_TRUE(qtTakes) << "Qt's layer took this row in none of " << tries
                             << " GETs (or the run's time to ask again ran out), so its reason no longer "
                                "holds: "
                             << row.whyQtTakesIt << "\nQt's last: status " << qt.status << ", "
                             << qt.errorText.toStdString() << ", " << qt.body.size() << " bytes";
        EXPECT_FALSE(got.ok) << "ours takes the row it refuses on purpose";
        EXPECT_FALSE(downloaded) << "ours downloads the row it refuses on purpose";
    } else if (qtTakes) {
        EXPECT_TRUE(got.ok) << "Qt's layer takes this row whole and ours refuses it: "
                            << got.error.toStdString();
        EXPECT_TRUE(downloaded) << "Qt's layer takes this row whole and ours does not download it: "
                                << error.toStdString();
    }
}

// A row Qt's layer never answers, as its reason says: it still does not
// within its wait, and ours answers a failure within its limit.
void expectQtNeverAnswers(const QString& name, const QUrl& url, const char* why)
{
    SCOPED_TRACE(name.toStdString());
    const QtLayerReply qt = getThroughQt(url, {});
    EXPECT_FALSE(qt.finished) << "Qt's layer answered this row, so its reason no longer holds: " << why;
    const net::HttpResult got = net::httpGet(url, 5000, kQtLayerCeiling);
    EXPECT_FALSE(got.ok);
    EXPECT_FALSE(got.error.startsWith(QStringLiteral("応答がありません"))) << got.error.toStdString();
}

// Every reply of the network tests' tables, sent by the test server: whole,
// cut inside its header, with headers that repeat, encoded sound and
// damaged, cut in its chunked framing.
TEST(QtLayer, OursTakesEveryReplyQtTakesWholeAndOnlyTheSoundBody)
{
    const ProxySettingsScope scope;
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    TempDir dir;
    LocalHttpServer server;
    std::vector<QtLayerRow> rows;
    const auto add = [&](const char* table, const char* name, const LocalHttpServer::Response& response,
                         const QByteArray& sound, const char* why) {
        const QString path = QStringLiteral("/row/%1").arg(rows.size());
        server.set(path, response);
        rows.push_back({ QString::fromUtf8(table) + QStringLiteral(": ") + QString::fromUtf8(name),
            QUrl(server.url(path)), sound, why });
    };
    const QByteArray body = LocalHttpServer::letters(123000);
    for (const RawReply& r : rawReplies(body))
        add("raw reply", r.name.c_str(), r.response(), body, r.whyQtTakesIt);
    for (const EncodedBody& e : encodedBodies(body))
        add("encoded body", e.name, e.response, body, e.whyQtTakesIt);
    // The size the chunked test cuts.
    const QByteArray cutBody = LocalHttpServer::letters(20000);
    for (const ChunkedCut& c : chunkedCuts(cutBody))
        add("chunked cut", c.name, c.response, cutBody, c.whyQtTakesIt);
    for (const QtLayerRow& row : rows)
        expectOursTakesWhatQtTakes(row, dir);
}

// The rows of the proxy tests, each under its own proxy settings: where
// Qt's layer took the body through the proxy the settings name (or
// straight), or through its tunnel to the test's TLS server, ours takes the
// same; a body ours takes is the row's.
TEST(QtLayer, OursTakesThroughEveryProxyWhatQtTakesAndOnlyTheSoundBody)
{
    TempDir dir;
    LocalHttpServer server;
    LocalHttpServer v6 { QHostAddress(QHostAddress::LocalHostIPv6) };
    SocksProxy socks(server.port());
    for (const ProxyChoice& c : proxyChoices(server, v6, socks)) {
        const ProxySettingsScope scope;
        c.apply();
        expectOursTakesWhatQtTakes({ QStringLiteral("proxy choice: ") + QString::fromUtf8(c.name),
                                       QUrl(c.url), c.outcome.toUtf8(), c.whyQtTakesIt },
            dir);
    }
    const auto signIns
        = [&](const char* table, LocalHttpServer& proxy, const std::vector<ProxyPassword>& rows) {
              for (const ProxyPassword& c : rows) {
                  const ProxySettingsScope scope;
                  c.apply(proxy);
                  if (c.whyQtNeverAnswers) {
                      expectQtNeverAnswers(QString::fromUtf8(table) + QString::fromStdString(c.name),
                          QUrl(c.url()), c.whyQtNeverAnswers);
                      continue;
                  }
                  expectOursTakesWhatQtTakes({ QString::fromUtf8(table) + QString::fromStdString(c.name),
                                                 QUrl(c.url()), kProxiedBody, c.whyQtTakesIt },
                      dir);
              }
          };
    LocalHttpServer proxy;
    signIns("proxy password: ", proxy, proxyPasswords(proxy));
    LocalHttpServer asking;
    signIns("proxy's challenge: ", asking, proxyChallengeForms(asking));
    TempDir certificates;
    const TestAuthority authority(certificates.path());
    ASSERT_EQ(authority.failure(), QString());
    LocalHttpServer tunnelProxy;
    LocalHttpServer tls { QHostAddress(QHostAddress::LocalHost), authority.serverConfiguration() };
    const QByteArray body = LocalHttpServer::letters(100000);
    for (const TunnelRow& r : tunnelRows(tunnelProxy, tls, body)) {
        const ProxySettingsScope scope;
        r.apply(tunnelProxy, tls);
        net::setCertificateAuthorityForTests(authority.authorityPem());
        expectOursTakesWhatQtTakes(
            { QStringLiteral("tunnel: ") + QString::fromUtf8(r.name), QUrl(kProxiedSecureUrl), body,
                r.whyQtTakesIt, { authority.authority() } },
            dir);
    }
}

} // namespace
