#pragma once

#include "documents/DocumentEditorUi.h"

#include <QList>

namespace tvn::documents {

// "訪問看護記録書Ⅰ": nursing record I, one row of f06. The patient and the
// nurse with the first visit above four tabs: diseases and histories, the
// family, the request with the ADL and the doctor, the agencies and the
// services used.
class Form6 : public DocumentEditor {
    Q_OBJECT
public:
    explicit Form6(QWidget* parent = nullptr);
    ~Form6() override;

    // The entry of the frame under the name the chooser calls.
    void FM06Exec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName, qint32 knsKey,
        bool bShowForm, const QDate& dYM)
    {
        FMExec(frmYobi, strDbName, strTbName, knsKey, bShowForm, dYM);
    }

    // The one-line text fields t00..t03, t09..t32, t36..t39, t41..t52 and the
    // free texts of several lines t04..t08, t33..t35, t40, t53, by the
    // number of their column.
    controls::ControlArray<controls::ImText> imText1;
    controls::ControlArray<controls::ImTextMulti> imMemo1;
    controls::ControlArray<controls::ImDate> imDate1; // 0 birth date, 1 first visit
    controls::ControlArray<controls::ImTime> imTime1; // 0 start, 1 end of the first visit
    controls::ControlArray<controls::ImNumber> imNumber1; // ages of the family rows 0..5
    controls::ControlArray<controls::VbComboBox> Combo1; // 0 sex
    // The ADL: Option1(i) is group i / 4 (移動 .. 意思疎通), code i % 4 + 1.
    controls::ControlArray<controls::VbOptionButton> Option1;

    // The data control that gets the focus first on each tab.
    QWidget* firstOfTab(int tab) const { return tabFirst_.value(tab); }

protected:
    std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHead(QWidget* head);
    QWidget* buildDiseases();
    QWidget* buildFamily();
    QWidget* buildRequest();
    QWidget* buildAgencies();
    controls::ImText* text(int n, QWidget* parent, int minChars = 0);
    controls::ImTextMulti* memo(int n, QWidget* parent, int lines);

    QList<QWidget*> tabFirst_;
    QList<QWidget*> tabLast_;
};

} // namespace tvn::documents
