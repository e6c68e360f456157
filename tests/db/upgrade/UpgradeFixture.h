#pragma once

#include "common/ListDialog.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "db/Upgrade.h"
#include "platform/dao/Dao.h"
#include "tests/db/upgrade/OldDatabase.h"
#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tvn::test {

using namespace tvn::db;

using db::schemaText::s;

// "table.field" -> "type/size" for every table of the current schema.
inline QMap<QString, QString> shape(dao::Database& db)
{
    QMap<QString, QString> out;
    for (const TableSpec& spec : currentTables()) {
        if (!db.TableDefs().contains(spec.name)) {
            out.insert(spec.name.toLower(), QStringLiteral("missing"));
            continue;
        }
        const auto def = db.TableDefs()[spec.name];
        for (const dao::Field& f : def.Fields())
            out.insert(spec.name.toLower() + u'.' + f.Name.toLower(),
                QStringLiteral("%1/%2").arg(f.Type).arg(f.Size));
    }
    return out;
}

inline QStringList differences(const QMap<QString, QString>& want, const QMap<QString, QString>& got)
{
    QStringList d;
    for (auto it = want.begin(); it != want.end(); ++it)
        if (got.value(it.key()) != it.value())
            d << it.key() + QStringLiteral(": want ") + it.value() + QStringLiteral(", got ")
                    + got.value(it.key(), QStringLiteral("none"));
    for (auto it = got.begin(); it != got.end(); ++it)
        if (!want.contains(it.key()))
            d << it.key() + QStringLiteral(": not in the current schema");
    return d;
}

// Collects the warnings of the database layer ("tvn.db") while it lives.
class DbWarnings {
public:
    DbWarnings()
    {
        self_ = this;
        previous_ = qInstallMessageHandler(&DbWarnings::handle);
    }
    ~DbWarnings()
    {
        qInstallMessageHandler(previous_);
        self_ = nullptr;
    }
    DbWarnings(const DbWarnings&) = delete;
    DbWarnings& operator=(const DbWarnings&) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (self_ && type == QtWarningMsg && qstrcmp(context.category, "tvn.db") == 0)
            self_->lines << text;
    }
    static inline DbWarnings* self_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// The program's folder in a temporary directory with a new data.tvn and a
// template empty.tvn whose master tables hold a few rows.
class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        setAppPathForTests(dir.path());
        dbPath = dir.file(QStringLiteral("data.tvn"));
        createFreshDatabase(dbPath);
        DbFilePath = dbPath;
        createTemplateDatabase(dir.file(QStringLiteral("empty.tvn")));
        auto t = dao::DBEngine::defaultWorkspace().OpenDatabase(dir.file(QStringLiteral("empty.tvn")));
        // A small master of its own in place of the shipped one, to see the copy.
        t->Execute(QStringLiteral("DELETE FROM m_svc_cd_200904"));
        for (const auto& [cd, nm] : { std::pair { u"136101", u"訪看Ⅰ１" }, { u"131111", u"訪看Ⅰ２" } })
            t->Execute(QStringLiteral("INSERT INTO m_svc_cd_200904 (svc_cd, svc_nm) VALUES (?, ?)"),
                dao::dbFailOnError, { s(cd), s(nm) });
        // A small matrix of its own, to see that the copy replaces the live one.
        t->Execute(QStringLiteral("DELETE FROM m_pub_exp_matrix_200904"));
        for (const auto& [insType, no, svc] :
            { std::tuple { u"1", 1201, u"13" }, { u"1", 1201, u"34" }, { u"2", 1202, u"00" } })
            t->Execute(QStringLiteral("INSERT INTO m_pub_exp_matrix_200904 (ins_type, pub_exp_no, "
                                      "svc_type_cd) VALUES (?, ?, ?)"),
                dao::dbFailOnError, { s(insType), no, s(svc) });
        t->Close();
        setUpgradeHooks(baseHooks());
    }
    void TearDown() override
    {
        setUpgradeHooks({});
        setListDialogHandler({});
        setAppPathForTests({});
        Clock::setFixed(QDateTime());
        DbFilePath.clear();
    }

    static void noSync(dao::Database& db)
    {
        // No test looks at durability; the syncs of hundreds of schema changes would only cost time.
        sqlite3_exec(db.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }

    // The real compaction, with the reopened connection made as fast as open()'s.
    static UpgradeHooks baseHooks()
    {
        UpgradeHooks hooks;
        hooks.compact = [](dao::DatabasePtr& db) {
            CompactMainDataBase(db);
            noSync(*db);
        };
        return hooks;
    }

    dao::DatabasePtr open(const QString& path = {})
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(path.isEmpty() ? dbPath : path);
        noSync(*db);
        return db;
    }

    // Makes data.tvn a database of the given version; extra fills it.
    void prepare(const QString& version, const std::function<void(dao::Database&)>& extra = {})
    {
        QFile::remove(dbPath);
        test::makeOldDatabase(dbPath, version);
        if (extra) {
            auto db = open();
            extra(*db);
            db->Close();
        }
    }

    QString upgrade()
    {
        auto db = open();
        const QString v = UpgradeDataBase(db);
        if (db)
            db->Close();
        return v;
    }

    // Runs one step on data.tvn.
    bool runStep(bool (*step)(dao::DatabasePtr&, const QString&), const QString& stored)
    {
        auto db = open();
        const bool result = step(db, stored);
        if (db)
            db->Close();
        return result;
    }

    QMap<QString, QString> currentShape()
    {
        const QString fresh = dir.file(QStringLiteral("fresh.tvn"));
        if (!QFile::exists(fresh))
            createFreshDatabase(fresh);
        auto db = open(fresh);
        return shape(*db);
    }

    tvn::Value scalar(const QString& sql)
    {
        auto db = open();
        auto rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        return rs->Eof() ? tvn::Value() : rs->value(0);
    }

    bool hasField(const QString& table, const QString& field)
    {
        auto db = open();
        return db->TableDefs().contains(table) && db->TableDefs()[table].Fields().contains(field);
    }

    TempDir dir;
    QString dbPath;
};

} // namespace tvn::test
