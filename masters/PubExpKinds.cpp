#include "masters/PubExpKinds.h"

#include "db/LiveDatabase.h"
#include "masters/Log.h"
#include "masters/Question.h"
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
QHash<quint64, KindEntry> g_kinds;
// The generation of the live database file the kinds were read from; 0 while
// the table is unfilled. Another file, or the same file restored, repaired
// or compacted, fills it again.
quint64 g_readUnder = 0;

bool filled()
{
    return g_readUnder != 0 && g_readUnder == db::LiveDatabaseGeneration();
}

quint64 key(int insType, int pubExpNo)
{
    return (quint64(quint32(insType)) << 32) | quint32(pubExpNo);
}

int wholeNumber(const QString& text)
{
    return int(std::lround(Val(text)));
}

// Throws dao::Error when the kinds cannot be read: a rate of 0 or a kind
// that pays for nothing would price the services without it.
const KindEntry* entry(int insType, int pubExpNo)
{
    LoadPubExpTable();
    const auto it = g_kinds.constFind(key(insType, pubExpNo));
    return it == g_kinds.constEnd() ? nullptr : &*it;
}

void loadKinds(dao::Database* run)
{
    const quint64 generation = db::LiveDatabaseGeneration();
    Question q(run);
    if (!q.db())
        throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
    dao::Database& db = *q.db();
    QHash<quint64, KindEntry> kinds;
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
        auto matrix = db.OpenRecordset(
            QStringLiteral("SELECT * FROM m_pub_exp_matrix WHERE ins_type=? AND pub_exp_no=?"),
            dao::dbOpenSnapshot, 0, { insType, no });
        for (; !matrix->Eof(); matrix->MoveNext()) {
            const int svc = wholeNumber(matrix->value(QStringLiteral("svc_type_cd")).toString());
            if (svc >= 0 && svc < 100)
                k.svcTypes.set(svc);
        }
        kinds.insert(key(wholeNumber(insType), no), k);
    }
    g_kinds = std::move(kinds);
    g_readUnder = generation;
}
}

void LoadPubExpTable()
{
    if (!filled())
        loadKinds(nullptr);
}

void LoadPubExpTable(dao::Database& run)
{
    if (!filled())
        loadKinds(&run);
}

void InvalidatePubExpTable()
{
    g_readUnder = 0;
    g_kinds.clear();
}

bool PubExpCacheLoaded()
{
    return filled();
}

Currency GetPubExpRate(int insType, int pubExpNo)
{
    const KindEntry* k = entry(insType, pubExpNo);
    return k ? k->rate : Currency();
}

int GetPubExpLawNo(int insType, int pubExpNo)
{
    const KindEntry* k = entry(insType, pubExpNo);
    return k ? k->lawNo : 0;
}

QString GetPubExpName(int insType, int pubExpNo)
{
    const KindEntry* k = entry(insType, pubExpNo);
    return k ? k->name : QString();
}

bool IsPubExpSvcType(int insType, int pubExpNo, const QString& svcTypeCd)
{
    const KindEntry* k = entry(insType, pubExpNo);
    const int svc = wholeNumber(svcTypeCd);
    return k && svc >= 0 && svc < 100 && k->svcTypes.test(svc);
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
