#pragma once

#include "documents/FormTypeEditorUi.h"

#include <QList>
#include <functional>

namespace tvn::documents {

// "訪問看護報告書": the monthly report, one row of f07. The patient and the
// station above three tabs: the visit days of the month and of the next
// month as two calendars of day lists; the progress, the care, the home and
// the remarks; the hygiene materials with the authors (long-term care) or
// the information provision (medical). 介護保険 / 医療保険 and 精神科 choose
// the form type; each insurance has its own marks, and the marks of the
// kind left are remembered while the editor is open (MarkMemory).
// 実績再読込 has the month's row prepared again from the visit results.
class Form7 : public FormTypeEditor {
    Q_OBJECT
public:
    explicit Form7(QWidget* parent = nullptr);
    ~Form7() override;

    void FM07Exec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName, qint32 knsKey,
        bool bShowForm, const QDate& dYM)
    {
        FMExec(frmYobi, strDbName, strTbName, knsKey, bShowForm, dYM);
    }

    // The day marks the calendars show, as stored (31 characters each).
    QString dayMarks(int calendar) const;

    // Prepares the month's report again from the results for the chooser's
    // patient, office and month (its MakeData with the form type "1" or
    // "2", psychiatric as 精神科 is ticked): the new row's key or -1. Set
    // by the chooser that opens the editor.
    std::function<qint32(const QString& formType, bool psychiatric)> remakeRow;

    // imText1: t00 .. t04, t13, t14, t16; imMemo1: t05 .. t12; imDate1: 0
    // the birth date, 1 the creation date, 2 the report month, 3 the next
    // month, 4 the information-provision date.
    QPushButton* cmdRecreate = nullptr; // 実績再読込
    // The day lists of the report month (Combo1) and the next month
    // (Combo2), day n at index n - 1.
    controls::ControlArray<controls::VbComboBox> Combo1;
    controls::ControlArray<controls::VbComboBox> Combo2;
    QLabel* lblMaruBatuSankaku = nullptr; // the legend of the marks
    QLabel* lblTyuu = nullptr; // the note below it
    controls::ControlArray<QLabel> Label1; // 19 above t06, 3 above t07
    controls::ControlArray<QLabel> lblJouhouTeikyou; // 情報提供, its recipient, its date

protected:
    std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) override;
    void ownFill(const DocumentRow& row) override;
    void ownSave(DocumentValues& values) override;
    void ownClear() override;
    void ownLoading() override;
    void subFormType() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDays();
    QWidget* buildTexts();
    QWidget* buildHygiene();
    controls::ControlArray<controls::VbComboBox>& calendar(int c) { return c == 0 ? Combo1 : Combo2; }
    // 0 long-term care, 1 medical: the kind the day lists are built for.
    int listKind() const { return Option2[1]->value() ? 1 : 0; }
    void subInitMarkLists();
    void subFillMarkCombos(int calendar, const QStringList& marks, int offset);
    void subSetMarks();
    // The code of a day list's entry, and the entry of a code (-1 when the
    // list has none), in the kind the lists hold.
    int entryCode(int index) const;
    int entryIndex(int code) const;
    void subKeepMarks(int kind);
    void subRestoreMarks(int kind);
    void subShowAuthors(bool visible);
    void kindClicked(int index);
    void cmdRecreate_Click();

    QString b00_; // the row's day marks as read
    QString b01_;
    int lists_ = 0; // the kind the day lists hold now
    QString markMemory_[2][2]; // MarkMemory: per kind, the marks of both calendars
};

} // namespace tvn::documents
