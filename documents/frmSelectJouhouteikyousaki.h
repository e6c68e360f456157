#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace tvn::documents {

// Fills a combo box's list with the recipients the information documents
// have named, each once, in text order; the text typed in the box stays.
// A failure to read leaves the list as far as it was filled.
void LoadJouhouTeikyousakiList(QComboBox* box);

// "情報提供先設定": the recipient (情報提供先) of an information document,
// typed or chosen from the recipients already named. A new instance for
// each use.
class frmSelectJouhouteikyousaki : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectJouhouteikyousaki(QWidget* parent = nullptr);

    // Shows the dialog modally with the text in its box: 1 when 設定 was
    // pressed, 2 for キャンセル or when the window was closed otherwise.
    int ShowDialog(const QString& sJouhouTeikyousaki);
    // The text the box held when a button was pressed (empty when the
    // window was closed without one).
    QString GetText() const { return text_; }

    QComboBox* cmbJouhouTeikyousaki = nullptr;
    QPushButton* cmdSet = nullptr; // 設定(&S)
    QPushButton* cmdCancel = nullptr; // キャンセル

private:
    void finish(int result);

    int result_ = 2;
    QString text_;
};

} // namespace tvn::documents
