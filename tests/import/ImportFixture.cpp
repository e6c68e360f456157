#include "tests/import/ImportFixture.h"

#include "tests/import/PatientSource.h"

namespace tvn::test {

const QStringList kPatientTables { "m_med_ins_hist", "m_nurs_stat_hist", "m_pub_exp_hist", "t_svc_result",
    "t_weekly_svc_plan", "t_svc_ptn", "f04b", "f05", "f06", "f07", "f08", "m_med_sijisho_hist" };

qint64 ImportTest::addCurrentPatient(const QString& patCd, const QString& hidden)
{
    dao::DatabasePtr db = openCurrent();
    const qint64 id = 50000;
    db->Execute(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
        dao::dbFailOnError, { id, patCd, QStringLiteral("山田太郎"), hidden, "131011", "0000012345" });
    const QList<Value> p { id };
    const auto add = [&](const char* sql) { db->Execute(QString::fromUtf8(sql), dao::dbFailOnError, p); };
    add("INSERT INTO m_med_ins_hist (pat_id, med_insr_no) VALUES (?, '1')");
    add("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat) VALUES (?, '21')");
    add("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no) VALUES (?, 5401)");
    add("INSERT INTO t_svc_result (pat_id, svc_y, svc_m) VALUES (?, 2019, 1)");
    add("INSERT INTO t_weekly_svc_plan (pat_id, svc_y, svc_m) VALUES (?, 2019, 1)");
    add("INSERT INTO t_svc_ptn (pat_id, svc_ptn_nm) VALUES (?, 'x')");
    for (const char* t : { "f04b", "f05", "f06", "f07" })
        db->Execute(QStringLiteral("INSERT INTO %1 (pat_id) VALUES (?)").arg(QLatin1String(t)),
            dao::dbFailOnError, p);
    add("INSERT INTO f08 (ID, key_id, pat_id) VALUES (900, 900, ?)");
    db->Execute(QStringLiteral("INSERT INTO f08sub (F8_ID, t01) VALUES (900, 'current')"));
    add("INSERT INTO m_med_sijisho_hist (pat_id, hist_type) VALUES (?, 3)");
    return id;
}

QStringList ImportTest::perPatient(const QString& table)
{
    return rowsOf(
        QStringLiteral("SELECT pat_id, COUNT(*) FROM %1 GROUP BY pat_id ORDER BY pat_id").arg(table));
}

QStringList ImportTest::orphans()
{
    QStringList out;
    for (const QString& t : kPatientTables)
        if (rowsOf(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id NOT IN (SELECT pat_id FROM m_insd)")
                       .arg(t))
            != QStringList { "0" })
            out << t;
    if (rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08sub WHERE F8_ID NOT IN (SELECT ID FROM f08)"))
        != QStringList { "0" })
        out << QStringLiteral("f08sub");
    return out;
}

QString ImportTest::writeSource(OldForm form, const QList<JetTableData>& tables)
{
    const QString path = dir.file(QStringLiteral("v4_%1.tvn").arg(++sources_));
    WriteOldFile(form, path, tables);
    return path;
}

std::unique_ptr<import::OldDatabase> ImportTest::openSource(OldForm form, const QString& path)
{
    return form == OldForm::Jet ? import::OpenJetOldDatabase(path) : import::OpenSqliteOldDatabase(path);
}

dao::DatabasePtr ImportTest::openCurrent()
{
    return dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

QStringList ImportTest::rowsOf(const QString& sql, const QList<Value>& params)
{
    dao::DatabasePtr db = openCurrent();
    dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values << rs->value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace tvn::test
