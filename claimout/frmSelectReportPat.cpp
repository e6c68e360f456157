/*
 * Lists the patients who have a document of the chosen type for a month, and prints the marked
 * rows or writes their claim CSV. cmdSearch_Click fills vasList, which then serves as the data
 * store: the runs read patient, month and mark back from its cells. reportType_, csvMode_ and
 * settings_ decide which columns, buttons and run apply. A print run goes through startRun, a
 * builder and a preview, and then either confirms its history or puts the old states and texts
 * back. cmdJob_Click empties the print queue before it starts a run.
 */
#include "claimout/frmSelectReportPat.h"

#include "claimout/CsvInvoice.h"
#include "claimout/InsdBillRun.h"
#include "claimout/InvoicePrint.h"
#include "claimout/MedReceiptPageRun.h"
#include "claimout/MedStatementPageRun.h"
#include "claimout/NibWork.h"
#include "claimout/PrintQueue.h"
#include "claimout/StatementPrint.h"
#include "claimout/frmCSVwrite.h"
#include "claimout/frmInsdBill.h"
#include "claimout/rptInsdBill.h"
#include "claims/ClaimChooser.h"
#include "common/Wareki.h"
#include "common/WindowUi.h"
#include "common/acrA4_Base.h"
#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "masters/PatList.h"
#include "medical/rptF10.h"
#include "medical/rptF9.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tvn::claimout {

using namespace tvn::win;

namespace {
// A QPointer turns null when the dialog deletes itself on closing, so instance() builds a new one
// instead of returning a dead pointer.
QPointer<frmSelectReportPat> sharedInstance;

const QString kMonthPattern = QStringLiteral("gge年mm月");
}

// The function members start as the real implementations and the runs call through them, so a
// caller can put another function in their place without touching the run code. The controls must
// exist before anything below them runs, since the fill methods write straight into them.
frmSelectReportPat::frmSelectReportPat(QWidget* parent)
    : QDialog(
        parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , nibBuilder(ConvNPB2R_NIB)
    , openClaimChooser(claims::OpenClaimChooser)
    , invoiceTotals(InvoiceTotalsOfQueue)
    , askInsdBillOptions(frmInsdBill::Ask)
{
    setObjectName(QStringLiteral("frmSelectReportPat"));
    setWindowTitle(QStringLiteral("印刷・修正帳票選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));
    buildControls();

    fillRptTypes();
    fillInsurers();
    setChosenMonth(InitialHubMonth(DateTime::today().date()));
    vasList->setMaxRows(0);
    chkDivideRyoushuushoSeikyuusho->setChecked(db::LoadSeikyuuRyoushuuBetu());
    // Needed although the check box's toggled signal also fills this list: setChecked(false) on a
    // box that is still unchecked emits nothing, and the list would stay empty.
    fillHidukeMode();
    setCSVMode(false);
    updateButtons(false);
    DefaultPointer();
}

frmSelectReportPat::~frmSelectReportPat() = default;

frmSelectReportPat* frmSelectReportPat::instance()
{
    // Created without a parent or another owner: WA_DeleteOnClose frees it, so callers must not
    // delete it or keep the plain pointer after it is closed.
    if (!sharedInstance)
        sharedInstance = new frmSelectReportPat;
    return sharedInstance;
}

void frmSelectReportPat::buildControls()
{
    frame1 = new QGroupBox(QStringLiteral("抽出条件"), this);
    frame1->setObjectName(QStringLiteral("frame1"));
    cboEra = new QComboBox(frame1);
    cboEra->setObjectName(QStringLiteral("cboEra"));
    // Eras that began before 8 January 1989, the first day of Heisei, are not offered. showMonth
    // must therefore cope with an era that has no entry here.
    for (const Era& era : eras())
        if (era.firstDay >= QDate(1989, 1, 8))
            cboEra->addItem(era.name);
    for (int i = 0; i < 2; ++i) {
        auto* n = new controls::ImNumLite(frame1);
        n->setObjectName(QStringLiteral("imNumLiteYM_%1").arg(i));
        n->setSpin(Currency::fromInt(1), i == 1);
        n->setAlignment(Qt::AlignRight);
        n->setFixedWidth(i == 0 ? 48 : 40);
        imNumLiteYM.add(i, n);
    }
    imNumLiteYM[0]->setRange(Currency::fromInt(1), Currency::fromInt(99));
    imNumLiteYM[1]->setRange(Currency::fromInt(1), Currency::fromInt(12));
    connect(imNumLiteYM[1], &controls::ImNumber::stepRequested, this,
        [this](int direction) { monthStepRequested(direction); });
    connect(imNumLiteYM[0], &controls::ImNumber::stepRequested, this,
        [this](int direction) { yearStepRequested(direction); });
    Label1 = new QLabel(QStringLiteral("月度"), frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    chkNotYet = new QCheckBox(QStringLiteral("未出力の利用者だけを表示(&N)"), frame1);
    chkNotYet->setObjectName(QStringLiteral("chkNotYet"));
    chkNotYet->setChecked(true);
    // The limit is in bytes, not characters, so a double-byte text reaches it sooner than its
    // length suggests.
    const auto textBox = [this](const char* name, const QString& caption, int bytes) {
        auto* t = new controls::ImText(frame1);
        t->setObjectName(QString::fromLatin1(name));
        t->setCaption(caption);
        t->setMaxBytes(bytes);
        return t;
    };
    imTextPatCd = textBox("imTextPatCd", QStringLiteral("利用者コード:"), 20);
    imTextFurigana = textBox("imTextFurigana", QStringLiteral("利用者ふりがな:"), 60);
    imTextInsrNo = textBox("imTextInsrNo", QStringLiteral("保険者番号:"), 8);
    imTextInsdNo = textBox("imTextInsdNo", QStringLiteral("被保険者番号:"), 20);
    cboInsr = new QComboBox(frame1);
    cboInsr->setObjectName(QStringLiteral("cboInsr"));
    cboInsr->setMinimumContentsLength(14);
    cmdSearch = new QPushButton(QStringLiteral("検索(&S)"), frame1);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // In a QDialog the Enter key presses an auto-default button. With that switched off here and
    // on the job buttons, Enter in a filter box only runs the search connected to returnPressed.
    cmdSearch->setAutoDefault(false);

    imContainer3DCautionForPM = new QFrame(frame1);
    imContainer3DCautionForPM->setObjectName(QStringLiteral("imContainer3DCautionForPM"));
    imContainer3DCautionForPM->setFrameShape(QFrame::StyledPanel);
    lblCautionForPM = new QLabel(QStringLiteral("給付管理票を訂正される場合はサービス予定を変更してください"),
        imContainer3DCautionForPM);
    lblCautionForPM->setObjectName(QStringLiteral("lblCautionForPM"));
    lblCautionForPM->setStyleSheet(QStringLiteral("color: red;"));
    auto* caution = new QHBoxLayout(imContainer3DCautionForPM);
    caution->setContentsMargins(6, 2, 6, 2);
    caution->addWidget(lblCautionForPM);
    imContainer3DCautionForPM->hide();

    auto* month = new QHBoxLayout;
    month->addWidget(new QLabel(QStringLiteral("対象年月:"), frame1));
    month->addWidget(cboEra);
    month->addWidget(imNumLiteYM[0]);
    month->addWidget(new QLabel(QStringLiteral("年"), frame1));
    month->addWidget(imNumLiteYM[1]);
    month->addWidget(Label1);
    month->addSpacing(24);
    month->addWidget(chkNotYet);
    month->addStretch(1);
    month->addWidget(imContainer3DCautionForPM);
    auto* filters = new QGridLayout;
    filters->addWidget(imTextPatCd, 0, 0);
    filters->addWidget(imTextFurigana, 0, 1);
    filters->addWidget(imTextInsdNo, 0, 2);
    filters->addWidget(imTextInsrNo, 1, 0);
    filters->addWidget(cboInsr, 1, 1);
    filters->addWidget(cmdSearch, 1, 3);
    filters->setColumnStretch(0, 2);
    filters->setColumnStretch(1, 3);
    filters->setColumnStretch(2, 2);
    auto* frame = new QVBoxLayout(frame1);
    frame->addLayout(month);
    frame->addLayout(filters);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(kColCount);
    const QStringList headers { QStringLiteral("PatID"), QStringLiteral("印刷"), QStringLiteral("選択"),
        QStringLiteral("利用者ID"), QStringLiteral("被保険者番号"), QStringLiteral("氏名"),
        QStringLiteral("フリガナ"), QStringLiteral("保険者名"), QStringLiteral("年月度"),
        QStringLiteral("区分"), QStringLiteral("年月") };
    // Grid columns count from 1 and the header list from 0. Only the mark column can be edited; 区分
    // is locked here as well and opened cell by cell in cmdSearch_Click when it applies.
    for (int c = 1; c <= kColCount; ++c) {
        vasList->setColumnHeader(c, headers[c - 1]);
        vasList->setColumnLocked(c, c != kColMark);
    }
    vasList->setColumnFormat(kColMark, controls::CellFormat::check());
    vasList->setColumnFormat(kColKubun,
        controls::CellFormat::list(
            { QStringLiteral("新規"), QStringLiteral("修正"), QStringLiteral("取消") }));
    const double widths[] = { 0, 6, 5, 10, 13, 20, 24, 22, 12, 7, 0 };
    for (int c = 1; c <= kColCount; ++c)
        vasList->setColumnWidthChars(c, widths[c - 1]);
    vasList->setColumnHidden(kColPatId, true);
    vasList->setColumnHidden(kColMonth, true);
    vasList->setProtected(true);
    vasList->setMinimumSize(900, 330);

    // The index given here is the one cmdJob_Click switches on and updateButtons enables by, so it
    // must not change with the button's place in the row. Buttons 2 and 6 are hidden at once and
    // left out of the layout below.
    const auto button = [this](int index, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("cmdJob_%1").arg(index));
        b->setAutoDefault(false);
        cmdJob.add(index, b);
        return b;
    };
    button(0, QStringLiteral("CS&V作成"));
    button(1, QStringLiteral("閉じる(&C)"));
    button(2, QStringLiteral("実績確定・集計(&G)"))->hide();
    button(3, QStringLiteral("印刷(&P)"));
    button(4, QStringLiteral("全員を選択(&A)"));
    button(5, QStringLiteral("確認・修正(&E)"));
    button(6, QStringLiteral("医療保険(&M)"))->hide();
    lblRptType = new QLabel(QStringLiteral("帳票種類(&R)"), this);
    lblRptType->setObjectName(QStringLiteral("lblRptType"));
    cboRptType = new QComboBox(this);
    cboRptType->setObjectName(QStringLiteral("cboRptType"));
    lblRptType->setBuddy(cboRptType);
    lblBillDate = new QLabel(this);
    lblBillDate->setObjectName(QStringLiteral("lblBillDate"));
    imDateBillDate = new controls::ImDate(this);
    imDateBillDate->setObjectName(QStringLiteral("imDateBillDate"));
    imDateBillDate->setFixedWidth(130);
    chkDivideRyoushuushoSeikyuusho = new QCheckBox(QStringLiteral("請求書と領収書を分ける"), this);
    chkDivideRyoushuushoSeikyuusho->setObjectName(QStringLiteral("chkDivideRyoushuushoSeikyuusho"));
    cmbHidukeMode = new QComboBox(this);
    cmbHidukeMode->setObjectName(QStringLiteral("cmbHidukeMode"));
    // Its items change with the check box: the box widens to the longest
    // and never gives up room to its neighbours.
    cmbHidukeMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbHidukeMode->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

    auto* jobs = new QHBoxLayout;
    jobs->addWidget(cmdJob[4]);
    jobs->addWidget(cmdJob[5]);
    jobs->addSpacing(16);
    jobs->addWidget(lblRptType);
    jobs->addWidget(cboRptType);
    jobs->addWidget(lblBillDate);
    jobs->addWidget(imDateBillDate);
    jobs->addWidget(chkDivideRyoushuushoSeikyuusho);
    jobs->addWidget(cmbHidukeMode);
    jobs->addStretch(1);
    jobs->addWidget(cmdJob[3]);
    jobs->addWidget(cmdJob[0]);
    jobs->addWidget(cmdJob[1]);

    auto* all = new QVBoxLayout(this);
    all->addWidget(frame1);
    all->addWidget(vasList, 1);
    all->addLayout(jobs);
    resize(1000, 640);

    timBlink = new QTimer(this);
    timBlink->setObjectName(QStringLiteral("timBlink"));
    timBlink->setInterval(500);
    connect(timBlink, &QTimer::timeout, this, [this] { timBlink_Timer(); });

    mnuVASRClick = new QMenu(this);
    mnuVASRClick->setObjectName(QStringLiteral("mnuVASRClick"));
    // An entry's index also picks its state in mnuVASRClickHist_Click, so the order must match
    // kStateMenuStates. The captions of entries 2 and 3 are replaced by setReportType to suit the
    // document.
    for (int i = 0; i < 4; ++i) {
        QAction* a = mnuVASRClick->addAction(StateMenuCaption(0, i));
        a->setObjectName(QStringLiteral("mnuVASRClickHist_%1").arg(i));
        mnuVASRClickHist.add(i, a);
    }
    mnuVASRClickHist[0]->setVisible(false);
    mnuVASRClickHist[2]->setText(QStringLiteral("明細印刷済み(&D)"));
    mnuVASRClickHist[3]->setText(QStringLiteral("請求書/給付管理票出力済み(&T)"));
    mnuVASRClick->addSeparator();
    mnuVASRClickCancel = mnuVASRClick->addAction(QStringLiteral("キャンセル"));
    mnuVASRClickHist.connect(&QAction::triggered, this, [this](int i) { mnuVASRClickHist_Click(i); });

    connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    // activated comes from the user's choice only, not from setCurrentIndex, so filling or
    // repositioning the list in code does not start another search.
    connect(cboRptType, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setReportType(cboRptType->itemData(index).toInt());
    });
    connect(cboInsr, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            imTextInsrNo->setText(cboInsr->itemData(index).toString());
    });
    // The list shows the insurer of the number the search uses, or none.
    connect(imTextInsrNo, &QLineEdit::textChanged, this, [this](const QString& number) {
        // Choosing from the list writes the number, which comes back here. The comparison then
        // leaves the chosen entry alone; findData would jump to the first entry if two insurers
        // had the same number. An unknown number gives -1 and shows no insurer.
        if (cboInsr->currentIndex() < 0 || cboInsr->currentData().toString() != number)
            cboInsr->setCurrentIndex(number.isEmpty() ? -1 : cboInsr->findData(number));
    });
    // A changed era can leave a year and month that belong to another era. Converting them to a
    // month and showing that month again puts the boxes in the era it falls in.
    connect(cboEra, &QComboBox::activated, this, [this] {
        if (const std::optional<QDate> m = chosenMonth())
            showMonth(*m);
    });
    connect(chkDivideRyoushuushoSeikyuusho, &QCheckBox::toggled, this, [this] { fillHidukeMode(); });
    connect(vasList, &controls::SpreadGrid::headerClicked, this, [this](int col) { headerClicked(col); });
    connect(vasList, &controls::SpreadGrid::selChange, this, [this] { recordSelection(); });
    // Moving the active cell reduces the remembered block to the new row. Both ends are set
    // together, so the block never mixes an old end with a new one.
    connect(vasList, &controls::SpreadGrid::leaveCell, this, [this](int, int, int, int newRow) {
        if (newRow > 0)
            selTopRow_ = selBottomRow_ = newRow;
    });
    connect(vasList, &controls::SpreadGrid::cellRightClicked, this,
        [this](int col, int row) { vasList_RightClick(col, row); });
    for (controls::ImText* t : { imTextPatCd, imTextFurigana, imTextInsrNo, imTextInsdNo })
        connect(t, &QLineEdit::returnPressed, this, [this] { cmdSearch_Click(); });
    // The filter watches for the Ctrl+Alt click handled in eventFilter. The tooltip shows the text
    // that SetSearchByInsdNo returns for the current setting.
    imTextPatCd->installEventFilter(this);
    imTextPatCd->setToolTip(db::SetSearchByInsdNo(db::settings().SearchByInsdNo));
}

void frmSelectReportPat::fillRptTypes()
{
    const QSignalBlocker block(cboRptType);
    cboRptType->clear();
    if (csvMode_) {
        cboRptType->addItem(QStringLiteral("介護給付費請求書"), kRptInvoice);
        cboRptType->addItem(QStringLiteral("訪問看護療養費領収書"), kRptMedReceipts);
    } else {
        cboRptType->addItem(QStringLiteral("介護給付費明細書"), kRptStatements);
        cboRptType->addItem(QStringLiteral("介護給付費請求書"), kRptInvoice);
        cboRptType->addItem(QStringLiteral("利用者向け請求書"), kRptPatientBills);
        cboRptType->addItem(QStringLiteral("訪問看護療養費明細書"), kRptMedStatements);
        cboRptType->addItem(QStringLiteral("訪問看護療養費請求書"), kRptMedInvoices);
        cboRptType->addItem(QStringLiteral("訪問看護療養費領収書"), kRptMedReceipts);
    }
    // The entry's data holds the report type, since the same type stands at different positions in
    // the two modes. A type that the mode does not offer gives -1 and leaves the list without a
    // choice.
    cboRptType->setCurrentIndex(cboRptType->findData(reportType_));
}

void frmSelectReportPat::fillInsurers()
{
    cboInsr->clear();
    // Each pass opens a new session and reads the whole table again. The loop ends with a complete
    // list, or with an empty one when the user declines to retry.
    for (;;) {
        db::DbSession session = db::DbSession::Main(true);
        db::DbFault fault = session.fault();
        if (session.ok()) {
            try {
                auto rs = session.db().OpenRecordset(
                    QStringLiteral("SELECT insr_no, insr_nm FROM m_insr"), dao::dbOpenSnapshot);
                for (; !rs->Eof(); rs->MoveNext())
                    cboInsr->addItem(rs->value(1).toString(), rs->value(0).toString());
                // No insurer is chosen until the user chooses one.
                cboInsr->setCurrentIndex(-1);
                return;
            } catch (const std::exception& e) {
                fault = db::DbFaultOf(e);
            }
        }
        // Rows added before a failure in the middle of the read must go, or a retry would list
        // those insurers twice.
        cboInsr->clear();
        if (MsgBox(QString::number(fault.number) + QStringLiteral(":") + fault.message,
                vbRetryCancel | vbCritical)
            != vbRetry)
            return;
    }
}

// Refills the date choices for separate or combined documents. The position in the list is the
// saved value and is handed to PrintMedReceipts, so the order of the items matters.
void frmSelectReportPat::fillHidukeMode()
{
    const QSignalBlocker block(cmbHidukeMode);
    cmbHidukeMode->clear();
    if (chkDivideRyoushuushoSeikyuusho->isChecked())
        cmbHidukeMode->addItems({ QStringLiteral("今日の日付で出力"), QStringLiteral("請求日・領収日とも空"),
            QStringLiteral("領収日のみ空にする") });
    else
        cmbHidukeMode->addItems({ QStringLiteral("今日の日付で出力"), QStringLiteral("発行日を空にする") });
    // The saved position may come from the longer list. A saved 2 selects 領収日のみ空にする while the box
    // is checked; with two items it is out of range and falls back to 0, today's date.
    const int chosen = db::LoadBlankIssueDate();
    cmbHidukeMode->setCurrentIndex(chosen >= 0 && chosen < cmbHidukeMode->count() ? chosen : 0);
}

// Switches between printing and CSV output. It does not search again or change reportType_;
// setReportType does that, and it reads csvMode_, so the mode has to be set first.
void frmSelectReportPat::setCSVMode(bool csvMode)
{
    csvMode_ = csvMode;
    cmdJob[3]->setVisible(!csvMode);
    cmdJob[5]->setVisible(!csvMode);
    cmdJob[0]->setVisible(csvMode);
    fillRptTypes();
    if (csvMode) {
        lblBillDate->setText(QStringLiteral("国保処理月"));
        imDateBillDate->setInputFormat(QStringLiteral("gge年mm月"));
        imDateBillDate->setDisplayFormat(QStringLiteral("gge年mm月"));
    } else {
        lblBillDate->setText(QStringLiteral("請求書日付"));
        imDateBillDate->setInputFormat(QStringLiteral("gee/mm/dd"));
        imDateBillDate->setDisplayFormat(QStringLiteral("gee/mm/dd"));
    }
    // The mode changes the meaning of this box, from the date on the bill to the processing month,
    // so a date entered in the other mode is replaced by the new mode's default.
    imDateBillDate->setDate(DefaultBillDate(csvMode, DateTime::today().date()));
}

// Makes a report type current and adapts captions, columns and menu to it, then searches. Choosing
// the type that is already shown refreshes the settings and the title but keeps the list and its
// marks.
void frmSelectReportPat::setReportType(int reportType)
{
    const int previous = reportType_;
    reportType_ = reportType;
    const ReportTypeSettings s = SettingsOfReportType(reportType, csvMode_);
    if (s.known) {
        settings_ = s;
        setWindowTitle(s.caption);
    } else {
        // An unknown type keeps the other settings of the type before it; only the date box is
        // switched off.
        settings_.showBillDate = false;
    }
    const int item = cboRptType->findData(reportType);
    if (reportType == previous && item >= 0 && item == cboRptType->currentIndex())
        return;
    {
        const QSignalBlocker block(cboRptType);
        cboRptType->setCurrentIndex(item);
    }
    // Benefit sheets show the date box in CSV mode only, where it holds the processing month.
    const bool dateShown = settings_.showBillDate && !(reportType == kRptBenefitSheets && !csvMode_);
    lblBillDate->setVisible(dateShown);
    imDateBillDate->setVisible(dateShown);
    chkDivideRyoushuushoSeikyuusho->setVisible(reportType == kRptMedReceipts);
    cmbHidukeMode->setVisible(reportType == kRptMedReceipts);
    if (reportType == kRptMedReceipts)
        fillHidukeMode();
    if (reportType == kRptBenefitSheets) {
        // Three ticks of 500 ms: the count falls to 2 and the caution appears, to 1 and it
        // disappears, to 0 and it appears again and stays. An odd or even start therefore decides
        // nothing; the last tick at 0 leaves it visible.
        blinkCount_ = 3;
        timBlink->start();
    } else {
        imContainer3DCautionForPM->hide();
    }
    // The old type's rows go before the search. If the month is invalid, cmdSearch_Click returns
    // early, and rows of the former type would otherwise stay printable as the new one.
    vasList->setMaxRows(0);
    updateButtons(false);
    mnuVASRClickHist[2]->setText(StateMenuCaption(reportType, 2));
    mnuVASRClickHist[3]->setText(StateMenuCaption(reportType, 3));
    // The same condition decides in cmdSearch_Click whether the cells of this column are filled
    // and unlocked; the two must agree.
    vasList->setColumnHidden(kColKubun, !(reportType == kRptBenefitSheets && csvMode_));
    cmdSearch_Click();
}

void frmSelectReportPat::timBlink_Timer()
{
    // A change of report type during the blinking ends it here. setReportType has already hidden
    // the caution by then.
    if (reportType_ != kRptBenefitSheets || blinkCount_ <= 0) {
        timBlink->stop();
        return;
    }
    --blinkCount_;
    imContainer3DCautionForPM->setVisible(blinkCount_ % 2 == 0);
    if (blinkCount_ == 0)
        timBlink->stop();
}

// Empty when era, year and month do not form a month that HubMonthFromEra accepts, so callers must
// test it before use.
std::optional<QDate> frmSelectReportPat::chosenMonth() const
{
    return HubMonthFromEra(cboEra->currentText(), static_cast<int>(imNumLiteYM[0]->intValue()),
        static_cast<int>(imNumLiteYM[1]->intValue()));
}

void frmSelectReportPat::setChosenMonth(const QDate& month)
{
    // The day is set to 1 before the clamp, so that the comparison with the limits is between
    // months and the day passed in cannot tip it.
    showMonth(std::clamp(QDate(month.year(), month.month(), 1), kFirstHubMonth, kLastHubMonth));
}

void frmSelectReportPat::showMonth(const QDate& month)
{
    const Era* era = eraOf(month);
    // An era missing from the list falls back to the first entry, so that chosenMonth always has
    // an era text to work with.
    int index = era ? cboEra->findText(era->name) : -1;
    if (index < 0)
        index = 0;
    cboEra->setCurrentIndex(index);
    imNumLiteYM[0]->setValue(era ? eraYear(month) : 1);
    imNumLiteYM[1]->setValue(month.month());
}

void frmSelectReportPat::monthStepRequested(int direction)
{
    // The month box wraps by itself; the year follows it over the turn of
    // the year (and the era over the turn of the era).
    const std::optional<QDate> m = chosenMonth();
    if (!m)
        return;
    // The step is worked out on the whole month, so December up gives January of the next year and
    // the year box can follow.
    const QDate next = StepHubMonth(*m, direction);
    const Era* era = eraOf(next);
    if (era && era->name != cboEra->currentText())
        cboEra->setCurrentIndex(std::max(cboEra->findText(era->name), 0));
    // The year gets its final value, because only the month box adds a step of its own. In
    // December going up, next is January and the month box is left at 12, which its own step wraps
    // to 1. In January going down it is left at 1 and wraps to 12.
    imNumLiteYM[0]->setValue(eraYear(next));
    // The box applies its own step after this: leave it one step short.
    imNumLiteYM[1]->setValue(direction > 0 ? (next.month() == 1 ? 12 : next.month() - 1)
                                           : (next.month() == 12 ? 1 : next.month() + 1));
}

void frmSelectReportPat::yearStepRequested(int direction)
{
    // A year past the era's end is shown in the next era.
    const std::optional<QDate> m = chosenMonth();
    if (!m)
        return;
    // At either limit the clamp can change the month as well as the year, which is why the month
    // box is set again below.
    const QDate next = std::clamp(m->addYears(direction > 0 ? 1 : -1), kFirstHubMonth, kLastHubMonth);
    const Era* era = eraOf(next);
    if (era && era->name != cboEra->currentText())
        cboEra->setCurrentIndex(std::max(cboEra->findText(era->name), 0));
    imNumLiteYM[1]->setValue(next.month());
    // As with the month, the box still adds its own step. From April of Heisei 31 going up, next
    // is April 2020, Reiwa 2: the era changes, the year is set to 1 and the step makes it 2.
    imNumLiteYM[0]->setValue(eraYear(next) - (direction > 0 ? 1 : -1));
}

void frmSelectReportPat::updateButtons(bool rows)
{
    // The statements, the invoice, the patient bills and the medical
    // receipts print from here, and the invoice writes its claim CSV; the
    // other documents come with their own builders.
    const bool printable = reportType_ == kRptStatements || reportType_ == kRptInvoice
        || reportType_ == kRptPatientBills || reportType_ == kRptMedStatements
        || reportType_ == kRptMedInvoices || reportType_ == kRptMedReceipts
        || reportType_ == kRptBenefitSheets || reportType_ == kRptCareMgmtStatements;
    // Open only for the types that RunCSVOutput can write, and only in CSV mode. rows is false
    // while the list is empty, so that no button below starts a job without a row.
    cmdJob[0]->setEnabled(rows && csvMode_ && settings_.canMakeCsv
        && (reportType_ == kRptInvoice || reportType_ == kRptBenefitSheets));
    cmdJob[3]->setEnabled(rows && !csvMode_ && printable);
    cmdJob[4]->setEnabled(rows);
    cmdJob[5]->setEnabled(rows && settings_.canReview);
    cmdJob[6]->setEnabled(rows && settings_.canReview);
}

// Reads the list afresh from the boxes. The database is read completely before the grid is
// touched, and a fault leaves an empty list with its buttons off rather than the rows of an
// earlier search.
void frmSelectReportPat::cmdSearch_Click()
{
    const std::optional<QDate> month = chosenMonth();
    if (!month) {
        MsgBox(QStringLiteral("対象年月が正しくありません。年と月を確かめてください。"), vbExclamation);
        return;
    }
    // Writes the month back in its proper era, so that the boxes show the month that is really
    // searched.
    showMonth(*month);
    HubSearch search;
    search.reportType = reportType_;
    search.csvMode = csvMode_;
    search.month = *month;
    search.notYet = chkNotYet->isChecked();
    search.insrNo = imTextInsrNo->text();
    search.patCd = imTextPatCd->text();
    search.kana = imTextFurigana->text();
    search.insdNo = imTextInsdNo->text();
    search.byInsdNo = db::settings().SearchByInsdNo;
    QList<HubListRow> rows;
    db::DbFault fault;
    {
        // The inner block ends the wait cursor before a fault message can appear.
        WaitCursor wait;
        fault = db::ReadOnMainDatabase([&](dao::Database& db) { rows = SearchHub(db, search); });
    }
    vasList->setRedraw(false);
    vasList->setMaxRows(0);
    // New rows arrive in the order of the search, so the sort direction remembered for a column
    // and the selected block no longer apply.
    sortCol_ = -1;
    selTopRow_ = selBottomRow_ = 0;
    if (fault.isFault()) {
        // Drawing is switched on again on this path too; otherwise the grid would stay frozen
        // behind the message.
        vasList->setRedraw(true);
        updateButtons(false);
        MsgBox(fault.message, vbCritical, QStringLiteral("cmdSearch_Click"));
        return;
    }
    const bool kubun = reportType_ == kRptBenefitSheets && csvMode_;
    vasList->setMaxRows(static_cast<int>(rows.size()));
    int r = 0;
    for (const HubListRow& row : rows) {
        ++r;
        vasList->setText(kColPatId, r, QString::number(row.patId));
        vasList->setText(kColState, r, row.stateText);
        vasList->setText(kColPatCd, r, row.patCd);
        vasList->setText(kColInsdNo, r, row.insdNo);
        vasList->setText(kColPatNm, r, row.patNm);
        vasList->setText(kColPatKnm, r, row.patKnm);
        vasList->setText(kColInsrNm, r, row.insrNm);
        vasList->setText(kColYm, r, FormatWareki(row.ym, kMonthPattern));
        // The hidden column holds the month in a form that sorts correctly as text and that
        // rowMonth can read back. The visible text with its era does neither.
        vasList->setText(kColMonth, r, row.ym.toString(QStringLiteral("yyyyMMdd")));
        if (kubun) {
            // Each claim starts as 新規, the first item, and the user may change it row by row; the
            // column itself is locked.
            vasList->setListIndex(kColKubun, r, 0);
            vasList->setLocked(kColKubun, r, false);
        }
    }
    vasList->setRedraw(true);
    updateButtons(!rows.isEmpty());
    vasList->setFocus();
}

// Reads the hidden column back. The result is an invalid QDate when the cell does not hold eight
// digits of a real date.
QDate frmSelectReportPat::rowMonth(int row) const
{
    return QDate::fromString(vasList->text(kColMonth, row), QStringLiteral("yyyyMMdd"));
}

// Row numbers in the grid's present order. Sorting makes them stale, so startRun sorts first and
// calls this afterwards.
QList<int> frmSelectReportPat::markedRows() const
{
    QList<int> rows;
    for (int r = 1; r <= vasList->maxRows(); ++r)
        if (vasList->isChecked(kColMark, r))
            rows.push_back(r);
    return rows;
}

void frmSelectReportPat::markAll()
{
    vasList->setRedraw(false);
    for (int r = 1; r <= vasList->maxRows(); ++r)
        vasList->setChecked(kColMark, r, true);
    vasList->setRedraw(true);
}

// Empties the print queue, so that a run does not pick up entries left from an earlier one. False
// means that the user has been told and the job must not start.
bool frmSelectReportPat::clearQueue()
{
    db::DbSession session = db::DbSession::Main();
    QString fault = session.ok() ? WritePrintQueue(session.db(), true, {}, {}, {}, nullptr, {})
                                 : session.fault().message;
    if (fault.isEmpty())
        return true;
    // A session that did not open gets the wording for a refused database instead of the raw
    // fault; a failed write keeps its own text.
    if (!session.ok())
        fault = RefusedHoldText(session.fault());
    MsgBox(fault, vbCritical);
    return false;
}

// True when there is something to work on: rows already marked, or the whole list after the user
// agrees. In the second case the marks stay on the screen, so that the run reads them as if the
// user had set them.
bool frmSelectReportPat::markAllWhenNoneMarked(const QString& question, const QString& title)
{
    if (!markedRows().isEmpty())
        return true;
    if (MsgBox(question, vbExclamation | vbYesNo, title) != vbYes)
        return false;
    markAll();
    return true;
}

void frmSelectReportPat::cmdJob_Click(int index)
{
    // Closing and selecting all do not use the queue and must work even when the database cannot
    // be reached. Every other button stops here if the queue could not be emptied.
    if (index != 1 && index != 4 && !clearQueue())
        return;
    switch (index) {
    case 0:
        if (vasList->maxRows() == 0)
            return;
        if (!markAllWhenNoneMarked(
                QStringLiteral(
                    "選択欄にチェックがついていません。\r\n表示されている全員のCSVを作成しますか？"),
                QStringLiteral("利用者が選択されていません")))
            return;
        RunCSVOutput();
        return;
    case 2:
        return;
    case 1:
        close();
        return;
    case 3:
        if (vasList->maxRows() == 0)
            return;
        if (!markAllWhenNoneMarked(
                QStringLiteral(
                    "印刷欄にチェックがついていません。\r\n表示されている全ての帳票を印刷しますか？"),
                QStringLiteral("印刷帳票が選択されていません")))
            return;
        LockForPrint();
        return;
    case 4:
        markAll();
        return;
    case 5:
    case 6: {
        // The review opens for the active row, whatever rows are marked.
        const int row = vasList->activeRow();
        if (row < 1 || row > vasList->maxRows())
            return;
        // Care insurance documents open the chooser for that kind of claim; the remaining types
        // open it for medical insurance.
        const bool npb
            = reportType_ == kRptStatements || reportType_ == kRptInvoice || reportType_ == kRptPatientBills;
        // The screen is hidden, not closed: closing would delete it and lose the list and the
        // marks.
        if (openClaimChooser(this, vasList->text(kColPatId, row).toInt(), rowMonth(row),
                npb ? QStringLiteral("npb") : QStringLiteral("med")))
            hide();
        return;
    }
    default:
        return;
    }
}

// Sends the run to the method of the current type. A type without one prints nothing, in step with
// the printable types in updateButtons.
void frmSelectReportPat::LockForPrint()
{
    if (vasList->maxRows() == 0)
        return;
    switch (reportType_) {
    case kRptStatements:
    case kRptInvoice:
        printStatementsOrInvoice();
        return;
    case kRptPatientBills:
        printPatientBills();
        return;
    case kRptMedStatements:
        printMedStatements();
        return;
    case kRptMedInvoices:
        printMedInvoices();
        return;
    case kRptMedReceipts:
        printMedReceipts();
        return;
    case kRptBenefitSheets:
        printBenefitSheets();
        return;
    case kRptCareMgmtStatements:
        printCareMgmtStatements();
        return;
    default:
        return;
    }
}

// Prepares a print run: fixes the order of the rows, saves their state texts in kept and returns
// the marked ones with their row numbers. The sort must come first, because both the texts and the
// numbers refer to the sorted order.
QList<PrintRunRow> frmSelectReportPat::startRun(QStringList& kept)
{
    // Sorted by month (the hidden column keeps the months in order over a
    // change of era), then the texts of column 2 kept for a refusal.
    vasList->sortRows(kColMonth, Qt::AscendingOrder);
    kept.clear();
    // Texts of all rows are kept, marked or not, so that entry r - 1 belongs to row r.
    for (int r = 1; r <= vasList->maxRows(); ++r)
        kept << vasList->text(kColState, r);
    QList<PrintRunRow> rows;
    for (const int r : markedRows())
        rows.push_back({ r, vasList->text(kColPatId, r).toInt(), rowMonth(r) });
    return rows;
}

// Shows a row as printed while the run is still going on. This is only the text on the screen; if
// the run is dropped, the kept texts replace it.
void frmSelectReportPat::markRowDone(int row)
{
    vasList->setText(kColState, row, QStringLiteral("印刷"));
    // The grid counts rows and columns from 1, its model from 0. Scrolling lets the user follow a
    // long run.
    vasList->scrollTo(vasList->model()->index(row - 1, kColState - 1));
}

// Builds the work data for the marked rows, shows the preview and settles the history. Statements
// and invoices share this path and differ in their builder, their preview and the text given when
// nothing was built.
void frmSelectReportPat::printStatementsOrInvoice()
{
    const bool invoice = reportType_ == kRptInvoice;
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    HourglassPointer();
    const auto markDone = [this](int row) { markRowDone(row); };
    // The bill date: the date box's date, else today.
    const QDate billDate = imDateBillDate->date().value_or(DateTime::today().date());
    const PrintRunResult run = invoice ? BuildInvoiceTotals(rows, billDate, markDone)
                                       : BuildStatementWork(rows, nibBuilder, markDone);
    DefaultPointer();
    // An office whose month could not be summed printed no invoice: told
    // before the others are shown.
    if (!run.sumFaults.isEmpty())
        MsgBox(run.sumFaults.join(QStringLiteral("\r\n")), vbCritical);
    if (!runBuilt(run, kept, invoice ? kNothingToPrint : QString()))
        return;
    if (invoice) {
        // Without a preview there is nothing to confirm: the states moved by the builder and the
        // texts on the screen go back together.
        if (!showInvoices(run.keys)) {
            dropRun(run.moved, kept);
            return;
        }
        confirmRun(run.moved, kept);
        return;
    }
    QString overflows;
    if (!showStatements(overflows)) {
        dropRun(run.moved, kept);
        return;
    }
    // Values that did not fit their boxes are told before the history is
    // confirmed, so that the statements can still be refused.
    if (!overflows.isEmpty())
        MsgBox(overflows, vbExclamation);
    confirmRun(run.moved, kept);
}

// Writes the claim CSV of the marked rows. For an invoice, true means that the output was written,
// whether or not the user then confirms the history.
bool frmSelectReportPat::RunCSVOutput()
{
    if (reportType_ == kRptBenefitSheets && vasList->maxRows() > 0)
        return runBenefitSheetCsv();
    if (reportType_ != kRptInvoice || vasList->maxRows() == 0)
        return false;
    // An empty date box stands for the default processing month here, not for today as in the
    // print runs.
    const QDate billDate = imDateBillDate->date().value_or(DefaultBillDate(true, DateTime::today().date()));
    QList<QueueRow> queue;
    const QList<int> marked = markedRows();
    for (const int r : marked)
        queue.push_back({ vasList->text(kColPatId, r).toInt(), rowMonth(r), -1 });
    // MakeCSV reaches the screen only through these hooks: it asks for each office, opens the
    // writer, reports and marks rows by calling back.
    CsvRunHooks hooks;
    hooks.ask = [](const OwnOffice& office, const QDate& month) {
        // The question may come while the hourglass is showing, so the normal pointer is restored
        // before the user has to answer.
        DefaultPointer();
        return MsgBox(QStringLiteral("事業所 %1(%2) の \r\n").arg(office.name, office.no)
                       + FormatWareki(month, QStringLiteral("ggge年m月"))
                       + QStringLiteral("分の請求書CSVを作成します"),
                   vbInformation | vbYesNo)
            == vbYes;
    };
    hooks.write = [this](const QString& base, CsvMode mode) { return basFncWriteCSVM(this, base, mode); };
    hooks.tell = [](const QString& text, int style, const QString& title) { MsgBox(text, style, title); };
    hooks.written = [this, marked] {
        for (const int r : marked)
            vasList->setText(kColState, r, QStringLiteral("CSV"));
    };
    hooks.invoice = invoiceTotals;
    // Taken before MakeCSV runs, because the written hook overwrites the texts of the marked rows
    // with CSV.
    QStringList kept;
    for (int r = 1; r <= vasList->maxRows(); ++r)
        kept << vasList->text(kColState, r);
    const CsvRunResult run = MakeCSV(queue, chosenMonth().value_or(QDate()), billDate, hooks);
    DefaultPointer();
    tellFlagFault(run.rollbackFault);
    if (run.end == CsvRunEnd::Written) {
        // The output already exists at this point. The answer decides only whether the history
        // keeps the new states or goes back to the old ones.
        const bool commit = MsgBox(QStringLiteral("CSV作成が終了しました。\r\n印刷履歴を確定しますか？"),
                                vbQuestion | vbYesNo, QStringLiteral("CSV作成"))
            == vbYes;
        settleRun(commit, run.moved, kept);
        return true;
    }
    // Nothing was completed, so the texts go back. Only a run that ended as NothingWritten gets
    // the message here.
    restoreStateTexts(kept);
    if (run.end == CsvRunEnd::NothingWritten)
        MsgBox(kCsvStoppedText, vbExclamation, QStringLiteral("CSV作成中断"));
    return false;
}

void frmSelectReportPat::printPatientBills()
{
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    // The builder asks through this callback, office by office, so the user can leave out the
    // bills of one office and still print the others.
    const PrintRunResult run = QueuePatientBills(rows, [](const OwnOffice& office) {
        return MsgBox(BillOfficeQuestion(office), vbQuestion | vbYesNo) == vbYes;
    });
    if (!runBuilt(run, kept, {}, kNoBillOfficeTitle))
        return;
    // This builder reports its finished rows in a list instead of calling back for each, so they
    // are marked after it has succeeded.
    for (const int row : run.doneRows)
        markRowDone(row);

    // The options; closing the dialog without a kind prints nothing, asks
    // nothing and puts this run's states back.
    const InsdBillOptions options = askInsdBillOptions(this);
    if (!options.prints()) {
        dropRun(run.moved, kept);
        return;
    }
    HourglassPointer();
    acrA4_Base container;
    container.run();
    // Pages left by the container's own run are dropped, so that the document holds only what the
    // reports add to it. The other print methods do the same.
    container.pages().clear();
    QString fault;
    // A negative count is a failure, with details in fault; zero means that no data was found.
    // Both drop the run, but with different messages.
    const int pages = RunInsdBillReports(options, container, &fault);
    DefaultPointer();
    if (pages <= 0) {
        // Nothing was printed: the run's states go back without asking.
        if (pages < 0)
            MsgBox(kPrintFailed + (fault.isEmpty() ? QString() : QStringLiteral("\r\n") + fault), vbCritical);
        else
            MsgBox(kNoBillData, vbInformation);
        dropRun(run.moved, kept);
        return;
    }
    container.documentName = QStringLiteral("利用者向け請求書");
    report::showPreview(container, this, true);
    confirmRun(run.moved, kept);
}

void frmSelectReportPat::printMedReceipts()
{
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    const bool separate = chkDivideRyoushuushoSeikyuusho->isChecked();
    // A list without a choice gives -1, which counts as the first item, today's date.
    const int dateMode = std::max(0, cmbHidukeMode->currentIndex());
    // Both choices are saved before the run, so they are remembered even if it ends without pages.
    db::SaveSeikyuuRyoushuuBetu(separate);
    db::SaveBlankIssueDate(dateMode);

    HourglassPointer();
    acrA4_Base_Yoko container;
    container.run();
    container.pages().clear();
    // Builds the data and the pages in one step, unlike the other runs. The container is therefore
    // made first, and runBuilt is asked only when the pages are ready.
    const PrintRunResult run = PrintMedReceipts(rows, separate, dateMode, container, DateTime::now());
    DefaultPointer();
    if (!runBuilt(run, kept, kNoBillData))
        return;
    for (const int row : run.doneRows)
        markRowDone(row);
    container.documentName = QStringLiteral("訪問看護療養費領収書");
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    report::showPreview(container, this, true);
    confirmRun(run.moved, kept);
}

// Works in two stages: CollectMedStatements gives the keys of the marked rows, then
// PrintMedStatements lays out the pages. The states to confirm come from the second stage, so
// printed.moved is used below and not run.moved.
void frmSelectReportPat::printMedStatements()
{
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    HourglassPointer();
    const PrintRunResult run = CollectMedStatements(rows, [this](int row) { markRowDone(row); });
    DefaultPointer();
    if (!runBuilt(run, kept))
        return;
    HourglassPointer();
    acrA4_Base container;
    container.run();
    container.pages().clear();
    const MedStatementPrintResult printed = PrintMedStatements(run.keys, container);
    DefaultPointer();
    // The statements left out for their month are named when the run ends.
    const QString tooOld = TooOldStatementsMessage(printed.tooOld);
    const auto tellTooOld = [&tooOld] {
        if (!tooOld.isEmpty())
            MsgBox(tooOld, vbExclamation, QStringLiteral("訪問看護療養費明細書"));
    };
    // A negative count is a failure and zero an empty result. The plain message for an empty
    // result is left out when tellTooOld is about to name the reason.
    if (printed.pages <= 0) {
        restoreStateTexts(kept);
        if (printed.pages < 0)
            MsgBox(
                kPrintFailed + (printed.fault.isEmpty() ? QString() : QStringLiteral("\r\n") + printed.fault),
                vbCritical);
        else if (tooOld.isEmpty())
            MsgBox(kNothingToPrint, vbInformation);
        tellTooOld();
        return;
    }
    container.documentName = QStringLiteral("訪問看護療養費明細書");
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    report::showPreview(container, this, true);
    confirmRun(printed.moved, kept);
    tellTooOld();
}

// Previews one kind of invoice and answers whether pages were shown. No keys or no pages give
// false without a message, because the caller tries several kinds and speaks once if none was
// shown.
bool frmSelectReportPat::showMedInvoices(medical::MedInvoiceKind kind, const QStringList& keys)
{
    QList<qint32> ids;
    for (const QString& key : keys)
        ids.push_back(key.toInt());
    if (ids.isEmpty())
        return false;
    HourglassPointer();
    acrA4_Base container;
    container.run();
    container.pages().clear();
    int pages = 0;
    QString fault;
    const db::DbFault read = db::ReadOnMainDatabase([&](dao::Database& db) {
        pages = kind == medical::MedInvoiceKind::Shaho
            ? medical::RunF10Reports(db, container, ids, &fault)
            : medical::RunF9Reports(db, container, ids, kind == medical::MedInvoiceKind::Kouki, &fault);
    });
    DefaultPointer();
    // A fault of the database read is turned into the same result as a failure of the report, so
    // that both give one message below.
    if (read.isFault()) {
        pages = -1;
        fault = read.message;
    }
    if (pages < 0) {
        MsgBox(kPrintFailed + (fault.isEmpty() ? QString() : QStringLiteral("\r\n") + fault), vbCritical);
        return false;
    }
    if (pages == 0)
        return false;
    container.documentName = QStringLiteral("訪問看護療養費請求書");
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    report::showPreview(container, this, true);
    return true;
}

void frmSelectReportPat::printMedInvoices()
{
    QStringList kept;
    const QList<PrintRunRow> rows = startRun(kept);
    HourglassPointer();
    // The bill date: the date box's date, else today.
    const QDate billDate = imDateBillDate->date().value_or(DateTime::today().date());
    const PrintRunResult run = BuildMedInvoices(rows, billDate, [this](int row) { markRowDone(row); });
    DefaultPointer();
    for (const QString& fault : run.sumFaults)
        MsgBox(fault, vbCritical, medical::kMakeF10FaultTitle);
    for (const QString& warning : run.warnings)
        MsgBox(warning, vbExclamation);
    if (!runBuilt(run, kept, kNothingToPrint))
        return;
    // Each kind of invoice in its own preview, the social insurance first.
    bool shown = showMedInvoices(medical::MedInvoiceKind::Shaho, run.keys);
    // The call stands to the left of || so that it always runs. With shown first, a preview of the
    // social insurance would make the remaining kinds be skipped.
    shown = showMedInvoices(medical::MedInvoiceKind::Kokuho, run.keys2) || shown;
    shown = showMedInvoices(medical::MedInvoiceKind::Kouki, run.keys3) || shown;
    // One kind with pages is enough to go on to the confirmation; only a run without a single
    // preview is dropped.
    if (!shown) {
        MsgBox(kNothingToPrint, vbInformation);
        dropRun(run.moved, kept);
        return;
    }
    confirmRun(run.moved, kept);
}

// Puts both groups of statement forms into one preview. False is returned for a failure only: when
// there is no data the user is told, the result is true and the caller continues to the
// confirmation.
bool frmSelectReportPat::showStatements(QString& overflowMessage)
{
    HourglassPointer();
    acrA4_Base container;
    container.run();
    container.pages().clear();
    StatementRunNotes notes;
    const int form02 = RunForm02Reports(container, &notes);
    // A failure in the first group is carried over, so the second is not run for a print that will
    // be refused anyway.
    const int form07 = form02 == -1 ? -1 : RunForm07Reports(container, &notes);
    DefaultPointer();
    if (form02 == -1 || form07 == -1) {
        // A preview without some of the statements must not pass as the print.
        MsgBox(kPrintFailed + (notes.fault.isEmpty() ? QString() : QStringLiteral("\r\n") + notes.fault),
            vbCritical);
        return false;
    }
    overflowMessage = StatementOverflowMessage(notes.overflows);
    if (form02 == 1 || form07 == 1) {
        container.documentName = QStringLiteral("介護給付費明細書");
        container.printer().fromPage = 1;
        container.printer().toPage = container.pages().count();
        report::showPreview(container, this, true);
    } else {
        MsgBox(QStringLiteral("データはありませんでした。"), vbInformation,
            QStringLiteral("介護給付費明細書（様式第二～第五）"));
    }
    return true;
}

// Unlike showStatements, this also answers false when there are no pages, so the caller puts the
// states back in that case.
bool frmSelectReportPat::showInvoices(const QStringList& keys)
{
    HourglassPointer();
    acrA4_Base container;
    container.run();
    container.pages().clear();
    QString fault;
    const int pages = RunInvoiceReports(container, keys, &fault);
    DefaultPointer();
    if (pages < 0) {
        MsgBox(kPrintFailed + (fault.isEmpty() ? QString() : QStringLiteral("\r\n") + fault), vbCritical);
        return false;
    }
    if (pages == 0) {
        MsgBox(kNothingToPrint, vbInformation);
        return false;
    }
    container.documentName = QStringLiteral("介護給付費請求書");
    report::showPreview(container, this, true);
    return true;
}

void frmSelectReportPat::headerClicked(int col)
{
    if (vasList->maxRows() == 0)
        return;
    // The step follows from the clicked column and the memory of the last sort, and it returns the
    // new memory to keep for the next click.
    const masters::PatListSortStep step = masters::NextPatListSort(col, sortCol_);
    sortCol_ = step.memory;
    // The visible month starts with the era, and as text 令和 can sort before 平成 although it is
    // later. A click on that column therefore sorts by the hidden month.
    vasList->sortRows(
        col == kColYm ? kColMonth : col, step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int row = std::max(vasList->activeRow(), 1);
    selTopRow_ = selBottomRow_ = row;
}

void frmSelectReportPat::recordSelection()
{
    const controls::CellBlock block = vasList->selectionBlock();
    // An empty block is ignored, so the rows remembered before remain available to the menu.
    if (block.row == 0 && block.row2 == 0)
        return;
    selTopRow_ = block.row;
    selBottomRow_ = block.row2;
}

// Chooses the rows for the state menu. With rows 3 to 5 selected, a click on row 4 keeps all
// three, while a click on row 8 selects that row alone.
void frmSelectReportPat::vasList_RightClick(int col, int row)
{
    if (col < 2 || row < 1 || row > vasList->maxRows())
        return;
    if (row < selTopRow() || row > selBottomRow())
        selTopRow_ = selBottomRow_ = row;
    // Both ends are copied before the block is selected, because selecting can raise selChange and
    // rewrite the remembered rows. They are stored again afterwards, so the menu acts on the
    // intended block.
    const int top = selTopRow();
    const int bottom = selBottomRow();
    vasList->selectBlock({ 1, top, kColCount, bottom });
    selTopRow_ = top;
    selBottomRow_ = bottom;
    mnuVASRClick->exec(QCursor::pos());
}

void frmSelectReportPat::mnuVASRClickHist_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    const int state = kStateMenuStates[index];
    const QStringList keys = StateMenuKeys(reportType_, settings_.statKey);
    db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        MsgBox(RefusedHoldText(session.fault()), vbCritical);
        return;
    }
    try {
        for (int r = selTopRow(); r <= selBottomRow(); ++r) {
            // The remembered block can lie outside the list, for example at 0 after a search; such
            // rows are passed over.
            if (r < 1 || r > vasList->maxRows())
                continue;
            const qint32 patId = vasList->text(kColPatId, r).toInt();
            if (patId == 0)
                continue;
            // The text follows the stored state. If the write throws, this row and those after it
            // keep their old texts, and the loop ends with a message.
            SetStatesByMenu(session.db(), patId, rowMonth(r), keys, state);
            vasList->setText(kColState, r, ReportStatText(reportType_, state, false));
        }
    } catch (const std::exception& e) {
        MsgBox(db::DbFaultOf(e).message, vbCritical);
    }
}

// A click on the patient code box with Ctrl and Alt held goes to SetSearchByInsdNo and shows the
// text it returns. The event is still passed on, so the click also acts as usual in the box.
bool frmSelectReportPat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == imTextPatCd && event->type() == QEvent::MouseButtonPress) {
        const auto mods = static_cast<QMouseEvent*>(event)->modifiers();
        if (mods.testFlag(Qt::ControlModifier) && mods.testFlag(Qt::AltModifier))
            imTextPatCd->setToolTip(db::SetSearchByInsdNo());
    }
    return QDialog::eventFilter(watched, event);
}

// Brings back the form that opened this one. The pointer is cleared, so a second close event does
// not show that form again. Hiding the screen for the claim chooser sends no close event and does
// not come through here.
void frmSelectReportPat::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
    formToReturn_ = nullptr;
}

} // namespace tvn::claimout

#include "moc_frmSelectReportPat.cpp"
