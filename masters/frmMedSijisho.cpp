/*
 * Edits the validity periods of a patient's nursing instructions, one panel for each kind, and
 * saves all kinds together. The control arrays are indexed by kind, and each panel has a list, two
 * date editors and its buttons. The buttons change the rows of hist_ in memory, and showList then
 * redraws the list from them; the database is reached through load and Save. loading_ silences the
 * selection and date signals while the code itself fills the controls, so that they are not taken
 * for the user's actions.
 */
#include "masters/frmMedSijisho.h"

#include "common/DbHelpers.h"
#include "masters/MasterScreenUi.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {
const char16_t* const kFrames[kSijishoKinds]
    = { u"指示書", u"特別指示書", u"精神科指示書", u"精神科特別指示書" };
const char16_t* const kTitles[kSijishoKinds] = { u"指示書有効期間履歴", u"特別指示書有効期間履歴",
    u"精神科指示書有効期間履歴", u"精神科特別指示書有効期間履歴" };

// Decides which buttons a panel gets and how cmdTerm_Click reads their numbers, so both must use
// this same test.
bool specialKind(int kind)
{
    return kind == kTokubetsuSijisho || kind == kSeishinTokubetsuSijisho;
}
} // namespace

frmMedSijisho::frmMedSijisho(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMedSijisho"));
    setWindowTitle(QStringLiteral("訪問看護指示書・特別指示書履歴設定"));
    setFont(ScreenFont(10));

    auto* panels = new QGridLayout;
    for (int kind = 0; kind < kSijishoKinds; ++kind)
        buildPanel(kind, panels);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("登録(&S)")));
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)")));
    auto* all = new QVBoxLayout(this);
    all->addLayout(panels);
    all->addLayout(bottom);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 0)
            static_cast<void>(Save()); // tells the user itself
        else
            close();
    });
    cmdTerm.connect(&QPushButton::clicked, this, [this](int i) { cmdTerm_Click(i); });
    cmdHistAdd.connect(&QPushButton::clicked, this, [this](int i) { cmdHistAdd_Click(i); });
    cmdHistUpdate.connect(&QPushButton::clicked, this, [this](int i) { cmdHistUpdate_Click(i); });
    cmdHistDelete.connect(&QPushButton::clicked, this, [this](int i) { cmdHistDelete_Click(i); });
    imDateStart.connect(&controls::ImDate::changed, this, [this](int i) { editorChanged(i); });
    imDateEnd.connect(&controls::ImDate::changed, this, [this](int i) { editorChanged(i); });
    // Selecting a row copies its dates into the editors. Without the guard, a redraw by showList
    // could overwrite dates the user has just typed.
    vasHist.connect(&controls::SpreadGrid::selChange, this, [this](int i) {
        if (!loading_)
            showRowInEditors(i, vasHist[i]->activeRow());
    });
    // Brings the lists and buttons in line with hist_ even before load has run; -1 selects no row.
    for (int kind = 0; kind < kSijishoKinds; ++kind)
        showList(kind, -1);
}

void frmMedSijisho::buildPanel(int kind, QGridLayout* grid)
{
    auto* fra = new QGroupBox(QString::fromUtf16(kFrames[kind]), this);
    fra->setObjectName(QStringLiteral("fraHist_%1").arg(kind));
    auto* v = new QVBoxLayout(fra);
    auto* title = new QLabel(QString::fromUtf16(kTitles[kind]), fra);
    v->addWidget(title);

    const auto dateField = [fra](controls::ControlArray<controls::ImDate>& a, const char* name, int index) {
        auto* d = new controls::ImDate(fra);
        d->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
        d->setMinimumWidth(190);
        a.add(index, d);
        return d;
    };
    auto* dates = new QHBoxLayout;
    dates->addWidget(dateField(imDateStart, "imDateStart", kind));
    dates->addWidget(new QLabel(QStringLiteral("～"), fra));
    dates->addWidget(dateField(imDateEnd, "imDateEnd", kind));
    dates->addStretch();
    v->addLayout(dates);

    auto* terms = new QHBoxLayout;
    // The button index is 10 * kind + k, so 23 means kind 2 and k 3. For a special kind k 0 sets
    // two weeks and k 1 clears; for the others k stands for k + 1 months.
    if (specialKind(kind)) {
        terms->addWidget(AddArrayButton(cmdTerm, fra, "cmdTerm", 10 * kind, QStringLiteral("2週間")));
        terms->addWidget(AddArrayButton(cmdTerm, fra, "cmdTerm", 10 * kind + 1, QStringLiteral("クリア")));
    } else {
        for (int k = 0; k < 6; ++k) {
            QPushButton* b
                = AddArrayButton(cmdTerm, fra, "cmdTerm", 10 * kind + k, QStringLiteral("&%1").arg(k + 1));
            b->setFixedWidth(36);
            terms->addWidget(b);
        }
        terms->addWidget(new QLabel(QStringLiteral("ヶ月"), fra));
    }
    terms->addStretch();
    terms->addWidget(AddArrayButton(cmdHistAdd, fra, "cmdHistAdd", kind, QStringLiteral("追加")));
    terms->addWidget(AddArrayButton(cmdHistUpdate, fra, "cmdHistUpdate", kind, QStringLiteral("更新")));
    terms->addWidget(AddArrayButton(cmdHistDelete, fra, "cmdHistDelete", kind, QStringLiteral("削除")));
    v->addLayout(terms);

    auto* list = new controls::SpreadGrid(fra);
    list->setObjectName(QStringLiteral("vasHist_%1").arg(kind));
    list->setMaxCols(4);
    list->setMaxRows(0);
    list->setColumnHeader(3, QStringLiteral("開始日"));
    list->setColumnHeader(4, QStringLiteral("終了日"));
    // Columns 1 and 2 carry the row's shId and mark, which showList fills in but the user does not
    // see.
    list->setColumnHidden(1, true);
    list->setColumnHidden(2, true);
    list->setColumnWidthChars(3, 17);
    list->setColumnWidthChars(4, 17);
    // The list is for display and selection; dates are changed through the editors and the buttons
    // beside them.
    for (int c = 1; c <= 4; ++c)
        list->setColumnLocked(c, true);
    list->setProtected(true);
    list->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    list->setFixedSize(300, 150);
    vasHist.add(kind, list);
    v->addWidget(list);

    auto* explain
        = new QLabel(QStringLiteral("特別指示書期間中に行う訪問看護は医療保険の対象となります。サービス入"
                                    "力時は訪問看護(医)を選んでください。"),
            fra);
    explain->setObjectName(QStringLiteral("lblExplain_%1").arg(kind));
    explain->setWordWrap(true);
    explain->setFixedWidth(420);
    explain->setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:disabled { color: gray; }"));
    // The label is created for each kind, even where it stays hidden, because setPanelButtons
    // looks it up for whichever kind it is given.
    explain->setVisible(specialKind(kind));
    lblExplain.add(kind, explain);
    v->addWidget(explain);
    v->addStretch();

    // Two panels to a row: kinds 0 and 1 above, 2 and 3 below.
    grid->addWidget(fra, kind / 2, kind % 2);
}

bool frmMedSijisho::OpenForm(qint32 aPatID, QWidget* owner)
{
    frmMedSijisho form(owner);
    form.load(aPatID);
    form.exec();
    return true;
}

bool frmMedSijisho::load(qint32 aPatID)
{
    patID_ = aPatID;
    // Must be set before the editors are filled, or editorChanged would take the loaded dates for
    // an edit.
    loading_ = true;
    const bool ok = RunOnMainDatabase([this](dao::Database& db) {
        hist_.Load(db, patID_);
        return true;
    });
    for (int kind = 0; kind < kSijishoKinds; ++kind) {
        // showList takes an index from 0, showRowInEditors a row from 1. With three rows they get
        // 2 and 3, both the last row; with none they get -1 and 0, which both ignore.
        const int n = int(hist_.rows(kind).size());
        showList(kind, n - 1);
        showRowInEditors(kind, n);
        editorsChanged_[kind] = false;
        // Adding and updating wait until the user changes a date.
        cmdHistAdd[kind]->setEnabled(false);
        cmdHistUpdate[kind]->setEnabled(false);
    }
    loading_ = false;
    return ok;
}

void frmMedSijisho::showList(int kind, int activeIndex)
{
    // The earlier state is put back at the end instead of false, because load calls this with the
    // flag already set and still has editors to fill afterwards.
    const bool wasLoading = loading_;
    loading_ = true;
    controls::SpreadGrid* list = vasHist[kind];
    const QList<SijishoRow>& rows = hist_.rows(kind);
    list->setRedraw(false);
    list->setMaxRows(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const SijishoRow& r = rows[i];
        list->setText(1, i + 1, QString::number(r.shId));
        list->setText(2, i + 1, r.mark);
        list->setText(3, i + 1, SijishoDateText(r.validFrom));
        list->setText(4, i + 1, SijishoDateText(r.validThru));
        // Hidden rows stay in the grid, so grid row n is always row n - 1 of hist_. Leaving them
        // out would make the update and delete buttons hit the wrong entry.
        list->setRowHidden(i + 1, r.hidden);
    }
    list->setRedraw(true);
    // An index outside the list, such as -1, leaves the active cell alone.
    if (activeIndex >= 0 && activeIndex < rows.size())
        list->setActiveCell(3, activeIndex + 1);
    setPanelButtons(kind);
    loading_ = wasLoading;
}

void frmMedSijisho::setPanelButtons(int kind)
{
    const bool any = hist_.visibleCount(kind) > 0;
    cmdHistDelete[kind]->setEnabled(any);
    lblExplain[kind]->setEnabled(any);
    // The update button is only switched off here; switching it on is left to an edit or a
    // deletion.
    if (!any)
        cmdHistUpdate[kind]->setEnabled(false);
}

void frmMedSijisho::showRowInEditors(int kind, int row)
{
    const QList<SijishoRow>& rows = hist_.rows(kind);
    // Rows outside the list and hidden rows leave the editors as they are.
    if (row < 1 || row > rows.size() || rows[row - 1].hidden)
        return;
    imDateStart[kind]->setDate(rows[row - 1].validFrom);
    imDateEnd[kind]->setDate(rows[row - 1].validThru);
}

void frmMedSijisho::editorChanged(int kind)
{
    if (loading_)
        return;
    editorsChanged_[kind] = true;
    cmdHistAdd[kind]->setEnabled(true);
    cmdHistUpdate[kind]->setEnabled(true);
}

void frmMedSijisho::cmdTerm_Click(int index)
{
    const int kind = index / 10;
    const int k = index % 10;
    const std::optional<QDate> start = imDateStart[kind]->date();
    // Without a start date there is nothing to count a period from.
    if (!start)
        return;
    // k counts from 0, so k 2 asks for a period of three months.
    if (!specialKind(kind))
        imDateEnd[kind]->setDate(GetPeriodEndDate(*start, k + 1));
    else if (k == 0)
        imDateEnd[kind]->setDate(SijishoTwoWeeksEnd(*start));
    else {
        imDateStart[kind]->clear();
        imDateEnd[kind]->clear();
    }
}

// Tells the user about a refused period and returns true, so the caller stops. Any value other
// than Period and Overlap counts as accepted.
bool frmMedSijisho::refused(int kind, SijishoRefusal r)
{
    if (r == SijishoRefusal::Period) {
        MsgBox(QStringLiteral("期間を正しく入力してください。"), vbExclamation);
        imDateStart[kind]->setFocus();
        return true;
    }
    if (r == SijishoRefusal::Overlap) {
        MsgBox(QStringLiteral("期間の重なりがあります。"), vbCritical);
        return true;
    }
    return false;
}

void frmMedSijisho::cmdHistAdd_Click(int kind)
{
    // Both editors commit before date() is read below, so these calls have to come first.
    imDateStart[kind]->commit();
    imDateEnd[kind]->commit();
    int at = -1;
    // On a refusal the list is not redrawn and the editors keep their dates for correction.
    // Otherwise at tells where the row now stands, and showList makes that row active.
    if (refused(kind, hist_.Add(kind, imDateStart[kind]->date(), imDateEnd[kind]->date(), &at)))
        return;
    showList(kind, at);
}

void frmMedSijisho::cmdHistUpdate_Click(int kind)
{
    imDateStart[kind]->commit();
    imDateEnd[kind]->commit();
    // Grid rows count from 1 and hist_ from 0, so active row 3 updates entry 2.
    const int row = vasHist[kind]->activeRow();
    int at = -1;
    if (refused(kind, hist_.Update(kind, row - 1, imDateStart[kind]->date(), imDateEnd[kind]->date(), &at)))
        return;
    showList(kind, at);
}

void frmMedSijisho::cmdHistDelete_Click(int kind)
{
    const int row = vasHist[kind]->activeRow();
    // With no active row there is no entry to delete, and row - 1 would be negative.
    if (row >= 1)
        hist_.Delete(kind, row - 1);
    showList(kind, -1);
    // The editors keep their dates, so they can be added again at once.
    editorsChanged_[kind] = true;
    cmdHistAdd[kind]->setEnabled(true);
    // This has to follow showList, which can only switch the button off; it comes on only while a
    // visible row is left to update.
    cmdHistUpdate[kind]->setEnabled(hist_.visibleCount(kind) > 0);
}

bool frmMedSijisho::Save()
{
    const bool ok = RunOnMainDatabase([this](dao::Database& db) {
        hist_.Save(db, patID_);
        return true;
    });
    // The lists are redrawn from hist_ whether or not the save succeeded. The active row is
    // converted to an index from 0, so the selection stays in place.
    for (int kind = 0; kind < kSijishoKinds; ++kind)
        showList(kind, vasHist[kind]->activeRow() - 1);
    return ok;
}

// The order of the conditions matters: without changes there is no question, on No the changes are
// dropped and the window closes, and on Yes Save runs as part of the test, so only its failure
// keeps the window open.
void frmMedSijisho::closeEvent(QCloseEvent* e)
{
    // The close box asks as the close button does; a failed save keeps the
    // editor open so that nothing is lost.
    if (hist_.changed()
        && MsgBox(QStringLiteral("変更を保存しますか？"), vbYesNo | vbQuestion, QStringLiteral("保存確認"))
            == vbYes
        && !Save()) {
        e->ignore();
        return;
    }
    e->accept();
}

// Escape would otherwise hide the dialog without a closeEvent and so without the question.
// closeEvent does not call the QDialog version, so this does not loop.
void frmMedSijisho::reject()
{
    close();
}

} // namespace tvn::masters

#include "moc_frmMedSijisho.cpp"
