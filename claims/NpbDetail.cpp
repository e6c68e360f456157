/*
 * Backs the line dialog with rules that need no window: the discount and total arithmetic, the
 * code search, the check before a line is added, and the help text. RecalcTotal builds on
 * DiscountedPts, while SearchSvcCd asks the converter first and opens a database session only for
 * a code the converter does not know. No state is kept between calls.
 */
#include "claims/NpbDetail.h"

#include "common/TextUtil.h"
#include "db/DbSession.h"
#include "svccode/modSvcCdConverter.h"

namespace tvn::claims {

qint64 DiscountedPts(qint64 pts, qint64 rate)
{
    // The formula below is doubled so that the half stays a whole number: 125 units at 90 give
    // (22500 + 100) / 200 = 113, from 112.5.
    if (rate == 0)
        return pts;
    // Whole part of (p x r / 100 + 0.5), in exact integers.
    return divideRounded(__int128(pts) * rate * 2 + 100, 200, Rounding::Floor);
}

std::optional<qint64> RecalcTotal(qint64 pts, qint64 times, qint64 rate, bool* overflow)
{
    if (overflow)
        *overflow = false;
    const qint64 d = DiscountedPts(pts, rate);
    if (times <= 0 || pts <= 0)
        return std::nullopt;
    // Both factors have 64 bits, so the 128-bit product cannot wrap and the range check sees the
    // true value.
    const __int128 total = __int128(times) * d;
    if (total > kMaxLineUnits || total < 0) {
        if (overflow)
            *overflow = true;
        return std::nullopt;
    }
    return qint64(total);
}

CodeSearch SearchSvcCd(const QString& code)
{
    CodeSearch out;
    const QString type = code.left(2);
    if (type != u"13" && type != u"63" && type != u"31" && type != u"34")
        return out;
    // A name equal to the code itself counts as unknown to the converter, and the search goes on
    // to m_svc_cd.
    const QString name = svccode::modSvcCdConverter::GetSvcNmByCd(code);
    if (name != code) {
        out.result = CodeSearch::Found;
        out.name = name;
        bool ok = false;
        const qint64 pts = svccode::modSvcCdConverter::GetSvcPtsByCd(code).toLongLong(&ok);
        out.pts = ok ? pts : 0;
        return out;
    }
    try {
        db::DbSession session = db::DbSession::Main(true);
        if (!session.ok())
            return out;
        auto rs = session.db().OpenRecordset(
            QStringLiteral("SELECT svc_nm, svc_pts FROM m_svc_cd WHERE svc_cd=?"), dao::dbOpenSnapshot, 0,
            { code });
        if (rs->Eof()) {
            out.result = CodeSearch::NotFound;
            return out;
        }
        out.result = CodeSearch::Found;
        out.name = rs->value(0).toString();
        out.pts = rs->value(1).toCurrency().wholePart();
    } catch (const std::exception&) {
        // A read can fail after Found was already set, so the half-filled answer is replaced by a
        // fresh Ignored one.
        out = CodeSearch();
    }
    return out;
}

QString CheckNewLine(const NpbNewLine& line)
{
    if (line.svcCd.size() != 6)
        return QStringLiteral("サービスコードの桁数が不正です");
    if (line.svcNm.isEmpty())
        return QStringLiteral("サービス名称が選択されていません");
    if (line.svcPts == 0)
        return QStringLiteral("サービス単位数が 0 になっています");
    if (AnsiLenB(line.comment) > 20)
        return QStringLiteral("摘要欄が長すぎます (20文字以内)");
    return {};
}

QString DetailExplanation()
{
    return QStringLiteral(
        "サービスコードを入力して[検索(S)]ボタンを押すと、サービス名称・単位数が設定されます。\n"
        "割引の必要がある場合は、単位数の右の(%)の欄に数字を入力すると､割引後の単位数が自動計算されます｡\n"
        "回数、摘要を入力したら、[追加(A)]ボタンを押して、明細情報を追加してください｡\n"
        "追加後、介護給付費情報編集画面で [DB登録] "
        "ボタンを押さないとデータは登録されませんのでご注意ください｡");
}

} // namespace tvn::claims
