#include "platform/net/Http.h"
#include "tests/platform/net/KerberosRealm.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QNetworkProxy>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

namespace {

// A token the proxy's acceptor took, and whose it was.
struct TakenToken {
    QByteArray token;
    QByteArray client;
};

// A proxy that asks for Negotiate is answered with the machine's Kerberos
// ticket, whether the proxy's settings name a user or none: the GET's first
// request carries no credentials, the one after the proxy's question a token
// that the proxy's acceptor verifies with the service's key as the client's,
// and the GET and the download deliver the body. Without a ticket nothing is
// sent and the proxy's question is the failure, the old file kept. The realm
// and its KDC are made for the test, on this machine.
TEST(HttpNegotiate, AProxyThatAsksForNegotiateGetsTheMachinesTicket)
{
    TempDir realmDir;
    TempDir dir;
    // The host of the service's name is the proxy's host as the request names it.
    const KerberosRealm realm(realmDir.path(), QStringLiteral("127.0.0.1"));
    if (!realm.unavailable().isEmpty())
        GTEST_SKIP() << "no Kerberos realm here: " << realm.unavailable().toStdString();
    ASSERT_EQ(realm.failure(), QString());

    LocalHttpServer proxy;
    const QString remote = QStringLiteral("http://update.test/pub/x.txt");
    proxy.set(remote, "through the proxy");
    std::vector<TakenToken> taken;
    proxy.requireProxyAuth({ .scheme = "Negotiate", .acceptToken = [&](const QByteArray& token) {
                                const std::optional<QByteArray> client = realm.accept(token);
                                if (client)
                                    taken.push_back({ token, *client });
                                return client.has_value();
                            } });
    const QString target = dir.file(QStringLiteral("got.bin"));
    const QByteArray old = "the version file of last month";
    const QByteArray emptyCache = "FILE:" + QFile::encodeName(realmDir.file(QStringLiteral("empty.ccache")));
    const struct {
        const char* name;
        bool fromEnvironment; // else the application's proxy
        QByteArray user; // "" names none
        bool ticket; // the client's ticket in the cache, else an empty cache
        QString error; // "" for a success
    } cases[] = {
        { "the ticket alone, no user named", false, {}, true, {} },
        { "a user named beside the ticket", false, "nurse", true, {} },
        { "the ticket alone, the environment's proxy", true, {}, true, {} },
        { "no ticket", false, {}, false,
            QStringLiteral("プロキシサーバー '%1' が、このコンピューターでは応答できない方式 (Negotiate) "
                           "での認証を求めています (HTTP 407)")
                .arg(proxy.hostPort()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        qputenv("KRB5CCNAME", c.ticket ? realm.ticketCache() : emptyCache);
        const QByteArray password = c.user.isEmpty() ? QByteArray() : QByteArray("s3cret");
        if (c.fromEnvironment) {
            qputenv("http_proxy", "http://" + proxy.hostPort().toLatin1());
        } else {
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                    QString::fromLatin1(c.user), QString::fromLatin1(password)));
        }
        // The first request carries nothing; the second the token the
        // acceptor took as the client's, and only that. Without a ticket no
        // request carries anything (libcurl asks once more, with nothing).
        const auto expectTicketAfterTheQuestion = [&](qsizetype headsBefore, std::size_t takenBefore) {
            const QList<QByteArray> heads = proxy.heads().mid(headsBefore);
            const std::string shown = heads.join("\n\n").toStdString();
            ASSERT_EQ(heads.size(), 2) << shown;
            EXPECT_FALSE(heads[0].contains("Proxy-Authorization")) << shown;
            if (!c.ticket) {
                EXPECT_FALSE(heads[1].contains("Proxy-Authorization")) << shown;
                EXPECT_EQ(taken.size(), takenBefore);
                return;
            }
            ASSERT_EQ(taken.size(), takenBefore + 1) << realm.lastRefusal().toStdString();
            EXPECT_EQ(taken.back().client, KerberosRealm::clientPrincipal());
            EXPECT_TRUE(
                heads[1].contains("\r\nProxy-Authorization: Negotiate " + taken.back().token.toBase64()))
                << shown;
            if (!password.isEmpty()) {
                EXPECT_FALSE(heads[1].contains((c.user + ':' + password).toBase64())) << shown;
            }
        };

        qsizetype headsBefore = proxy.heads().size();
        std::size_t takenBefore = taken.size();
        const net::HttpResult r = net::httpGet(QUrl(remote), 5000, 1024 * 1024);
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.status, c.error.isEmpty() ? 200 : 407);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.body, c.error.isEmpty() ? QByteArray("through the proxy") : QByteArray());
        expectTicketAfterTheQuestion(headsBefore, takenBefore);

        writeFile(target, old);
        headsBefore = proxy.heads().size();
        takenBefore = taken.size();
        QString error;
        EXPECT_EQ(net::downloadToFile(QUrl(remote), target, 5000, 1024 * 1024, &error), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(target), c.error.isEmpty() ? QByteArray("through the proxy") : old);
        EXPECT_EQ(namesIn(dir.path()), QStringList { QStringLiteral("got.bin") });
        expectTicketAfterTheQuestion(headsBefore, takenBefore);
    }
}

} // namespace
