#pragma once

#include "db/DbSession.h"
#include "medical/MedStatementData.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace tvn {
class acrA4_Base;
}

namespace tvn::medical {

// The medical statement editor: one statement on five pages with the
// amounts below them, every field built from the binding table
// (MedStatementFields). Edits recompute the line amounts and claims; the
// save asks first and brings the receipt's visit lines up to date.
class Form2H2804 : public QWidget {
    Q_OBJECT
public:
    explicit Form2H2804(QWidget* parent = nullptr);
    ~Form2H2804() override;

    // The screen shown again when this one closes.
    void setFormToReturn(QWidget* w) { formToReturn_ = w; }

    // Loads statement id. False when the database could not be opened or the
    // statement could not be read (the reason has been shown); the screen then
    // stays empty and disabled.
    bool LoadData(qint32 id);

    // Saves when anything changed, asking first when `ask`: 6 (vbYes) saved or
    // nothing to save, 7 (vbNo) the user declined, 2 (vbCancel) the user
    // cancelled or the save failed (shown; the edits stay).
    int SaveStatement(bool ask);

    // The hidden print button: saves without asking, then prints the
    // statement shown and shows its preview (through showPages).
    void cmdPrint_Click();
    // Shows the printed pages; by default a preview that stays open beside
    // the editor. Tests replace it.
    std::function<void(tvn::acrA4_Base&)> showPages;

    // Controls the tests drive.
    QLineEdit* field(int key) const { return edits_.value(key); }
    QPlainTextEdit* memo(int key) const { return memos_.value(key); }
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdClose = nullptr; // comCom(0)
    QPushButton* cmdSave = nullptr; // comCom(1)
    QPushButton* cmdPrint = nullptr; // comCom(2), hidden
    QPushButton* comLoad = nullptr; // the month search, hidden
    QLineEdit* txtEraYear = nullptr;
    QLineEdit* txtMonth = nullptr;
    std::array<QLineEdit*, 4> txtDisease {};
    QButtonGroup* optIn = nullptr; // 訪問終了の状況
    QButtonGroup* optKijun = nullptr;
    QButtonGroup* optPlaceDead = nullptr;
    QLineEdit* txtPlaceDead = nullptr;
    QButtonGroup* optF05 = nullptr;
    QButtonGroup* optF06 = nullptr;
    QButtonGroup* optF07 = nullptr;
    QButtonGroup* optF08 = nullptr;
    QButtonGroup* optF112 = nullptr;
    QButtonGroup* optF113 = nullptr;
    std::array<QCheckBox*, 10> chkTokki {};
    std::array<QLineEdit*, 10> txtTokki {};
    std::array<QComboBox*, 31> cboDay {};
    QComboBox* cboSex = nullptr;
    QLineEdit* txtSippeiJoutaiCds = nullptr;
    QPushButton* cmdSippeiJoutai = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildHeader(QVBoxLayout* top);
    void buildBasicsPage(QWidget* page);
    void buildItemPage(QWidget* page, int place);
    void buildCalendarPage(QWidget* page);
    void buildAmounts(QVBoxLayout* top);
    QWidget* makeField(const MedField& f);
    QButtonGroup* makeOptions(const QStringList& captions, QBoxLayout* row);

    void ClearStatementScreen();
    void SetStatementEditable(bool on);
    void showValues();
    void collectValues();
    bool loadById(qint32 id);
    void markChanged();
    void numberEdited(int key);
    void cmdSave_Click();
    void comLoad_Click();

    MedStatementValues v_;
    QHash<int, QLineEdit*> edits_;
    QHash<int, QPlainTextEdit*> memos_;
    QHash<QWidget*, int> pageOf_;
    QList<QWidget*> kihonWidgets_; // the 基本 fields and their labels
    QString focusText_;
    std::unique_ptr<db::DbSession> session_;
    bool isLoading_ = true;
    bool isReady_ = false;
    bool loaded_ = false;
    QLabel* lblEra = nullptr;
    QPointer<QWidget> formToReturn_;
};

} // namespace tvn::medical
