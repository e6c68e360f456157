#include "db/Schema.h"

#include "platform/dao/Error.h"

#include <sqlite3.h>

namespace tvn::db {

namespace {
// The claim bases with the totals of their claim forms: one row per
// patient, office, month and form, the statement's units, claims and shares
// summed over its service types. The claim CSV reads its base records here.
QString claimBaseView()
{
    QString sums;
    const auto sum = [&](const QString& col) {
        sums += QStringLiteral(", COALESCE((SELECT SUM(s.%1) FROM npb_sum AS s WHERE s.pat_id = b.pat_id AND "
                               "s.pvd_no = b.pvd_no AND s.ym = b.ym AND s.form_id = b.form_id), 0) AS %1")
                    .arg(col);
    };
    for (const char* c : { "ins_pts", "ins_claim", "pat_share" })
        sum(QLatin1String(c));
    // Emergency facility care and special treatment are claimed on the
    // facility forms only; the home-service forms hold none.
    sums += QStringLiteral(", 0 AS ins_claim_em, 0 AS ins_claim_sp");
    for (int k = 1; k <= 3; ++k) {
        for (const char* c : { "pts", "claim", "share" })
            sum(QStringLiteral("pub%1_%2").arg(k).arg(QLatin1String(c)));
        sums += QStringLiteral(", 0 AS pub%1_claim_em, 0 AS pub%1_claim_sp").arg(k);
    }
    return QStringLiteral(
               "CREATE VIEW IF NOT EXISTS q_npb_base AS SELECT b.pat_id, b.pvd_no, b.ym, b.form_id, "
               "b.pub1_f_no, b.pub1_j_no, b.pub2_f_no, b.pub2_j_no, b.pub3_f_no, b.pub3_j_no, "
               "b.nurs_stat, b.valid_from, b.valid_thru, b.planner, b.planner_no, b.start_date, "
               "b.end_date, b.end_reason, b.enter_date, b.exit_date, b.ins_rate, b.pub1_rate, "
               "b.pub2_rate, b.pub3_rate")
        + sums + QStringLiteral(" FROM npb_base AS b");
}
} // namespace

namespace {
bool viewExists(dao::Database& db, const char* name)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(
            db.handle(), "SELECT 1 FROM sqlite_master WHERE type='view' AND name=?", -1, &st, nullptr)
        != SQLITE_OK)
        throw dao::Error(dao::errSyntax, QString::fromUtf8(sqlite3_errmsg(db.handle())));
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw dao::Error(dao::errSyntax, QString::fromUtf8(sqlite3_errmsg(db.handle())));
    return rc == SQLITE_ROW;
}
} // namespace

void createViews(dao::Database& db)
{
    // A file that has the view is only read.
    if (viewExists(db, "q_npb_base"))
        return;
    char* message = nullptr;
    const QByteArray sql = claimBaseView().toUtf8();
    if (sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : "CREATE VIEW");
        sqlite3_free(message);
        throw dao::Error(dao::errSyntax, text);
    }
}

} // namespace tvn::db
