#include "app/update/UpdateCheck.h"

#include "app/InfoPage.h"
#include "app/SingleInstance.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/net/Http.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/app/update/ChildProgram.h"
#include "tests/platform/net/LocalHttpServer.h"
#include "tests/platform/net/TestAuthority.h"
#include "tests/support/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SlowLookup.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::test;

namespace {

const QString kVersionPath = QString::fromLatin1(app::kVersionFilePath);

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        db::programContext().iniFilePathForTests = dir.file(QStringLiteral("tavenna.ini"));
        db::GetIniFileName();
        net::setConnectionProbeForTests([this] {
            ++probes;
            return connected;
        });
        net::setResolverForTests([this](const QString& host) {
            resolved << host;
            return host == QLatin1String("127.0.0.1") ? QStringList { host } : QStringList {};
        });
        current = u'v' + db::GetAppVersion();
    }
    void useServer()
    {
        ASSERT_TRUE(db::WriteIniValue(
            db::programContext().IniFilePath, QLatin1String(app::kUpdateServerHostKey), server.hostPort()));
    }

    // Runs the splash's check; the status it hands over lands in status.
    app::UpdateOutcome check()
    {
        return app::CheckUpdate([this](const QString& s) { status = s; });
    }

    QStringList leftovers() const
    {
        return QDir(dir.path())
            .entryList({ QStringLiteral("$*"), QStringLiteral("tvupdate*") }, QDir::Files | QDir::Hidden);
    }

    TempDir dir;
    LocalHttpServer server;
    bool connected = true;
    int probes = 0;
    QStringList resolved;
    QString status;
    QString current;
};

TEST_F(UpdateTest, FailuresEndInTheirStatusWithoutAQuestion)
{
    using Response = LocalHttpServer::Response;
    const QByteArray newer = "v9.99.99\n" + server.url(QStringLiteral("/tvupdate")).toUtf8()
        + " sha256=" + QByteArray(64, '0') + "\n";
    QByteArray crcAltered = LocalHttpServer::gzip(newer);
    crcAltered[crcAltered.size() - 8] ^= 0x01;
    const auto sent = [](const QByteArray& body) { return Response { .body = body }; };
    struct Case {
        const char* name;
        int mode;
        bool connected;
        bool configured;
        std::optional<Response> versionFile; // none: not on the server
        const char* status;
        const char* logged; // what the log tells beside the reason
    };
    std::vector<Case> cases = {
        { "never", -1, true, true, {}, "更新チェックをスキップ", "" },
        { "connection test", 1, false, true, {}, "更新チェック失敗 (ネットワーク非接続)", "" },
        { "no test, no server configured", 2, false, false, {}, "更新チェック失敗 (更新情報取得失敗)", "" },
        { "standard, no server configured", 0, true, false, {}, "更新チェック失敗 (名前解決失敗)", "" },
        { "unknown mode acts as standard", 7, true, false, {}, "更新チェック失敗 (名前解決失敗)", "" },
        { "standard, version file missing", 0, true, true, {}, "更新チェック失敗 (更新情報取得失敗)",
            "HTTP 404" },
        { "version file compressed and cut", 0, true, true,
            Response { .body = LocalHttpServer::gzip(newer), .cutShort = true, .contentEncoding = "gzip" },
            "更新チェック失敗 (更新情報取得失敗)", "途中で切れています" },
        { "version file compressed with its CRC altered", 0, true, true,
            Response { .body = crcAltered, .contentEncoding = "gzip" }, "更新チェック失敗 (更新情報取得失敗)",
            "壊れています (gzip)" },
        { "version file sent in chunks and cut after v1", 0, true, true,
            Response { .body = "v1", .chunkSize = 2, .chunkCut = Response::ChunkCut::BeforeLastChunk },
            "更新チェック失敗 (更新情報取得失敗)", "途中で切れています" },
        { "version file that inflates past its ceiling", 0, true, true,
            Response { .body = LocalHttpServer::gzipWithZeros("v1\n", app::kVersionFileMaxBytes),
                .contentEncoding = "gzip" },
            "更新チェック失敗 (更新情報取得失敗)", "大きすぎます (上限 4,194,304 バイト)" },
        { "version file in an encoding not understood", 0, true, true,
            Response { .body = newer, .contentEncoding = "br" }, "更新チェック失敗 (更新情報取得失敗)",
            "圧縮形式 (br)" },
        // A network's own page, or nothing, in place of the version file.
        { "login page", 0, true, true,
            sent("<!DOCTYPE html>\n<html><head><title>ログイン</title></head><body></body></html>\n"),
            "更新チェック失敗 (更新情報取得失敗)", "<!DOCTYPE html>" },
        { "empty body", 0, true, true, sent(""), "更新チェック失敗 (更新情報取得失敗)", "empty" },
        { "only comments", 0, true, true, sent("# tavenna\n  # v9.99.99\n"),
            "更新チェック失敗 (更新情報取得失敗)", "only comments" },
        { "blank first line", 0, true, true, sent("\nv9.99.99\n"), "更新チェック失敗 (更新情報取得失敗)",
            "reads: []" },
        { "no digit after the v", 0, true, true, sent("version 5\nhttp://127.0.0.1/tvupdate\n"),
            "更新チェック失敗 (更新情報取得失敗)", "version 5" },
        // The log keeps the line as sent (its override written out by the
        // log's own escape), with no isolate of a message's quote.
        { "a first line that turns the text around", 0, true, true, sent("x \u202eabc\n"),
            "更新チェック失敗 (更新情報取得失敗)", "reads: [x \\u202Eabc]" },
        { "a first line of 10,000 characters", 0, true, true, sent(QByteArray(10000, 'x') + '\n'),
            "更新チェック失敗 (更新情報取得失敗)", "reads: [xxxx" },
    };
    // Replies cut inside their header, or with headers that repeat, and
    // every framing the transport refuses.
    const std::vector<RawReply> replies = rawReplies(newer);
    for (const RawReply& reply : replies) {
        if (reply.error)
            cases.push_back({ reply.name.c_str(), 0, true, true, reply.response(),
                "更新チェック失敗 (更新情報取得失敗)", reply.error });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kVersionPath, c.versionFile.value_or(Response { 404, "not found" }));
        ASSERT_TRUE(db::WriteIniValue(db::programContext().IniFilePath,
            QLatin1String(app::kUpdateServerHostKey), c.configured ? server.hostPort() : QString()));
        db::programContext().settings.UpdateCheckMode = c.mode;
        connected = c.connected;
        probes = 0;
        const qsizetype before = server.requested().size();
        win::ScriptedMessages messages;
        LogCapture log("tvn.app.update");
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        EXPECT_EQ(status, QString::fromUtf8(c.status));
        // A failure shown only on the splash is also logged, with its reason.
        const QString reason = status.section(u'(', 1).chopped(1);
        EXPECT_EQ(log.warnings().size(), c.mode == -1 ? 0 : 1);
        if (c.mode != -1) {
            EXPECT_TRUE(log.has({ reason, QString::fromUtf8(c.logged) }))
                << log.warnings().join(u'\n').left(1000).toStdString();
        }
        // The address and the reason beside what the transport told.
        for (const QString& warning : log.warnings())
            EXPECT_LE(warning.size(), kToldAtMost + 100);
        EXPECT_TRUE(messages.asked().isEmpty());
        EXPECT_TRUE(leftovers().isEmpty());
        if (c.mode == -1) {
            EXPECT_EQ(probes, 0);
        }
        // Without a configured host nothing was sent; with one, the version
        // file was asked for once.
        EXPECT_EQ(server.requested().size() - before, c.configured && c.mode != -1 && c.connected ? 1 : 0);
    }
}

// With no length announced, only the chunked framing shows the cut: a
// version file cut after "v1" would read as the latest version.
TEST_F(UpdateTest, AChunkedVersionFileCutShortIsAFailedCheckEveryTime)
{
    useServer();
    using Response = LocalHttpServer::Response;
    server.set(kVersionPath,
        Response { .body = "v1", .chunkSize = 2, .chunkCut = Response::ChunkCut::BeforeLastChunk });
    int failed = 0;
    for (int run = 0; run < 100; ++run) {
        win::ScriptedMessages messages;
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        failed += status == QStringLiteral("更新チェック失敗 (更新情報取得失敗)");
        EXPECT_TRUE(messages.asked().isEmpty());
    }
    EXPECT_EQ(failed, 100) << status.toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}

// A small compressed version file that would inflate to 256 MiB is ended at
// its ceiling: never written or read whole.
TEST_F(UpdateTest, AVersionFileBombFailsTheCheckInLittleMemory)
{
    useServer();
    using Response = LocalHttpServer::Response;
    server.set(kVersionPath,
        Response {
            .body = LocalHttpServer::gzipWithZeros("v1\n", 256 * 1024 * 1024), .contentEncoding = "gzip" });
    const auto peakKiB = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    };
    const qint64 before = peakKiB();
    LogCapture log("tvn.app.update");
    EXPECT_EQ(check(), app::UpdateOutcome::Continue);
    EXPECT_EQ(status, QStringLiteral("更新チェック失敗 (更新情報取得失敗)"));
    EXPECT_TRUE(log.has({ QStringLiteral("大きすぎます") })) << log.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_LT(peakKiB() - before, 64 * 1024);
}

TEST_F(UpdateTest, SameVersionIsLatestAndLeavesNoCopy)
{
    useServer();
    server.set(kVersionPath, (current + QStringLiteral("\nhttp://127.0.0.1/x\n")).toUtf8());
    win::ScriptedMessages messages;
    EXPECT_EQ(check(), app::UpdateOutcome::Continue);
    EXPECT_EQ(status, QStringLiteral("最新バージョンです (") + current + u')');
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(resolved, QStringList { QStringLiteral("127.0.0.1") });
}

TEST_F(UpdateTest, NewerVersionAsksAndNoGoesOn)
{
    useServer();
    using Response = LocalHttpServer::Response;
    const QByteArray file("v9.99.99\nhttp://127.0.0.1/tvupdate\n");
    // Also when the server encodes the version file although it was asked for
    // it as sent, and in every whole reply sent byte for byte (folded
    // headers, a trailer after the chunks, an interim 100 before).
    struct Case {
        const char* name;
        Response versionFile;
    };
    std::vector<Case> cases = {
        { "as sent", Response { .body = file } },
        { "gzip", Response { .body = LocalHttpServer::gzip(file), .contentEncoding = "gzip" } },
        { "deflate", Response { .body = LocalHttpServer::zlib(file), .contentEncoding = "deflate" } },
        { "raw deflate",
            Response { .body = LocalHttpServer::rawDeflate(file), .contentEncoding = "deflate" } },
    };
    const std::vector<RawReply> replies = rawReplies(file);
    for (const RawReply& reply : replies) {
        if (!reply.error)
            cases.push_back({ reply.name.c_str(), reply.response() });
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kVersionPath, c.versionFile);
        win::ScriptedMessages messages;
        messages.then(win::vbNo);
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        EXPECT_EQ(status, QStringLiteral("新しいバージョンが存在します (v9.99.99)"));
        EXPECT_EQ(messages.asked().size(), 1);
        if (messages.asked().isEmpty())
            continue;
        EXPECT_EQ(messages.asked().first().prompt,
            QStringLiteral(
                "新しいバージョン(v9.99.99)"
                "がアップロードされています。ダウンロードしてインストールしますか？\n"
                "ダウンロードには時間がかかることがあります。\n※ダウンロード時間の目安：ISDN:2～3分、ADSL/"
                "光:10～20秒"));
        EXPECT_EQ(messages.asked().first().style, win::vbQuestion | win::vbYesNo);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(UpdateTest, VerifiedUpdaterIsStartedAndEndsTheProgram)
{
    useServer();
    using Response = LocalHttpServer::Response;
    const QByteArray script = "#!/bin/sh\necho started > started.txt\nexit 0\n";
    // An installer of several MiB that the server sends gzip-encoded, past
    // the 10 MiB of the bomb check's floor at a sound ratio.
    const QByteArray large = script + "# " + LocalHttpServer::letters(12 * 1024 * 1024) + "\n";
    const struct {
        const char* name;
        QByteArray updater;
        Response sent;
    } cases[] = {
        { "as sent", script, Response { .body = script } },
        { "gzip-encoded, 12 MiB", large,
            Response { .body = LocalHttpServer::gzip(large), .contentEncoding = "gzip" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray digest = QCryptographicHash::hash(c.updater, QCryptographicHash::Sha256).toHex();
        server.set(QStringLiteral("/tvupdate"), c.sent);
        server.set(kVersionPath,
            "v9.99.99\n" + server.url(QStringLiteral("/tvupdate")).toUtf8() + " sha256=" + digest.toUpper()
                + "\n");
        QFile::remove(dir.file(QStringLiteral("started.txt")));
        win::ScriptedMessages messages;
        messages.then(win::vbYes);
        EXPECT_EQ(check(), app::UpdateOutcome::EndProgram);
        EXPECT_EQ(messages.asked().size(), 1);
        const QString installed = dir.file(QString::fromLatin1(app::kUpdaterFileName));
        QFile f(installed);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.updater);
        EXPECT_TRUE(QFileInfo(installed).isExecutable());
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(dir.file(QStringLiteral("started.txt"))) && t.elapsed() < 5000)
            QThread::msleep(20);
        EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("started.txt"))));
    }
}

// An updater that inflates at a bomb's ratio is ended some 10 MiB in, told,
// and leaves nothing; it is never written whole to be refused by its digest.
TEST_F(UpdateTest, AnUpdaterBombIsRefusedWithLittleWritten)
{
    useServer();
    using Response = LocalHttpServer::Response;
    server.set(QStringLiteral("/tvupdate"),
        Response {
            .body = LocalHttpServer::gzipWithZeros({}, 256 * 1024 * 1024), .contentEncoding = "gzip" });
    server.set(kVersionPath,
        "v9.99.99\n" + server.url(QStringLiteral("/tvupdate")).toUtf8() + " sha256=" + QByteArray(64, '0')
            + "\n");
    win::ScriptedMessages messages;
    messages.then(win::vbYes);
    EXPECT_EQ(check(), app::UpdateOutcome::Continue);
    ASSERT_EQ(messages.asked().size(), 2);
    const QString told = messages.asked()[1].prompt;
    EXPECT_GT(BombStoppedAt(told), kBombFloor) << told.toStdString();
    EXPECT_LE(BombStoppedAt(told), kBombStoppedWithin);
    EXPECT_TRUE(told.startsWith(QStringLiteral("ファイル '") + server.url(QStringLiteral("/tvupdate"))));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(app::kUpdaterFileName))));
}

// An updater the transport refuses is told in the box in a few hundred
// characters, whatever the server sent, and leaves nothing behind.
TEST_F(UpdateTest, ARefusedUpdaterIsToldShortlyAndLeavesNothing)
{
    useServer();
    const QByteArray updater = "#!/bin/sh\necho started > started.txt\n";
    const QString address = server.url(QStringLiteral("/tvupdate"));
    server.set(kVersionPath,
        "v9.99.99\n" + address.toUtf8()
            + " sha256=" + QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex() + "\n");
    for (const RawReply& reply : rawReplies(updater)) {
        if (!reply.error)
            continue;
        SCOPED_TRACE(reply.name);
        server.set(QStringLiteral("/tvupdate"), reply.response());
        win::ScriptedMessages messages;
        messages.then(win::vbYes);
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        ASSERT_EQ(messages.asked().size(), 2);
        const QString told = messages.asked()[1].prompt;
        EXPECT_TRUE(told.startsWith(QStringLiteral("ファイル '") + address));
        EXPECT_TRUE(told.contains(QString::fromUtf8(reply.error))) << told.left(1000).toStdString();
        // The box's own words and the address beside what the transport told.
        EXPECT_LE(told.size(), kToldAtMost + 100);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    }
}

// What the version file names (the version, the updater's address) is
// quoted in the status and the boxes in a few hundred characters at most.
TEST_F(UpdateTest, TheVersionFileIsQuotedShortly)
{
    useServer();
    const QByteArray longAddress = server.url(QStringLiteral("/")).toUtf8() + QByteArray(10000, 'x');
    // 10,000 characters in labels of 63, under a name no server answers.
    const QByteArray longHost = QByteArray(QByteArray(63, 'x') + '.').repeated(157) + "invalid";
    const struct {
        const char* name;
        QByteArray versionFile;
        int answer;
        qsizetype boxes;
    } cases[] = {
        { "a long version", "v9" + QByteArray(10000, '9') + "\nhttp://127.0.0.1/tvupdate\n", win::vbNo, 1 },
        { "a long address without a digest", "v9.99.99\n" + longAddress + "\n", win::vbYes, 2 },
        { "a long address that is not found",
            "v9.99.99\n" + longAddress + " sha256=" + QByteArray(64, '0') + "\n", win::vbYes, 2 },
        // The transport's own texts quote the address or its host.
        { "a long address of another scheme",
            "v9.99.99\nftp://update.test/" + QByteArray(10000, 'x') + " sha256=" + QByteArray(64, '0') + "\n",
            win::vbYes, 2 },
        { "a long host that is not found",
            "v9.99.99\nhttp://" + longHost + "/tvupdate sha256=" + QByteArray(64, '0') + "\n", win::vbYes,
            2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kVersionPath, c.versionFile);
        win::ScriptedMessages messages;
        messages.then(c.answer);
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        EXPECT_TRUE(status.startsWith(QStringLiteral("新しいバージョンが存在します (v9")));
        EXPECT_LE(status.size(), kToldAtMost);
        ASSERT_EQ(messages.asked().size(), c.boxes);
        // The box's own words beside the quote of the address and what the
        // transport told.
        for (const auto& box : messages.asked()) {
            EXPECT_LE(box.prompt.size(), 2 * kToldAtMost) << box.prompt.toStdString();
            const qsizetype told = box.prompt.indexOf(QStringLiteral("\n0:"));
            if (told >= 0) {
                EXPECT_LE(box.prompt.size() - told - 3, kToldAtMost) << box.prompt.toStdString();
            }
        }
        EXPECT_TRUE(messages.asked().back().prompt.contains(u'…'));
        EXPECT_TRUE(leftovers().isEmpty());
    }
    // A separator early in a long line is no place to cut it: the line is
    // quoted to the end of the room.
    const QByteArray listed = "v9.99.99, " + QByteArray(300, 'a');
    server.set(kVersionPath, listed + "\nhttp://127.0.0.1/tvupdate\n");
    win::ScriptedMessages messages;
    messages.then(win::vbNo);
    EXPECT_EQ(check(), app::UpdateOutcome::Continue);
    EXPECT_EQ(status,
        QStringLiteral("新しいバージョンが存在します (") + QString::fromLatin1(listed.left(199))
            + QStringLiteral("…)"));
}

TEST_F(UpdateTest, UnverifiedUpdaterIsNeverStarted)
{
    useServer();
    const QByteArray updater = "#!/bin/sh\necho started > started.txt\n";
    server.set(QStringLiteral("/tvupdate"), updater);
    const QString address = server.url(QStringLiteral("/tvupdate"));
    const struct {
        const char* name;
        QString line;
        const char* reason;
        bool downloads;
    } cases[] = {
        { "wrong digest", address + QStringLiteral(" sha256=") + QString(64, u'0'), "一致しません", true },
        { "no digest", address, "SHA-256値がありません", false },
    };
    for (const auto& c : cases) {
        const qsizetype before = server.requested().size();
        server.set(kVersionPath, (QStringLiteral("v9.99.99\n") + c.line + u'\n').toUtf8());
        win::ScriptedMessages messages;
        messages.then(win::vbYes);
        EXPECT_EQ(check(), app::UpdateOutcome::Continue) << c.name;
        ASSERT_EQ(messages.asked().size(), 2) << c.name;
        EXPECT_TRUE(messages.asked()[1].prompt.contains(QString::fromUtf8(c.reason))) << c.name;
        EXPECT_EQ(status, QStringLiteral("新しいバージョンが存在します (v9.99.99)"));
        EXPECT_EQ(server.requested().size() - before, c.downloads ? 2 : 1) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << leftovers().join(u',').toStdString();
    }
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("started.txt"))));
}

TEST_F(UpdateTest, CommentBeforeTheVersionLineMisleadsOnlyTheDownloader)
{
    useServer();
    server.set(kVersionPath,
        QByteArray("# comment\nv9.99.99\nhttp://127.0.0.1/a\n\n  b  \n# note\n/* free text\nc\n"));
    app::clsDownloadUpdater updater;
    ASSERT_TRUE(updater.CheckUpdate(app::versionFileUrl(server.hostPort()), QString()));
    EXPECT_EQ(updater.VerStrNew(), QStringLiteral("v9.99.99"));
    EXPECT_EQ(updater.URLCount(), 3);
    EXPECT_EQ(updater.URL(), QStringLiteral("http://127.0.0.1/a"));
    EXPECT_EQ(updater.URLStrs(1), QString());
    EXPECT_EQ(updater.URLStrs(2), QStringLiteral("b"));
    EXPECT_EQ(updater.URLStrs(-1), QString());
    EXPECT_EQ(updater.URLStrs(3), QString());
    // The downloader skips the first line and takes the version line as the
    // address: it cannot be verified, so nothing is fetched or started.
    win::ScriptedMessages messages;
    EXPECT_FALSE(updater.DownloadUpdater());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().first().prompt.contains(QStringLiteral("'v9.99.99'")));
    EXPECT_EQ(server.requested(), QStringList { kVersionPath });
}

TEST_F(UpdateTest, ALocalCopyOfTheSameSecondBlocksTheCheck)
{
    useServer();
    db::programContext().settings.UpdateCheckMode = 2;
    Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(10, 20, 30)));
    QFile kept(dir.file(QStringLiteral("$250401102030.$$$")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    win::ScriptedMessages messages;
    check();
    EXPECT_EQ(status, QStringLiteral("更新チェック失敗 (一時ファイル作成失敗)"));
    EXPECT_TRUE(server.requested().isEmpty());
}

// A proxy that asks for a password serves the check when the environment
// names the right one: it is asked in Digest, as the proxy asks. A wrong
// one fails the check, logged as the proxy's refusal; so does a proxy that
// asks for a sign-in in a scheme nothing here answers (Bearer), which never
// hears the password.
TEST_F(UpdateTest, AProxyThatAsksForAPasswordServesTheCheck)
{
    ASSERT_TRUE(db::WriteIniValue(db::programContext().IniFilePath, QLatin1String(app::kUpdateServerHostKey),
        QStringLiteral("update.test")));
    // No name test: update.test is reached through the proxy alone.
    db::programContext().settings.UpdateCheckMode = 2;
    server.set(QStringLiteral("http://update.test") + kVersionPath, (current + u'\n').toUtf8());
    // A proxy named by its IPv6 address.
    LocalHttpServer v6 { QHostAddress(QHostAddress::LocalHostIPv6) };
    v6.set(QStringLiteral("http://update.test") + kVersionPath, (current + u'\n').toUtf8());
    const struct {
        const char* name;
        QByteArray scheme;
        const char* password;
        QString status;
        const char* logged;
        QByteArray heard; // the scheme of the second request's credentials; "" for no second request
        bool atIPv6 = false; // the proxy at [::1], else at 127.0.0.1
        LocalHttpServer::ProxyAuth::Challenge form = LocalHttpServer::ProxyAuth::Challenge::Plain;
    } cases[] = {
        { "Digest", "Digest", "s3cret", QStringLiteral("最新バージョンです (") + current + u')', nullptr,
            "Digest" },
        { "Digest, a wrong password", "Digest", "wrong",
            QStringLiteral("更新チェック失敗 (更新情報取得失敗)"),
            "がユーザー名またはパスワードを受け付けません (HTTP 407)", "Digest" },
        { "Bearer", "Bearer", "s3cret", QStringLiteral("更新チェック失敗 (更新情報取得失敗)"),
            "が、このコンピューターでは応答できない方式 (Bearer) での認証を求めています (HTTP 407)", {} },
        { "Digest, the proxy at [::1]", "Digest", "s3cret",
            QStringLiteral("最新バージョンです (") + current + u')', nullptr, "Digest", true },
        // A challenge folded onto the next lines: Basic is answered, Digest's
        // nonce is on a line libcurl does not read, and no password was sent.
        { "Basic, its challenge folded", "Basic", "s3cret",
            QStringLiteral("最新バージョンです (") + current + u')', nullptr, "Basic", false,
            LocalHttpServer::ProxyAuth::Challenge::Folded },
        { "Digest, its challenge folded", "Digest", "s3cret",
            QStringLiteral("更新チェック失敗 (更新情報取得失敗)"),
            "の認証の求めを読めません (Proxy-Authenticate が次の行に折り返されています) (HTTP 407)", {},
            false, LocalHttpServer::ProxyAuth::Challenge::Folded },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        LocalHttpServer& proxy = c.atIPv6 ? v6 : server;
        proxy.requireProxyAuth(
            { .scheme = c.scheme, .user = "nurse", .password = "s3cret", .challengeForm = c.form });
        qputenv("http_proxy", "http://nurse:" + QByteArray(c.password) + '@' + proxy.hostPort().toLatin1());
        const qsizetype before = proxy.heads().size();
        win::ScriptedMessages messages;
        LogCapture log("tvn.app.update");
        EXPECT_EQ(check(), app::UpdateOutcome::Continue);
        EXPECT_EQ(status, c.status);
        if (c.logged) {
            EXPECT_TRUE(log.has({ QString::fromUtf8(c.logged) })) << log.warnings().join(u'\n').toStdString();
        }
        const QList<QByteArray> heads = proxy.heads().mid(before);
        ASSERT_EQ(heads.size(), c.heard.isEmpty() ? 1 : 2);
        EXPECT_FALSE(heads[0].contains("Proxy-Authorization"));
        if (!c.heard.isEmpty()) {
            EXPECT_TRUE(heads[1].contains("Proxy-Authorization: " + c.heard + ' '));
        }
        EXPECT_TRUE(messages.asked().isEmpty());
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

// The updater's address, which the version file names, may be https, and
// the proxy's tunnel carries it: a sound updater is written whole and
// started, after the proxy's own 407 to CONNECT was answered with the
// password; a 407 of the server inside the tunnel is only the server's
// status, told so in the box, and the proxy hears one CONNECT and no
// password. The test's authority vouches for the server.
TEST_F(UpdateTest, AnUpdaterThroughTheProxysTunnelIsWrittenAndTheServersOwn407IsItsStatus)
{
    useServer();
    using Response = LocalHttpServer::Response;
    TempDir certificates;
    const TestAuthority authority(certificates.path());
    ASSERT_EQ(authority.failure(), QString());
    LocalHttpServer proxy;
    LocalHttpServer tls { QHostAddress(QHostAddress::LocalHost), authority.serverConfiguration() };
    proxy.tunnelTo(tls.port());
    const QByteArray updater = "#!/bin/sh\necho started > started.txt\nexit 0\n";
    const QString address = QStringLiteral("https://update.test/tvupdate");
    server.set(kVersionPath,
        "v9.99.99\n" + address.toUtf8()
            + " sha256=" + QCryptographicHash::hash(updater, QCryptographicHash::Sha256).toHex() + "\n");
    const QString installed = dir.file(QString::fromLatin1(app::kUpdaterFileName));
    const struct {
        const char* name;
        QByteArray proxyAsks; // the proxy's sign-in before CONNECT; "" for none
        Response sent;
        app::UpdateOutcome outcome;
        QString told; // the box of the failure; "" for none
        int connects;
    } cases[] = {
        { "a sound updater, the proxy asking in Digest", "Digest",
            Response { .body = LocalHttpServer::gzip(updater), .contentEncoding = "gzip" },
            app::UpdateOutcome::EndProgram, {}, 2 },
        { "the server's 407", {},
            Response { .raw = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                              "realm=\"update\"\r\nContent-Length: 0\r\n\r\n" },
            app::UpdateOutcome::Continue,
            QStringLiteral("ファイル '") + address
                + QStringLiteral("' をダウンロード中にエラーが発生しました\n0:HTTP 407"),
            1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProxySettingsScope scope;
        QFile::remove(installed);
        tls.set(QStringLiteral("/tvupdate"), c.sent);
        proxy.requireProxyAuth({ c.proxyAsks, "nurse", "s3cret" });
        qputenv("http_proxy", "http://nurse:s3cret@" + proxy.hostPort().toLatin1());
        net::setCertificateAuthorityForTests(authority.authorityPem());
        const qsizetype before = proxy.heads().size();
        win::ScriptedMessages messages;
        messages.then(win::vbYes);
        EXPECT_EQ(check(), c.outcome);
        ASSERT_EQ(messages.asked().size(), c.told.isEmpty() ? 1 : 2);
        if (!c.told.isEmpty()) {
            EXPECT_EQ(messages.asked()[1].prompt, c.told);
        }
        EXPECT_EQ(readFile(installed), c.told.isEmpty() ? updater : QByteArray());
        const QList<QByteArray> heads = proxy.heads().mid(before);
        ASSERT_EQ(heads.size(), c.connects);
        EXPECT_TRUE(heads[0].startsWith("CONNECT update.test:443 ")) << heads[0].toStdString();
        EXPECT_FALSE(heads[0].contains("Proxy-Authorization"));
        if (c.connects > 1) {
            EXPECT_TRUE(heads[1].contains("Proxy-Authorization: " + c.proxyAsks + ' '));
        }
        // Nothing beside the updater where it was written.
        EXPECT_EQ(leftovers(),
            c.told.isEmpty() ? QStringList { QString::fromLatin1(app::kUpdaterFileName) } : QStringList {});
    }
}

// An update killed anywhere in its check or download leaves the updater old
// or new byte for byte; what else it left (the version file's copy, the
// unverified download) goes with the next start's clean-up, which keeps
// every other file.
TEST_F(UpdateTest, AKilledUpdateLeavesTheUpdaterWholeAndTheNextStartClearsTheRest)
{
    useServer();
    const QByteArray oldUpdater = "#!/bin/sh\nexit 0\n# last month's\n";
    const QByteArray newUpdater = "#!/bin/sh\nexit 0\n# " + LocalHttpServer::letters(2 * 1024 * 1024) + "\n";
    const QByteArray digest = QCryptographicHash::hash(newUpdater, QCryptographicHash::Sha256).toHex();
    // Some 0.3 s of download, in pieces.
    server.set(QStringLiteral("/tvupdate"),
        LocalHttpServer::Response { .body = newUpdater, .paceBytes = 64 * 1024, .paceMs = 10 });
    server.set(kVersionPath,
        "v9.99.99\n" + server.url(QStringLiteral("/tvupdate")).toUtf8() + " sha256=" + digest + "\n");
    const QString updater = dir.file(QString::fromLatin1(app::kUpdaterFileName));
    const QString other = dir.file(QStringLiteral("$note.$$$"));
    writeFile(other, "kept");
    // The version file's copy stands in the folder from the end of its
    // download until the check ends: the updater's download lies between.
    const auto copyMade = [&] {
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        return std::any_of(names.begin(), names.end(), app::isVersionCopyName);
    };
    // Runs the check in a second process and kills it killAfterMs after the
    // copy appeared (never when none is given); answers the milliseconds from
    // the copy to the end, or -1 when it was killed.
    const auto run = [&](std::optional<int> killAfterMs) {
        writeFile(updater, oldUpdater);
        QProcess child;
        child.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_update_child"), { dir.path() });
        EXPECT_TRUE(child.waitForStarted());
        // The server answers in this thread's event loop: wait in one.
        const auto waitFor = [&](const std::function<bool()>& done, int limitMs) {
            QElapsedTimer limit;
            limit.start();
            while (!done() && child.state() != QProcess::NotRunning && limit.elapsed() < limitMs) {
                QEventLoop wait;
                QTimer::singleShot(2, &wait, &QEventLoop::quit);
                wait.exec();
            }
        };
        waitFor(copyMade, 30000);
        QElapsedTimer sinceCopy;
        sinceCopy.start();
        if (killAfterMs)
            waitFor([&] { return sinceCopy.elapsed() >= *killAfterMs; }, 30000);
        else
            waitFor([] { return false; }, 30000);
        const bool ended = child.state() == QProcess::NotRunning;
        const qint64 took = sinceCopy.elapsed();
        child.kill();
        child.waitForFinished();
        if (ended) {
            EXPECT_TRUE(child.readAllStandardOutput().contains("done started"));
        }
        return ended ? took : -1;
    };
    const qint64 download = run(std::nullopt);
    ASSERT_GT(download, 0);
    EXPECT_EQ(readFile(updater), newUpdater);

    constexpr int kKills = 16;
    int leftBehind = 0;
    for (int i = 0; i < kKills; ++i) {
        const int at = int(download * i / kKills);
        SCOPED_TRACE(at);
        run(at);
        const QByteArray got = readFile(updater);
        EXPECT_TRUE(got == oldUpdater || got == newUpdater) << got.size();
        QStringList left = leftovers();
        left.removeAll(QString::fromLatin1(app::kUpdaterFileName));
        left.removeAll(QStringLiteral("$note.$$$"));
        leftBehind += left.isEmpty() ? 0 : 1;
        QStringList removed = app::RemoveLeftoverUpdateFiles();
        for (QString& path : removed)
            path = QFileInfo(path).fileName();
        EXPECT_EQ(removed, left);
        EXPECT_EQ(
            QDir(dir.path()).entryList({ QStringLiteral("$*"), QStringLiteral("tvupdate*") }, QDir::Files),
            (QStringList { QStringLiteral("$note.$$$"), QString::fromLatin1(app::kUpdaterFileName) }));
    }
    // Kills during the download left the version file's copy behind.
    EXPECT_GT(leftBehind, 0);
    EXPECT_EQ(readFile(other), "kept");
}

// The version file's copy is named after the moment of the check, and the
// start knows such a name again to remove what a killed check left; a name
// only like it is some other file.
TEST(UpdateVersionCopyName, NamesTheMomentAndKnowsOnlyItsOwnNames)
{
    const struct {
        QDateTime at;
        const char* name;
    } made[] = {
        { QDateTime(QDate(2025, 12, 17), QTime(1, 30, 0)), "$251217013000.$$$" },
        { QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59)), "$000229235959.$$$" },
        { QDateTime(QDate(2099, 1, 2), QTime(3, 4, 5)), "$990102030405.$$$" },
    };
    for (const auto& m : made) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(app::versionCopyName(m.at), QString::fromLatin1(m.name));
        EXPECT_TRUE(app::isVersionCopyName(QString::fromLatin1(m.name)));
    }
    const char* const others[] = {
        "",
        "$25121701300.$$$",
        "$2512170130000.$$$",
        "$25121701300a.$$$",
        "$25121701300 .$$$",
        "$２５１２１７０１３０００.$$$",
        "$251217013000.$$",
        "$251217013000.$$$$",
        "$251217013000_$$$",
        "#251217013000.$$$",
        "251217013000.$$$",
        "$251217013000.$$$.txt",
        "x$251217013000.$$$",
    };
    for (const char* name : others)
        EXPECT_FALSE(app::isVersionCopyName(QString::fromUtf8(name))) << name;
}

// The start's check against an update server whose name takes long to look
// up (in a second process, into which the lookup is preloaded) ends at the
// check's limit, not the lookup's, a failed check; a lookup that ends within
// the limit goes on to the version file, which has what is left of the
// limit.
TEST_F(UpdateTest, ASlowNameLookupOfTheServerEndsTheCheckAtItsLimit)
{
    ASSERT_TRUE(db::WriteIniValue(db::programContext().IniFilePath, QLatin1String(app::kUpdateServerHostKey),
        kSlowName + u':' + QString::number(server.port())));
    // The standard mode (0) looks the name up before the GET; mode 2 goes
    // straight to the GET, whose own lookup then hangs.
    const struct {
        const char* name;
        SlowLookup lookup;
        int mode;
        int limitMs;
        bool silent; // the server never answers
        QString status;
        QString logged; // in the child's log; "" for none
        qint64 belowMs;
    } cases[] = {
        { "the GET's lookup outlasts the check's limit", { 4000, false }, 2, 1000, false,
            QStringLiteral("更新チェック失敗 (更新情報取得失敗)"),
            QStringLiteral("サーバー 'slow.test' の名前の解決が時間内に終わりません (1000 ミリ秒)"), 2000 },
        { "the GET's lookup ends within the limit", { 300, false }, 2, 1000, false,
            QStringLiteral("最新バージョンです (%1)").arg(current), QString(), 2000 },
        { "the lookup before the GET outlasts the check's limit", { 4000, false }, 0, 1000, false,
            QStringLiteral("更新チェック失敗 (名前解決失敗)"), QString(), 2000 },
        { "the lookup before the GET ends within the limit", { 300, false }, 0, 1000, false,
            QStringLiteral("最新バージョンです (%1)").arg(current), QString(), 2000 },
        // The version file's own limit after the lookup would end at 3.5 s.
        { "the lookup before a silent server leaves it the rest of the limit", { 1500, false }, 0, 2000, true,
            QStringLiteral("更新チェック失敗 (更新情報取得失敗)"), QStringLiteral("応答がありません ("),
            3000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(kVersionPath,
            c.silent ? LocalHttpServer::Response { .silent = true }
                     : LocalHttpServer::Response { 200, current.toUtf8() + "\n" });
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_update_child"),
            { dir.path(), QString::number(c.limitMs), QString::number(c.mode) }, c.lookup);
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_EQ(out[QStringLiteral("done")], QStringLiteral("continue"));
        EXPECT_EQ(out[QStringLiteral("status")], c.status) << out.errors.toStdString();
        EXPECT_TRUE(out.errors.contains(c.logged)) << out.errors.toStdString();
        EXPECT_GE(out.number(QStringLiteral("took")), std::min(c.lookup.ms, c.limitMs));
        EXPECT_LT(out.number(QStringLiteral("took")), c.belowMs);
        EXPECT_EQ(out.lookups, 1);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
}

// The start's check and then the main menu's information page, in one
// process as at the start (a second one, into which the lookup is preloaded
// and counted), look the server up as Qt's network layer did (run beside
// ours, so that its count is measured): once, the page answered from the
// check's answer within its own 3 s, also where the settings name the host
// in capitals; a lookup under the check's limit leaves the version file
// the rest of that limit, which it is read within. A lookup that failed
// (the name server's "try again", or its "no such name" for a name it knows
// a moment later) fails the check, and the page asks again and is shown. A
// name answered with a link-local address and its zone beside an IPv4 one
// is reached.
TEST_F(UpdateTest, TheStartsCheckAndThePageLookTheServerUpOnceAsQtsLayerDid)
{
    server.set(kVersionPath, current.toUtf8() + "\n");
    const QString host = kSlowName + u':' + QString::number(server.port());
    const QUrl page = app::infoPageUrl(host, kPageMoment);
    server.set(page.path() + u'?' + page.query(),
        QByteArray("<html><head><meta charset=\"utf-8\"></head><body>お知らせ</body></html>"));
    const QString latest = QStringLiteral("最新バージョンです (%1)").arg(current);
    const struct {
        const char* name;
        SlowLookup lookup;
        int mode;
        int limitMs;
        int checkBelowMs; // the check's time is at least the lookup's
        QString status; // ours
        QString qtStatus; // the Qt layer's
        int lookups;
        QString host = {}; // as the settings name it, if not as the page's address names it
    } cases[] = {
        { "the standard check, a 4 s lookup", { 4000 }, 0, 30000, 5500, latest, current, 1 },
        { "the check without tests, a 4 s lookup", { 4000 }, 2, 30000, 5500, latest, current, 1 },
        { "the standard check, a lookup under its limit", { 1000 }, 0, 2000, 2500, latest, current, 1 },
        { "the check without tests, a lookup under its limit", { 1000 }, 2, 2000, 2500, latest, current, 1 },
        { "the standard check, the host in capitals", { 300 }, 0, 30000, 1500, latest, current, 1,
            QStringLiteral("SLOW.TEST:%1").arg(server.port()) },
        { "the standard check, a lookup that fails to pass", { 300, false, {}, QStringLiteral("EAI_AGAIN") },
            0, 30000, 1500, QStringLiteral("更新チェック失敗 (名前解決失敗)"),
            QStringLiteral("failed 名前解決失敗"), 2 },
        { "the check without tests, a lookup that fails to pass",
            { 300, false, {}, QStringLiteral("EAI_AGAIN") }, 2, 30000, 1500,
            QStringLiteral("更新チェック失敗 (更新情報取得失敗)"), QStringLiteral("failed 更新情報取得失敗"),
            2 },
        { "the standard check, no such name at first", { 300, false, {}, QStringLiteral("EAI_NONAME") }, 0,
            30000, 1500, QStringLiteral("更新チェック失敗 (名前解決失敗)"),
            QStringLiteral("failed 名前解決失敗"), 2 },
        { "the check without tests, no such name at first", { 300, false, {}, QStringLiteral("EAI_NONAME") },
            2, 30000, 1500, QStringLiteral("更新チェック失敗 (更新情報取得失敗)"),
            QStringLiteral("failed 更新情報取得失敗"), 2 },
        { "the standard check, a link-local address with its zone beside an IPv4 one",
            { 300, false, QStringLiteral("fe80::1%lo,127.0.0.1") }, 0, 30000, 1500, latest, current, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db::WriteIniValue(db::programContext().IniFilePath,
            QLatin1String(app::kUpdateServerHostKey), c.host.isEmpty() ? host : c.host));
        const ChildOutput ours = runWithSlowLookup(QStringLiteral("tvn_update_child"),
            { dir.path(), QString::number(c.limitMs), QString::number(c.mode), QStringLiteral("page") },
            c.lookup);
        ASSERT_TRUE(ours.ended) << ours.errors.toStdString();
        EXPECT_EQ(ours[QStringLiteral("status")], c.status) << ours.errors.toStdString();
        EXPECT_GE(ours.number(QStringLiteral("took")), c.lookup.ms);
        EXPECT_LT(ours.number(QStringLiteral("took")), c.checkBelowMs);
        EXPECT_TRUE(ours[QStringLiteral("page")].endsWith(QStringLiteral(" shown")))
            << ours[QStringLiteral("page")].toStdString();
        EXPECT_EQ(ours.lookups, c.lookups);

        const ChildOutput qt = runWithSlowLookup(QStringLiteral("tvn_update_qt_child"),
            { app::versionFileUrl(c.host.isEmpty() ? host : c.host), page.toString(), QString::number(c.mode),
                QString::number(c.limitMs) },
            c.lookup);
        ASSERT_TRUE(qt.ended) << qt.errors.toStdString();
        EXPECT_EQ(qt[QStringLiteral("status")], c.qtStatus);
        EXPECT_TRUE(qt[QStringLiteral("page")].endsWith(QStringLiteral(" shown")))
            << qt[QStringLiteral("page")].toStdString();
        EXPECT_EQ(ours.lookups, qt.lookups) << "ours looks the server up otherwise than Qt's layer did";
    }
}

// A name the name server says does not exist is not kept, as Qt's layer
// kept none (run beside ours, so that its count is measured): the check
// fails at the lookup, and the page after it asks again, shown where the
// name server knows the name by then, empty where it still does not. Only
// the addresses found are kept their age (here 5 s): the page again half a
// second later is shown without a lookup, and where none were found it asks
// once more.
TEST_F(UpdateTest, ANameNotFoundIsAskedAgainByThePageAndOnlyAnAnswerIsKeptItsAge)
{
    server.set(kVersionPath, current.toUtf8() + "\n");
    const QString host = kSlowName + u':' + QString::number(server.port());
    const QUrl page = app::infoPageUrl(host, kPageMoment);
    server.set(page.path() + u'?' + page.query(),
        QByteArray("<html><head><meta charset=\"utf-8\"></head><body>お知らせ</body></html>"));
    ASSERT_TRUE(
        db::WriteIniValue(db::programContext().IniFilePath, QLatin1String(app::kUpdateServerHostKey), host));
    const struct {
        const char* name;
        SlowLookup lookup;
        const char* page; // shown or empty, the second page too
        int page2AtLeastMs, page2BelowMs;
        int lookups, qtLookups;
    } cases[] = {
        { "no such name, then an answer", { 600, false, {}, QStringLiteral("EAI_NONAME") }, " shown", 0, 500,
            2, 2 },
        { "no such name every time", { 600, true }, " empty", 600, 3000, 3, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutput out = runWithSlowLookup(QStringLiteral("tvn_update_child"),
            { dir.path(), QStringLiteral("30000"), QStringLiteral("0"), QStringLiteral("page"),
                QStringLiteral("5000"), QStringLiteral("500") },
            c.lookup);
        ASSERT_TRUE(out.ended) << out.errors.toStdString();
        EXPECT_EQ(out[QStringLiteral("status")], QStringLiteral("更新チェック失敗 (名前解決失敗)"));
        EXPECT_GE(out.number(QStringLiteral("took")), 600);
        const auto took
            = [&](const char* word) { return out[QString::fromLatin1(word)].section(u' ', 0, 0).toInt(); };
        EXPECT_TRUE(out[QStringLiteral("page")].endsWith(QLatin1String(c.page)))
            << out[QStringLiteral("page")].toStdString();
        EXPECT_GE(took("page"), 600);
        EXPECT_TRUE(out[QStringLiteral("page2")].endsWith(QLatin1String(c.page)))
            << out[QStringLiteral("page2")].toStdString();
        EXPECT_GE(took("page2"), c.page2AtLeastMs);
        EXPECT_LT(took("page2"), c.page2BelowMs);
        EXPECT_EQ(out.lookups, c.lookups);

        const ChildOutput qt = runWithSlowLookup(QStringLiteral("tvn_update_qt_child"),
            { app::versionFileUrl(host), page.toString(), QStringLiteral("0"), QStringLiteral("30000") },
            c.lookup);
        ASSERT_TRUE(qt.ended) << qt.errors.toStdString();
        EXPECT_EQ(qt[QStringLiteral("status")], QStringLiteral("failed 名前解決失敗"));
        EXPECT_TRUE(qt[QStringLiteral("page")].endsWith(QLatin1String(c.page)))
            << qt[QStringLiteral("page")].toStdString();
        EXPECT_EQ(qt.lookups, c.qtLookups);
    }
}

// However the program ends during a lookup that hangs (45 s) in the start's
// check, 2 s into it, the process is gone within about a second and the
// one-program lock is free for the next start: quit, after which it returns
// from main; the main menu's end (db::EndProgram, which closing the menu
// also ends in); and a signal.
TEST_F(UpdateTest, EveryWayOutDuringALookupEndsAtOnceAndFreesTheLock)
{
    ASSERT_TRUE(db::WriteIniValue(db::programContext().IniFilePath, QLatin1String(app::kUpdateServerHostKey),
        kSlowName + QStringLiteral(":1")));
    const QString lock = dir.file(QStringLiteral("tavenna.lock"));
    constexpr int kMomentMs = 2000;
    for (const char* way : { "return", "end", "signal" }) {
        SCOPED_TRACE(way);
        QProcess child;
        child.setProcessEnvironment(slowLookupEnvironment({ 45000, false }));
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_update_exit_child"),
            { dir.path(), lock, QString::fromLatin1(way), QString::number(kMomentMs) });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        while (!out.contains("check\n") && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        QElapsedTimer sinceCheck;
        sinceCheck.start();
        ASSERT_TRUE(out.contains("locked\ncheck\n")) << out.toStdString();
        app::SingleInstanceGuard during(lock);
        EXPECT_EQ(during.tryAcquire(), app::SingleInstanceGuard::Result::HeldElsewhere);
        if (QByteArray(way) == "signal") {
            QThread::msleep(kMomentMs);
            child.terminate();
        }
        const bool gone = child.waitForFinished(20000);
        const qint64 took = sinceCheck.elapsed();
        child.kill();
        child.waitForFinished();
        EXPECT_TRUE(gone);
        EXPECT_LT(took, kMomentMs + 1500);
        app::SingleInstanceGuard next(lock);
        EXPECT_EQ(next.tryAcquire(), app::SingleInstanceGuard::Result::Acquired);
    }
}

TEST(UpdateHostName, IsCutFromTheAddress)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        { "", "" },
        { "no-scheme.example/x", "" },
        { "http://update.example/pub/x.txt", "update.example" },
        { "http://update.example:8080/pub/x.txt", "update.example" },
        { "http:///pub/x.txt", "" },
        { "http://host", "host" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::clsDownloadUpdater::GetHostName(QString::fromUtf8(c.url)), QString::fromUtf8(c.host))
            << c.url;
}

} // namespace
