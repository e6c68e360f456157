/*
 * Passes list-dialog questions to one handler shared by the whole program, so that the asking code
 * needs no window class.
 */
#include "common/ListDialog.h"

#include "platform/types/Seams.h"

namespace tvn {

namespace {
ListDialogHandler g_handler;
const SeamReset resetHandler([] { g_handler = nullptr; });
}

ListDialogHandler setListDialogHandler(ListDialogHandler handler)
{
    ListDialogHandler old = std::move(g_handler);
    g_handler = std::move(handler);
    return old;
}

int OpenListDialog(
    const QString& title, const QString& message, int mode, const QString& itemList, bool skipBlank)
{
    if (!g_handler)
        return 0;
    return g_handler(ListDialogRequest { title, message, mode, SplitItemList(itemList, skipBlank) });
}

QStringList SplitItemList(const QString& itemList, bool skipBlank)
{
    // Without this test, split would turn an empty text into one empty row.
    if (itemList.isEmpty())
        return {};
    QStringList rows;
    for (const QString& piece : itemList.split(QStringLiteral("\r\n"))) {
        // Only the ordinary blank counts here, so a row of tabs or full-width blanks is kept.
        if (skipBlank && piece.count(u' ') == piece.size()) // empty or blanks only
            continue;
        rows << piece;
    }
    return rows;
}

} // namespace tvn
