/*
 * Moves one care-level period at a time between the history grid, the input fields and the
 * database. LoadCareLevelRows fills the grid and has ShowCareLevelRow put the chosen stored row
 * into the fields; careLevelFields reads them back for SaveCareLevelRow to check and store.
 * selNsId_ ties these steps together: it names the row an update or delete addresses and the line
 * picked again after a reload. The row buttons go through EnsurePatientSaved before they write
 * anything. loadingRow_ tells the handlers that a stored row, not the user, is filling the
 * controls.
 */
#include "masters/frmPatMaster.h"

#include "common/CareLevelIndex.h"
#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "db/RowStampUi.h"
#include "masters/Log.h"
#include "masters/frmPatMasterParts.h"
#include "platform/win/MsgBox.h"

#include <QScopedValueRollback>

// The care-level rows of the patient editor: the history grid, the fields of
// one row, the care manager's office and its saving and deleting.

namespace tvn::masters {

using namespace tvn::win;
using namespace patmaster;

// Reads the controls without checking them; a box or option group with nothing selected gives an
// empty code, which is left to CheckCareLevelRow.
CareLevelRow frmPatMaster::careLevelFields() const
{
    CareLevelRow r;
    const int level = cboNursStat->listIndex();
    r.nurs_stat = level >= 0 ? IndexToNursStat(level) : QString();
    r.valid_from = imDateNursStat->date();
    r.valid_thru = imDateValidThru->date();
    const int apply = cboSinseiKubun->listIndex();
    // The stored code is the list index plus one, so the second entry (index 1) becomes "2";
    // ShowCareLevelRow subtracts the one again.
    r.apply_type = apply >= 0 ? QString::number(apply + 1) : QString();
    r.changeApply = chkSinseichuu->value() == 1;
    r.ins_rate = int(imNumLiteInsRate->intValue());
    r.planner = patOptionCode(optPlanner, kPlannerCodes);
    // Option 1 (code "2") has no office, so a name still standing in the disabled box is not taken
    // over.
    if (r.planner == u"1" || r.planner == u"3") {
        const int at = cboPlannerNm->listIndex();
        // The hidden box holds the number at the same index as the name. With no entry selected
        // the number stays empty, while the name is still the text of the box.
        r.planner_no = at >= 0 && at < cboPlannerNo->count() ? cboPlannerNo->itemText(at) : QString();
        r.planner_nm = cboPlannerNm->currentText();
    }
    return r;
}

// Care-level rows -------------------------------------------------------------

void frmPatMaster::LoadPlannerList(bool allKinds)
{
    // Filling the box selects its first entry: no choice of the user.
    const QScopedValueRollback filling(fillingPlanners_, true);
    cboPlannerNm->clear();
    cboPlannerNo->clear();
    try {
        // During a patient or history load the held connection is reused; a click by the user
        // opens a new one.
        dao::DatabasePtr db = heldDb_ ? heldDb_ : db::OpenMainDataBase();
        if (!db)
            return;
        // The care-management offices and the own offices, with allKinds the
        // preventive-support offices too.
        auto rs = db->OpenRecordset(allKinds
                ? QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd WHERE pvd_self_flg IN ('1','3','2')")
                : QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd WHERE pvd_self_flg IN ('1','2')"),
            dao::dbOpenSnapshot, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            // Both boxes get their entries in the same order, because the shared index is the sole
            // link between a name and its number.
            cboPlannerNo->addItem(rs->value(0).toString());
            cboPlannerNm->addItem(rs->value(1).toString());
        }
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "reading the planning offices failed:" << e.what();
        // An error in the middle of the loop could leave one box longer than the other, so both
        // are emptied rather than kept out of step.
        cboPlannerNm->clear();
        cboPlannerNo->clear();
    }
    cboPlannerNm->setListIndex(-1);
    cboPlannerNo->setListIndex(-1);
}

// Selects the first entry with this number in both boxes. An office that is not in the current
// list gives -1 and so deselects both, which means the list of the right kind has to be loaded
// before this is called.
void frmPatMaster::SelectPlannerByNo(const QString& no)
{
    int at = -1;
    for (int i = 0; i < cboPlannerNo->count(); ++i)
        if (cboPlannerNo->itemText(i) == no) {
            at = i;
            break;
        }
    cboPlannerNo->setListIndex(at);
    cboPlannerNm->setListIndex(at);
}

void frmPatMaster::clearPlanner()
{
    clearPatOptions(optPlanner);
    cboPlannerNm->setListIndex(-1);
    cboPlannerNo->setListIndex(-1);
    MarkCareLevelRowChanged(true);
}

// Options 0 and 2 rebuild the office list, which drops the previous selection; option 2 adds the
// preventive-support offices. Option 1 just disables the name box and leaves its list as it is.
void frmPatMaster::optPlanner_Click(int index)
{
    if (index == 0 || index == 2) {
        LoadPlannerList(index == 2);
        cboPlannerNm->setEnabled(true);
    } else {
        cboPlannerNm->setEnabled(false);
    }
    MarkCareLevelRowChanged(true);
}

void frmPatMaster::MarkCareLevelRowChanged(bool changed)
{
    nsChanged_ = changed;
    // While a row is being loaded the flag may change but the buttons keep their state, so filling
    // the fields does not switch them on and off.
    if (!loadingRow_)
        enableRowButtons(cmdNSHist, changed);
}

void frmPatMaster::LoadCareLevelRows()
{
    vasNSHist->setMaxRows(0);
    // Held for the whole method, so that ShowCareLevelRow and LoadPlannerList below run on this
    // connection instead of each opening another.
    HeldDatabase held(*this);
    QList<CareLevelLine> lines;
    // A failed read returns here with an empty grid, before the fields or the changed flag are
    // touched.
    if (!heldDb_ || !onDatabase([&](dao::Database& db) {
            lines = LoadCareLevelLines(db, patId_);
            return true;
        }))
        return;
    QList<QStringList> cells;
    // The column order is relied on elsewhere: the id must be column 1 for lineId, the start date
    // column 4 for SaveCareLevelRow and the end date column 5 for cboSinseiKubun_Click.
    for (const CareLevelLine& l : lines)
        cells << QStringList { QString::number(l.id), l.applyType, l.nursStatName, gridDate(l.validFrom),
            gridDate(l.validThru), l.plannerKind, l.plannerNo, l.plannerNm, l.insRate.toString() };
    if (const int chosen = fillHistoryGrid(vasNSHist, cells, selNsId_); chosen > 0)
        ShowCareLevelRow(chosen);
    MarkCareLevelRowChanged(false);
}

bool frmPatMaster::ShowCareLevelRow(int row)
{
    // Set before any control is filled, since their handlers would otherwise treat the stored
    // values as input of the user.
    loadingRow_ = true;
    std::optional<StoredCareLevelRow> s;
    // s stays empty when the row lies outside the grid or has no numeric id; the fields are then
    // cleared and the selection becomes -1.
    if (const auto id = lineId(vasNSHist, row)) {
        const qint32 patId = patId_;
        onDatabase([&](dao::Database& db) {
            s = LoadCareLevelRow(db, patId, *id);
            return true;
        });
    }
    if (s) {
        const CareLevelRow& r = s->row;
        imTextInsrNm->setText(s->insurer.insr_nm);
        imTextInsrNo->setText(s->insurer.insr_no);
        imTextInsdNo->setText(s->insurer.insd_no);
        imNumLiteInsRate->setValue(r.ins_rate);
        if (r.planner == u"1" || r.planner == u"3") {
            const int option = r.planner == u"1" ? 0 : 2;
            optPlanner[option]->setValue(true);
            // Loads the office list that belongs to this option; SelectPlannerByNo can find the
            // stored number only after that.
            optPlanner_Click(option);
            SelectPlannerByNo(r.planner_no);
        } else if (r.planner == u"2") {
            optPlanner[1]->setValue(true);
            optPlanner_Click(1);
        } else {
            clearPatOptions(optPlanner);
        }
        cboNursStat->setListIndex(NursStatToIndex(r.nurs_stat));
        cboSinseiKubun->setListIndex(r.apply_type.isEmpty() ? -1 : r.apply_type.toInt() - 1);
        chkSinseichuu->setValue(r.changeApply ? 1 : 0);
        imDateNursStat->setDate(r.valid_from);
        imDateValidThru->setDate(r.valid_thru);
        selNsId_ = *lineId(vasNSHist, row);
    } else {
        imTextInsrNm->setText(QString());
        imTextInsrNo->setText(QString());
        imTextInsdNo->setText(QString());
        imNumLiteInsRate->clear();
        clearPatOptions(optPlanner);
        cboPlannerNm->setListIndex(-1);
        cboPlannerNo->setListIndex(-1);
        cboNursStat->setListIndex(-1);
        cboSinseiKubun->setListIndex(-1);
        chkSinseichuu->setValue(0);
        imDateNursStat->clear();
        imDateValidThru->clear();
        selNsId_ = -1;
    }
    loadingRow_ = false;
    // Has to follow the reset of loadingRow_, or the buttons would not be disabled for the freshly
    // shown row.
    MarkCareLevelRowChanged(false);
    return s.has_value();
}

void frmPatMaster::cboSinseiKubun_Click()
{
    MarkCareLevelRowChanged(true);
    // The stored dates of a row being loaded must not be replaced by the proposals below.
    if (loadingRow_)
        return;
    const int kind = cboSinseiKubun->listIndex();
    if (kind == 1) {
        if (vasNSHist->maxRows() > 0) {
            // Index 1 proposes a period that is worked out from the end date in the grid's first
            // line. If that line has no end date, the date fields keep their contents.
            if (const std::optional<QDate> last = gridLines(vasNSHist, 5).first().second) {
                const auto [from, thru] = RenewalCareLevelPeriod(*last);
                imDateNursStat->setDate(from);
                imDateValidThru->setDate(thru);
            }
        }
    } else if (kind == 2) {
        // Index 2 empties both dates for new input; the remaining kinds leave them alone.
        imDateNursStat->clear();
        imDateValidThru->clear();
    }
}

bool frmPatMaster::SaveCareLevelRow(bool isAdd)
{
    // The boxes are committed before careLevelFields reads their values.
    imDateNursStat->commit();
    imDateValidThru->commit();
    imNumLiteInsRate->commit();
    const CareLevelRow r = careLevelFields();
    QList<CareLevelLine> lines;
    // The check compares against the grid's lines, not a fresh read, and gets just the id and the
    // start date of each; a line without a numeric id counts as -1.
    for (const auto& [id, from] : gridLines(vasNSHist, 4)) {
        lines << CareLevelLine {};
        lines.last().id = id;
        lines.last().validFrom = from;
    }
    const CareLevelCheck check = CheckCareLevelRow(r, isAdd, lines, selNsId_);
    if (!check.ok) {
        MsgBox(check.prompt, vbExclamation, check.title);
        switch (check.focus) {
        case CareLevelField::ValidFrom:
            imDateNursStat->setFocus();
            break;
        case CareLevelField::ValidThru:
            imDateValidThru->setFocus();
            break;
        case CareLevelField::NursStat:
            cboNursStat->setFocus();
            break;
        case CareLevelField::ApplyType:
            cboSinseiKubun->setFocus();
            break;
        case CareLevelField::None:
            break;
        }
        return false;
    }
    const PatInsurer insurer { imTextInsrNo->text(), imTextInsrNm->text(), imTextInsdNo->text() };
    qint32 id = -1;
    const qint32 patId = patId_;
    const qint32 selected = selNsId_;
    // The row writes the insurer into the patient's row too.
    db::RowStamp stamp = stamp_;
    db::StampCheck written = db::StampCheck::Saved;
    if (!RunOnMainDatabase([&](dao::Database& db) {
            written = WritePatIfUnchanged(db, patId, stamp,
                [&] { id = masters::SaveCareLevelRow(db, patId, r, insurer, isAdd, selected); });
            return true;
        }))
        return false;
    // The transaction can succeed although the row was not written, so the outcome of the stamp
    // check is looked at separately.
    if (written != db::StampCheck::Saved)
        return refusedSave(written);
    // The member takes the new stamp only after a successful write. After a failure it still
    // describes the row as last known, which later saves compare against.
    stamp_ = stamp;
    // Set before the reload, so that fillHistoryGrid makes the added or updated line the active
    // one.
    selNsId_ = id;
    LoadCareLevelRows();
    return true;
}

bool frmPatMaster::DeleteCareLevelRow()
{
    const qint32 patId = patId_;
    const qint32 id = selNsId_;
    if (!deleteHistoryRow(id, QStringLiteral("要介護認定履歴"),
            [&](dao::Database& db) { masters::DeleteCareLevelRow(db, patId, id); }))
        return false;
    LoadCareLevelRows();
    return true;
}

// Index 0 adds, 1 updates and 2 deletes. The patient comes first because the row is stored under
// patId_, which is -1 for a new patient.
void frmPatMaster::cmdNSHist_Click(int index)
{
    // The row's own messages tell the user how the change went.
    if (EnsurePatientSaved())
        static_cast<void>(index == 2 ? DeleteCareLevelRow() : SaveCareLevelRow(index == 0));
}

} // namespace tvn::masters
