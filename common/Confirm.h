#pragma once

#include <QString>

namespace tvn {

// The two questions asked before unsaved changes are saved or thrown away,
// through the program's message-box service (platform/win/MsgBox.h).

// Question icon, Yes/No/Cancel: vbYes saves and closes, vbNo closes without
// saving, vbCancel stays. Empty texts become "変更されていますが保存しますか？"
// and the title "変更保存確認".
int ConfirmSave(const QString& prompt = {}, const QString& title = {});
// Exclamation icon, OK/Cancel with Cancel the default: vbOK or vbCancel.
// Empty texts become "更新した内容は破棄されます。終了してもよろしいですか?"
// and the title "変更破棄確認".
int ConfirmDiscard(const QString& prompt = {}, const QString& title = {});

} // namespace tvn
