/*
 * Hands every pair of patient and own office to the installed filler, one call after another
 * inside a single transaction. SetStatementWorkFiller must have run first, or the call ends with a
 * fault. Texts the filler answers are gathered and do not stop the run; an exception does, and
 * skips the commit.
 */
#include "claims/StatementWork.h"

#include "claims/NpbForms.h"

namespace tvn::claims {

namespace {
StatementWorkFiller g_filler = nullptr;
}

void SetStatementWorkFiller(StatementWorkFiller filler)
{
    g_filler = filler;
}

StatementWorkResult PrintStatementsExternal(const QList<qint32>& patIds, const QDate& month)
{
    StatementWorkResult result;
    if (!g_filler) {
        result.fault = db::DbFault(0, QStringLiteral("明細書の印刷用データを作成できません"));
        return result;
    }
    db::DbSession session = db::DbSession::Claim(QStringLiteral("LockForPrint"));
    if (!session.ok()) {
        result.fault = session.fault();
        return result;
    }
    try {
        dao::Database& db = session.db();
        QStringList offices;
        for (auto rs = db.OpenRecordset(
                 QStringLiteral("SELECT pvd_no FROM m_pvd WHERE pvd_self_flg='2'"), dao::dbOpenSnapshot);
             !rs->Eof(); rs->MoveNext())
            offices << rs->value(0).toString();
        dao::Transaction tx(db, "claims/PrintStatementsExternal");
        // False for the very first call only. With two patients and two offices the calls get
        // false, true, true, true. Without any pair the filler is not called, so nothing is
        // emptied either.
        bool append = false;
        for (qint32 patId : patIds)
            for (const QString& office : offices) {
                const QString r = g_filler(patId, office, FirstOfMonth(month), append, nullptr);
                append = true;
                if (!r.isEmpty())
                    result.messages << r;
            }
        tx.commit();
    } catch (const std::exception& e) {
        // Messages gathered before the exception stay in the result beside the fault.
        result.fault = db::DbFaultOf(e);
    }
    return result;
}

} // namespace tvn::claims
