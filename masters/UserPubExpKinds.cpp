/*
 * Keeps the station's own public-expense kinds in m_pub_exp and the tables that refer to it by
 * pub_exp_no, and checks and converts the texts of the dialog that edits them. An entry goes
 * through CheckUserPubExpKindEntry first, and the kind it yields is what the add and change
 * functions store without checking the fields again. Adding and deleting touch several tables and
 * so run in a transaction, while a change rewrites one row and needs none.
 */
#include "masters/UserPubExpKinds.h"

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

#include <QDate>
#include <algorithm>

namespace tvn::masters {

namespace {
constexpr int kMaxKindNumber = 32767; // kind numbers and orders are 16-bit
constexpr int kShortNameSize = 32; // m_pub_exp.pub_exp_snm

// The query must yield its number in the first column; a result without rows counts as 0.
qint64 maxOf(dao::Database& db, const QString& sql)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    return rs->Eof() ? 0 : rs->value(0).toInt();
}

// Shared by adding and changing, so both store a kind the same way. The caller must have called
// AddNew or Edit before and must call Update after. A name of 40 characters is kept whole in
// pub_exp_nm and cut to its first 32 in pub_exp_snm.
void writeKindFields(dao::Recordset& rs, const UserPubExpKind& kind)
{
    rs.setValue(QStringLiteral("law_no"), QString::number(kind.lawNo));
    rs.setValue(QStringLiteral("pub_exp_nm"), kind.name);
    // The short name, printed on the medical statement, holds fewer characters.
    rs.setValue(QStringLiteral("pub_exp_snm"), kind.name.left(kShortNameSize));
    rs.setValue(QStringLiteral("rate"), kind.rate);
}

dao::Error tooMany()
{
    return dao::Error(dao::errInvalidArgument, QStringLiteral("公費の番号がこれ以上作れません。"));
}
} // namespace

UserPubExpNumbers NextUserPubExpNumbers(dao::Database& db)
{
    qint64 highest = maxOf(db, QStringLiteral("SELECT MAX(pub_exp_no) FROM m_pub_exp"));
    // A table the file does not have is skipped, since a query on it would fail.
    for (const char* table : { "m_pub_exp_matrix", "m_pub_exp_hist", "m_insd_pub_exp" }) {
        if (db.TableDefs().contains(QLatin1String(table)))
            highest = std::max(highest,
                maxOf(db, QStringLiteral("SELECT MAX(pub_exp_no) FROM %1").arg(QLatin1String(table))));
    }
    const qint64 order = maxOf(db, QStringLiteral("SELECT MAX(sort_order) FROM m_pub_exp"));
    // With 9500 as the highest number the new kind gets 10000; with 10004 it gets 10005.
    return { int(std::max<qint64>(highest + 1, kFirstUserPubExpNo)),
        int(std::max<qint64>(order + 1, kFirstUserPubExpSortOrder)) };
}

std::optional<UserPubExpKind> LoadUserPubExpKind(dao::Database& db, int pubExpNo)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_pub_exp WHERE pub_exp_no=?"), dao::dbOpenSnapshot, 0, { pubExpNo });
    if (rs->Eof())
        return std::nullopt;
    // law_no is a text column, so its leading number is read, and 0 stands in when that gives no
    // whole number. The short name is not loaded because writeKindFields derives it from the name.
    return UserPubExpKind { WholeNumber<int>(Val(rs->value(QStringLiteral("law_no")).toString())).value_or(0),
        rs->value(QStringLiteral("pub_exp_nm")).toString(), int(rs->value(QStringLiteral("rate")).toInt()) };
}

int AddUserPubExpKind(dao::Database& db, const UserPubExpKind& kind)
{
    dao::Transaction t(db, "masters/AddUserPubExpKind");
    // Read inside the transaction that uses them; the limit is tested before anything is written.
    const UserPubExpNumbers n = NextUserPubExpNumbers(db);
    if (n.pubExpNo > kMaxKindNumber || n.sortOrder > kMaxKindNumber)
        throw tooMany();
    // The condition matches no row: the recordset serves only to append one.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp WHERE 1=0"), dao::dbOpenDynaset);
    rs->AddNew();
    rs->setValue(QStringLiteral("pub_exp_no"), n.pubExpNo);
    rs->setValue(QStringLiteral("sort_order"), n.sortOrder);
    rs->setValue(QStringLiteral("ins_type"), QStringLiteral("2"));
    rs->setValue(QStringLiteral("pub_exp_kouban"), QStringLiteral("99"));
    rs->setValue(QStringLiteral("valid_start"), DateTime::fromDate(QDate(1900, 1, 1)));
    rs->setValue(QStringLiteral("valid_end"), DateTime::fromDate(QDate(9999, 12, 31)));
    writeKindFields(*rs, kind);
    rs->Update();
    db.Execute(QStringLiteral("INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES ('2', "
                              "?, '00')"),
        dao::dbFailOnError, { n.pubExpNo });
    t.commit();
    return n.pubExpNo;
}

void ChangeUserPubExpKind(dao::Database& db, int pubExpNo, const UserPubExpKind& kind)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_pub_exp WHERE pub_exp_no=?"), dao::dbOpenDynaset, 0, { pubExpNo });
    // A missing kind is an error here and is never created; its number, order and coverage row
    // stay as they are in a change.
    if (rs->Eof())
        throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("公費が見つかりません。"));
    rs->Edit();
    writeKindFields(*rs, kind);
    rs->Update();
}

PubExpKindUse CountPubExpKindUse(dao::Database& db, int pubExpNo)
{
    // Each joined row adds 1 to the total, and 1 to validrows only when hidden_pat is '1': three
    // entitlements, one of them with another hidden_pat, give 3 and 2.
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT SUM(1) AS totalrows, SUM(IIF(hidden_pat = '1', 1, 0)) AS "
                                          "validrows FROM m_insd INNER JOIN m_pub_exp_hist ON m_insd.pat_id "
                                          "= m_pub_exp_hist.pat_id WHERE m_pub_exp_hist.pub_exp_no=?"),
            dao::dbOpenSnapshot, 0, { pubExpNo });
    if (rs->Eof())
        return {};
    return { rs->value(QStringLiteral("totalrows")).toInt(), rs->value(QStringLiteral("validrows")).toInt() };
}

void DeleteUserPubExpKind(dao::Database& db, int pubExpNo)
{
    dao::Transaction t(db, "masters/DeleteUserPubExpKind");
    for (const char* table : { "m_pub_exp", "m_pub_exp_matrix", "m_insd_pub_exp", "m_pub_exp_hist" }) {
        if (db.TableDefs().contains(QLatin1String(table)))
            db.Execute(QStringLiteral("DELETE FROM %1 WHERE pub_exp_no=?").arg(QLatin1String(table)),
                dao::dbFailOnError, { pubExpNo });
    }
    t.commit();
}

UserPubExpKind ParseKindGridText(const QString& gridText)
{
    UserPubExpKind k;
    // "54 難病" gives law number 54 and the name "難病"; "54難病" has no blank, so the number stays 0
    // though the name is the same. The rate is not in the text and keeps its default of 100.
    const qsizetype blank = gridText.indexOf(u' ');
    if (blank >= 0)
        k.lawNo = WholeNumber<int>(Val(gridText.left(blank))).value_or(0);
    qsizetype i = 0;
    while (i < gridText.size() && gridText[i].isDigit())
        ++i;
    k.name = gridText.mid(i).trimmed();
    return k;
}

KindEntryResult CheckUserPubExpKindEntry(
    const QString& lawText, const QString& nameText, const QString& rateText)
{
    using namespace tvn::win;
    const auto refuse = [](const char16_t* message, int style) {
        return KindEntryResult { std::nullopt, KindEntryRefusal { QString::fromUtf16(message), style } };
    };
    // Whole numbers as the leading-number reading gives them, halves to even.
    const qint64 lawNo = Value(lawText).toInt();
    const qint64 rate = Value(rateText).toInt();
    const QString name = nameText.trimmed();
    // The law number is kept as text of three digits at most.
    if (lawNo < 0 || lawNo > 999)
        return refuse(u"法別番号は0～999の数字で設定してください。", vbCritical);
    // The range is tested on the rounded number, and Currency::parse refuses a text that is no
    // amount. The checks run in the order of the boxes, so only the first refusal is reported.
    if (!Currency::parse(rateText) || rate < 0 || rate > 100)
        return refuse(u"給付率は0～100の数字で設定してください。", vbCritical);
    if (name.isEmpty())
        return refuse(u"公費名称を入力してください。", vbCritical);
    if (name.size() > 50)
        return refuse(u"公費名称は50文字以内で入力してください。", vbOKCancel | vbExclamation);
    return { UserPubExpKind { int(lawNo), name, int(rate) }, std::nullopt };
}

QString BurdenRateText(const QString& rateText)
{
    // "70" gives "30". The rate is not limited to 0 to 100 here, so 120 gives a negative number.
    return numberText(100 - Val(rateText)).trimmed();
}

} // namespace tvn::masters
