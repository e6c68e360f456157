#include "masters/PubExpKinds.h"

#include "db/LiveDatabase.h"
#include "masters/Log.h"
#include "masters/Question.h"
#include "platform/types/Seams.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

#include <QHash>
#include <bitset>
#include <cmath>

namespace tvn::masters {

namespace {
struct KindEntry {
    int lawNo = 0;
    Currency rate;
    QString name;
    std::bitset<100> svcTypes; // by the numeric value of the service-type code
};

// Keyed by (insurance kind, kind number) in place of a dense table that
// would hold every number up to the highest user-defined kind.
using KindTable = QHash<quint64, KindEntry>;

quint64 key(int insType, int pubExpNo)
{
    return (quint64(quint32(insType)) << 32) | quint32(pubExpNo);
}

int wholeNumber(const QString& text)
{
    return WholeNumber<int>(std::round(Val(text))).value_or(0);
}

KindTable readKinds(dao::Database& db)
{
    // The service types of every kind in one read, by the kind's insurance
    // kind (compared as the database compares text: without regard to case)
    // and number.
    QHash<QString, std::bitset<100>> paidFor;
    const auto matrixKey
        = [](const QString& insType, int no) { return insType.toCaseFolded() + u'\t' + QString::number(no); };
    auto matrix
        = db.OpenRecordset(QStringLiteral("SELECT ins_type, pub_exp_no, svc_type_cd FROM m_pub_exp_matrix"),
            dao::dbOpenSnapshot);
    for (; !matrix->Eof(); matrix->MoveNext()) {
        const Value no = matrix->value(1);
        const int svc = wholeNumber(matrix->value(2).toString());
        if (!no.isNull() && svc >= 0 && svc < 100)
            paidFor[matrixKey(matrix->value(0).toString(), int(no.toInt()))].set(svc);
    }
    KindTable kinds;
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp ORDER BY ins_type,sort_order,pub_exp_no"),
            dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString insType = rs->value(QStringLiteral("ins_type")).toString().trimmed();
        const int no = int(rs->value(QStringLiteral("pub_exp_no")).toInt());
        KindEntry k;
        k.lawNo = wholeNumber(rs->value(QStringLiteral("law_no")).toString());
        k.name = rs->value(QStringLiteral("pub_exp_nm")).toString();
        const Value rate = rs->value(QStringLiteral("rate"));
        if (rate.isNull())
            // One kind without a rate must not take the rates of all the others with it.
            qCWarning(lcMasters) << "public-expense kind" << no << "has no rate; it is taken as 0";
        else
            k.rate = rate.toCurrency();
        k.svcTypes = paidFor.value(matrixKey(insType, no));
        kinds.insert(key(wholeNumber(insType), no), k);
    }
    return kinds;
}

// The kinds as the live file holds them now.
db::KeptRows<KindTable>& keptKinds()
{
    static db::KeptRows<KindTable> kinds;
    return kinds;
}
const SeamReset resetKinds([] { keptKinds().forget(); });

// The kinds as run sees them; run null: through a read-only session of the
// lookup's own. Throws dao::Error when the kinds cannot be read: a rate of 0
// or a kind that pays for nothing would price the services without it.
const KindTable& kinds(dao::Database* run)
{
    Question q(run);
    if (!q.db())
        throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
    return keptKinds().get(*q.db(), &readKinds);
}

const KindEntry* entry(dao::Database* run, int insType, int pubExpNo)
{
    const KindTable& table = kinds(run);
    const auto it = table.constFind(key(insType, pubExpNo));
    return it == table.constEnd() ? nullptr : &*it;
}

Currency rateOf(const KindEntry* k)
{
    return k ? k->rate : Currency();
}

bool paysFor(const KindEntry* k, const QString& svcTypeCd)
{
    const int svc = wholeNumber(svcTypeCd);
    return k && svc >= 0 && svc < 100 && k->svcTypes.test(svc);
}
}

void LoadPubExpTable(dao::Database& run)
{
    kinds(&run);
}

Currency GetPubExpRate(int insType, int pubExpNo)
{
    return rateOf(entry(nullptr, insType, pubExpNo));
}

Currency GetPubExpRate(dao::Database& run, int insType, int pubExpNo)
{
    return rateOf(entry(&run, insType, pubExpNo));
}

int GetPubExpLawNo(int insType, int pubExpNo)
{
    const KindEntry* k = entry(nullptr, insType, pubExpNo);
    return k ? k->lawNo : 0;
}

int GetPubExpLawNo(dao::Database& run, int insType, int pubExpNo)
{
    const KindEntry* k = entry(&run, insType, pubExpNo);
    return k ? k->lawNo : 0;
}

QString GetPubExpName(int insType, int pubExpNo)
{
    const KindEntry* k = entry(nullptr, insType, pubExpNo);
    return k ? k->name : QString();
}

QString GetPubExpName(dao::Database& run, int insType, int pubExpNo)
{
    const KindEntry* k = entry(&run, insType, pubExpNo);
    return k ? k->name : QString();
}

bool IsPubExpSvcType(int insType, int pubExpNo, const QString& svcTypeCd)
{
    return paysFor(entry(nullptr, insType, pubExpNo), svcTypeCd);
}

bool IsPubExpSvcType(dao::Database& run, int insType, int pubExpNo, const QString& svcTypeCd)
{
    return paysFor(entry(&run, insType, pubExpNo), svcTypeCd);
}

QString PubFieldName(qint32 n)
{
    return QStringLiteral("pub") + QString::number(n);
}

bool FixSeihoPubExp(qint32 patID, bool /*rewrite*/, db::DbFaults& faults)
{
    constexpr int kSeiho = 1201; // livelihood protection, long-term care
    // The warning is handed back once the question has ended, so that no
    // read lock is held while its box waits for the user.
    QString warning;
    try {
        Question q(nullptr);
        if (!q.db())
            throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
        dao::Database& db = *q.db();
        db.OpenRecordset(
            QStringLiteral("SELECT * FROM m_insd WHERE pat_id=?"), dao::dbOpenSnapshot, 0, { patID });
        auto others = db.OpenRecordset(
            QStringLiteral(
                "SELECT h.*, m.ins_type FROM m_pub_exp_hist h INNER JOIN m_pub_exp m ON "
                "h.pub_exp_no=m.pub_exp_no WHERE h.pat_id=? And h.pub_exp_no <> ? AND m.ins_type='1' "
                "AND h.valid_from IS NULL AND h.valid_thru IS NULL"),
            dao::dbOpenSnapshot, 0, { patID, kSeiho });
        if (!others->Eof()) {
            warning = QStringLiteral("生保以外の公費が設定されています");
        } else {
            auto seiho = db.OpenRecordset(
                QStringLiteral("SELECT * FROM m_pub_exp_hist WHERE pat_id=? AND pub_exp_no=?"),
                dao::dbOpenSnapshot, 0, { patID, kSeiho });
            if (seiho->Eof())
                warning = QStringLiteral("生保の公費が設定されていません");
        }
    } catch (const std::exception& e) {
        const auto* daoError = dynamic_cast<const dao::Error*>(&e);
        faults.push_back({ daoError ? daoError->number() : 0,
            QStringLiteral("公費の書き換えでエラーが発生しました") + u'\n'
                + (daoError ? daoError->description() : QString::fromLocal8Bit(e.what())),
            win::vbCritical });
        return false;
    }
    if (warning.isEmpty())
        return true;
    faults.push_back({ 0, warning, win::vbExclamation });
    return false;
}

} // namespace tvn::masters
