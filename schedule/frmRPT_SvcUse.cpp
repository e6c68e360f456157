/*
 * Runs the print dialog for a patient's monthly service voucher, from loading the form data to
 * previewing the pages, and hands back the outcome as an id. The data lives in form_: showForm
 * writes it to the widgets and readFields takes typed values back, while the choice handlers go
 * through applyChange, which does both around a change. showing_ silences the handlers that would
 * alter form_ or mark a change during a refill, and changed_ decides whether the next print builds
 * a new voucher or reuses builtId_. ExecPrint owns the whole run: it prepares the lines, calls
 * setupMode before showForm, and removes superseded data once the dialog has closed.
 */
#include "schedule/frmRPT_SvcUse.h"

#include "common/Wareki.h"
#include "common/WindowUi.h"
#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/Era.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleTables.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUsePageRun.h"
#include "svccode/SvcCdFault.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvn::schedule {

using controls::ImNumber;
using controls::VbComboBox;
using controls::VbOptionButton;

namespace {

// After a build that made no voucher: a failed write first says so, with
// why, then the reason the voucher was not made.
void showBuildFailure(qint32 builtId, const db::DbFault& fault)
{
    // For this code the reason is in the fault itself, so its message takes the place of the
    // problem text and the return prevents a second box.
    if (builtId == kSvcUseFormFault) {
        win::MsgBox(QStringLiteral("利用票が作成できませんでした。\r\n") + fault.message, win::vbCritical);
        return;
    }
    if (builtId == kSvcUseWriteFailed)
        win::MsgBox(QStringLiteral("提供票データの書き込みに失敗しました\n") + fault.message,
            win::vbExclamation | win::vbOKCancel);
    win::MsgBox(QStringLiteral("利用票が作成できませんでした。\r\n") + SvcUseBuildProblemText(builtId),
        win::vbCritical);
}

QLabel* rptLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

ImNumber* rptNumber(QWidget* parent, const char* name, qint64 max, int width)
{
    auto* n = new ImNumber(parent);
    n->setObjectName(QString::fromLatin1(name));
    // The lower bound is a default Currency, which is zero, so these fields take no negative
    // values; a month field created with max 12 accepts 0 to 12.
    n->setRange(Currency(), Currency::fromInt(max));
    n->setAlignment(Qt::AlignRight);
    n->setFixedWidth(width);
    return n;
}

VbComboBox* rptCombo(QWidget* parent, const char* name)
{
    auto* c = new VbComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Option buttons name_0, name_1 ... of array, one per caption, in a row of parent.
void addOptionRow(controls::ControlArray<VbOptionButton>& array, QWidget* parent, QHBoxLayout* row,
    const char* name, const QStringList& captions)
{
    // The loop index serves as object name suffix, array key and click argument alike, so the
    // order of the captions fixes what an index means. For optPlanner the second caption becomes
    // optPlanner_1 and reports 1 to optPlanner_Click.
    for (int i = 0; i < captions.size(); ++i) {
        auto* o = new VbOptionButton(captions[i], parent);
        o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        array.add(i, o);
        row->addWidget(o);
    }
}

void fillLevels(VbComboBox* combo)
{
    // Items keep the order of SvcUseLevels, because form_.levelIndex and form_.newLevelIndex are
    // used directly as list positions. The code travels along as item data.
    for (const SvcUseLevel& level : SvcUseLevels())
        combo->addItem(level.name, level.code);
}

// The era year of a date ("e"), or nothing.
std::optional<Currency> periodEraYear(const std::optional<QDate>& d)
{
    // An era year of 0 counts as no year, so the field is left empty instead of showing 0.
    if (!d || tvn::eraYear(*d) == 0)
        return std::nullopt;
    return Currency::fromInt(tvn::eraYear(*d));
}

std::optional<Currency> periodMonth(const std::optional<QDate>& d)
{
    if (!d)
        return std::nullopt;
    return Currency::fromInt(d->month());
}

// The eras a limit period can fall in (long-term-care insurance began in
// 平成): their names, oldest first.
void fillEras(VbComboBox* combo)
{
    // 1989-01-08 is the first day of 平成, so 昭和 and older eras are left out, while 平成 itself passes
    // the comparison because it is inclusive.
    for (const tvn::Era& era : tvn::eras())
        if (era.firstDay >= QDate(1989, 1, 8))
            combo->addItem(era.name);
}

// The era shown for a date of the period: the date's own, else the voucher
// month's.
void showEra(VbComboBox* combo, const std::optional<QDate>& d, const QDate& month)
{
    // With no date the month decides: a voucher for April 2020 shows 令和 beside an empty year, so a
    // year typed there is read in that era. An era that fillEras left out is not found in the list
    // and leaves the combo without a selection.
    const tvn::Era* era = tvn::eraOf(d.value_or(month));
    combo->setListIndex(era ? combo->findText(era->name) : -1);
}

// The date of an era year and month typed into the period fields, read in
// the era shown beside the year.
std::optional<QDate> periodDate(const VbComboBox* era, const ImNumber* year, const ImNumber* month)
{
    const tvn::Era* shown = tvn::findEra(era->currentText());
    // An incomplete entry yields no date at all instead of a partial one. A complete entry gives
    // the first of the month: 令和, 2 and 4 become 2020-04-01. This holds for the end of the period
    // too, so its day carries no meaning.
    if (!shown || year->isNull() || month->isNull())
        return std::nullopt;
    return tvn::fromEra(*shown, int(year->intValue()), int(month->intValue()), 1);
}

} // namespace

// Creates all widgets and the layout first and connects the signals last, so initial values set on
// the way, such as the preselected optRpt button, run no handler. The data is not loaded here;
// ExecPrint fills form_ and then calls setupMode and showForm.
frmRPT_SvcUse::frmRPT_SvcUse(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRPT_SvcUse"));
    setWindowTitle(QStringLiteral("サービス提供票印刷"));
    setFont(ScreenFont(9));
    QFont bold = ScreenFont(11.25);
    bold.setBold(true);

    lblTitle = rptLabel(QString(), this, "lblTitle");
    lblTitle->setFont(bold);

    Label3 = rptLabel(QStringLiteral("居宅サービス作成者"), this, "Label3");
    auto* plannerBox = new QWidget(this);
    auto* plannerRow = new QHBoxLayout(plannerBox);
    plannerRow->setContentsMargins(0, 0, 0, 0);
    addOptionRow(optPlanner, plannerBox, plannerRow, "optPlanner",
        { QStringLiteral("居宅支援事業者"), QStringLiteral("被保険者"), QStringLiteral("予防支援事業者") });
    plannerRow->addStretch();

    cboPvdNo = rptCombo(this, "cboPvdNo");
    cboPvdNo->setMinimumWidth(110);
    cboPvdNm = rptCombo(this, "cboPvdNm");
    cboPvdNm->setMinimumWidth(230);
    cboManNm = rptCombo(this, "cboManNm");
    cboManNm->setMinimumWidth(160);

    imDateCreate = new controls::ImDate(this);
    imDateCreate->setObjectName(QStringLiteral("imDateCreate"));
    imDateCreate->setFormat(QStringLiteral("ggge年m月d日"));
    imDateReported = new controls::ImDate(this);
    imDateReported->setObjectName(QStringLiteral("imDateReported"));
    imDateReported->setFormat(QStringLiteral("ggge年m月d日"));
    Label4 = rptLabel(QStringLiteral("（被保険者自己作成の場合のみ）"), this, "Label4");

    cboNursStat = rptCombo(this, "cboNursStat");
    fillLevels(cboNursStat);
    txtNursStat = new QLineEdit(this);
    txtNursStat->setObjectName(QStringLiteral("txtNursStat"));
    txtNursStat->setReadOnly(true);
    // The read-only twins of the level combos stay hidden, yet showForm keeps their text in step
    // with the combos.
    txtNursStat->hide();
    cboNursStatNew = rptCombo(this, "cboNursStatNew");
    fillLevels(cboNursStatNew);
    txtNursStatNew = new QLineEdit(this);
    txtNursStatNew->setObjectName(QStringLiteral("txtNursStatNew"));
    txtNursStatNew->setReadOnly(true);
    txtNursStatNew->hide();

    imNumLiteLimit1 = rptNumber(this, "imNumLiteLimit1", 999999, 70);
    imNumLiteLimit1->setThousandsSeparator(true);
    cboEraS = rptCombo(this, "cboEraS");
    fillEras(cboEraS);
    cboEraE = rptCombo(this, "cboEraE");
    fillEras(cboEraE);
    imNumLiteLimit1YS = rptNumber(this, "imNumLiteLimit1YS", 99, 30);
    imNumLiteLimit1MS = rptNumber(this, "imNumLiteLimit1MS", 12, 30);
    imNumLiteLimit1YE = rptNumber(this, "imNumLiteLimit1YE", 99, 30);
    imNumLiteLimit1ME = rptNumber(this, "imNumLiteLimit1ME", 12, 30);
    imNumLitePastDays = rptNumber(this, "imNumLitePastDays", 999, 40);
    // Hidden, but still part of the data flow: showForm fills it from form_.pastShortStayDays and
    // readFields writes it back, so dropping one side alone would lose the loaded day count.
    imNumLitePastDays->hide();

    chkKohi = new controls::VbCheckBox(QStringLiteral("公費も含めた給付率で別表を作成(&E)"), this);
    chkKohi->setObjectName(QStringLiteral("chkKohi"));
    chkKohi->hide();
    fraRptType = new QGroupBox(QStringLiteral("帳票種別選択"), this);
    fraRptType->setObjectName(QStringLiteral("fraRptType"));
    auto* typeRow = new QHBoxLayout(fraRptType);
    addOptionRow(optRptType, fraRptType, typeRow, "optRptType",
        { QStringLiteral("利用票"), QStringLiteral("提供票") });
    optRptType[0]->hide();
    fraRptType->hide();
    fraRpt = new QGroupBox(QStringLiteral("印刷する帳票の選択"), this);
    fraRpt->setObjectName(QStringLiteral("fraRpt"));
    auto* rptRow = new QHBoxLayout(fraRpt);
    addOptionRow(optRpt, fraRpt, rptRow, "optRpt",
        { QStringLiteral("利用票・別表"), QStringLiteral("利用票"), QStringLiteral("別表") });
    optRpt[0]->hide();
    optRpt[2]->hide();
    // The buttons of this hidden group still steer the print, since cmdPrint_Click reads their
    // values. The first one is the starting choice, voucher with annex, and it stands unless
    // setupMode selects another.
    optRpt[0]->setValue(true);
    fraRpt->hide();

    cmdPrint = new QPushButton(QStringLiteral("印刷(&P)"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setFont(bold);
    cmdPrint->setDefault(true);
    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setFont(bold);
    // Keeps the close button from becoming the default button when it gets the focus, so Enter
    // stays with cmdPrint.
    cmdClose->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(plannerBox, 0, 1, 1, 3);
    grid->addWidget(rptLabel(QStringLiteral("居宅介護支援事業者"), this), 1, 0);
    auto* officeRow = new QHBoxLayout;
    officeRow->addWidget(cboPvdNo);
    officeRow->addWidget(cboPvdNm, 1);
    grid->addLayout(officeRow, 1, 1, 1, 3);
    grid->addWidget(rptLabel(QStringLiteral("担当者名"), this), 2, 0);
    grid->addWidget(cboManNm, 2, 1);
    grid->addWidget(rptLabel(QStringLiteral("作成年月日"), this), 2, 2);
    grid->addWidget(imDateCreate, 2, 3);
    grid->addWidget(rptLabel(QStringLiteral("届出年月日"), this), 3, 0);
    auto* reportedRow = new QHBoxLayout;
    reportedRow->addWidget(imDateReported);
    reportedRow->addWidget(Label4);
    reportedRow->addStretch();
    grid->addLayout(reportedRow, 3, 1, 1, 3);
    grid->addWidget(rptLabel(QStringLiteral("要介護状態区分"), this), 4, 0);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(cboNursStat);
    levelRow->addWidget(rptLabel(QStringLiteral("→"), this));
    levelRow->addWidget(cboNursStatNew);
    levelRow->addStretch();
    grid->addLayout(levelRow, 4, 1, 1, 3);
    grid->addWidget(rptLabel(QStringLiteral("区分支給限度基準額"), this), 5, 0);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(imNumLiteLimit1);
    limitRow->addWidget(rptLabel(QStringLiteral("単位"), this, "Label5_2"));
    limitRow->addSpacing(16);
    limitRow->addWidget(rptLabel(QStringLiteral("限度額適用期間"), this, "Label2"));
    limitRow->addWidget(cboEraS);
    limitRow->addWidget(imNumLiteLimit1YS);
    limitRow->addWidget(rptLabel(QStringLiteral("年"), this));
    limitRow->addWidget(imNumLiteLimit1MS);
    limitRow->addWidget(rptLabel(QStringLiteral("月 ～"), this));
    limitRow->addWidget(cboEraE);
    limitRow->addWidget(imNumLiteLimit1YE);
    limitRow->addWidget(rptLabel(QStringLiteral("年"), this));
    limitRow->addWidget(imNumLiteLimit1ME);
    limitRow->addWidget(rptLabel(QStringLiteral("月"), this));
    limitRow->addStretch();
    grid->addLayout(limitRow, 5, 1, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);

    auto* v = new QVBoxLayout(this);
    v->addWidget(lblTitle);
    v->addLayout(grid);
    v->addStretch();
    v->addLayout(buttons);
    // 8730 x 4065 twips, or what the fonts of this machine need.
    setFixedSize(sizeHint().expandedTo(QSize(582, 271)));

    optPlanner.connect(&VbOptionButton::click, this, [this](int i) { optPlanner_Click(i); });
    // Number and name combos list the same offices in the same order, so either one can pass its
    // index to the same handler, and the refill that follows brings the other into line.
    connect(cboPvdNo, &VbComboBox::click, this, [this] { cboPvdNo_Click(cboPvdNo->currentIndex()); });
    connect(cboPvdNm, &VbComboBox::click, this, [this] { cboPvdNo_Click(cboPvdNm->currentIndex()); });
    connect(cboManNm, &VbComboBox::click, this, [this] {
        if (showing_)
            return;
        // Only the index is stored, without a refill through applyChange, as the combo already
        // shows the choice. The early return matters because refilling the combo in showForm must
        // not write a passing index into form_.
        form_.managerIndex = cboManNm->currentIndex();
        markChanged();
    });
    connect(cboNursStat, &VbComboBox::click, this, [this] { cboNursStat_Click(); });
    connect(cboNursStatNew, &VbComboBox::click, this, [this] {
        if (showing_)
            return;
        form_.newLevelIndex = cboNursStatNew->currentIndex();
        txtNursStatNew->setText(cboNursStatNew->currentText());
        markChanged();
    });
    // Typing only marks the form as changed; the values reach form_ later, when readFields runs. A
    // new input field has to be added here as well as in readFields, or editing it would not lead
    // to a new voucher.
    for (controls::InputField* f :
        std::initializer_list<controls::InputField*> { imDateCreate, imDateReported, imNumLiteLimit1,
            imNumLiteLimit1YS, imNumLiteLimit1MS, imNumLiteLimit1YE, imNumLiteLimit1ME, imNumLitePastDays })
        connect(f, &controls::InputField::changed, this, [this] { markChanged(); });
    connect(chkKohi, &controls::VbCheckBox::click, this, [this] { markChanged(); });
    for (VbComboBox* era : { cboEraS, cboEraE })
        connect(era, &VbComboBox::click, this, [this] { markChanged(); });
    optRptType.connect(&VbOptionButton::click, this, [this](int i) { optRptType_Click(i); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

qint32 frmRPT_SvcUse::ExecPrint(QWidget* frm, qint32 PatID, const QDate& YM, const QString& TempFlg,
    const QString& Sc_Main_WndCls, bool ShowForm, bool ForceCreateNew)
{
    // Any day of the month may be passed in: 2024-05-17 becomes 2024-05-01, the form in which the
    // month is used from here on.
    const QDate month(YM.year(), YM.month(), 1);
    // Without the form no dialog is created; the silent run does the work, and the faults it
    // collects go through ShowingDbFaults.
    if (!ShowForm)
        return db::ShowingDbFaults([&](db::DbFaults& faults) {
            return ExecSvcUseSilent(PatID, month, TempFlg, ForceCreateNew, faults);
        });

    const bool results = Sc_Main_WndCls == kModeResult;
    // The marker tells apart the rows this run works on: a results voucher has its own flag,
    // otherwise the caller's flag is used. It is needed again after the dialog closes, to decide
    // on the cleanup.
    const QString marker = results ? kFlagResultVoucher : TempFlg;
    HourglassPointer();
    // Looked up before the dialog can build anything, so it names a voucher that was there
    // beforehand; FinishSvcUseExec later weighs it against the ones built here.
    const qint32 found = FindSvcUseId(PatID, month, true);
    frmRPT_SvcUse dlg(frm);
    dlg.tempFlg_ = TempFlg;
    dlg.form_ = LoadSvcUseForm(PatID, month, marker, results);
    if (dlg.form_.pastDaysFault)
        win::MsgBox(QStringLiteral("前月までに利用した日数が取得できませんでした\r\n")
                + dlg.form_.pastDaysFault->message,
            win::vbCritical | win::vbOKCancel);
    svccode::SvcCdFaults faults;
    const QString error = PrepareSvcUseLines(PatID, month, TempFlg, results, &faults);
    DefaultPointer();
    // Service-code faults are only reported and the run goes on, whereas a write error ends it
    // with 0 before the dialog appears.
    svccode::ShowSvcCdFaults(faults);
    if (!error.isEmpty()) {
        win::MsgBox(QStringLiteral("データベースへの書き込みに失敗しました\r\n") + error, win::vbCritical);
        return 0;
    }
    // setupMode has to come first, because showForm composes the title from the enabled state of
    // the optRptType buttons.
    dlg.setupMode();
    dlg.showForm();
    // Set after the filling so that the first print builds a voucher even if the user edits
    // nothing.
    dlg.changed_ = true;
    dlg.exec();

    // The form's Unload: the schedule's print copy is not kept.
    // A failure of the deletion is shown; the next copy deletes it first.
    if (marker == kFlagVoucherCopy)
        db::ShowingDbFaults([&](db::DbFaults& faults) {
            static_cast<void>(DeleteTempSvcPlan(
                { PatID, month.year(), month.month(), kModePlan }, kFlagVoucherCopy, faults));
        });
    // Each press of the print button may have built another voucher, so the full list goes in
    // along with the last id. The answer holds the id to return and the vouchers to delete.
    const SvcUseExecEnd end
        = FinishSvcUseExec(found, dlg.builtId_, dlg.builtIds_, marker, true, dlg.form_.ownOffice());
    // Each deletion reports its own faults, and the result handed to the caller does not depend on
    // whether the deletions worked.
    for (qint32 id : end.deleteIds)
        db::ShowingDbFaults([&](db::DbFaults& faults) { return DelSvcUse(id, faults); });
    return end.result;
}

// Sets which choices the mode allows. Results mode is limited to the voucher without its annex;
// plan mode opens all three contents and leaves the current selection alone.
void frmRPT_SvcUse::setupMode()
{
    // Changing the box from code must not reach its click handler, which would count it as an edit
    // by the user.
    const QSignalBlocker block(chkKohi);
    if (form_.resultsMode) {
        optRpt[0]->setEnabled(false);
        optRpt[2]->setEnabled(false);
        optRpt[1]->setValue(true);
        chkKohi->setValue(0);
        chkKohi->setEnabled(false);
    } else {
        for (int i : optRpt.indexes())
            optRpt[i]->setEnabled(true);
        chkKohi->setEnabled(true);
    }
    // Every print is a provision voucher.
    optRptType[0]->setEnabled(false);
    // cmdPrint_Click takes the kind from this pair, so the selection makes it "P" even though the
    // buttons are hidden.
    optRptType[1]->setValue(true);
    setWindowTitle(QStringLiteral("サービス提供票印刷"));
}

// Rewrites every field from form_, so typed values that readFields has not yet collected are lost.
// Must be called again after form_ changes in a way that affects other fields.
void frmRPT_SvcUse::showForm()
{
    showing_ = true;
    // The office choice switches two sets of fields against each other: with it the office and
    // manager combos are open and the report date is locked; without it the combos lose their
    // selection and the report date opens.
    const bool office = form_.officeOption();
    optPlanner[form_.planner]->setValue(true);

    cboPvdNo->clear();
    cboPvdNm->clear();
    for (const SvcUseOffice& o : form_.offices) {
        cboPvdNo->addItem(o.no, o.selfFlg);
        cboPvdNm->addItem(o.nm);
    }
    cboPvdNo->setListIndex(office ? form_.officeIndex : -1);
    cboPvdNm->setListIndex(office ? form_.officeIndex : -1);
    cboManNm->clear();
    cboManNm->addItems(form_.managers);
    cboManNm->setListIndex(office ? form_.managerIndex : -1);
    for (QWidget* w : std::initializer_list<QWidget*> { cboPvdNo, cboPvdNm, cboManNm })
        w->setEnabled(office);
    imDateReported->setEnabled(!office);

    imDateCreate->setDate(form_.createDate);
    imDateReported->setDate(form_.reportedDate);

    cboNursStat->setListIndex(form_.levelIndex);
    txtNursStat->setText(cboNursStat->currentText());
    cboNursStatNew->setListIndex(form_.newLevelIndex);
    // The text for the new level stays empty unless a change day is known, and that day then
    // appears as the tooltip of the combo.
    txtNursStatNew->setText(form_.changeDay ? cboNursStatNew->currentText() : QString());
    cboNursStatNew->setToolTip(
        form_.changeDay ? FormatWareki(*form_.changeDay, QStringLiteral("ggge年m月d日")) : QString());

    imNumLiteLimit1->setValue(form_.limit);
    showEra(cboEraS, form_.limitFrom, form_.month);
    showEra(cboEraE, form_.limitTo, form_.month);
    imNumLiteLimit1YS->setValue(periodEraYear(form_.limitFrom));
    imNumLiteLimit1MS->setValue(periodMonth(form_.limitFrom));
    imNumLiteLimit1YE->setValue(periodEraYear(form_.limitTo));
    imNumLiteLimit1ME->setValue(periodMonth(form_.limitTo));
    imNumLitePastDays->setValue(form_.pastShortStayDays);

    lblTitle->setText(
        SvcUseTitle(form_.patNm, form_.month, optRptType[0]->isEnabled(), optRptType[1]->isEnabled()));
    showing_ = false;
}

// Copies the typed values into form_. Choices made in combos and option buttons are not read here,
// apart from the two eras, because their handlers store them at once.
void frmRPT_SvcUse::readFields()
{
    for (controls::InputField* f :
        std::initializer_list<controls::InputField*> { imDateCreate, imDateReported, imNumLiteLimit1,
            imNumLiteLimit1YS, imNumLiteLimit1MS, imNumLiteLimit1YE, imNumLiteLimit1ME, imNumLitePastDays })
        f->commit();
    form_.createDate = imDateCreate->date();
    // A report date belongs only to a plan without an office, so one left over in the locked field
    // is dropped here.
    form_.reportedDate = form_.officeOption() ? std::nullopt : imDateReported->date();
    form_.limit = imNumLiteLimit1->intValue();
    form_.limitFrom = periodDate(cboEraS, imNumLiteLimit1YS, imNumLiteLimit1MS);
    form_.limitTo = periodDate(cboEraE, imNumLiteLimit1YE, imNumLiteLimit1ME);
    form_.pastShortStayDays = imNumLitePastDays->intValue();
}

void frmRPT_SvcUse::markChanged()
{
    if (!showing_)
        changed_ = true;
}

// Common path for choices that affect other fields. Typed values are saved before the change
// because showForm overwrites the widgets, and the mark comes last because markChanged does
// nothing while showing_ is set. Clicks raised by the refill end at the first test, which stops
// the handlers from calling each other in a circle.
void frmRPT_SvcUse::applyChange(const std::function<void()>& change)
{
    if (showing_)
        return;
    readFields();
    change();
    showForm();
    markChanged();
}

void frmRPT_SvcUse::optPlanner_Click(int index)
{
    applyChange([&] { ChooseSvcUsePlanner(form_, index); });
}

void frmRPT_SvcUse::cboPvdNo_Click(int index)
{
    applyChange([&] { ChooseSvcUseOffice(form_, index); });
}

void frmRPT_SvcUse::cboNursStat_Click()
{
    // The index is read from the combo inside the change, before showForm sets the combo again
    // from form_.levelIndex.
    applyChange([&] { ChooseSvcUseLevel(form_, cboNursStat->currentIndex()); });
}

void frmRPT_SvcUse::optRptType_Click(int index)
{
    // The content captions follow the chosen kind: index 1 gives "提供票・別表" and "提供票". Only captions
    // change, so the voucher need not be rebuilt.
    const QString kind = optRptType[index]->text();
    optRpt[0]->setText(kind + QStringLiteral("・別表"));
    optRpt[1]->setText(kind);
}

// Builds the voucher if needed, lays its pages and previews them. The dialog stays open
// afterwards, so the user can edit and print again.
void frmRPT_SvcUse::cmdPrint_Click()
{
    // Comes before the test of changed_, so that an edit reported while the fields are committed
    // still leads to a new build.
    readFields();
    tvn::acrA4_Base_Yoko container;
    container.run();
    // Drops whatever pages the run of the base report produced, so the preview holds only those
    // added by LaySvcUsePages.
    container.pages().clear();
    // A second print without edits skips the build and lays the voucher of builtId_ again.
    if (changed_) {
        HourglassPointer();
        db::DbFault fault;
        builtId_ = CreateSvcUse(form_, &fault);
        DefaultPointer();
        if (builtId_ <= 0)
            showBuildFailure(builtId_, fault);
        // Successful ids are collected over the life of the dialog, since builtId_ keeps only the
        // latest and the earlier ones would be unknown to the cleanup in ExecPrint.
        if (builtId_ > 0)
            builtIds_.push_back(builtId_);
        if (builtId_ == kSvcUseNoCareService)
            return;
        changed_ = false;
    }
    if (builtId_ <= 0) {
        // After a failed build there is nothing to lay out, and the flag goes back up so that the
        // next press tries the build again.
        changed_ = true;
        return;
    }
    SvcUsePrintJob job;
    job.svcUseId = builtId_;
    job.kind = optRptType[0]->value() ? QStringLiteral("U") : QStringLiteral("P");
    // The third button needs no test: when neither of the other two is selected, voucher and annex
    // are printed together. In results mode setupMode has selected button 1, which gives
    // VoucherOnly.
    job.content = optRpt[1]->value() ? SvcUseContent::VoucherOnly
        : optRpt[2]->value()         ? SvcUseContent::AnnexOnly
                                     : SvcUseContent::VoucherAndAnnex;
    job.month = form_.month;
    job.tempFlg = tempFlg_;
    QString fault;
    db::DbFaults faults;
    bool laid = false;
    {
        // The print copies and the designs on one session, which ends with
        // the layout: the preview holds only the pages.
        const db::DbSession session = db::DbSession::Main();
        // A failed connection is added to the same fault list as layout errors, with laid left
        // false, so both are shown in one place below.
        if (session.ok())
            laid = LaySvcUsePages(container, session.db(), job, faults, &fault);
        else
            faults.push_back(
                { 0, QStringLiteral("データベースに接続できません。\r\n") + session.fault().message,
                    win::vbOKOnly, QStringLiteral("メッセージ") });
    }
    // Shown only after the block has ended the session, so an open message box does not hold it.
    // Faults alone do not stop the preview; that depends on laid.
    db::ShowDbFaults(faults);
    if (!fault.isEmpty())
        win::MsgBox(fault, win::vbExclamation);
    // Here changed_ is already false and builtId_ valid, so another press repeats only the layout
    // and creates no further voucher.
    if (!laid)
        return;
    container.documentName = SvcUseDocumentName(job, form_.patNm);
    report::showPreview(container, this, true);
}

} // namespace tvn::schedule

#include "moc_frmRPT_SvcUse.cpp"
