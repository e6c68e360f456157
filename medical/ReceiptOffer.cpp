#include "medical/ReceiptOffer.h"

#include "common/ListDialog.h"
#include "common/Wareki.h"
#include "db/DbSession.h"
#include "db/Upgrade.h"
#include "medical/MedResult.h"
#include "platform/win/MsgBox.h"

#include <QStringList>
#include <algorithm>

namespace tvn::medical {

namespace {
const QString kOfferLineBreak = QStringLiteral("\r\n");

// Above the patients the offer could not make receipts for: each of them
// is followed by the way to the receipts, as the offer does not come again.
const QString kRefusedMessage = QStringLiteral("次の利用者の領収書データは作成できませんでした。\r\n"
                                               "利用者ごとに下記の手順で作成してください。\r\n"
                                               "この確認は次回からは表示されません。");

QString offerText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

QList<PatMonth> ReadStatementsWithoutReceipt(dao::Database& db, const QDate& cutOff)
{
    QList<PatMonth> out;
    for (auto rs = db.OpenRecordset(QStringLiteral("SELECT p.pat_id, p.f02 AS ym, m.pat_cd, m.pat_nm"
                                                   " FROM (print_work01 p"
                                                   " INNER JOIN m_insd m"
                                                   " ON p.pat_id = m.pat_id)"
                                                   " LEFT JOIN t_med_bill_header b"
                                                   " ON (p.pat_id = b.pat_id) AND (p.f02 = b.ym)"
                                                   " WHERE (b.pat_id IS NULL AND b.ym IS NULL)"
                                                   " AND p.f02 >= ?"
                                                   " ORDER BY p.f02, p.pat_id"),
             dao::dbOpenSnapshot, 0, { Value(DateTime::fromDate(cutOff)) });
         !rs->Eof(); rs->MoveNext()) {
        PatMonth row;
        row.patId = qint32(rs->value(0).toInt());
        if (const auto d = rs->value(1).toDate())
            row.month = d->date();
        row.patCd = offerText(rs->value(2));
        row.patNm = offerText(rs->value(3));
        out.append(row);
    }
    return out;
}

QString FormatPatMonthList(const QList<PatMonth>& rows)
{
    QString list;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PatMonth& r = rows[i];
        if (i == 0 || r.month != rows[i - 1].month)
            list += kOfferLineBreak + u'[' + FormatWareki(r.month, QStringLiteral("ggge年m月分")) + u']';
        list += kOfferLineBreak + r.patNm;
        if (!r.patCd.isEmpty())
            list += QStringLiteral(" (") + r.patCd + u')';
    }
    return list;
}

bool MakeReceiptData(dao::Database& db, const QDate& today)
{
    const QDate cutOff = QDate(today.year(), today.month(), 1).addMonths(-1);
    QList<PatMonth> rows;
    QStringList offices;
    try {
        rows = ReadStatementsWithoutReceipt(db, cutOff);
        if (rows.isEmpty())
            return false;
        const QString list = FormatPatMonthList(rows);
        if (list.isEmpty())
            return false;
        if (OpenListDialog(QStringLiteral("領収書データ作成確認"),
                QStringLiteral("下記の対象者の領収書データを作成します。"), 1, list, true)
            != win::vbYes)
            return false;
        for (auto rs = db.OpenRecordset(
                 QStringLiteral("SELECT pvd_no FROM m_pvd WHERE pvd_self_flg='2'"), dao::dbOpenSnapshot);
             !rs->Eof(); rs->MoveNext())
            offices << offerText(rs->value(0));
    } catch (const std::exception& e) {
        win::MsgBox(QStringLiteral("領収書データを作成する対象者を読み込めませんでした。") + kOfferLineBreak
                + db::DbFaultOf(e).message,
            win::vbCritical);
        return false;
    }
    if (offices.isEmpty()) {
        win::MsgBox(QStringLiteral("自事業所情報がありません。"), win::vbCritical);
        return false;
    }
    // One claim connection and one transaction for the whole offer: the
    // receipts are built on it patient by patient (each save a savepoint of
    // its own) and committed together, those built before a failure too.
    db::DbSession hold = db::DbSession::Claim(QStringLiteral("CreateMedBillForPat"));
    if (!hold.ok()) {
        win::MsgBox(
            QStringLiteral("領収書データを作成できませんでした。") + kOfferLineBreak + hold.fault().message,
            win::vbCritical);
        return false;
    }
    // A patient whose month its data keep from a receipt (a benefit share
    // that cannot price it) is passed over and named once at the end, as the
    // fixing does; a failure of the database ends the offer at once. A row's
    // name line is made only for a box that shows it.
    const auto who = [&rows](qsizetype i) {
        return rows[i].patNm + u' ' + FormatWareki(rows[i].month, QStringLiteral("ggge年m月分"));
    };
    struct Refused {
        qsizetype row; // the first of its patient and month
        QString problem;
    };
    QList<Refused> refused;
    const auto alreadyRefused = [&](const PatMonth& r) {
        return std::any_of(refused.cbegin(), refused.cend(),
            [&](const Refused& f) { return rows[f.row].patId == r.patId && rows[f.row].month == r.month; });
    };
    try {
        dao::Transaction tx(hold.db(), "medical/MakeReceiptData");
        bool failed = false;
        for (qsizetype i = 0; i < rows.size() && !failed; ++i) {
            const PatMonth& r = rows[i];
            // A patient's month with statements at two offices is refused
            // once: its periods are the patient's.
            if (alreadyRefused(r))
                continue;
            for (const QString& office : offices) {
                QString problem;
                const db::DbFault fault = CreateMedBillForPat(r.patId, office, r.month, problem);
                if (fault.isFault()) {
                    win::MsgBox(QStringLiteral("領収書データの作成中にエラーが発生しました。")
                            + kOfferLineBreak + who(i) + kOfferLineBreak + fault.message,
                        win::vbCritical);
                    failed = true;
                    break;
                }
                if (!problem.isEmpty()) {
                    // The same at every office.
                    refused.append({ i, problem });
                    break;
                }
            }
        }
        tx.commit();
    } catch (const std::exception& e) {
        win::MsgBox(QStringLiteral("領収書データを保存できませんでした。") + kOfferLineBreak
                + db::DbFaultOf(e).message,
            win::vbCritical);
        return false;
    }
    if (!refused.isEmpty()) {
        // A list, as many patients as there are: each patient and month,
        // then why, a line a phrase.
        QString list;
        for (const Refused& f : refused) {
            list += kOfferLineBreak + who(f.row);
            for (const QString& line : f.problem.split(kOfferLineBreak))
                list += kOfferLineBreak + u'　' + line;
        }
        OpenListDialog(QStringLiteral("領収書データ作成確認"), kRefusedMessage, 0, list, true);
    }
    return true;
}

void InstallReceiptOffer()
{
    db::UpgradeHooks hooks = db::upgradeHooks();
    hooks.offerReceipts = [](dao::DatabasePtr& db) {
        if (db)
            MakeReceiptData(*db);
    };
    db::setUpgradeHooks(std::move(hooks));
}

} // namespace tvn::medical
