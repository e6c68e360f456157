// A start killed in the middle of the schema upgrade: the next start must
// reach exactly the state an uninterrupted upgrade leaves.

#include "db/Upgrade.h"
#include "platform/win/MsgBox.h"
#include "tests/db/upgrade/UpgradeFixture.h"
#include "tests/support/FaultVfs.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::db;
using tvn::test::s;
using tvn::win::ScriptedMessages;

namespace {

// Everything an upgrade leaves in the file: the catalogue (tables, indexes
// and triggers with their SQL) and every row of every table.
QStringList fileState(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return { QStringLiteral("the file cannot be opened") };
    }
    auto rows = [db](const QString& sql) {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << (sqlite3_column_type(st, i) == SQLITE_NULL
                        ? QStringLiteral("<null>")
                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    };
    QStringList state;
    QStringList tables;
    for (const QStringList& r :
        rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"))) {
        state << r.join(u'|');
        if (r[0] == QLatin1String("table"))
            tables << r[1];
    }
    for (const QString& table : tables) {
        QStringList lines;
        for (const QStringList& r : rows(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            lines << table + QStringLiteral(": ") + r.join(u'|');
        lines.sort();
        state << lines;
    }
    sqlite3_close(db);
    return state;
}

// The lines one state has and the other lacks (a few of each).
QStringList stateDifferences(const QStringList& want, const QStringList& got)
{
    const QSet<QString> wanted(want.begin(), want.end());
    const QSet<QString> found(got.begin(), got.end());
    QStringList d;
    for (const QString& line : want)
        if (!found.contains(line) && d.size() < 10)
            d << QStringLiteral("missing: ") + line.left(300);
    for (const QString& line : got)
        if (!wanted.contains(line) && d.size() < 20)
            d << QStringLiteral("extra: ") + line.left(300);
    if (d.isEmpty() && want != got)
        d << QStringLiteral("the same lines, another number of them");
    return d;
}

// The tables of an old database (every step has work), made smaller where
// that shows nothing: most of the fields that 2.00.09 and 5.00.07 add one by
// one are there already, and most of the old statement items that 2.00.10
// and 3.02.01 drop are gone, so that those steps add or drop a few each.
// Every field added or dropped costs a pass over the whole schema, and the
// tests run the upgrade many times.
void trimOldTables(QList<TableSpec>& tables)
{
    auto table = [&tables](const char16_t* name) -> QList<ColumnSpec>& {
        for (TableSpec& t : tables)
            if (t.name == QString::fromUtf16(name))
                return t.columns;
        ADD_FAILURE() << "no table " << QString::fromUtf16(name).toStdString();
        static QList<ColumnSpec> none;
        return none;
    };
    auto add = [](QList<ColumnSpec>& columns, const QString& prefix, int from, int to, bool text) {
        for (int n = from; n <= to; ++n) {
            const QString name = prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            columns << (text ? Text(name, 255) : Long(name));
        }
    };
    for (const char16_t* t : { u"t_monthly_svc_plan", u"t_svc_ptn", u"t_svc_result", u"t_weekly_svc_plan" })
        add(table(t), s(u"dtl"), 22, 29, true);
    add(table(u"f09"), s(u"t"), 7, 19, true);
    add(table(u"f09"), s(u"n"), 42, 99, false);
    add(table(u"f09kouki"), s(u"t"), 7, 19, true);
    add(table(u"f09kouki"), s(u"n"), 22, 79, false);
    // f31 to f70 and f95 to f110 of the oldest files: the first and the last
    // of each stay.
    table(u"print_work01").removeIf([](const ColumnSpec& c) {
        bool number = false;
        const int n = c.name.mid(1).toInt(&number);
        return c.name.startsWith(u'f') && number && ((n > 31 && n < 70) || (n > 95 && n < 110));
    });
}

// Rows that the steps copy, fill or convert.
void fillOldRows(dao::Database& db)
{
    db.Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, planner, planner_no, "
                              "planner_nm, ins_rate, med_insr_no, med_insd_no, med_ins_type, med_valid_thru, "
                              "command_start, command_end, sp_command_start, sp_command_end) VALUES "
                              "(7, 'P7', ?, ?, '1', '1310000009', 'plan', 90, '06130012', '12-34', '1', "
                              "#2087/12/31#, #2024/01/01#, #2024/06/30#, #2024/02/01#, #2024/02/14#)"),
        dao::dbFailOnError, { s(u"七郎"), s(u"ｼﾁﾛｳ") });
    db.Execute(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat) VALUES (7, '21')"));
    db.Execute(QStringLiteral("INSERT INTO m_insd_pub_exp (pat_id, pub_exp_no, pub_j_no, pub_exp_flg) "
                              "VALUES (7, 1202, '1234567', '2')"));
    db.Execute(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc13_flg, svc31_flg, svc43_flg, "
                       "area_type) VALUES ('1310000001', 'own', '2', '2', '1', '1', '3')"));
    db.Execute(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('130001', 'old')"));
    db.Execute(
        QStringLiteral("INSERT INTO t_weekly_svc_plan (pat_id, plan_type, view_index) VALUES (7, '3', 13)"));
    db.Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('06130012', 'insurer')"));
    db.Execute(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, f15) VALUES (1, 7, '06130012')"));
    db.Execute(QStringLiteral("INSERT INTO f05 (ID, key_id, pat_id) VALUES (4, 3, 7)"));
}

// A copy of the committed state of a database file, taken through SQLite's
// backup while the upgrade may hold the file open.
void snapshot(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(
        QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    sqlite3_close(dst);
    sqlite3_close(src);
}

// Thrown by a checkpoint to end a run as a crash would.
struct SimulatedCrash { };

class KilledUpgrade : public test::Upgrade {
protected:
    void SetUp() override
    {
        Upgrade::SetUp();
        fixture = dir.file(QStringLiteral("fixture.tvn"));
        test::makeOldDatabase(fixture, {}, trimOldTables);
        auto db = open(fixture);
        fillOldRows(*db);
        db->Close();
    }

    // Puts a saved file in the place of data.tvn (no connection is open).
    void restore(const QString& from)
    {
        QFile::remove(dbPath);
        QFile::remove(dbPath + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(from, dbPath));
    }

    // Runs the upgrade of the fixture without a break, with onCheckpoint
    // called at each checkpoint; true when it ended at the current version.
    bool runWhole(const std::function<void(const QString& point)>& onCheckpoint)
    {
        restore(fixture);
        UpgradeHooks hooks = baseHooks();
        hooks.checkpoint = onCheckpoint;
        setUpgradeHooks(hooks);
        const QString version = upgrade();
        setUpgradeHooks(baseHooks());
        return version == kCurrentSchemaVersion;
    }

    // Runs the upgrade of data.tvn to its end and compares the file with the
    // state an uninterrupted upgrade left.
    void expectResumedTo(const QStringList& want)
    {
        EXPECT_EQ(upgrade(), kCurrentSchemaVersion);
        const QStringList diff = stateDifferences(want, fileState(dbPath));
        EXPECT_TRUE(diff.isEmpty()) << diff.join(u'\n').toStdString();
    }

    // The upgrade in a process of its own, killed at the point (0: never).
    struct ChildRun {
        bool killed = false;
        QString output;
    };
    ChildRun runChild(qint64 point)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_upgrade_child"),
            { dir.path(), dbPath, QString::number(point) });
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        return { p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()) };
    }

    QString fixture;
};

// The runs of a test are split in parts, each a test of its own, to keep
// each test short: a part takes every count-th run, from the index-th on.
struct Part {
    int index;
    int count;
};
class KilledUpgradePart : public KilledUpgrade, public ::testing::WithParamInterface<Part> {
protected:
    bool mine(int run) const { return run % GetParam().count == GetParam().index; }
};
class CrashedUpgradeRuns : public KilledUpgradePart { };
class KilledProcessRuns : public KilledUpgradePart { };

void PrintTo(const Part& part, std::ostream* out)
{
    *out << "part " << part.index + 1 << " of " << part.count;
}

std::string partName(const ::testing::TestParamInfo<Part>& info)
{
    return "Part" + std::to_string(info.param.index + 1) + "Of" + std::to_string(info.param.count);
}

} // namespace

TEST_F(KilledUpgrade, NothingOfAStepIsOnDiskBeforeItsCommit)
{
    // Right after each version write the file, as another connection reads
    // it, still holds what the last commit left: a crash there rolls the
    // step back whole, its version with it.
    ScriptedMessages msgs;
    QStringList committed = fileState(fixture);
    QStringList checked;
    ASSERT_TRUE(runWhole([&](const QString& point) {
        const QStringList now = fileState(dbPath);
        if (point.startsWith(QLatin1String("commit"))) {
            committed = now;
            return;
        }
        checked << point;
        const QStringList diff = stateDifferences(committed, now);
        EXPECT_TRUE(diff.isEmpty()) << point.toStdString() << '\n' << diff.join(u'\n').toStdString();
    }));
    // The part 5.00.00 of its step writes its version before the older parts run.
    EXPECT_TRUE(checked.contains(QStringLiteral("version 5.00.00"))) << checked.join(u',').toStdString();
    EXPECT_GE(checked.size(), 25);
    EXPECT_TRUE(msgs.asked().isEmpty()) << msgs.prompts().join(u'\n').toStdString();
}

TEST_F(KilledUpgrade, ACrashAfterAVersionWriteIsResumedToTheSameEnd)
{
    ScriptedMessages msgs;
    ASSERT_TRUE(runWhole({}));
    const QStringList want = fileState(dbPath);
    // The version of the part 5.00.00 used to be kept while the older parts
    // of its step were lost.
    for (const QString& point : { QStringLiteral("version 5.00.00"), QStringLiteral("version 4.09.12") }) {
        SCOPED_TRACE(point.toStdString());
        restore(fixture);
        UpgradeHooks hooks = baseHooks();
        hooks.checkpoint = [&](const QString& at) {
            if (at == point)
                throw SimulatedCrash {};
        };
        setUpgradeHooks(hooks);
        {
            auto db = open();
            EXPECT_THROW(UpgradeDataBase(db), SimulatedCrash);
            if (db)
                db->Close();
        }
        setUpgradeHooks(baseHooks());
        expectResumedTo(want);
    }
    EXPECT_TRUE(msgs.asked().isEmpty()) << msgs.prompts().join(u'\n').toStdString();
}

TEST_F(KilledUpgrade, AnIoErrorInsideAStepLeavesItUndoneWhole)
{
    // A failing write inside a step makes SQLite roll the step's transaction
    // back; nothing of the step may then be written outside it, its version
    // least of all. Whichever write fails, the file holds what a commit
    // left, and the next start reaches the same end.
    ScriptedMessages msgs;
    QList<QStringList> committed { fileState(fixture) };
    ASSERT_TRUE(runWhole([&](const QString& point) {
        if (point.startsWith(QLatin1String("commit")))
            committed << fileState(dbPath);
    }));
    const QStringList want = fileState(dbPath);
    // The writes of the steps that pass failures over statement by
    // statement: the provider flags, the public-expense kinds of 3.02.10
    // and the fields and history rows of 4.00.02.
    const std::pair<const char*, QList<int>> faults[] = {
        { "commit UpdateDB_1_00_04", { 1, 2 } },
        { "commit UpdateDB_3_02_05", { 1, 2, 4, 8 } },
        { "commit UpdateDB_4_00_01a", { 1, 3, 8, 21 } },
    };
    int hit = 0;
    for (const auto& [after, writes] : faults) {
        for (const int nth : writes) {
            SCOPED_TRACE(
                QStringLiteral("write %1 after %2").arg(nth).arg(QLatin1String(after)).toStdString());
            restore(fixture);
            int refused = 0;
            {
                tvn::test::FaultVfs vfs;
                UpgradeHooks hooks = baseHooks();
                hooks.checkpoint = [&, after = after](const QString& point) {
                    if (point == QLatin1String(after))
                        vfs.failWrites(nth, SQLITE_IOERR_WRITE, tvn::test::FaultVfs::Target::Any, true);
                };
                setUpgradeHooks(hooks);
                upgrade();
                setUpgradeHooks(baseHooks());
                refused = vfs.refused();
            }
            if (refused == 0)
                continue;
            ++hit;
            EXPECT_TRUE(committed.contains(fileState(dbPath))) << "a state no commit left";
            expectResumedTo(want);
        }
    }
    EXPECT_GE(hit, 8);
}

TEST_P(CrashedUpgradeRuns, ACrashAfterAnyCommitIsResumedToTheSameEnd)
{
    // A crash right after a commit leaves the file as it was committed: a
    // copy taken there, upgraded again, must reach the same end.
    ScriptedMessages msgs;
    QStringList snapshots;
    ASSERT_TRUE(runWhole([&](const QString& point) {
        if (point.startsWith(QLatin1String("commit")) && point != QLatin1String("commit UpdateDB_5_00_07")) {
            const QString copy = dir.file(QStringLiteral("commit%1.tvn").arg(snapshots.size()));
            snapshot(dbPath, copy);
            snapshots << point;
        }
    }));
    const QStringList want = fileState(dbPath);
    ASSERT_GE(snapshots.size(), 25);
    for (int i = 0; i < snapshots.size(); ++i) {
        if (!mine(i))
            continue;
        SCOPED_TRACE(snapshots[i].toStdString());
        restore(dir.file(QStringLiteral("commit%1.tvn").arg(i)));
        expectResumedTo(want);
    }
    EXPECT_TRUE(msgs.asked().isEmpty()) << msgs.prompts().join(u'\n').toStdString();
}

TEST_P(KilledProcessRuns, AProcessKilledAtManyPointsIsResumedToTheSameEnd)
{
    restore(fixture);
    const ChildRun whole = runChild(0);
    ASSERT_FALSE(whole.killed) << whole.output.toStdString();
    ASSERT_TRUE(whole.output.contains(QStringLiteral("version ") + kCurrentSchemaVersion))
        << whole.output.toStdString();
    const QStringList want = fileState(dbPath);

    // The run's length and labelled points ("point <n> <label>").
    QMap<qint64, QString> kills;
    qint64 total = 0;
    for (const QString& line : whole.output.split(u'\n')) {
        const QStringList w = line.split(u' ');
        const QString label = w.mid(2).join(u' ');
        // Just before and just after each compaction, and right after each
        // public-expense kind is added (3.02.10 adds two, with their service
        // types).
        if (w.size() >= 3 && w[0] == QLatin1String("point") && label.startsWith(QLatin1String("compact")))
            kills.insert(w[1].toLongLong(), label);
        else if (w.size() >= 3 && w[0] == QLatin1String("point") && label.startsWith(QLatin1String("insert")))
            kills.insert(w[1].toLongLong() + 1, QStringLiteral("after ") + label);
        else if (w.size() == 2 && w[0] == QLatin1String("total"))
            total = w[1].toLongLong();
    }
    // 2.00.10, 2.01.00, 2.01.03b and 3.02.01 compact; 3.00.00 adds one kind
    // and 3.02.10 two.
    ASSERT_EQ(kills.size(), 4 * 2 + 3) << whole.output.toStdString();
    ASSERT_GT(total, 1000);
    // And statements spread over the whole run, in and between the steps.
    constexpr int spread = 16;
    for (int i = 1; i <= spread; ++i)
        kills.insert(total * i / (spread + 1), QStringLiteral("statement"));

    ScriptedMessages msgs;
    int i = 0;
    for (auto it = kills.begin(); it != kills.end(); ++it, ++i) {
        if (!mine(i))
            continue;
        SCOPED_TRACE(
            QStringLiteral("killed at %1 of %2 (%3)").arg(it.key()).arg(total).arg(it.value()).toStdString());
        restore(fixture);
        const ChildRun run = runChild(it.key());
        ASSERT_TRUE(run.killed) << run.output.toStdString();
        expectResumedTo(want);
    }
    EXPECT_TRUE(msgs.asked().isEmpty()) << msgs.prompts().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CrashedUpgradeRuns, ::testing::Values(Part { 0, 3 }, Part { 1, 3 }, Part { 2, 3 }), partName);
INSTANTIATE_TEST_SUITE_P(Parts, KilledProcessRuns,
    ::testing::Values(Part { 0, 4 }, Part { 1, 4 }, Part { 2, 4 }, Part { 3, 4 }), partName);
