#pragma once

#include "documents/DocumentEditorUi.h"

#include <QList>
#include <QPushButton>

namespace tvn::documents {

// "訪問看護の情報提供書": the information document, one row of f05. The date,
// the recipient, the station and the patient above three tabs: the doctor,
// the ADL and the care level; the state of illness with the month's visits,
// the family and the nursing; the services thought necessary and other
// remarks.
//
// The care-level buttons carry no column: they show the patient's care
// level on the document's date when the editor opens, and what they show is
// printed.
class Form5 : public DocumentEditor {
    Q_OBJECT
public:
    explicit Form5(QWidget* parent = nullptr);
    ~Form5() override;

    // The entry of the frame under the name the chooser calls.
    void FM05Exec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName, qint32 knsKey,
        bool bShowForm, const QDate& dYM)
    {
        FMExec(frmYobi, strDbName, strTbName, knsKey, bShowForm, dYM);
    }

    // The care-level code of the ticked care-level button ("01" 自立, "11"
    // 経過的要介護, "12" and "13" 要支援, "21" to "25" 要介護); "00" for none.
    QString fncSelectedCareLevel() const;

    // The one-line texts t00..t10 and t14, and the free texts of two lines
    // t11..t13, t15 and t16, by the number of their column.
    controls::ControlArray<controls::ImText> imText1;
    controls::ControlArray<controls::ImTextMulti> imMemo1;
    controls::ControlArray<controls::ImDate> imDate1; // 0 実施日, 1 生年月日
    controls::ControlArray<controls::ImNumber> imNumber1; // 0 visits, 1 visit days
    controls::ControlArray<controls::VbComboBox> Combo1; // 0 情報, 1 性別
    // 0..17 the ADL: group i / 3 (移動, 排泄, 着替, 食事, 入浴, 整容), code
    // i % 3 + 1; 18 自立, 19 経過的要介護, 20 and 21 要支援１, ２, 22..26
    // 要介護１..５.
    controls::ControlArray<controls::VbOptionButton> Option1;
    QPushButton* cmdJouhouTeikyousaki = nullptr; // 検索 of the recipient

    // The first index of the care-level buttons in Option1.
    static constexpr int kCareLevelFirst = 18;

protected:
    std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) override;
    void ownFill(const DocumentRow& row) override;
    void ownClear() override;
    void ownLoading() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHead(QWidget* head);
    QWidget* buildDoctorAndAdl();
    QWidget* buildIllness();
    QWidget* buildServices();
    controls::ImText* text(int n, QWidget* parent, int minChars = 0);
    controls::ImTextMulti* memo(int n, QWidget* parent);
    controls::ImDate* date(int n, const QString& column, QWidget* parent);
    void cmdJouhouTeikyousaki_Click();
    // Esc on an option button: every button off.
    void clearOptions();

    qint32 patId_ = -1; // the row's patient
    bool settingCareLevel_ = false; // the editor ticks a care level, not the user
};

} // namespace tvn::documents
