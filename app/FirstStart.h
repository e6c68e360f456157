#pragma once

#include <QString>
#include <functional>

namespace tvn::app {

// The first-start checks of the main menu: that at least one provider
// office, one insurer and one patient are registered.
struct RegistrationCheck {
    QString table; // m_pvd, m_insr, m_insd
    bool readOnly; // the insurer check opens the database read-only
    QString prompt; // the question when the table is empty
    QString title;
};
const RegistrationCheck& pvdRegistrationCheck();
const RegistrationCheck& insrRegistrationCheck();
const RegistrationCheck& patRegistrationCheck();

// Opens the database (OpenMainDataBase, not exclusive), looks for one row of
// the table and closes both again. When the table is empty, asks the
// question (warning icon, Yes/No) and on Yes calls registerNow. True when
// the database could be opened and the table read, whatever the answer;
// false when it could not (the opening has shown its own boxes).
bool CheckRegistered(const RegistrationCheck& check, const std::function<void()>& registerNow);

// The three checks in order, each only when the one before returned true.
// The first that returns false is reported once with
// "データベースが開けませんでした" (critical icon). False in that case.
struct FirstStartOpeners {
    std::function<void()> pvdMaster;
    std::function<void()> insrMaster;
    std::function<void()> patMaster;
};
bool RunFirstStartChecks(const FirstStartOpeners& openers);

} // namespace tvn::app
