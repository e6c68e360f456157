/*
 * Builds the annex of a service voucher, lets the user shift units between "over the limit" and
 * "within the limit", and registers the result. CreateAttachedList is the entry: it stores the
 * request, has buildAnnex read the data, and opens the dialog only if the total is over the limit;
 * otherwise it registers at once. The annex_ rows are the master data and the grid just displays
 * them: an edit goes into the row first, then showRow and sumTotals refresh the screen. sumTotals
 * also sets over_, which decides whether RegisterAnnex may save, and registered_ carries the
 * outcome to closeEvent and the caller.
 */
#include "schedule/frmEditSvcUseAttached.h"

#include "common/WindowUi.h"
#include "db/RowStampUi.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "schedule/SvcUseAnnexWork.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace tvn::win;
using controls::CellFormat;
using tvn::Currency;

namespace {
// The grid's columns (a..p in the cells' own terms).
enum AnnexCol {
    // Grid columns count from 1, so the header and width arrays in the constructor are read at
    // column - 1.
    kColPvdNm = 1,
    kColPvdNo,
    kColCode,
    kColName,
    kColUnits,
    kColOutside,
    kColTypeExcess,
    kColTypeWithin,
    kColExcess,
    kColWithin,
    kColPrice,
    kColCost,
    kColRate,
    kColBenefit,
    kColBurdenIns,
    kColBurdenExcess,
    kAnnexCols = kColBurdenExcess
};

const QColor kEditableBack(128, 255, 255);

// Only the whole part is shown; any fraction stays in the row's value and is not lost by
// displaying it.
QString wholeText(Currency v)
{
    return QString::number(v.wholePart());
}
}

frmEditSvcUseAttached::frmEditSvcUseAttached(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmEditSvcUseAttached"));
    setWindowTitle(QStringLiteral("利用票別表情報入力画面"));
    setFont(ScreenFont(9));
    QFont bold = ScreenFont(11.25);
    bold.setBold(true);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(bold);

    // The number fields are read-only for the user and are filled by code. The limit and the past
    // days are also read back from their fields, so these two hold working values and are not mere
    // display.
    const auto number = [this](const QString& name, const QString& caption) {
        auto* f = new controls::ImNumber(this);
        f->setObjectName(name);
        f->setCaption(caption);
        f->setRange(Currency::fromInt(-99999999), Currency::fromInt(99999999));
        f->setReadOnly(true);
        return f;
    };
    imNumLiteLimit.add(0, number(QStringLiteral("imNumLiteLimit_0"), QStringLiteral("限度管理基準額")));
    imNumLiteWILmtPts.add(
        0, number(QStringLiteral("imNumLiteWILmtPts_0"), QStringLiteral("限度基準内単位数")));
    imNumLiteWOLmtPts.add(
        0, number(QStringLiteral("imNumLiteWOLmtPts_0"), QStringLiteral("限度基準を超える単位数")));
    imNumLitePastDays = number(QStringLiteral("imNumLitePastDays"), QStringLiteral("前月までの利用日数"));
    imNumLitePlanDays = number(QStringLiteral("imNumLitePlanDays"), QStringLiteral("短期入所実日数"));
    // Index 1 of this array holds days, not units: it is laid out with the day fields, and
    // sumTotals fills it with the planned days.
    imNumLiteWILmtPts.add(
        1, number(QStringLiteral("imNumLiteWILmtPts_1"), QStringLiteral("当月の計画利用日数")));
    imNumLiteSumDays = number(QStringLiteral("imNumLiteSumDays"), QStringLiteral("累計利用日数"));
    auto* limits = new QHBoxLayout;
    for (QWidget* w : { imNumLiteLimit[0], imNumLiteWILmtPts[0], imNumLiteWOLmtPts[0] })
        limits->addWidget(w);
    limits->addStretch();
    auto* days = new QHBoxLayout;
    for (QWidget* w : { imNumLitePastDays, imNumLitePlanDays, imNumLiteWILmtPts[1], imNumLiteSumDays })
        days->addWidget(w);
    days->addStretch();

    auto* grid = new controls::SpreadGrid(this);
    grid->setObjectName(QStringLiteral("vasList_0"));
    vasList.add(0, grid);
    grid->setMaxCols(kAnnexCols);
    grid->setMaxRows(0);
    const char16_t* headers[] = { u"事業所名", u"事業所番号", u"サービス種類コード", u"サービス種類",
        u"単位数", u"限度管理対象?", u"種類支給限度額を超える単位数", u"種類支給限度基準内単位数",
        u"区分支給限度額を超える単位数", u"区分支給限度基準内単位数", u"単位数単価", u"費用総額(保険対象分)",
        u"給付率(%)", u"保険給付額", u"利用者負担(保険対象分)", u"利用者負担(全額負担分)" };
    // Wide enough for a 10-digit office number, a 6-digit code and 8-digit
    // yen; the headings wrap over four lines.
    const double widths[] = { 12, 10.5, 6.5, 16, 6.5, 0, 0, 0, 7, 7, 5.5, 8, 4, 8, 8, 8 };
    for (int c = 1; c <= kAnnexCols; ++c) {
        grid->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        grid->setColumnWidthChars(c, widths[c - 1]);
        // This sets the default by column; fillGrid then locks or unlocks the two open columns row
        // by row.
        grid->setColumnLocked(c, c != kColExcess && c != kColWithin);
    }
    grid->setColumnFormat(kColUnits, CellFormat::integer(-999999, 999999));
    for (int c : { kColTypeExcess, kColTypeWithin, kColExcess, kColWithin })
        grid->setColumnFormat(c, CellFormat::integer(-9999999, 9999999));
    grid->setColumnFormat(kColPrice, CellFormat::decimal(2, Currency(), Currency::fromRaw(999900)));
    for (int c : { kColCost, kColBenefit, kColBurdenIns, kColBurdenExcess })
        grid->setColumnFormat(c, CellFormat::integer(-99999999, 99999999));
    grid->setColumnFormat(kColRate, CellFormat::integer(0, 100));
    grid->setProtected(true);
    grid->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    grid->horizontalHeader()->setFixedHeight(grid->fontMetrics().lineSpacing() * 4 + 6);
    grid->setMinimumSize(930, 370);
    // Edits reach the annex rows through this connection; without it the totals and over_ would
    // keep their old values.
    connect(grid, &controls::SpreadGrid::editModeChanged, this,
        [this](
            int col, int row, bool editing, bool changeMade) { gridEdited(col, row, editing, changeMade); });

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setPlainText(
        QStringLiteral("[印刷]を押すと利用者負担額の内容が別表データとして保存されます。\r\n"
                       "限度額をオーバーしている限り、利用票印刷時には必ずこの画面が表示されます。\r\n"
                       "給付管理票作成時には、最後に作成された別表データが利用されます。\r\n"));
    QPalette yellow = Text1->palette();
    yellow.setColor(QPalette::Base, QColor(255, 255, 192)); // &H00C0FFFF&
    Text1->setPalette(yellow);
    Text1->setFixedHeight(57);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Text1, 1);
    const QString captions[] = { QStringLiteral("印刷(&P)"), QStringLiteral("閉じる(&C)") };
    for (int i = 0; i < 2; ++i) {
        QPushButton* b = AddArrayButton(cmdJob, this, "cmdJob", i, captions[i]);
        b->setFont(bold);
        b->setFixedSize(113, 49);
        buttons->addWidget(b, 0, Qt::AlignTop);
    }
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 1) {
            close();
        } else if (RegisterAnnex()) {
            // registered_ must be set before close(), because closeEvent reads it to decide
            // whether to ask about unsaved data and which result code to set.
            registered_ = true;
            close();
        }
    });

    auto* all = new QVBoxLayout(this);
    all->addWidget(lblTitle);
    all->addLayout(limits);
    all->addWidget(grid, 1);
    all->addLayout(days);
    all->addLayout(buttons);
    resize(960, 560);
}

// Returns whether the annex was registered. Over the limit with ShowForm false, it returns false
// without saving, since nobody could correct the units. Within the limit no dialog opens even if
// ShowForm is true; the flag then still makes RegisterAnnex create the print work.
bool frmEditSvcUseAttached::CreateAttachedList(QWidget* owner, qint32 PatID, const QDate& month,
    const QString& TempFlg, qint32 SvcUseID, qint32 PvdLmt1, qint32 PastDays, const QString& RpType,
    bool ShowForm, bool AWPE)
{
    owner_ = owner;
    patId_ = PatID;
    month_ = QDate(month.year(), month.month(), 1);
    tempFlg_ = TempFlg;
    svcUseId_ = SvcUseID;
    rpType_ = RpType.toUpper();
    showForm_ = ShowForm;
    withPubExp_ = AWPE;
    // Reset for each call, so that a form used again does not report the success of an earlier
    // voucher.
    registered_ = false;
    // Both values must be in their fields before buildAnnex runs, because sumTotals reads them
    // from there to work out the excess and the total days.
    imNumLiteLimit[0]->setValue(PvdLmt1);
    imNumLitePastDays->setValue(PastDays);

    if (!buildAnnex())
        return false;

    // over_ is fresh here: buildAnnex has filled the grid, and that ended with sumTotals.
    if (over_) {
        if (ShowForm)
            exec();
        return registered_;
    }
    registered_ = RegisterAnnex();
    return registered_;
}

// Serves both the first load and the reload after a refused save, so it uses only the stored
// request members. The grid is refilled only if the build succeeded.
bool frmEditSvcUseAttached::buildAnnex()
{
    HourglassPointer();
    db::DbFaults faults;
    const bool built = detail::guarded("CreateAttachedList", faults, [&](dao::Database& db) {
        // The title has its own handler because it is only a caption: a failure is logged and the
        // annex is still built.
        try {
            lblTitle->setText(AnnexTitle(db, patId_, month_));
        } catch (const std::exception& e) {
            qCWarning(lcSchedule) << "frmEditSvcUseAttached: title" << detail::errorText(e);
        }
        // Read before the build: a change made while it reads is seen by
        // the registration.
        source_ = { patId_, month_, AnnexStamp(db, svcUseId_, patId_, month_) };
        annex_ = BuildSvcUseAnnex(db, patId_, month_, withPubExp_);
    });
    // The normal pointer is restored before any fault message waits for the user.
    DefaultPointer();
    db::ShowDbFaults(faults);
    if (built)
        fillGrid();
    return built;
}

void frmEditSvcUseAttached::fillGrid()
{
    controls::SpreadGrid* grid = vasList[0];
    grid->setRedraw(false);
    // The old rows are dropped first, so a rebuild with a different number of rows starts from an
    // empty grid.
    grid->setMaxRows(0);
    grid->setMaxRows(int(annex_.rows.size()));
    int editableRows = 0;
    for (int r = 1; r <= int(annex_.rows.size()); ++r) {
        const AnnexRow& row = annex_.rows[r - 1];
        showRow(r);
        grid->setRowHidden(r, row.hidden);
        // Only the units of a kind row can be moved, within the row's units.
        for (int c : { kColExcess, kColWithin }) {
            grid->setLocked(c, r, !row.editable());
            // A row of 500 units accepts entries from 0 to 500.
            if (row.editable())
                grid->setCellFormat(c, r, CellFormat::integer(0, row.units.wholePart()));
        }
        // Ends up as the number of the last row that is not Over30. If rows 1 to 4 are of other
        // kinds and row 5 is Over30, rows 1 to 4 are coloured. The colour covers the whole block,
        // locked rows included, so it does not by itself show that a cell can be edited.
        if (row.kind != AnnexRowKind::Over30)
            editableRows = r;
    }
    if (editableRows > 0)
        grid->setBlockBackColor({ kColExcess, 1, kColWithin, editableRows }, kEditableBack);
    grid->setRedraw(true);
    // The totals come last because they need the complete rows; this step also brings over_ up to
    // date.
    imNumLitePlanDays->setValue(annex_.shortStayDays);
    sumTotals();
}

// Copies one annex row to the grid and reads nothing back, so it can be called at any time to
// restore what the row really holds.
void frmEditSvcUseAttached::showRow(int r)
{
    controls::SpreadGrid* grid = vasList[0];
    const AnnexRow& row = annex_.rows[r - 1];
    const auto amount = [&](int col, Currency v) { grid->setText(col, r, wholeText(v)); };
    grid->setText(kColPvdNm, r, row.pvdNm);
    grid->setText(kColPvdNo, r, row.pvdNo);
    grid->setText(kColCode, r, row.code);
    grid->setText(kColName, r, row.name);
    grid->setText(kColUnits, r, row.kind == AnnexRowKind::Over30 ? QString() : wholeText(row.units));
    // An Outside row shows the number of its kind row, or "!" if kindRow is not above 0; other
    // rows leave the cell empty.
    grid->setText(kColOutside, r,
        row.kind != AnnexRowKind::Outside
            ? QString()
            : (row.kindRow > 0 ? QString::number(row.kindRow) : QStringLiteral("!")));
    amount(kColExcess, row.excess);
    amount(kColWithin, row.within);
    grid->setNumber(kColPrice, r, row.price);
    // A zero cost and a missing rate appear as blank cells, while the excess, within, benefit and
    // burden columns do show a 0.
    grid->setText(kColCost, r, row.cost.isZero() ? QString() : wholeText(row.cost));
    grid->setText(kColRate, r, row.rate ? wholeText(*row.rate) : QString());
    amount(kColBenefit, row.benefit);
    amount(kColBurdenIns, row.burdenIns);
    amount(kColBurdenExcess, row.burdenExcess);
}

// Recomputes all the totals from the rows instead of adjusting them by a difference, so it gives
// the same result however often it is called. An empty limit counts as 0.
void frmEditSvcUseAttached::sumTotals()
{
    const AnnexTotals t
        = SumAnnexTotals(annex_.rows, annex_.shortStayDays, imNumLiteLimit[0]->value().value_or(Currency()));
    imNumLiteWILmtPts[0]->setValue(t.within);
    imNumLiteWILmtPts[1]->setValue(t.plannedDays);
    // The difference keeps its sign: 1200 units against a limit of 1000 show 200, and 900 units
    // show -100.
    imNumLiteWOLmtPts[0]->setValue(t.within - imNumLiteLimit[0]->value().value_or(Currency()));
    // Planned days may be absent; the sum then counts them as 0 and shows just the past days.
    imNumLiteSumDays->setValue(
        imNumLitePastDays->value().value_or(Currency()) + t.plannedDays.value_or(Currency()));
    QPalette p = imNumLiteWILmtPts[0]->palette();
    p.setColor(QPalette::Text, t.over ? QColor(255, 0, 0) : QColor(0, 0, 0));
    imNumLiteWILmtPts[0]->setPalette(p);
    over_ = t.over;
}

// Acts when a cell leaves edit mode, not when it enters it; the row check keeps the index inside
// annex_.rows.
void frmEditSvcUseAttached::gridEdited(int col, int row, bool editing, bool changeMade)
{
    if (editing || row < 1 || row > int(annex_.rows.size()))
        return;
    AnnexRow& r = annex_.rows[row - 1];
    if (changeMade && (col == kColExcess || col == kColWithin)) {
        // A cell the user emptied counts as 0.
        const Currency v = vasList[0]->number(col, row).value_or(Currency());
        if (col == kColExcess)
            SetAnnexExcess(r, v);
        else
            SetAnnexWithin(r, v);
    }
    // The whole row is written again, even after an edit without a change, so the grid shows what
    // the annex row holds and not the text as typed.
    showRow(row);
    if (col == kColExcess || col == kColWithin)
        sumTotals();
}

// Saves in two stages, the annex first and then the print work. It returns false if the total is
// over the limit, the save is refused or the work fails, and the button handler then leaves the
// dialog open.
bool frmEditSvcUseAttached::RegisterAnnex()
{
    if (over_) {
        // A run without the form gets its answer from the return value alone; no message may stop
        // it here.
        if (!showForm_)
            return false;
        MsgBox(QStringLiteral("支給限度額を超えています"), vbExclamation, QStringLiteral("支給限度額超過"));
        controls::SpreadGrid* grid = vasList[0];
        if (grid->maxRows() > 0) {
            grid->setFocus();
            // The cursor goes to the first row and stays in the "within" column if it was there;
            // from any other column it moves to the "excess" column.
            grid->setActiveCell(grid->activeCol() == kColWithin ? kColWithin : kColExcess, 1);
        }
        return false;
    }
    bool changed = false;
    db::DbFaults faults;
    // source_ carries the stamp read before the build, so the save can tell whether the data has
    // changed since. changed separates that refusal from other failures, whose faults are shown
    // just above the test.
    const bool registered
        = RegisterSvcUseAnnex(svcUseId_, annex_, imNumLiteLimit[0]->value().value_or(Currency()),
            imNumLitePastDays->value().value_or(Currency()), faults, &source_, &changed);
    db::ShowDbFaults(faults);
    if (!registered) {
        // Another PC changed the voucher or the month's lines: the annex
        // built from them again on Yes, the user's entries kept on No.
        if (changed && db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
            buildAnnex();
        // False is returned after a successful rebuild too: the new figures are not saved until
        // registration is requested again.
        return false;
    }
    // Without the form the registration alone decides the result. With it, the work for rpType_
    // must be created as well, which happens only after the annex has been registered.
    return !showForm_ || db::ShowingDbFaults([&](db::DbFaults& workFaults) {
        return CreateSvcUseWork(svcUseId_, rpType_, workFaults);
    });
}

void frmEditSvcUseAttached::closeEvent(QCloseEvent* e)
{
    // The question is asked only for an unregistered annex in form mode; answering No cancels the
    // close and keeps the entries.
    if (!registered_ && showForm_
        && MsgBox(QStringLiteral("データを登録せずに閉じてよろしいですか？"), vbQuestion | vbYesNo) == vbNo) {
        e->ignore();
        return;
    }
    e->accept();
    // Ends the exec() loop with a result that matches registered_; CreateAttachedList returns the
    // member itself and does not look at this code.
    done(registered_ ? Accepted : Rejected);
}

} // namespace tvn::schedule

#include "moc_frmEditSvcUseAttached.cpp"
