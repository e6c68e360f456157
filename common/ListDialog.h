#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tvn {

// The list dialog (frmDialog) as the plain code of every layer reaches it: a
// message above a list of items, in mode 0 a list to read (answer 0), in mode 1
// a yes/no question about them (answer 6 yes, 7 no, 0 when closed by the
// window's close box). The program installs the window at start; tests
// install a handler that answers and looks at what was asked.

struct ListDialogRequest {
    QString title;
    QString message;
    int mode = 0;
    QStringList items;
};

using ListDialogHandler = std::function<int(const ListDialogRequest&)>;

// Installs the handler (an empty one: none); returns the one it replaces.
ListDialogHandler setListDialogHandler(ListDialogHandler handler);

// Shows the dialog through the installed handler; 0 without one.
int OpenListDialog(
    const QString& title, const QString& message, int mode, const QString& itemList, bool skipBlank);

// The rows of an item list: the pieces between CR LF line breaks, in order
// (a list ending in a line break has an empty last row); with skipBlank the
// pieces that are empty or blanks only are left out. An empty list has none.
QStringList SplitItemList(const QString& itemList, bool skipBlank);

} // namespace tvn
