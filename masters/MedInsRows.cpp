/*
 * Reads, checks and writes the medical insurance rows that a patient has in m_med_ins_hist. The
 * loaders turn records into grid lines or into one editable row, and the check functions work on
 * those values alone without touching the database. SaveMedInsRow repeats only the share check, so
 * conflicts and missing choices have to be asked about before it is called. Closing old rows and
 * writing the new one share a transaction.
 */
#include "masters/MedInsRows.h"

#include "common/DbHelpers.h"
#include "masters/HistoryRow.h"
#include "masters/Log.h"
#include "masters/clsMedIns.h"

namespace tvn::masters {

using dao::Database;

namespace {
// The kind code of a stored kind read as a number.
QString medInsTypeCode(const Value& v)
{
    // The comparison is made on the unrounded number, so a stored 1.5 matches no kind and reads as
    // none instead of being cut down to 1.
    const double n = Val(v.toString());
    if (n == 1 || n == 2 || n == 3 || n == 4 || n == 10)
        return QString::number(int(n));
    return {};
}
} // namespace

QList<MedInsLine> LoadMedInsLines(Database& db, qint32 patId)
{
    QList<MedInsLine> lines;
    // The IIf gives open-ended rows 0 and dated ones 1, which puts the open-ended ones first
    // whatever the database does with nulls in a descending sort. The id settles ties, so the
    // order stays the same between loads.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_med_ins_hist WHERE pat_id = ?"
                                              " ORDER BY IIf(valid_thru IS NULL, 0, 1), valid_thru DESC, id"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    for (; !rs->Eof(); rs->MoveNext()) {
        MedInsLine l;
        l.id = qint32(rs->value(QStringLiteral("id")).toInt());
        l.insrNo = rs->value(QStringLiteral("med_insr_no")).toString();
        l.insdNo = rs->value(QStringLiteral("med_insd_no")).toString();
        l.validThru = StoredDate(rs->value(QStringLiteral("valid_thru")));
        l.rate = rs->storedValue(QStringLiteral("med_ins_rate")).toString();
        lines << l;
    }
    return lines;
}

std::optional<MedInsRow> LoadMedInsRow(Database& db, qint32 patId, qint32 id)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_med_ins_hist WHERE pat_id = ? AND id = ?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId, id });
    if (rs->Eof())
        return std::nullopt;
    MedInsRow r;
    r.med_insr_nm = rs->value(QStringLiteral("med_insr_nm")).toString();
    r.med_insr_no = rs->value(QStringLiteral("med_insr_no")).toString();
    r.med_insd_no = rs->value(QStringLiteral("med_insd_no")).toString();
    r.med_ins_rate = rs->storedValue(QStringLiteral("med_ins_rate")).toString();
    r.med_ins_type = medInsTypeCode(rs->value(QStringLiteral("med_ins_type")));
    // The length is tested first because self[0] must not be read on an empty string. A longer
    // text such as "12" is dropped as well, and the field then stays "".
    const QString self = rs->value(QStringLiteral("ins_self_flg")).toString();
    if (self.size() == 1 && self[0] >= u'1' && self[0] <= u'5')
        r.ins_self_flg = self;
    r.valid_thru = StoredDate(rs->value(QStringLiteral("valid_thru")));
    return r;
}

std::optional<QString> DefaultMedInsRate(const QString& insType, const QString& selfFlg)
{
    // Kinds "3" and "10" fix the share whatever the class is; the others need both. Kind "1" with
    // class "3" gives "8", while kind "4" with class "1" runs through to nullopt and the box keeps
    // its text.
    if (insType == u"3")
        return QStringLiteral("10");
    if (insType == u"10")
        return QStringLiteral("7");
    if (insType == u"1" || insType == u"2") {
        if (selfFlg == u"1" || selfFlg == u"2" || selfFlg == u"5")
            return QStringLiteral("7");
        if (selfFlg == u"3")
            return QStringLiteral("8");
        if (selfFlg == u"4")
            return QStringLiteral("9");
    }
    if (insType == u"4") {
        if (selfFlg == u"4")
            return QStringLiteral("9");
        if (selfFlg == u"5")
            return QStringLiteral("7");
    }
    return std::nullopt;
}

QList<MedInsConflict> MedInsRowConflicts(
    const MedInsRow& r, bool isAdd, const QList<MedInsLine>& lines, qint32 selectedId)
{
    QList<MedInsConflict> out;
    for (const MedInsLine& l : lines) {
        // An updated row would otherwise collide with its own unchanged end. When adding,
        // selectedId is ignored, so the selected line is compared like the others.
        if (!isAdd && l.id == selectedId)
            continue;
        // An open-ended row and a dated one never conflict: a row ending 2024-03-31 matches
        // neither branch against an open-ended line.
        if (!r.valid_thru && !l.validThru)
            out.append({ MedInsConflict::OpenEnded, l.id });
        else if (r.valid_thru && l.validThru && *r.valid_thru == *l.validThru)
            out.append({ MedInsConflict::SameEnd, l.id });
    }
    return out;
}

std::pair<QString, QString> MedInsRowMissingChoice(const MedInsRow& r)
{
    if (r.med_ins_type.isEmpty())
        return { QStringLiteral("保険種類を選択してください。"), QStringLiteral("保険種類未設定") };
    if (r.ins_self_flg.isEmpty())
        return { QStringLiteral("本人/家族区分を選択してください。"), QStringLiteral("保険区分未設定") };
    return {};
}

std::optional<int> MedInsShareOf(const QString& text)
{
    bool isNumber = false;
    // toInt refuses "", "abc" and "7.5", while " 7 " passes after trimming. "11" parses and is
    // left to the range check.
    const int tenths = text.trimmed().toInt(&isNumber);
    if (!isNumber || !IsMedInsShare(tenths))
        return std::nullopt;
    return tenths;
}

std::pair<QString, QString> MedInsRowShareRefusal(const MedInsRow& r)
{
    if (MedInsShareOf(r.med_ins_rate))
        return {};
    // A number with a fraction (7.5) is a number outside the whole shares.
    bool isNumber = false;
    // Only the flag counts here, the value is discarded. "7.5" and "11" therefore get the range
    // message, "" and "abc" the message asking for a number.
    r.med_ins_rate.trimmed().toDouble(&isNumber);
    if (!isNumber)
        return { QStringLiteral("給付割合を数字で入力してください。"), QStringLiteral("給付割合未設定") };
    return { QStringLiteral("給付割合は0から10までの整数で入力してください。"),
        QStringLiteral("給付割合範囲外") };
}

std::optional<qint32> SaveMedInsRow(Database& db, qint32 patId, const MedInsRow& r, bool isAdd,
    qint32 selectedId, const QList<MedInsClosing>& closings)
{
    // The share is parsed before the transaction opens, so a refusal returns with no row closed.
    const std::optional<int> rate = MedInsShareOf(r.med_ins_rate);
    if (!rate)
        return std::nullopt;
    dao::Transaction t(db, "masters/SaveMedInsRow");
    for (const MedInsClosing& c : closings) {
        // The patient is part of the condition, so the id of another patient's row is not found
        // and the save throws instead of closing it.
        auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_med_ins_hist WHERE pat_id = ? AND id = ?"),
            dao::dbOpenDynaset, 0, { patId, c.id });
        if (rs->Eof())
            throw std::runtime_error("有効期限を設定する履歴が見つかりません。");
        rs->Edit();
        rs->setValue(QStringLiteral("valid_thru"), DateTime::fromDate(c.end));
        rs->Update();
    }
    // The callback sets the same columns for an added and an updated row. It stores the parsed
    // number, not the text of the share box.
    const qint32 id = WriteHistoryRow(
        db, QStringLiteral("m_med_ins_hist"), patId, selectedId, isAdd, [&](dao::Recordset& rs) {
            rs.setValue(QStringLiteral("med_insr_no"), StrToDbValue(r.med_insr_no));
            rs.setValue(QStringLiteral("med_insr_nm"), StrToDbValue(r.med_insr_nm));
            rs.setValue(QStringLiteral("med_insd_no"), StrToDbValue(r.med_insd_no));
            rs.setValue(QStringLiteral("valid_thru"), DateOrNull(r.valid_thru));
            rs.setValue(QStringLiteral("med_ins_rate"), *rate);
            rs.setValue(QStringLiteral("med_ins_type"), r.med_ins_type);
            rs.setValue(QStringLiteral("ins_self_flg"), r.ins_self_flg);
        });
    t.commit();
    return id;
}

void DeleteMedInsRow(Database& db, qint32 patId, qint32 id)
{
    // An id that matches no row of this patient deletes nothing and is not reported to the caller.
    db.Execute(QStringLiteral("DELETE FROM m_med_ins_hist WHERE pat_id = ? AND id = ?"), dao::dbFailOnError,
        { patId, id });
}

} // namespace tvn::masters
