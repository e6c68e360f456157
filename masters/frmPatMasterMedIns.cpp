/*
 * Handles the medical-insurance periods of the patient in the same cycle as the care levels: grid,
 * fields, check, write, reload. ShowMedInsRow puts a stored row into the fields and remembers its
 * id in selMedId_, which update, delete and the reload then use. SaveMedInsRow first lets
 * CheckMedInsRow question the user and collect the end dates for open-ended rows, then hands these
 * to the database together with the row itself. Choosing an insurance type or a person kind
 * proposes a matching share, except while stored data is being loaded.
 */
#include "masters/frmPatMaster.h"

#include "db/MainDatabase.h"
#include "db/RowStampUi.h"
#include "masters/Log.h"
#include "masters/frmInputValidThru.h"
#include "masters/frmPatMasterParts.h"
#include "platform/win/MsgBox.h"

#include <QLineEdit>

// The medical-insurance rows of the patient editor: the history grid, the
// fields of one period and its checking, saving and deleting.

namespace tvn::masters {

using namespace tvn::win;
using namespace patmaster;

MedInsRow frmPatMaster::medInsFields() const
{
    MedInsRow r;
    r.med_insr_no = imTextMedInsrNo->text();
    r.med_insr_nm = imTextMedInsrNm->text();
    r.med_insd_no = imTextMedInsdNo->text();
    r.valid_thru = imDateMedValidThru->date();
    // The code is not always the index plus one: the fifth option (index 4) is stored as "10".
    r.med_ins_type = patOptionCode(optInsType, kInsTypeCodes);
    r.med_ins_rate = cboMedInsRate->currentText();
    r.ins_self_flg = patOptionCode(optInsSelfFlg, kSelfFlgCodes);
    return r;
}

// Medical-insurance rows ------------------------------------------------------

void frmPatMaster::MarkMedInsRowChanged(bool changed)
{
    medChanged_ = changed;
    // The final call in ShowMedInsRow comes after loadingRow_ is reset, and that call disables the
    // buttons for an unedited row.
    if (!loadingRow_)
        enableRowButtons(cmdMedHist, changed);
}

void frmPatMaster::LoadMedInsRows()
{
    vasMedHist->setMaxRows(0);
    // Keeps one connection open for the list and for the row that ShowMedInsRow reads afterwards.
    HeldDatabase held(*this);
    QList<MedInsLine> lines;
    if (!heldDb_ || !onDatabase([&](dao::Database& db) {
            lines = LoadMedInsLines(db, patId_);
            return true;
        }))
        return;
    QList<QStringList> cells;
    // The end date has to stay in column 4, where CheckMedInsRow reads it back.
    for (const MedInsLine& l : lines)
        cells << QStringList { QString::number(l.id), l.insrNo, l.insdNo, gridDate(l.validThru), l.rate };
    if (const int chosen = fillHistoryGrid(vasMedHist, cells, selMedId_); chosen > 0)
        ShowMedInsRow(chosen);
    MarkMedInsRowChanged(false);
}

bool frmPatMaster::ShowMedInsRow(int row)
{
    loadingRow_ = true;
    std::optional<MedInsRow> r;
    if (const auto id = lineId(vasMedHist, row)) {
        const qint32 patId = patId_;
        onDatabase([&](dao::Database& db) {
            r = LoadMedInsRow(db, patId, *id);
            return true;
        });
    }
    if (r) {
        imTextMedInsrNm->setText(r->med_insr_nm);
        imTextMedInsrNo->setText(r->med_insr_no);
        imTextMedInsdNo->setText(r->med_insd_no);
        // Sets the text rather than a list index, so a stored share that is not among the entries
        // is still shown as it is.
        cboMedInsRate->setEditText(r->med_ins_rate);
        cboMedInsRate->lineEdit()->setCursorPosition(0); // a long stored text from its start
        loadedMedInsRate_ = r->med_ins_rate;
        selectPatOption(optInsType, kInsTypeCodes, r->med_ins_type);
        selectPatOption(optInsSelfFlg, kSelfFlgCodes, r->ins_self_flg);
        imDateMedValidThru->setDate(r->valid_thru);
        selMedId_ = *lineId(vasMedHist, row);
    } else {
        imTextMedInsrNm->setText(QString());
        imTextMedInsrNo->setText(QString());
        imTextMedInsdNo->setText(QString());
        cboMedInsRate->setEditText(QString());
        loadedMedInsRate_.reset();
        imDateMedValidThru->clear();
        selMedId_ = -1;
    }
    loadingRow_ = false;
    MarkMedInsRowChanged(false);
    return r.has_value();
}

// Applies the consequences of a click on a type or person option.
void frmPatMaster::medInsKindChosen(bool isType)
{
    // Without this, loading a row would replace its stored share with the default one.
    if (loadingRow_ || loadingPatient_)
        return;
    // 公費単独 is always the insured person's own.
    if (isType && optInsType[2]->value())
        optInsSelfFlg[0]->setValue(true);
    // Read after the person option was forced, so the default fits the final pair: clicking type
    // option 2 gives type "3" with person "1".
    const MedInsRow r = medInsFields();
    // A combination without a default keeps the share already in the box.
    if (const auto rate = DefaultMedInsRate(r.med_ins_type, r.ins_self_flg))
        cboMedInsRate->setEditText(*rate);
    MarkMedInsRowChanged(true);
}

// Goes from missing choices to the share and then to conflicts with other periods, and stops at
// the first refusal. Nothing is written here: if the user declines a later question, the caller
// drops the closings gathered so far.
bool frmPatMaster::CheckMedInsRow(bool isAdd, QList<MedInsClosing>& closings)
{
    const MedInsRow r = medInsFields();
    const auto [missing, title] = MedInsRowMissingChoice(r);
    if (!missing.isEmpty()) {
        MsgBox(missing, vbExclamation, title);
        return false;
    }
    if (const auto [share, shareTitle] = MedInsRowShareRefusal(r); !share.isEmpty()) {
        MsgBox(share, vbExclamation, shareTitle);
        return false;
    }
    QList<MedInsLine> lines;
    // The periods come from the grid; an empty end date becomes nullopt, which marks the row as
    // open-ended.
    for (const auto& [id, thru] : gridLines(vasMedHist, 4)) {
        lines << MedInsLine {};
        lines.last().id = id;
        lines.last().validThru = thru;
    }
    for (const MedInsConflict& c : MedInsRowConflicts(r, isAdd, lines, selMedId_)) {
        if (c.kind == MedInsConflict::SameEnd) {
            MsgBox(
                QStringLiteral("有効期間が重複しています。"), vbExclamation, QStringLiteral("有効期間重複"));
            return false;
        }
        if (MsgBox(QStringLiteral(
                       "有効期間設定なしの履歴を複数登録することはできません。\r\n既存の履歴の有効期限を設"
                       "定しますか？"),
                vbExclamation | vbYesNo, QStringLiteral("有効期間重複"))
            != vbYes)
            return false;
        // Asked once per conflicting open-ended row. The row then ends the day before the date
        // entered: 2024/04/01 gives 2024/03/31.
        frmInputValidThru dlg(this);
        if (!dlg.GetDate())
            return false;
        // Closed by the save, together with the new row.
        closings << MedInsClosing { c.id, dlg.DateValue()->addDays(-1) };
    }
    return true;
}

bool frmPatMaster::SaveMedInsRow(bool isAdd)
{
    // Committed first, because the check and the save both read the date through medInsFields.
    imDateMedValidThru->commit();
    QList<MedInsClosing> closings;
    if (!CheckMedInsRow(isAdd, closings))
        return false;
    const MedInsRow r = medInsFields();
    std::optional<qint32> id;
    QString error;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return false;
        // The namespace is needed because the method of the same name hides the free function. An
        // empty result means refusal without an exception, and its reason is worked out from the
        // share check.
        id = masters::SaveMedInsRow(*db, patId_, r, isAdd, selMedId_, closings);
        if (!id)
            error = MedInsRowShareRefusal(r).first;
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "storing the medical insurance failed:" << e.what();
        error = QString::fromUtf8(e.what());
    }
    // Refusals and exceptions meet here, so both end in one message and leave the selection and
    // the grid unchanged.
    if (!id) {
        MsgBox(QStringLiteral("医療保険履歴を登録できませんでした。\r\n") + error, vbCritical,
            QStringLiteral("エラー"));
        return false;
    }
    // Must be set before the reload, which selects the line by this id.
    selMedId_ = *id;
    LoadMedInsRows();
    return true;
}

bool frmPatMaster::DeleteMedInsRow()
{
    const qint32 patId = patId_;
    // Copied before the call; the confirmation and the delete therefore concern the same row.
    const qint32 id = selMedId_;
    if (!deleteHistoryRow(id, QStringLiteral("医療保険履歴"),
            [&](dao::Database& db) { masters::DeleteMedInsRow(db, patId, id); }))
        return false;
    LoadMedInsRows();
    return true;
}

// Index 0 adds, 1 updates and 2 deletes; nothing happens to the row when the patient could not be
// saved first.
void frmPatMaster::cmdMedHist_Click(int index)
{
    // The row's own messages tell the user how the change went.
    if (EnsurePatientSaved())
        static_cast<void>(index == 2 ? DeleteMedInsRow() : SaveMedInsRow(index == 0));
}

} // namespace tvn::masters
