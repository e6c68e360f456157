/*
 * Reads, checks and writes the entitlements of one patient in m_pub_exp_hist and lists the kinds
 * to choose from. CheckPubExpHistEntry compares an entry with the rows that LoadPubExpHist read,
 * and SavePubExpHist does not check again, so the check belongs before the save. Rates are stored
 * as benefit rates; RateShownForKind and RateToStore convert between these and the burden rate
 * shown for a medical kind. No state is kept between calls, so a list read before a save has to be
 * loaded again.
 */
#include "masters/PubExpHist.h"

#include "common/DbHelpers.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

namespace tvn::masters {

namespace {

// Whether [aFrom, aThru] and [bFrom, bThru] share a day; a missing end is open.
bool periodsMeet(const std::optional<QDate>& aFrom, const std::optional<QDate>& aThru,
    const std::optional<QDate>& bFrom, const std::optional<QDate>& bThru)
{
    // Both ends belong to the period, hence the strict comparison: one ending on 31 March and one
    // starting on 31 March meet, one starting on 1 April does not. A missing date makes its test
    // false, which counts as open.
    const bool aEndsBefore = aThru && bFrom && *aThru < *bFrom;
    const bool bEndsBefore = bThru && aFrom && *bThru < *aFrom;
    return !aEndsBefore && !bEndsBefore;
}
} // namespace

QString PubExpKindItem::boxText() const
{
    return (medical() ? QStringLiteral("[医] ") : QStringLiteral("[介] ")) + lawNo + u':' + name;
}

QList<PubExpKindItem> LoadPubExpKindItems(dao::Database& db)
{
    QList<PubExpKindItem> kinds;
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp WHERE pub_exp_no IN (SELECT pub_exp_no "
                                          "FROM m_pub_exp_matrix) ORDER BY ins_type DESC, sort_order"),
            dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        const int insType = int(rs->value(QStringLiteral("ins_type")).toInt());
        if (insType != 1 && insType != 2)
            continue;
        kinds << PubExpKindItem { int(rs->value(QStringLiteral("pub_exp_no")).toInt()), insType,
            rs->value(QStringLiteral("law_no")).toString(),
            rs->value(QStringLiteral("pub_exp_nm")).toString(),
            int(rs->value(QStringLiteral("rate")).toInt()) };
    }
    return kinds;
}

QList<PubExpHistRow> LoadPubExpHist(dao::Database& db, qint32 patID, int sortColumn)
{
    // A null start sorts as 0 and so stays ahead of the dated rows: an open start, 2024-04-01 and
    // 2023-04-01 come out in that order. The first form does the same within each kind number.
    const QString order = sortColumn >= 2 && sortColumn <= 4
        ? QStringLiteral("m_pub_exp_hist.pub_exp_no, IIF(valid_from IS NULL, 0, 1), valid_from DESC, "
                         "valid_thru DESC")
        : QStringLiteral("IIF(valid_from IS NULL, 0, 1), valid_from DESC, valid_thru DESC, "
                         "m_pub_exp_hist.pub_exp_no");
    // The kind's rate is renamed perate because the row's own rate column comes along with
    // m_pub_exp_hist.* under the same name. The inner join leaves out an entitlement whose kind is
    // not in m_pub_exp.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT m_pub_exp_hist.*, m_pub_exp.pub_exp_nm, m_pub_exp.ins_type, m_pub_exp.rate AS "
                       "perate FROM m_pub_exp_hist INNER JOIN m_pub_exp ON "
                       "m_pub_exp_hist.pub_exp_no=m_pub_exp.pub_exp_no WHERE pat_id=? ORDER BY ")
            + order,
        dao::dbOpenSnapshot, 0, { patID });
    QList<PubExpHistRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        PubExpHistRow r;
        r.rowid = rs->value(QStringLiteral("rowid")).toInt();
        r.pubExpNo = int(rs->value(QStringLiteral("pub_exp_no")).toInt());
        r.medical = rs->value(QStringLiteral("ins_type")).toString().trimmed() == u"2";
        r.kindName = rs->value(QStringLiteral("pub_exp_nm")).toString();
        r.validFrom = DbValueToDate(rs->value(QStringLiteral("valid_from")));
        r.validThru = DbValueToDate(rs->value(QStringLiteral("valid_thru")));
        r.payerNo = rs->value(QStringLiteral("pub_f_no")).toString();
        r.recipientNo = rs->value(QStringLiteral("pub_j_no")).toString();
        if (const Value share = rs->value(QStringLiteral("pat_share")); !share.isNull())
            r.patShare = share.toCurrency();
        r.kindRate = int(rs->value(QStringLiteral("perate")).toInt());
        rows << r;
    }
    return rows;
}

int RateShownForKind(bool medical, int kindRate)
{
    return medical ? 100 - kindRate : kindRate;
}

// The inverse of RateShownForKind: a medical kind of 70 is shown as 30, and 30 in the box is
// stored as 70. An empty box stores kindRate untouched, since that is a benefit rate already.
int RateToStore(bool medical, const std::optional<int>& rateBox, int kindRate)
{
    if (!rateBox)
        return kindRate;
    return medical ? 100 - *rateBox : *rateBox;
}

std::optional<PubExpHistRefusal> CheckPubExpHistEntry(
    const PubExpHistEntry& entry, const QList<PubExpHistRow>& rows, bool adding, qint64 currentRowid)
{
    using namespace tvn::win;
    if (entry.pubExpNo == 0)
        return PubExpHistRefusal { QStringLiteral("公費が選択されていません。"), vbCritical };
    if (entry.validFrom && entry.validThru && *entry.validFrom > *entry.validThru)
        return PubExpHistRefusal { QStringLiteral("開始日が終了日より後の日付になっています。"), vbCritical };
    if (entry.payerNo.size() != 8 || entry.recipientNo.size() != 7)
        return PubExpHistRefusal { QStringLiteral("負担者番号・受給者番号を正しく入力してください。"),
            vbOKCancel | vbCritical };
    for (const PubExpHistRow& r : rows) {
        // Entitlements of different kinds may overlap. The row being updated is skipped, or an
        // unchanged period would collide with itself.
        if (r.pubExpNo != entry.pubExpNo || (!adding && r.rowid == currentRowid))
            continue;
        // An entry open at both ends meets any period, so one other row of the kind is enough to
        // refuse it. This case and the next come before periodsMeet, which would refuse them too,
        // but with the general message.
        if (!entry.validFrom && !entry.validThru)
            return PubExpHistRefusal { QStringLiteral("期間指定のない履歴は1つしか登録できません。"),
                vbCritical };
        if (!entry.validFrom && !r.validFrom)
            return PubExpHistRefusal { QStringLiteral("開始日が空欄の履歴は1つしか登録できません。"),
                vbCritical };
        if (periodsMeet(entry.validFrom, entry.validThru, r.validFrom, r.validThru))
            return PubExpHistRefusal { QStringLiteral("期間が重複しています。"), vbCritical };
    }
    return std::nullopt;
}

qint64 SavePubExpHist(dao::Database& db, qint32 patID, const PubExpHistEntry& entry, bool medical,
    int kindRate, bool updating, qint64 currentRowid)
{
    auto rs = updating
        ? db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp_hist WHERE rowid=?"), dao::dbOpenDynaset,
            0, { currentRowid })
        : db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp_hist WHERE 1=0"), dao::dbOpenDynaset);
    // Eof holds for the WHERE 1=0 query and also when the row to update has been deleted
    // meanwhile; both cases add a new row.
    const bool adding = rs->Eof();
    if (adding) {
        rs->AddNew();
        rs->setValue(QStringLiteral("pat_id"), patID);
    } else {
        rs->Edit();
    }
    rs->setValue(QStringLiteral("pub_exp_no"), entry.pubExpNo);
    rs->setValue(QStringLiteral("pub_j_no"), StrToDbValue(entry.recipientNo));
    rs->setValue(QStringLiteral("pub_f_no"), StrToDbValue(entry.payerNo));
    rs->setValue(QStringLiteral("pat_share"), entry.patShare ? Value(*entry.patShare) : Value());
    rs->setValue(QStringLiteral("valid_from"), DateToDbValue(entry.validFrom));
    rs->setValue(QStringLiteral("valid_thru"), DateToDbValue(entry.validThru));
    rs->setValue(QStringLiteral("rate"), RateToStore(medical, entry.rateBox, kindRate));
    rs->Update();
    if (!adding)
        return currentRowid;
    // After Update the new row is not the current one; the move to its bookmark is needed before
    // the rowid the database gave it can be read.
    rs->setBookmark(rs->lastModified());
    return rs->value(QStringLiteral("rowid")).toInt();
}

void DeletePubExpHist(dao::Database& db, qint64 rowid)
{
    db.Execute(QStringLiteral("DELETE FROM m_pub_exp_hist WHERE rowid=?"), dao::dbFailOnError, { rowid });
}

} // namespace tvn::masters
