/*
 * Offers to register the basic master records when their tables are still empty. Each check is a
 * fixed record of table, open mode and question; RunFirstStartChecks pairs it with an opener and
 * hands both to CheckRegistered, which uses a database connection of its own. Only a database
 * failure ends the sequence, an answer of No does not.
 */
#include "app/FirstStart.h"

#include "db/MainDatabase.h"
#include "platform/win/MsgBox.h"

namespace tvn::app {

using namespace tvn::win;

const RegistrationCheck& pvdRegistrationCheck()
{
    static const RegistrationCheck check { QStringLiteral("m_pvd"), false,
        QStringLiteral("事業所がまだ登録されていません。\n事業所の登録を行いますか？"),
        QStringLiteral("事業所登録のすすめ") };
    return check;
}

const RegistrationCheck& insrRegistrationCheck()
{
    static const RegistrationCheck check { QStringLiteral("m_insr"), true,
        QStringLiteral("保険者がまだ登録されていません。\n保険者の登録を行いますか？"),
        QStringLiteral("保険者登録のすすめ") };
    return check;
}

const RegistrationCheck& patRegistrationCheck()
{
    static const RegistrationCheck check { QStringLiteral("m_insd"), false,
        QStringLiteral("利用者がまだ登録されていません。\n利用者の登録を行いますか？"),
        QStringLiteral("利用者登録のすすめ") };
    return check;
}

bool CheckRegistered(const RegistrationCheck& check, const std::function<void()>& registerNow)
{
    bool empty = false;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase(QString(), false, check.readOnly);
        if (!db)
            return false;
        // One row tells whether the table is empty; the table name is one of
        // the three fixed names above.
        empty = db->OpenRecordset(QStringLiteral("SELECT TOP 1 * FROM ") + check.table, dao::dbOpenSnapshot)
                    ->Eof();
        // Closed before the question, so the connection is not held while the box waits or
        // registerNow runs.
        db->Close();
    } catch (const std::exception&) {
        return false;
    }
    // The order matters: a filled table asks nothing, and an empty registerNow is tested last, so
    // the question still appears but Yes then does nothing.
    if (empty && MsgBox(check.prompt, vbExclamation | vbYesNo, check.title) == vbYes && registerNow)
        registerNow();
    return true;
}

bool RunFirstStartChecks(const FirstStartOpeners& openers)
{
    // If the insurer check fails, the patient check is skipped and one box follows.
    const bool ok = CheckRegistered(pvdRegistrationCheck(), openers.pvdMaster)
        && CheckRegistered(insrRegistrationCheck(), openers.insrMaster)
        && CheckRegistered(patRegistrationCheck(), openers.patMaster);
    if (!ok)
        MsgBox(QStringLiteral("データベースが開けませんでした"), vbCritical);
    return ok;
}

} // namespace tvn::app
