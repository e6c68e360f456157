/*
 * Builds and runs the editor for one care plan: its goals and remarks, a grid of dated problem
 * lines, and the hygiene materials. The grid is the working copy of the lines, and a hidden column
 * holds each line's state: stored, new or changed. Three fields below the grid edit one line at a
 * time; focus decides which line receives the input, and typing goes straight into the grid.
 * Removed stored lines are remembered by ID in deletedIds_. Nothing reaches the database until
 * writeRow hands over the values and the collected line changes, after which the lines count as
 * stored again.
 */
#include "documents/Form8.h"

#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "documents/DocumentKinds.h"
#include "documents/frmKeikakushoRireki.h"
#include "documents/rptF8.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::documents {

Form8::Form8(QWidget* parent)
    : FormTypeEditor(QStringLiteral("Form8"), QStringLiteral("訪問看護計画書"), parent)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);
    cmdLoadHist = new QPushButton(QStringLiteral("履歴読込"), this);
    cmdLoadHist->setObjectName(QStringLiteral("cmdLoadHist"));
    cmdLoadHist->setAutoDefault(false);
    buildTop(top, cmdLoadHist,
        { QStringLiteral("管理者氏名"), QStringLiteral("ステーション名"), QStringLiteral("主治医氏名") },
        false);
    cmdLoadHist->hide();

    SSTab1->addTab(buildGoals(), QStringLiteral("看護・リハビリテーションの目標／備考"));
    SSTab1->addTab(buildList(), QStringLiteral("問題点・解決策"));
    SSTab1->addTab(buildHygiene(), QStringLiteral("衛生材料等"));
    top->addWidget(SSTab1, 1);

    // The hidden field carries the plan's own ID, which ownLoading fills in and planId() reads
    // back for new lines and for printing.
    txtID = new controls::ImText(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->hide();

    setAgeSource(imDate1[0]);
    // The choice of insurance decides which fields are visible, so each click lays the form out
    // again as well as marking the document unsaved.
    Option2.connect(&controls::VbOptionButton::click, this, [this](int) {
        subFormType();
        markChanged();
    });
    connect(cmdLoadHist, &QPushButton::clicked, this, [this] { cmdLoadHist_Click(); });
    // The switch of tabs re-fits the list's lines to their texts.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { refitRows(); });
    resize(1240, 680);
}

Form8::~Form8() = default;

void Form8::FM08Exec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName,
    const QString& strSubTbName, qint32 knsKey, bool bShowForm, const QDate& dYM)
{
    // Kept before FMExec starts the editor, because the history chooser needs the name of the line
    // table while the editor is open.
    subTable_ = strSubTbName;
    FMExec(frmYobi, strDbName, strTbName, knsKey, bShowForm, dYM);
}

QWidget* Form8::buildGoals()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(
        CaptionWithHint(QStringLiteral("看護・リハビリテーションの目標"), QStringLiteral("(44x13)"), page));
    goalsField_ = addMemo(5, page);
    // The event filter brings the first tab to the front when this field receives the focus.
    goalsField_->installEventFilter(this);
    v->addWidget(goalsField_, 3);
    v->addWidget(CaptionWithHint(QStringLiteral("備考"), QStringLiteral("(43x4)"), page));
    v->addWidget(addMemo(6, page), 1);
    return page;
}

QWidget* Form8::buildList()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    vsFlexArray1 = new controls::FlexGrid(page);
    vsFlexArray1->setObjectName(QStringLiteral("vsFlexArray1"));
    vsFlexArray1->setCols(7);
    vsFlexArray1->setFixedCols(1);
    vsFlexArray1->setFixedRows(1);
    vsFlexArray1->setRows(1);
    // The kCol constants address these columns, so the order here and the constants must change
    // together. ID, F8ID and EDT are bookkeeping columns that subInitSubGrid gives zero width.
    const char16_t* heads[] = { u"", u"ID", u"F8ID", u"EDT", u"年月日", u"問題点・解決策", u"評価" };
    for (int c = 0; c < 7; ++c)
        vsFlexArray1->setTextMatrix(0, c, QString::fromUtf16(heads[c]));
    vsFlexArray1->setFont(ScreenFont(9));
    vsFlexArray1->setWordWrap(true);
    vsFlexArray1->horizontalHeader()->setStretchLastSection(true);
    vsFlexArray1->setColWidthTwips(0, 200);
    vsFlexArray1->installEventFilter(this);
    v->addWidget(vsFlexArray1, 1);

    auto* frame = new QGroupBox(page);
    auto* g = new QGridLayout(frame);
    imDate2 = new controls::ImDate(frame);
    imDate2->setObjectName(QStringLiteral("imDate2"));
    imDate2->setFormat(QStringLiteral("ggge年mm月dd日"));
    imDate2->setMinimumWidth(
        imDate2->fontMetrics().horizontalAdvance(QStringLiteral("令和00年00月00日")) + 24);
    imText2 = new controls::ImTextMulti(frame);
    imText2->setObjectName(QStringLiteral("imText2"));
    imText2->setTabChangesFocus(true);
    imText3 = new controls::ImTextMulti(frame);
    imText3->setObjectName(QStringLiteral("imText3"));
    imText3->setTabChangesFocus(true);
    // The three fields need the event filter, since the focus events it sees set and release the
    // line being edited. Without it editRow_ would stay -1 and lineEdited would drop the input.
    for (QWidget* w : std::initializer_list<QWidget*> { imDate2, imText2, imText3 }) {
        track(w);
        w->installEventFilter(this);
        w->setMaximumHeight(90);
    }
    g->addWidget(new QLabel(QStringLiteral("年月日"), frame), 0, 0);
    g->addWidget(imDate2, 1, 0, Qt::AlignTop);
    g->addWidget(new QLabel(QStringLiteral("問題点・解決策"), frame), 0, 1);
    g->addWidget(imText2, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("評価"), frame), 0, 2);
    g->addWidget(imText3, 1, 2);
    auto* buttons = new QVBoxLayout;
    const char16_t* captions[] = { u"追　　加", u"削　　除" };
    for (int i = 0; i < 2; ++i)
        buttons->addWidget(AddArrayButton(comVsf, frame, "comVsf", i, QString::fromUtf16(captions[i])));
    g->addLayout(buttons, 0, 3, 2, 1);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(2, 2);
    v->addWidget(frame);

    comVsf.connect(&QPushButton::clicked, this, [this](int i) { comVsf_Click(i); });
    connect(vsFlexArray1, &controls::FlexGrid::rowColChange, this, [this] { rowChanged(); });
    connect(vsFlexArray1, &controls::FlexGrid::cellDoubleClickedAt, this, [this](int, int col) {
        // With one row there is only the heading, so there is no line to edit.
        if (vsFlexArray1->rows() <= 1)
            return;
        (col == kColDate ? static_cast<QWidget*>(imDate2) : imText2)->setFocus();
    });
    connect(imText2, &controls::ImTextMulti::changed, this, [this] {
        // The column is Text(255): the field takes no more.
        if (imText2->text().size() > kTextColumnSize) {
            // Replacing the text can raise changed again. The nested call finds the text within
            // the limit and goes no deeper. The cursor is then put at the end so that typing goes
            // on there.
            imText2->setText(imText2->text().left(kTextColumnSize));
            imText2->moveCursor(QTextCursor::End);
        }
        lineEdited(kColProblem);
    });
    connect(imText3, &controls::ImTextMulti::changed, this, [this] { lineEdited(kColEvaluation); });
    connect(imDate2, &controls::ImDate::changed, this, [this] { lineEdited(kColDate); });
    return page;
}

QWidget* Form8::buildHygiene()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(addHygieneNeed(QStringLiteral("衛生材料等が必要な処置の有無"), page));
    // The options sit at indexes 1 and 2, the same numbers that are stored as o20, so ownFill and
    // ownSave need no translation.
    for (int i : { 1, 2 }) {
        track(optEiseiZairyoHenko1[i]);
        connect(optEiseiZairyoHenko1[i], &controls::VbOptionButton::click, this, [this] { markChanged(); });
    }
    auto* texts = new QGridLayout;
    const char16_t* captions[] = { u"処置の内容", u"衛生材料（種類・サイズ等）", u"必要量" };
    for (int i = 0; i < 3; ++i) {
        texts->addWidget(
            CaptionWithHint(QString::fromUtf16(captions[i]), QStringLiteral("(17x11)"), page), 0, i);
        // The memos take indexes 7, 8 and 9, following 5 for the goals and 6 for the remarks.
        texts->addWidget(addMemo(7 + i, page), 1, i);
    }
    v->addLayout(texts, 1);
    auto* authors = new QGridLayout;
    v->addLayout(authors);
    addAuthors(authors, 0, 10, 12);
    authors->setColumnStretch(1, 1);
    authors->setColumnStretch(2, 2);
    return page;
}

// An empty field, as after a failed load, gives 0 because the conversion yields 0 for text that is
// no number.
qint32 Form8::planId() const
{
    return qint32(txtID->text().toLongLong());
}

// Shows the author fields and texts 10 and 12 only while the first insurance option is chosen. It
// works from the state of the options alone, so it can be called again at any time, as after an
// earlier plan is loaded.
void Form8::subFormType()
{
    Option1[0]->setVisible(true);
    const bool kaigo = Option2[0]->value();
    showAuthors(kaigo);
    imText1[10]->setVisible(kaigo);
    imText1[12]->setVisible(kaigo);
    hideTransitionalLevel();
}

void Form8::ownFill(const DocumentRow& row)
{
    for (int i : { 1, 2 })
        optEiseiZairyoHenko1[i]->setValue(false);
    // Both options are cleared first, so a missing code or one other than 1 or 2 leaves neither
    // ticked instead of keeping the previous row's choice.
    const std::optional<qint64> code = row.code(QStringLiteral("o20"));
    if (code == 1 || code == 2)
        optEiseiZairyoHenko1[int(*code)]->setValue(true);
    fillProfessions(row, QStringLiteral("t11"), QStringLiteral("t13"));
    fillFormType(row);
}

void Form8::ownSave(DocumentValues& values)
{
    // With neither option ticked, no o20 entry is added to the values here.
    for (int i : { 1, 2 })
        if (optEiseiZairyoHenko1[i]->value())
            values.append({ QStringLiteral("o20"), i });
    saveProfessions(values, QStringLiteral("t11"), QStringLiteral("t13"));
    values.append({ QStringLiteral("form_type"), fncGetFormType() });
}

void Form8::ownClear()
{
    for (int i = 0; i < 2; ++i)
        Option2[i]->setValue(false);
    for (int i : { 1, 2 })
        optEiseiZairyoHenko1[i]->setValue(false);
}

// Finds the plan's ID from the document's key, then loads its lines. A missing row and a failed
// read both end as -1, and that or a failure to load the lines closes the editor. listReady_ stays
// false throughout, so row changes during the rebuild do not touch the edit fields.
void Form8::ownLoading()
{
    listReady_ = false;
    subInitSubGrid();
    deletedIds_.clear();
    qint32 id = -1;
    try {
        if (const std::optional<DocumentRow> row = ReadDocumentRow(database(), tableName(), key()))
            id = qint32(row->value(QStringLiteral("ID")).toInt());
    } catch (const std::exception&) {
        id = -1;
    }
    txtID->setText(id < 0 ? QString() : QString::number(id));
    if (id < 0 || !fncLoadSubRows(id)) {
        fncCloseEditor();
        return;
    }
    listReady_ = true;
    // Selecting the first line fills the edit fields through rowChanged, which is why listReady_
    // must be true by now. Without lines, showLine(0) empties and disables them.
    if (vsFlexArray1->rows() > 1)
        vsFlexArray1->select(1, kColDate);
    else
        showLine(0);
}

void Form8::subInitSubGrid()
{
    for (int c : { kColId, kColPlanId, kColEdit })
        vsFlexArray1->setColWidthTwips(c, 0);
    vsFlexArray1->setColWidthTwips(kColDate, 1995);
    vsFlexArray1->setColWidthTwips(kColProblem, 6675);
    // One row is left, the heading, so lines start at row 1 throughout.
    vsFlexArray1->setRows(1);
    // The line being edited is given up before the fields are emptied, and showingLine_ keeps the
    // emptying from being taken for input.
    editRow_ = -1;
    showingLine_ = true;
    imDate2->clear();
    imText2->setText(QString());
    imText3->setText(QString());
    showingLine_ = false;
}

bool Form8::fncLoadSubRows(qint32 id)
{
    QList<CarePlanLine> lines;
    try {
        // The lines are read completely before the grid is touched, so a failed read leaves no
        // half-filled list.
        lines = LoadCarePlanLines(database(), id);
    } catch (const std::exception& e) {
        DefaultPointer();
        db::DbFault fault = db::DbFaultOf(e);
        fault.message = QStringLiteral("データ読み込みに失敗しました。\r\n") + fault.message;
        db::ShowDbFault(fault, QStringLiteral("メッセージ"));
        return false;
    }
    vsFlexArray1->setRows(1);
    for (const CarePlanLine& l : lines)
        addLine(l, kStored);
    refitRows();
    return true;
}

void Form8::addLine(const CarePlanLine& line, QChar state)
{
    const int r = vsFlexArray1->rows();
    vsFlexArray1->setRows(r + 1);
    // A line without an ID gets an empty cell, which lineChanges later reads back as 0.
    vsFlexArray1->setTextMatrix(r, kColId, line.id > 0 ? QString::number(line.id) : QString());
    vsFlexArray1->setTextMatrix(r, kColPlanId, QString::number(line.planId));
    vsFlexArray1->setTextMatrix(r, kColEdit, QString(state));
    // The grid holds dates as text. PlanLineDateText and PlanLineDate convert in the two
    // directions and have to stay a matching pair.
    vsFlexArray1->setTextMatrix(r, kColDate, PlanLineDateText(line.date));
    vsFlexArray1->setTextMatrix(r, kColProblem, line.problem);
    vsFlexArray1->setTextMatrix(r, kColEvaluation, line.evaluation);
}

void Form8::refitRows()
{
    if (vsFlexArray1)
        vsFlexArray1->resizeRowsToContents();
}

void Form8::enableLineFields(bool enabled)
{
    imDate2->setEnabled(enabled);
    imText2->setEnabled(enabled);
    imText3->setEnabled(enabled);
    // The delete button follows the fields because it needs a line to act on; the add button stays
    // usable with an empty list.
    comVsf[1]->setEnabled(enabled);
}

// The edit fields show the line (row 1 or later), or are emptied and
// disabled without one. An edit field that has the focus goes on editing
// the line shown.
void Form8::showLine(int row)
{
    // Filling the fields can raise their changed signals. The flag makes lineEdited ignore them,
    // otherwise showing a line would write values into the line edited before.
    showingLine_ = true;
    const bool line = row >= 1 && row < vsFlexArray1->rows();
    if (line) {
        imDate2->setDate(PlanLineDate(vsFlexArray1->textMatrix(row, kColDate)));
        imText2->setText(vsFlexArray1->textMatrix(row, kColProblem));
        imText3->setText(vsFlexArray1->textMatrix(row, kColEvaluation));
    } else {
        imDate2->clear();
        imText2->setText(QString());
        imText3->setText(QString());
    }
    showingLine_ = false;
    enableLineFields(line);
    // editRow_ is set only while a field is being edited. The comparison text must move to the new
    // line too: if it stayed "A" from row 1 while row 2 shows "B", leaving the field untouched
    // would mark row 2 as changed.
    if (editRow_ >= 0) {
        editRow_ = line ? row : -1;
        if (QWidget* f = QApplication::focusWidget(); f == imText2)
            focusText_ = imText2->text();
        else if (f == imText3)
            focusText_ = imText3->text();
        else if (f == imDate2)
            focusText_ = PlanLineDateText(imDate2->date());
    }
}

void Form8::rowChanged()
{
    // While the list is being rebuilt or a row removed, the active row may point at a line that is
    // about to change, so such signals are ignored.
    if (!listReady_)
        return;
    showLine(vsFlexArray1->activeRow());
}

// An edit field changed: its value goes into the line it edits; a line
// whose value differs from the one it had when the field got the focus
// becomes changed (unless it is new) and the document unsaved.
void Form8::lineEdited(int col)
{
    // Input counts only while a field edits a line. Row 0 is refused because it is the heading.
    if (showingLine_ || editRow_ < 1 || editRow_ >= vsFlexArray1->rows())
        return;
    const QString value = col == kColDate ? PlanLineDateText(imDate2->date())
        : col == kColProblem              ? imText2->text()
                                          : imText3->text();
    // The value is written before the comparison, so typing an edit back also restores the grid.
    // With "abc" at focus, typing "abcd" marks the line changed; going back to "abc" restores the
    // text, but the line stays marked and is still saved.
    vsFlexArray1->setTextMatrix(editRow_, col, value);
    if (value == focusText_)
        return;
    // A new line keeps its state, since it has no stored row to update and must still be inserted.
    if (vsFlexArray1->textMatrix(editRow_, kColEdit) != QString(kNew))
        vsFlexArray1->setTextMatrix(editRow_, kColEdit, QString(kChanged));
    if (col != kColDate) {
        refitRows();
        markChanged();
    }
}

// Index 0 adds an empty line to the open plan and moves to its date field; index 1 removes the
// active line. Both change only the grid and the remembered IDs until the next save.
void Form8::comVsf_Click(int index)
{
    if (index == 0) {
        CarePlanLine line;
        line.planId = planId();
        addLine(line, kNew);
        const int r = vsFlexArray1->rows() - 1;
        vsFlexArray1->select(r, kColDate);
        vsFlexArray1->scrollToItem(vsFlexArray1->item(r, kColDate));
        refitRows();
        markChanged();
        enableLineFields(true);
        imDate2->setFocus();
        return;
    }
    const int r = vsFlexArray1->activeRow();
    if (r < 1 || r >= vsFlexArray1->rows())
        return;
    // Only a line that is already stored needs deleting in the database; a new one simply
    // disappears from the grid.
    if (vsFlexArray1->textMatrix(r, kColEdit) != QString(kNew))
        deletedIds_ << qint32(vsFlexArray1->textMatrix(r, kColId).toLongLong());
    // Editing ends and row signals are muted before the row goes, because the rows below move up
    // and a kept index would then mean another line.
    editRow_ = -1;
    listReady_ = false;
    vsFlexArray1->removeRow(r);
    listReady_ = true;
    if (vsFlexArray1->rows() > 1) {
        // The line that moved up is selected, or the last one if the end was removed. With three
        // lines, removing row 1 selects row 1 again, while removing row 3 leaves rows() at 3 and
        // gives min(3, 2) = 2.
        const int next = std::min(r, vsFlexArray1->rows() - 1);
        vsFlexArray1->select(next, kColDate);
        showLine(next);
    } else {
        showLine(0);
    }
    markChanged();
}

// Collects new and changed lines in grid order, with the removed IDs. Stored lines are skipped,
// and the grid is left as it is, so the states are reset only by writeRow.
CarePlanLineChanges Form8::lineChanges() const
{
    CarePlanLineChanges changes;
    for (int r = 1; r < vsFlexArray1->rows(); ++r) {
        const QString state = vsFlexArray1->textMatrix(r, kColEdit);
        if (state != QString(kNew) && state != QString(kChanged))
            continue;
        CarePlanLine l;
        l.id = qint32(vsFlexArray1->textMatrix(r, kColId).toLongLong());
        l.planId = qint32(vsFlexArray1->textMatrix(r, kColPlanId).toLongLong());
        l.date = PlanLineDate(vsFlexArray1->textMatrix(r, kColDate));
        l.problem = vsFlexArray1->textMatrix(r, kColProblem);
        l.evaluation = vsFlexArray1->textMatrix(r, kColEvaluation);
        (state == QString(kNew) ? changes.added : changes.changed) << l;
    }
    changes.deleted = deletedIds_;
    return changes;
}

void Form8::writeRow(dao::Database& db, const DocumentValues& values)
{
    // If saving throws, the states and deletedIds_ below stay untouched, and the next save sends
    // the same changes again.
    const QList<qint32> ids = SaveCarePlan(db, key(), values, lineChanges());
    int added = 0;
    for (int r = 1; r < vsFlexArray1->rows(); ++r) {
        // The returned IDs are dealt out to the new rows from top to bottom, relying on the order
        // in which lineChanges listed them. For rows stored, new, new and IDs 41, 42, row 2 gets
        // 41 and row 3 gets 42. Without this a later edit or removal would not find its stored
        // line.
        if (vsFlexArray1->textMatrix(r, kColEdit) == QString(kNew) && added < ids.size())
            vsFlexArray1->setTextMatrix(r, kColId, QString::number(ids[added++]));
        vsFlexArray1->setTextMatrix(r, kColEdit, QString(kStored));
    }
    deletedIds_.clear();
}

std::unique_ptr<DocumentDesign> Form8::createPrintDesign(dao::Database& db)
{
    const QString formType = fncGetFormType();
    std::unique_ptr<rptF8Design> design;
    // Form types "1" and "3" share one print design; every other value takes the second one.
    if (formType == u"1" || formType == u"3")
        design = std::make_unique<rptF8KaigoH3004>();
    else
        design = std::make_unique<rptF8IryouH2604>();
    design->PRF08Exec(db, planId(), formType);
    return design;
}

// 履歴読込: an earlier plan of the patient is copied into the open plan.
// The screen shows its values, its lines become new lines of the open plan
// and the open plan's stored lines go at the next save; the earlier plan's
// rows are not touched.
void Form8::cmdLoadHist_Click()
{
    qint32 patId = -1;
    try {
        if (const std::optional<DocumentRow> row = ReadDocumentRow(database(), tableName(), key()))
            patId = qint32(row->value(QStringLiteral("pat_id")).toInt());
    } catch (const std::exception& e) {
        db::ShowDbFault(db::DbFaultOf(e), QStringLiteral("メッセージ"));
        return;
    }
    frmKeikakushoRireki history(this);
    if (history.ShowDialog(this, patId, tableName(), subTable_) != 1)
        return;
    std::optional<DocumentRow> chosen;
    QList<CarePlanLine> lines;
    try {
        // The chosen plan and its lines are both read before anything on the screen changes, so a
        // failure here leaves the open plan as it was.
        chosen = ReadDocumentRow(database(), tableName(), history.KeyID());
        if (chosen)
            lines = LoadCarePlanLines(database(), qint32(chosen->value(QStringLiteral("ID")).toInt()));
    } catch (const std::exception& e) {
        db::ShowDbFault(db::DbFaultOf(e), QStringLiteral("メッセージ"));
        return;
    }
    if (!chosen)
        return;
    listReady_ = false;
    subClearControls();
    subSetControls(*chosen);
    updateAge();
    subFormType();
    // This must run before subInitSubGrid, which empties the grid and with it the IDs. The IDs
    // join those of lines removed earlier; unsaved new lines are dropped without a trace.
    for (int r = 1; r < vsFlexArray1->rows(); ++r)
        if (vsFlexArray1->textMatrix(r, kColEdit) != QString(kNew))
            deletedIds_ << qint32(vsFlexArray1->textMatrix(r, kColId).toLongLong());
    subInitSubGrid();
    for (CarePlanLine l : lines) {
        // Clearing the ID and setting the open plan's ID make the copy independent of the earlier
        // plan, so saving inserts it and cannot update the original line.
        l.id = 0;
        l.planId = planId();
        addLine(l, kNew);
    }
    refitRows();
    listReady_ = true;
    if (vsFlexArray1->rows() > 1)
        vsFlexArray1->select(1, kColDate);
    // Called directly so that the fields match the new list even if the selection reports no
    // change of row, or if the list is empty.
    showLine(vsFlexArray1->rows() > 1 ? 1 : 0);
    markChanged();
}

bool Form8::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    const bool lineField = w == imDate2 || w == imText2 || w == imText3;
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (w == goalsField_)
            SSTab1->setCurrentIndex(0);
        else if (w == vsFlexArray1)
            SSTab1->setCurrentIndex(1);
        // Opening and closing a popup such as a context menu also moves the focus. Those events
        // are passed over here and on leaving, so the line and its comparison text survive the
        // popup.
        if (lineField && reason != Qt::PopupFocusReason) {
            const int r = vsFlexArray1->activeRow();
            editRow_ = r >= 1 && r < vsFlexArray1->rows() ? r : -1;
            focusText_ = w == imDate2 ? PlanLineDateText(imDate2->date())
                : w == imText2        ? imText2->text()
                                      : imText3->text();
        }
    } else if (event->type() == QEvent::FocusOut && lineField
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // The field reads what was typed (and writes it into the line) first.
        const bool handled = FormTypeEditor::eventFilter(watched, event);
        // The order matters: the base class lets the field take in what was typed, then lineEdited
        // stores it while editRow_ still names the line, and only then is the line released.
        lineEdited(w == imDate2 ? kColDate : w == imText2 ? kColProblem : kColEvaluation);
        editRow_ = -1;
        return handled;
    } else if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (w == vsFlexArray1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && vsFlexArray1->rows() > 1) {
            (vsFlexArray1->activeCol() == kColDate ? static_cast<QWidget*>(imDate2) : imText2)->setFocus();
            return true;
        }
    }
    return FormTypeEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_Form8.cpp"
