/*
 * Handles two separate sets of patterns: single services in TempList and whole plans in
 * TempPattern. The service patterns live in patterns_, where shown is the part of all that fits
 * the chosen kind, and a row of TempList is an index into shown. Calls that use the database go
 * through db::ShowingDbFaults. Handlers change the data first and then redraw from it, so the
 * lists are not edited directly.
 */
#include "schedule/frmSc_Main.h"

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ScheduleTables.h"
#include "schedule/ServiceData.h"
#include "schedule/frmSc_MainParts.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

// The patterns of the schedule screen: the list of service patterns beside
// the panel and the plan patterns of the month view.

namespace tvn::schedule {

using namespace tvn::win;
using namespace scmain;

void frmSc_Main::showPatterns()
{
    TempList->showItems(patterns_.shown, patterns_.marked);
    // The names can be edited (F2 or "変更"); setting the flags is no edit.
    const QSignalBlocker block(TempList);
    // setFlags raises itemChanged, which would otherwise arrive at TempList_AfterLabelEdit once
    // per row. The flag is set after each fill, for all rows.
    for (int i = 0; i < TempList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = TempList->topLevelItem(i);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
}

void frmSc_Main::TempList_Click(int row)
{
    if (!MarkSvcPattern(patterns_, row))
        return;
    const ListRef before = selected_;
    ClearDetailPanel();
    showList(before);
    // This must be a copy: showing the pattern chooses its kind, and lvwItem_Click then replaces
    // patterns_.shown, which would leave a reference dangling.
    const ScheduleItem pattern = patterns_.shown[row];
    ShowItemInPanel(pattern, SvcPatternKindName(pattern));
    MarkSvcPattern(patterns_, row); // choosing the kind above filtered the list anew
    showPatterns();
    // The press may be the start of a drag, so the source is recorded now; DropAt runs when the
    // drag ends.
    dragSource_ = { ListKind::TempList, 0 };
    dragRow_ = row;
    copyDrag_ = false;
}

// The room check is made only if a kind is shown. The new pattern then takes the same route as an
// item added to a schedule list, with TempList as the target.
void frmSc_Main::AddTemp_Click()
{
    if (panelKindName().isEmpty()
        || !db::ShowingDbFaults([&](db::DbFaults& faults) { return CheckSvcPatternRoom(patterns_, faults); }))
        return;
    AddScheduleItem({ ListKind::TempList, 0 });
}

// Only opens the editor. The renaming itself happens in TempList_AfterLabelEdit, once the changed
// text raises itemChanged.
void frmSc_Main::EditTemp_Click()
{
    QTreeWidgetItem* row = TempList->currentItem();
    if (!row)
        return;
    TempList->setFocus();
    TempList->editItem(row, 0);
}

void frmSc_Main::TempList_AfterLabelEdit(QTreeWidgetItem* edited)
{
    // itemChanged is raised for other changes too; comparing with the stored text lets only a
    // really changed name through.
    const int row = TempList->indexOfTopLevelItem(edited);
    if (row < 0 || row >= patterns_.shown.size() || edited->text(0) == patterns_.shown[row].text)
        return;
    // A name that cannot be written asks whether to try again.
    const QString name = edited->text(0);
    while (db::ShowingDbFaults([&](db::DbFaults& faults) {
        return RenameSvcPattern(patterns_, row, name, faults);
    }) == PatternRename::Failed
        && MsgBox(kPatternRenameQuestion, vbRetryCancel) == vbRetry) { }
    // Queued, so that the list is not refilled while the view is still finishing the edit that
    // raised this signal. The refill also puts back the name held in patterns_ if the new one was
    // not taken.
    QMetaObject::invokeMethod(
        this, [this] { showPatterns(); }, Qt::QueuedConnection);
}

void frmSc_Main::DelTemp_Click()
{
    if (patterns_.shown.isEmpty() || !db::ShowingDbFaults([&](db::DbFaults& faults) {
            return RemoveSvcPattern(patterns_, TempList->selectedRow(), faults);
        }))
        return;
    // The panel may still show the pattern just removed, so it is emptied before the list is
    // redrawn.
    ClearDetailPanel();
    showPatterns();
}

void frmSc_Main::showPlanPatterns()
{
    const QSignalBlocker block(TempPattern);
    TempPattern->clear();
    TempPattern->addItems(state_.tempPatterns);
    // addItems makes the first entry current, so the choice is undone; -1 is what the two handlers
    // below take as no pattern.
    TempPattern->setCurrentIndex(-1);
}

void frmSc_Main::TempPattern_Click()
{
    if (TempPattern->currentIndex() < 0)
        return;
    db::ShowingDbFaults(
        [&](db::DbFaults& faults) { ApplyPlanPattern(state_, TempPattern->currentText(), faults); });
    // The plan in state_ may have changed, so a selection made before may no longer fit; it is
    // dropped before everything is redrawn.
    ClearDetailPanel();
    showState();
}

void frmSc_Main::DelPattern_Click()
{
    if (TempPattern->currentIndex() < 0 || !db::ShowingDbFaults([&](db::DbFaults& faults) {
            return DeletePlanPattern(state_, TempPattern->currentText(), faults);
        }))
        return;
    showPlanPatterns();
    TempPattern->setCurrentIndex(-1);
    ClearDetailPanel();
    showState();
}

} // namespace tvn::schedule
