/*
 * Builds the Japanese question for a save that wrote nothing and turns the user's Yes or No into
 * the caller's choice to reload.
 */
#include "db/RowStampUi.h"

#include "platform/win/MsgBox.h"

namespace tvn::db {

QString RefusedSaveText(StampCheck check)
{
    // Any value but Taken gets the text for Changed, so Saved has to be filtered out before this
    // is called.
    if (check == StampCheck::Taken)
        return QStringLiteral("この番号のデータは、すでに登録されています。\r\n保存できませんでした。\r\n\r\n"
                              "登録されている内容を読み込みますか？\r\n"
                              "（「いいえ」を選ぶと、画面の内容はそのまま残ります）");
    return QStringLiteral("ほかのパソコンでこのデータが変更されています。\r\n保存できませんでした。\r\n\r\n"
                          "最新の内容を読み込み直しますか？\r\n"
                          "（「いいえ」を選ぶと、画面の内容はそのまま残ります）");
}

QString RefusedSaveTitle()
{
    return QStringLiteral("保存できませんでした");
}

bool AskReloadAfterRefusedSave(StampCheck check)
{
    if (check == StampCheck::Saved)
        return false;
    return win::MsgBox(RefusedSaveText(check), win::vbExclamation | win::vbYesNo, RefusedSaveTitle())
        == win::vbYes;
}

} // namespace tvn::db
