#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tvn::controls {
class SpreadGrid;
}

namespace tvn {

// The list dialog "確認": a message above a list of items (one per row) and,
// at the bottom right, cmdOK and cmdClose. In mode 0 it is a list to read
// ("閉じる(&C)" closes it; the answer is 0); in mode 1 a yes/no question about
// the items ("はい (&Y)" answers 6, "いいえ (&N)" and Esc 7, the window's close
// box 0). Resizing keeps the message along the top, the list filling the
// middle and the buttons at the bottom right.
class frmDialog : public QDialog {
    Q_OBJECT
public:
    explicit frmDialog(QWidget* parent = nullptr);

    // Shows the dialog modally with the title, message, mode and items
    // (AddItemList) and returns its answer.
    int OpenDialog(
        const QString& aTitle, const QString& aMsg, int aMode, const QString& aItemList, bool aSkipBlank);
    // The same with the items already split.
    int OpenDialog(const QString& aTitle, const QString& aMsg, int aMode, const QStringList& aItems);
    void SetMsg(const QString& aMsg);
    void AddItem(const QString& aItem);
    // The pieces of aItemList between CR LF line breaks, in order; with
    // aSkipBlank those empty or blanks only are left out.
    void AddItemList(const QString& aItemList, bool aSkipBlank);

    int mode() const { return mode_; }
    int answer() const { return answer_; }

    // Makes OpenListDialog (common/ListDialog.h) show this window.
    static void installAsListDialog();

    QLabel* lblMsg = nullptr;
    controls::SpreadGrid* vasList = nullptr; // one item per row, column 1
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Sets the mode, caption, label and buttons.
    void prepare(const QString& aTitle, const QString& aMsg, int aMode);
    int showModal();

    int mode_ = 0;
    int answer_ = 0;
};

} // namespace tvn
