#pragma once

#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/win/MsgBox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace tvn::test {

// A new database in a temporary folder that is the program's folder, with
// DbFilePath pointing at it, and a program ender that only records the call.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        dbPath = dir.file(QStringLiteral("data.tvn"));
        db::createNewDatabase(dbPath);
        db::DbFilePath = dbPath;
        db::setProgramEnder([this] { ++ended; });
        db::setSettingsScreenOpener({});
    }
    void TearDown() override
    {
        db::setProgramEnder({});
        db::setSettingsScreenOpener({});
        db::setAppPathForTests({});
        db::DbFilePath.clear();
    }

    TempDir dir;
    QString dbPath;
    int ended = 0;
};

} // namespace tvn::test
