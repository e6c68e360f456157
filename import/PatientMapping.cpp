/*
 * Turns the patients of both databases into labelled lists, matches the two by label text and
 * words the warning asked before the run. Both loaders build their labels through MakePatLabel,
 * which the matching depends on, since PreselectedTarget compares finished labels and not ids.
 * StartsTicked reuses that match, while ImportWarning works from counts alone.
 */
#include "import/PatientMapping.h"

#include "import/SourceTables.h"

namespace tvn::import {

namespace {

// Shared by both loaders so that the two lists run alike; pat_id comes last to settle ties between
// rows whose other columns are equal.
const QStringList kPatientOrder { QStringLiteral("pat_cd"), QStringLiteral("pat_knm"),
    QStringLiteral("pat_nm"), QStringLiteral("hidden_pat"), QStringLiteral("pat_id") };

} // namespace

QString MakePatLabel(const tvn::Value& hiddenPat, const tvn::Value& patCd, const tvn::Value& patNm,
    const tvn::Value& insrNo, const tvn::Value& insdNo)
{
    QString label = hiddenPat.toString() == QLatin1String("2") ? QStringLiteral("※") : QString();
    // All four texts go into one arg call, so a name that itself contains %3 is left as it is.
    // Hidden 2, code 12, name A and numbers 34 and 56 give ※[12] A (34/56).
    return label
        + QStringLiteral("[%1] %2 (%3/%4)")
              .arg(patCd.toString(), patNm.toString(), insrNo.toString(), insdNo.toString());
}

QList<PatientEntry> LoadSourcePatients(OldDatabase& source)
{
    QList<PatientEntry> out;
    auto rows = source.rows(QString::fromLatin1(PatientRowTable().name), {}, kPatientOrder);
    while (rows->next())
        out << PatientEntry { rows->value(QStringLiteral("pat_id")).toInt(),
            MakePatLabel(rows->value(QStringLiteral("hidden_pat")), rows->value(QStringLiteral("pat_cd")),
                rows->value(QStringLiteral("pat_nm")), rows->value(QStringLiteral("insr_no")),
                rows->value(QStringLiteral("insd_no"))) };
    return out;
}

QList<PatientEntry> LoadTargetPatients(dao::Database& db, bool wholeImport, bool* patientsPresent)
{
    QList<PatientEntry> out { { -1, kNewPatientLabel } };
    if (patientsPresent)
        *patientsPresent = false;
    // Opened for a whole import too, since the first Eof answers patientsPresent before the early
    // return.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no FROM m_insd ORDER BY %1")
            .arg(kPatientOrder.join(QStringLiteral(", "))),
        dao::dbOpenForwardOnly, dao::dbReadOnly);
    if (patientsPresent)
        *patientsPresent = !rs->Eof();
    if (wholeImport)
        return out;
    for (; !rs->Eof(); rs->MoveNext())
        out << PatientEntry { rs->value(0).toInt(),
            MakePatLabel(rs->value(3), rs->value(1), rs->value(2), rs->value(4), rs->value(5)) };
    return out;
}

int PreselectedTarget(const QList<PatientEntry>& targets, const QString& sourceLabel)
{
    // Entry 0 is skipped because 0 also stands for no match; of several equal labels the first
    // wins.
    for (qsizetype i = 1; i < targets.size(); ++i)
        if (targets[i].label == sourceLabel)
            return int(i);
    return 0;
}

bool StartsTicked(
    bool onlyAddedBeside, const QList<PatientEntry>& currentPatients, const QString& sourceLabel)
{
    return !onlyAddedBeside || PreselectedTarget(currentPatients, sourceLabel) == 0;
}

QString ImportWarning(bool wholeImport, bool patientsPresent, int existing, int added)
{
    // Mapped patients take precedence: with existing 2 and added 3 only this text is given, naming
    // 2.
    if (!wholeImport && existing > 0)
        return QStringLiteral(
            "この操作を行うと、\r\n「移行先利用者」に新規追加以外を選んだ%1名の利用者について、\r\n"
            "Ver.5で入力した指示書履歴情報がクリアされ、Ver.4で作成した情報で上書きされます。")
            .arg(existing);
    if (!wholeImport && added > 0)
        return QStringLiteral("%1名の利用者情報を新規利用者として追加で取り込みます。").arg(added);
    if (wholeImport && patientsPresent)
        return QStringLiteral(
            "この操作を行うと、Ver.5で入力した利用者情報・実績・帳票情報がクリアされます。");
    return {};
}

} // namespace tvn::import
