#pragma once

#include "documents/DocumentEditorUi.h"

#include <QList>
#include <QPushButton>

namespace tvn::documents {

// "在宅療養生活のポイント": the home-care guidance document, one row of
// f04b: the patient with the care level and the independence grades above
// two tabs, the patient's sheet (the doctor, the visit days of this and the
// next month, the month's advice, the medical institution) and the care
// manager's sheet (the observations on condition, mobility, bathing, mind,
// eating and other cautions, prescriptions and instructions). Every row it
// opens is kept, whatever the user does.
class Form4b : public DocumentEditor {
    Q_OBJECT
public:
    explicit Form4b(QWidget* parent = nullptr);
    ~Form4b() override;

    // The entry of the frame under the name the chooser calls.
    void FM04bExec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName, qint32 knsKey,
        bool bShowForm, const QDate& dYM)
    {
        FMExec(frmYobi, strDbName, strTbName, knsKey, bShowForm, dYM);
    }

    // Text fields: 0 t08 利用者氏名, 1 t09 主傷病名, 2 t00 the doctor ("あなた
    // の主治医は、私、"), 4 t03 医療機関名, 5 t04 担当医師名, 6 t05 連絡先, 7 t06
    // 介護支援専門員, 8 t07 事業所名, 12 t13 (問題行動がある →), 18 t01 and 19 t19
    // (hidden: the day lists); free texts: 3 t02 the advice, 9 .. 11 and 13
    // .. 15 t10 .. t12 and t14 .. t16 the remarks of the six sections, 16 t17
    // 定時処方内容, 17 t18 利用者への指示内容.
    controls::ControlArray<controls::ImText> imText1;
    controls::ControlArray<controls::ImTextMulti> imMemo1;
    // 0 d02 生年月日, 1 d03 発症年月日, 2 d04 認定期間, 3 d00 and 4 d01 作成年月.
    controls::ControlArray<controls::ImDate> imDate1;
    // 0 n00 (hidden), 1 n01 month of the advice, 2 and 3 n02 and n03 blood
    // pressure, 4 n04 temperature; 5 .. 10 next month's planned days, 11 ..
    // 16 this month's visit days.
    controls::ControlArray<controls::ImNumber> imNumber1;
    controls::ControlArray<controls::VbComboBox> Combo1; // 1 性別
    // The option groups o010 .. o110 by column, each with its buttons in
    // the order of their codes (1, 2, ...).
    QList<QList<controls::VbOptionButton*>> Option;
    // 0 血圧不安定, 1 糖尿病, 2 発熱 (c10 positions 1 to 3).
    controls::ControlArray<controls::VbCheckBox> Check1;
    // クリア of ＜病状の変化＞, ＜入浴＞, ＜摂食＞.
    QList<QPushButton*> cmdClear;
    QTabWidget* SSTab2 = nullptr;

    // The buttons of an option group by its column number (1 for o010 ..
    // 11 for o110).
    const QList<controls::VbOptionButton*>& group(int n) const { return Option.at(n - 1); }

protected:
    std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) override;
    bool deletesUnkeptRow() const override { return false; }
    void ownFill(const DocumentRow& row) override;
    void ownSave(DocumentValues& values) override;
    void ownClear() override;
    void ownLoading() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHead();
    QWidget* buildPatientSheet();
    QWidget* buildCareManagerSheet();
    QWidget* buildSection(const QString& title, const QList<QWidget*>& choices, int memo);
    controls::ImText* text(int n, const QString& column, QWidget* parent, int minChars = 0);
    controls::ImTextMulti* memo(int n, const QString& column, QWidget* parent, int minChars, int lines);
    controls::ImNumber* number(int n, QWidget* parent, int max, int decimals = 0);
    // An option group of the column o<n>0 with its buttons, on a parent of
    // its own so that they exclude only each other.
    QWidget* options(int n, const QStringList& captions, QWidget* parent, bool vertical = false);
    QPushButton* clearButton(int sub, QWidget* parent);

    // The day fields from the lists t19 and t01; the lists from the fields.
    void subSetVisitDays();
    void rebuildDayLists();
    // Sub-options, fields and the colours that follow the choices.
    void subSetDependentControls();
    void setDependent(QWidget* w, bool enabled);
    bool inGroup(int n, const QWidget* w) const;

    QString c10_; // the check string as read, for the positions no box writes
    bool filling_ = false; // the frame fills the controls from the row
    QList<QWidget*> dayFields_;
};

} // namespace tvn::documents
