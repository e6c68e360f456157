#pragma once

#include "AppFixture.h"

#include "app/ProgramUi.h"

namespace tvn::test {

// The program's folder (AppTest) with the program's own catalogue of screens
// and its main menu, for the tests that take a path from the menu as a user
// does. A test that adds rows first shows the menu after them.
class MenuPathTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        db::DbFilePath = dbPath;
    }
    void TearDown() override
    {
        app::ScreenRegistry::clear();
        AppTest::TearDown();
    }
    void showMainMenu()
    {
        app::RegisterScreens();
        main = new app::frmMainMenu;
        main->show();
    }

    app::frmMainMenu* main = nullptr;
};

} // namespace tvn::test
