#pragma once

#include "documents/CarePlan.h"
#include "documents/FormTypeEditorUi.h"
#include "platform/controls/FlexGrid.h"

#include <QList>

namespace tvn::documents {

// "訪問看護計画書": the care plan, one row of f08 with its problem/solution
// lines in f08sub. The patient and the station above three tabs: the
// goals and remarks, the list of problems and solutions with its edit
// fields, the hygiene materials and the authors. 介護保険 / 医療保険 and
// 精神科 choose the form type; the authors belong to long-term care. The
// hidden button 履歴読込 copies an earlier plan into the open one.
class Form8 : public FormTypeEditor {
    Q_OBJECT
public:
    explicit Form8(QWidget* parent = nullptr);
    ~Form8() override;

    // The entry under the name the chooser calls; strSubTbName is "f08sub".
    void FM08Exec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName,
        const QString& strSubTbName, qint32 knsKey, bool bShowForm, const QDate& dYM);

    // The f08.ID of the open plan (the hidden txtID).
    qint32 planId() const;

    // Columns of the list vsFlexArray1.
    enum Col { kColId = 1, kColPlanId = 2, kColEdit = 3, kColDate = 4, kColProblem = 5, kColEvaluation = 6 };
    // Edit states of a line (column 3).
    static constexpr char16_t kStored = u'0';
    static constexpr char16_t kNew = u'1';
    static constexpr char16_t kChanged = u'2';

    controls::ImText* txtID = nullptr; // hidden: the plan's ID
    QPushButton* cmdLoadHist = nullptr; // 履歴読込, never shown
    controls::FlexGrid* vsFlexArray1 = nullptr;
    controls::ImDate* imDate2 = nullptr; // the line's date
    controls::ImTextMulti* imText2 = nullptr; // the line's problem and solution
    controls::ImTextMulti* imText3 = nullptr; // the line's evaluation
    controls::ControlArray<QPushButton> comVsf; // 0 追　　加, 1 削　　除

protected:
    std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) override;
    void writeRow(dao::Database& db, const DocumentValues& values) override;
    void ownFill(const DocumentRow& row) override;
    void ownSave(DocumentValues& values) override;
    void ownClear() override;
    void ownLoading() override;
    void subFormType() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGoals();
    QWidget* buildList();
    QWidget* buildHygiene();
    void subInitSubGrid();
    bool fncLoadSubRows(qint32 id);
    void addLine(const CarePlanLine& line, QChar state);
    void refitRows();
    void showLine(int row);
    void enableLineFields(bool enabled);
    void lineEdited(int col);
    void rowChanged();
    void comVsf_Click(int index);
    void cmdLoadHist_Click();
    CarePlanLineChanges lineChanges() const;

    QString subTable_ = QStringLiteral("f08sub");
    QList<qint32> deletedIds_; // stored lines deleted since the last save
    int editRow_ = -1; // the line the edit fields write into
    bool listReady_ = false;
    bool showingLine_ = false; // the edit fields are being filled from a line
    QString focusText_; // the edited field's text when it got the focus
    QWidget* goalsField_ = nullptr;
};

} // namespace tvn::documents
