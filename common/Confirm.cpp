/*
 * Puts up the two questions about unsaved changes, with a default wording for a text left empty,
 * and returns the answer.
 */
#include "common/Confirm.h"

#include "platform/win/MsgBox.h"

namespace tvn {

using namespace tvn::win;

int ConfirmSave(const QString& prompt, const QString& title)
{
    return MsgBox(prompt.isEmpty() ? QStringLiteral("変更されていますが保存しますか？") : prompt,
        vbQuestion + vbYesNoCancel, title.isEmpty() ? QStringLiteral("変更保存確認") : title);
}

int ConfirmDiscard(const QString& prompt, const QString& title)
{
    // Cancel is the second button, so pressing Enter without reading keeps the changes.
    return MsgBox(
        prompt.isEmpty() ? QStringLiteral("更新した内容は破棄されます。終了してもよろしいですか?") : prompt,
        vbExclamation + vbOKCancel + vbDefaultButton2,
        title.isEmpty() ? QStringLiteral("変更破棄確認") : title);
}

} // namespace tvn
