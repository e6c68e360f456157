#pragma once

#include <QString>
#include <QStringList>

namespace tvn::test {

// The lines of the refusal of a month whose stored medical benefit shares
// cannot price it, naming the stored values as `stored` shows them: the way
// to the share named as the screens show it, one phrase a line.
inline QStringList ShareRefusalLines(const QString& stored)
{
    return { QStringLiteral("医療保険の給付割合が正しくありません。"),
        QStringLiteral("登録されている値：") + stored,
        QStringLiteral("メインメニューの［利用者登録／修正］で利用者を選び、"),
        QStringLiteral("［詳細］を押して開く利用者情報修正の［医療保険］で、"),
        QStringLiteral("その値の行を選んで給付割合を0から10までの整数に直し、"),
        QStringLiteral("［更新］を押してください。") };
}

// The same as one text, its lines broken by CR LF.
inline QString ShareRefusal(const QString& stored)
{
    return ShareRefusalLines(stored).join(QStringLiteral("\r\n"));
}

} // namespace tvn::test
