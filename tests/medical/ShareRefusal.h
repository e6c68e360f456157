#pragma once

#include "medical/MedResult.h"

#include <QString>
#include <QStringList>

namespace tvn::test {

// The lines of the refusal of a month whose stored medical benefit shares
// cannot price it, naming the stored values as `stored` shows them and the
// month as `month` ("令和7年5月"): the way to the share and then the fixing
// of the month on the fixing screen, named as the screens show them, one
// phrase a line. `at` is what the periods were read for: the fixing is done
// again, or it makes the receipts of a month fixed before.
inline QStringList ShareRefusalLines(const QString& stored, const QString& month, medical::MedMonthRead at)
{
    return { QStringLiteral("医療保険の給付割合が正しくありません。"),
        QStringLiteral("登録されている値：") + stored,
        QStringLiteral("メインメニューの［利用者登録／修正］で利用者を選び、"),
        QStringLiteral("［詳細］を押して開く利用者情報修正の［医療保険］で、"),
        QStringLiteral("その値の行を選んで給付割合を0から10までの整数に直し、"),
        QStringLiteral("［更新］を押してください。"),
        QStringLiteral("そのあと、メインメニューの［実績確定／請求書出力］→"),
        QStringLiteral("［実績の集計］で対象年月を") + month + QStringLiteral("度にし、"),
        QStringLiteral("「未確定の利用者だけを表示」のチェックを外して"),
        QStringLiteral("［検索］を押し、この利用者の「選択」欄にチェックを付けて、"),
        at == medical::MedMonthRead::Fixing
            ? QStringLiteral("［実績確定・集計］をもう一度押してください。")
            : QStringLiteral("［実績確定・集計］を押すと、領収書データが作成されます。") };
}

// The same as one text, its lines broken by CR LF.
inline QString ShareRefusal(const QString& stored, const QString& month, medical::MedMonthRead at)
{
    return ShareRefusalLines(stored, month, at).join(QStringLiteral("\r\n"));
}

} // namespace tvn::test
