#pragma once

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"
#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace tvn::test {

// Each row the statement reads, its fields as text joined by '|'.
inline QStringList rowTexts(dao::Database& db, const QString& sql)
{
    QStringList out;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i)
            row << rs->value(i).toString();
        out << row.join(u'|');
    }
    return out;
}

// A new database in a temporary folder that is the program's folder, with
// DbFilePath pointing at it. The program context starts afresh (the test
// main resets it), so EndProgram only counts: ended() tells how often.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        dbPath = dir.file(QStringLiteral("data.tvn"));
        createFreshDatabase(dbPath);
        db::DbFilePath = dbPath;
    }

    static int ended() { return db::programContext().endRequests; }

    TempDir dir;
    QString dbPath;
};

} // namespace tvn::test
