/*
 * Lets the user pick a month, an own office and patients, and then prepares, edits or prints the
 * month's documents of one kind. setReportType fixes the kind and loads the offices,
 * cmdSearch_Click fills the list, and cmdJob_Click sends each button to its action. The actions
 * share one path: takeRow copies a list row into SelPatID, SelPatCd and SelPatNm, prepareRow makes
 * the database row from these and the chosen month and office, and an editor from
 * NewDocumentEditor opens it or turns it into pages. Because the patient travels in members,
 * takeRow has to run before every preparation.
 */
#include "documents/frmSelectPat4Report.h"

#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "documents/ChooserSearch.h"
#include "documents/DocumentKinds.h"
#include "documents/DocumentPrint.h"
#include "documents/Form4b.h"
#include "documents/Form5.h"
#include "documents/Form6.h"
#include "documents/Form7.h"
#include "documents/Form8.h"
#include "documents/MakeData.h"
#include "documents/frmSelectJouhouteikyousaki.h"
#include "masters/PatChooserKeysUi.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "platform/types/Era.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::documents {

using namespace tvn::win;

namespace {
// A QPointer turns null when the window is destroyed, which happens on closing, so instance() then
// builds a new one instead of returning a dead pointer.
QPointer<frmSelectPat4Report> g_chooser;
} // namespace

// Lists the same kinds as NewDocumentEditor; a kind added to one switch needs adding to the other.
bool HasDocumentEditor(int reportType)
{
    switch (reportType) {
    case kDocRecord1:
    case kDocInfo:
    case kDocGuidance:
    case kDocCarePlan:
    case kDocReport:
        return true;
    }
    return false;
}

// The caller owns the editor although it also has a Qt parent: deleting it through the unique_ptr
// first takes it off the parent's child list. Kinds without an editor give null, which callers
// must check.
std::unique_ptr<DocumentEditor> NewDocumentEditor(int reportType, QWidget* parent)
{
    switch (reportType) {
    case kDocRecord1:
        return std::make_unique<Form6>(parent);
    case kDocInfo:
        return std::make_unique<Form5>(parent);
    case kDocGuidance:
        return std::make_unique<Form4b>(parent);
    case kDocCarePlan:
        return std::make_unique<Form8>(parent);
    case kDocReport: {
        auto editor = std::make_unique<Form7>(parent);
        // 実績再読込 prepares the month's report again on the chooser that
        // opened the editor.
        if (auto* chooser = qobject_cast<frmSelectPat4Report*>(parent))
            editor->remakeRow = [chooser](const QString& formType, bool psychiatric) {
                return chooser->MakeData(false, kDocReport, formType, psychiatric);
            };
        return editor;
    }
    }
    return nullptr;
}

frmSelectPat4Report* frmSelectPat4Report::instance()
{
    if (!g_chooser)
        g_chooser = new frmSelectPat4Report;
    return g_chooser;
}

frmSelectPat4Report::frmSelectPat4Report(QWidget* parent)
    : QDialog(
        parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , showPages([this](acrA4_Base& container) { report::showPreview(container, this, false); })
{
    setObjectName(QStringLiteral("frmSelectPat4Report"));
    setWindowTitle(QStringLiteral("報告書等印刷利用者選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));
    // The controls must exist before the lines below, which all write into them.
    buildControls();

    subClearSearch();
    // -1 stands for no column sorted yet; headerClicked passes it to NextPatListSort.
    sortCol_ = -1;
    SelDone = false;
    SelPatID = -1;
    SelPatCd.clear();
    SelPatNm.clear();
    imTextID->setToolTip(db::SetSearchByInsdNo(db::settings().SearchByInsdNo));
    setChosenMonth(InitialDocumentMonth(DateTime::today().date()));
    cmbJouhouTeikyousaki->setEditText(QString());
    DefaultPointer();
}

frmSelectPat4Report::~frmSelectPat4Report() = default;

void frmSelectPat4Report::buildControls()
{
    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("fraSearch"));
    area->setFrameShape(QFrame::Panel);
    area->setFrameShadow(QFrame::Raised);

    cboEra = new QComboBox(area);
    cboEra->setObjectName(QStringLiteral("cboEra"));
    // Only eras that began on 8 January 1989 (Heisei) or later are offered, so showMonth cannot
    // find an earlier era in this list.
    for (const Era& era : eras())
        if (era.firstDay >= QDate(1989, 1, 8))
            cboEra->addItem(era.name);
    // Box 0 is the year within the era, box 1 the month. stepRequested saves the month as it was
    // before the step, and stepMonth works from that saved month when stepped arrives.
    for (int i = 0; i < 2; ++i) {
        auto* n = new controls::ImNumLite(area);
        n->setObjectName(QStringLiteral("imNumLiteYM_%1").arg(i));
        n->setSpin(Currency::fromInt(1), i == 1);
        n->setAlignment(Qt::AlignRight);
        n->setFixedWidth(i == 0 ? 48 : 40);
        imNumLiteYM.add(i, n);
        connect(n, &controls::ImNumber::stepRequested, this,
            [this](int) { beforeStep_ = chosenMonth().value_or(QDate()); });
        connect(n, &controls::ImNumber::stepped, this,
            [this, i](int direction, bool) { stepMonth(i, direction); });
    }
    imNumLiteYM[0]->setRange(Currency::fromInt(1), Currency::fromInt(99));
    imNumLiteYM[1]->setRange(Currency::fromInt(1), Currency::fromInt(12));
    Label1 = new QLabel(QStringLiteral("月度"), area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("事業所名:"), area);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (int i = 0; i < 2; ++i) {
        auto* c = new QComboBox(area);
        c->setObjectName(QStringLiteral("cmbPvd_%1").arg(i));
        cmbPvd.add(i, c);
    }
    cmbPvd[0]->setMinimumContentsLength(24);
    cmbPvd[1]->hide();
    // cmbPvd[0] shows office names and the hidden cmbPvd[1] holds their numbers at the same
    // indexes. This handler keeps the two together; prepareRow reads the office number from
    // cmbPvd[1].
    connect(cmbPvd[0], &QComboBox::currentIndexChanged, this, [this](int index) {
        cmbPvd[1]->setCurrentIndex(index);
        cmbPvd[0]->setToolTip(cmbPvd[1]->currentText());
    });

    imTextID = new controls::ImText(area);
    imTextID->setObjectName(QStringLiteral("imTextID"));
    imTextID->setCaption(QStringLiteral("利用者ID:"));
    imTextFurigana = new controls::ImText(area);
    imTextFurigana->setObjectName(QStringLiteral("imTextFurigana"));
    imTextFurigana->setCaption(QStringLiteral("ふりがな:"));
    for (int i = 0; i < 2; ++i) {
        auto* d = new controls::ImDate(area);
        d->setObjectName(QStringLiteral("imDateBirth_%1").arg(i));
        d->setFormat(QStringLiteral("g ee/mm/dd"));
        imDateBirth.add(i, d);
    }
    imDateBirth[0]->setCaption(QStringLiteral("生年月日:"));
    // Hidden, yet still cleared by subClearSearch and read as the second birth date of a search.
    imDateBirth[1]->hide();
    chkSeireki = new controls::VbCheckBox(QStringLiteral("西暦"), area);
    chkSeireki->setObjectName(QStringLiteral("chkSeireki"));
    connect(chkSeireki, &controls::VbCheckBox::click, this, [this] {
        imDateBirth[0]->setFormat(
            chkSeireki->value() == 1 ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("g ee/mm/dd"));
    });
    chkAll = new controls::VbCheckBox(QStringLiteral("現在有効でない利用者も含めて検索する(&A)"), area);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    lblJouhouTeikyousaki = new QLabel(QStringLiteral("情報提供先市町村等"), area);
    lblJouhouTeikyousaki->setObjectName(QStringLiteral("lblJouhouTeikyousaki"));
    cmbJouhouTeikyousaki = new QComboBox(area);
    cmbJouhouTeikyousaki->setObjectName(QStringLiteral("cmbJouhouTeikyousaki"));
    cmbJouhouTeikyousaki->setEditable(true);
    cmbJouhouTeikyousaki->setMinimumContentsLength(16);
    cmdSearch = new QPushButton(QStringLiteral("検索(&F)"), area);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdSearch->setAutoDefault(false);

    auto* month = new QHBoxLayout;
    month->addWidget(cboEra);
    month->addWidget(imNumLiteYM[0]);
    month->addWidget(new QLabel(QStringLiteral("年"), area));
    month->addWidget(imNumLiteYM[1]);
    month->addWidget(Label1);
    month->addSpacing(24);
    month->addWidget(Label2);
    month->addWidget(cmbPvd[0], 1);
    month->addWidget(cmbPvd[1]);
    auto* grid = new QGridLayout(area);
    grid->addLayout(month, 0, 0, 1, 3);
    grid->addWidget(imTextID, 1, 0);
    grid->addWidget(imTextFurigana, 1, 1);
    auto* birth = new QHBoxLayout;
    birth->addWidget(imDateBirth[0], 1);
    birth->addWidget(imDateBirth[1]);
    birth->addWidget(chkSeireki);
    grid->addLayout(birth, 2, 0);
    grid->addWidget(chkAll, 2, 1);
    auto* recipient = new QHBoxLayout;
    recipient->addWidget(lblJouhouTeikyousaki);
    recipient->addWidget(cmbJouhouTeikyousaki, 1);
    grid->addLayout(recipient, 3, 0, 1, 2);
    grid->addWidget(cmdSearch, 1, 2, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    // The key is the last column, so headers and widths below need exactly kColKey entries; the
    // loop reads them at c - 1.
    vasList->setMaxCols(kColKey);
    vasList->setMaxRows(0);
    vasList->setRowHeadersVisible(false);
    const char16_t* headers[] = { u"選択", u"利用者ID", u"氏名", u"ふりがな", u"性別", u"生年月日",
        u"郵便番号", u"住所", u"電話番号", u"PatId" };
    const double widths[] = { 4.5, 12, 12, 14, 4.5, 10, 8.5, 24, 12, 0 };
    for (int c = 1; c <= kColKey; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        // Only the tick column can be edited by the user.
        vasList->setColumnLocked(c, c != kColTick);
    }
    vasList->setColumnHidden(kColKey, true);
    vasList->setColumnFormat(kColTick, controls::CellFormat::check());
    vasList->setColumnFormat(kColBirth, controls::CellFormat::date(QStringLiteral("gee/mm/dd")));
    vasList->setProtected(true);
    vasList->setMinimumSize(900, 330);

    // The first number is the button's index in cmdJob and the case it runs in cmdJob_Click; the
    // order of the entries is the order on screen. The print button, for example, stands fifth but
    // has index 4.
    const std::pair<int, const char16_t*> jobs[] = { { 2, u"新規(&N)" }, { 3, u"削除" }, { 6, u"一括設定" },
        { 5, u"全選択(&A)" }, { 4, u"印刷(&P)" }, { 0, u"選択(&S)" }, { 1, u"閉じる(&C)" } };
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const auto& [index, caption] : jobs)
        buttons->addWidget(AddArrayButton(cmdJob, this, "cmdJob", index, QString::fromUtf16(caption)));
    cmdJob[2]->hide();
    cmdJob[3]->hide();
    cmdJob[6]->hide();

    auto* all = new QVBoxLayout(this);
    all->addWidget(area);
    all->addWidget(vasList, 1);
    all->addLayout(buttons);

    connect(cmdSearch, &QPushButton::clicked, this, &frmSelectPat4Report::cmdSearch_Click);
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    connect(vasList, &controls::SpreadGrid::headerClicked, this, &frmSelectPat4Report::headerClicked);
    // Row 0 and below are not patients. click() does nothing on a disabled button, so a double
    // click is blocked too while no office is available.
    connect(vasList, &controls::SpreadGrid::cellDoubleClicked, this, [this](int, int row) {
        if (row >= 1)
            cmdJob[0]->click();
    });
    // These widgets send their events through eventFilter first.
    for (QWidget* w :
        std::initializer_list<QWidget*> { imTextID, imTextFurigana, imDateBirth[0], chkAll, vasList })
        w->installEventFilter(this);
}

// Empties the search fields and the list, but leaves the month, the office, the recipient and
// chkAll as they are.
void frmSelectPat4Report::subClearSearch()
{
    imTextID->setText(QString());
    imTextFurigana->setText(QString());
    imDateBirth[0]->clear();
    imDateBirth[1]->clear();
    vasList->clearData();
    vasList->setMaxRows(0);
}

void frmSelectPat4Report::setReportType(int type)
{
    // Has to be set before fncLoadProviders, which loads the offices for reportType_.
    reportType_ = type;
    cmdJob[6]->hide();
    const bool recipient = type == kDocInfo;
    cmbJouhouTeikyousaki->setVisible(recipient);
    lblJouhouTeikyousaki->setVisible(recipient);
    setWindowTitle(ChooserCaption(type));
    fncLoadProviders();
    cmdJob[4]->show();
}

// Refills both office boxes for the current kind. Without any office, searching and selecting are
// disabled and the result is false; a later call that finds offices enables them again.
bool frmSelectPat4Report::fncLoadProviders()
{
    cmbPvd[0]->clear();
    cmbPvd[1]->clear();
    QList<OwnOffice> offices;
    const db::DbFault fault
        = db::ReadOnMainDatabase([&](dao::Database& db) { offices = LoadProviders(db, reportType_); });
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        // A list cut short by the fault is dropped, so a failed read takes the same branch as no
        // offices. The fault has been shown by then, and the message about missing offices is left
        // out.
        offices.clear();
    }
    if (offices.isEmpty()) {
        cmdJob[0]->setEnabled(false);
        cmdSearch->setEnabled(false);
        if (!fault.isFault())
            MsgBox(QStringLiteral("該当するサービスを提供する自事業所がありません"), vbExclamation);
        return false;
    }
    cmdJob[0]->setEnabled(true);
    cmdSearch->setEnabled(true);
    for (const OwnOffice& o : offices) {
        cmbPvd[0]->addItem(o.pvdNm);
        cmbPvd[1]->addItem(o.pvdNo);
    }
    // Adding the first name to an empty box already makes it current, so the handler has run
    // before cmbPvd[1] held a number, and setting index 0 again sends no signal. The index and the
    // tooltip are therefore set here directly.
    cmbPvd[0]->setCurrentIndex(0);
    cmbPvd[1]->setCurrentIndex(0);
    cmbPvd[0]->setToolTip(cmbPvd[1]->currentText());
    return true;
}

// Reads the month from the era, year and month boxes at each call, so a change in the boxes takes
// effect on the next preparation without a new search. Callers must cope with nullopt.
std::optional<QDate> frmSelectPat4Report::chosenMonth() const
{
    return DocumentMonthFromEra(cboEra->currentText(), static_cast<int>(imNumLiteYM[0]->intValue()),
        static_cast<int>(imNumLiteYM[1]->intValue()));
}

// Any day will do: 17 May 2024 becomes 1 May 2024 and is then held between the first and last
// document month.
void frmSelectPat4Report::setChosenMonth(const QDate& month)
{
    showMonth(std::clamp(QDate(month.year(), month.month(), 1), kFirstDocumentMonth, kLastDocumentMonth));
}

void frmSelectPat4Report::showMonth(const QDate& month)
{
    const Era* era = eraOf(month);
    const int index = era ? cboEra->findText(era->name) : -1;
    // findText gives -1 for an era not in the list; the box then falls back to its first entry
    // rather than to none.
    cboEra->setCurrentIndex(std::max(index, 0));
    imNumLiteYM[0]->setValue(era ? eraYear(month) : 1);
    imNumLiteYM[1]->setValue(month.month());
}

void frmSelectPat4Report::stepMonth(int box, int direction)
{
    // The boxes have stepped on their own; the month shown is the month
    // before the step moved by one month (month box) or one year (year box),
    // in the era of that month.
    if (!beforeStep_.isValid())
        return;
    // The year box moves by twelve months instead of changing the era year. From February 2019
    // (Heisei 31) a step up leads to February 2020, shown as Reiwa 2, provided the limits allow
    // it.
    const QDate next = box == 1 ? StepDocumentMonth(beforeStep_, direction)
                                : std::clamp(beforeStep_.addMonths(direction > 0 ? 12 : -12),
                                    kFirstDocumentMonth, kLastDocumentMonth);
    showMonth(next);
}

// Empties the list before anything else, so a search that stops early or fails leaves no patients
// of an earlier search to act on. Every path after the hourglass is set has to restore the
// pointer.
void frmSelectPat4Report::cmdSearch_Click()
{
    vasList->setMaxRows(0);
    if (cmbPvd[1]->currentIndex() < 0)
        return;
    // Writes the month back as it was understood, so the boxes show the month that later
    // preparations will use. A month that cannot be read is left as typed.
    if (const std::optional<QDate> m = chosenMonth())
        showMonth(*m);
    HourglassPointer();
    masters::PatSearch search;
    search.id = imTextID->text();
    search.furigana = imTextFurigana->text();
    search.birth[0] = imDateBirth[0]->date();
    search.birth[1] = imDateBirth[1]->date();
    search.includeHidden = chkAll->value() == 1;
    search.byInsdNo = db::settings().SearchByInsdNo;
    // isVisible() is false while the window itself is not shown, so the kind is tested as well.
    // Other kinds search with an empty recipient.
    const QString recipient = cmbJouhouTeikyousaki->isVisible() || reportType_ == kDocInfo
        ? cmbJouhouTeikyousaki->currentText()
        : QString();
    QList<masters::PatListRow> rows;
    const db::DbFault fault = db::ReadOnMainDatabase(
        [&](dao::Database& db) { rows = SearchDocumentPatients(db, search, recipient); });
    if (fault.isFault()) {
        DefaultPointer();
        MsgBox(fault.message, vbCritical);
        return;
    }
    vasList->setRedraw(false);
    vasList->clearData();
    vasList->setMaxRows(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const masters::PatListRow& p = rows[i];
        // List rows count from 1: rows[0] goes into row 1.
        const int r = i + 1;
        // The key is kept in the row itself, so it moves along when the list is sorted and takeRow
        // still finds the right patient.
        vasList->setText(kColKey, r, QString::number(p.patId));
        vasList->setText(kColPatCd, r, p.patCd);
        vasList->setText(kColPatNm, r, p.patNm);
        vasList->setText(4, r, p.patKnm);
        vasList->setText(5, r, p.sex);
        vasList->setDate(kColBirth, r, p.birthday);
        vasList->setText(7, r, p.zipCode);
        vasList->setText(8, r, p.address);
        vasList->setText(9, r, p.tel);
        // Patients whose listed flag is off appear in red.
        vasList->setRowForeColor(r, p.listed ? QColor(Qt::black) : QColor(Qt::red));
    }
    vasList->setFocus();
    vasList->setRedraw(true);
    // Makes the first patient current, so that selecting works without a click in the list first.
    if (vasList->maxRows() > 0)
        vasList->setActiveCell(kColPatCd, 1);
    DefaultPointer();
}

// NextPatListSort decides the direction from the clicked column and the remembered value, and its
// new memory is stored for the next click. A new search does not reset sortCol_.
void frmSelectPat4Report::headerClicked(int col)
{
    if (vasList->maxRows() == 0 || col < 1 || col > kColKey)
        return;
    const masters::PatListSortStep step = masters::NextPatListSort(col, sortCol_);
    sortCol_ = step.memory;
    vasList->sortRows(col, step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmSelectPat4Report::cmdJob_Click(int index)
{
    switch (index) {
    case 0:
        subSelect();
        break;
    case 1:
        SelDone = false;
        close();
        break;
    case 3:
        MsgBox(QStringLiteral("削除しますか?"), vbOKOnly | vbQuestion);
        break;
    case 4:
        subPrintChosen();
        break;
    case 5:
        subSelectAll();
        break;
    case 6:
        subSetRecipientBatch();
        break;
    default:
        break;
    }
}

// Does not check the row: callers pass one from 1 to maxRows(). The members stay set afterwards
// and name the patient for prepareRow and for the error text of a batch.
void frmSelectPat4Report::takeRow(int row)
{
    SelPatID = qint32(vasList->value(kColKey, row).toLongLong());
    SelPatCd = vasList->text(kColPatCd, row);
    SelPatNm = vasList->text(kColPatNm, row);
}

void frmSelectPat4Report::subSelect()
{
    const int row = vasList->activeRow();
    if (vasList->maxRows() == 0 || row < 1 || row > vasList->maxRows()) {
        SelDone = false;
        SelPatID = -1;
        return;
    }
    // SelDone says only that a patient was picked; it stays true when no row could be made and no
    // editor opens.
    SelDone = true;
    takeRow(row);
    // false lets a document be made for a patient who has none of the month yet.
    const qint32 key = MakeData(false, reportType_, QString());
    if (key == -1)
        return;
    subOpenEditor(reportType_, key);
}

// Gives only the key, so -1 can mean that nothing was to be made or that the user gave up after a
// fault. A caller that must tell these apart uses prepareRow.
qint32 frmSelectPat4Report::MakeData(
    bool bDontCreateNewOne, int T, const QString& sFormType, bool psychiatric)
{
    return prepareRow(bDontCreateNewOne, T, sFormType, psychiatric).key;
}

// Collects the request from the window and repeats the preparation until it succeeds or the user
// stops retrying. A fault in the result means the user has already seen it and declined to try
// again.
PrepareResult frmSelectPat4Report::prepareRow(
    bool bDontCreateNewOne, int T, const QString& sFormType, bool psychiatric)
{
    PrepareRequest r;
    r.bDontCreateNewOne = bDontCreateNewOne;
    r.type = T;
    r.formType = sFormType;
    r.psychiatric = psychiatric;
    r.patId = SelPatID;
    r.pvdNo = cmbPvd[1]->currentText();
    r.month = chosenMonth().value_or(QDate());
    r.batchRecipient = BatchRecipient;
    // An unreadable month gives key -1 without a fault, and the database is not opened.
    if (!r.month.isValid())
        return {};
    for (;;) {
        db::DbFault fault;
        PrepareResult result;
        {
            // Each try opens its own session, and the block ends it before the error message
            // appears, so none is held open while the user decides.
            db::DbSession session = db::DbSession::Main();
            if (!session.ok())
                fault = session.fault();
            else
                result = documents::MakeData(session.db(), r);
        }
        // The fault comes either from opening the session or from the preparation itself; both are
        // handled alike from here.
        if (!fault.isFault())
            fault = result.fault;
        if (!fault.isFault())
            return result;
        DefaultPointer();
        // Trying again with the same request cannot leave half a document behind, because MakeData
        // writes its rows in one transaction.
        if (db::ShowDBError(fault.number, QStringLiteral("MakeData"), fault.message) != vbRetry) {
            PrepareResult gaveUp;
            gaveUp.fault = fault;
            return gaveUp;
        }
    }
}

// Opens the row for editing: the fifth argument of FMExec is true here and false in
// subAppendDocument, which only wants the design. The editor is destroyed on return.
void frmSelectPat4Report::subOpenEditor(int T, qint32 key)
{
    const QDate month = chosenMonth().value_or(QDate());
    std::unique_ptr<DocumentEditor> editor = NewDocumentEditor(T, this);
    if (!editor)
        return;
    editor->FMExec(this, db::DbFilePath, DocumentTable(T), key, true, month);
}

// Row numbers in list order, so a batch runs in the order the list is sorted at that moment. The
// numbers are void after a sort or a new search.
QList<int> frmSelectPat4Report::tickedRows() const
{
    QList<int> rows;
    for (int r = 1; r <= vasList->maxRows(); ++r)
        if (vasList->isChecked(kColTick, r))
            rows << r;
    return rows;
}

void frmSelectPat4Report::subPrintChosen()
{
    if (tickedRows().isEmpty()) {
        if (MsgBox(
                QStringLiteral("対象者が選択されていません。\r\n全員を印刷しますか？"), vbYesNo | vbQuestion)
            != vbYes)
            return;
        // The answer is kept as real ticks, so printChosenTo finds the rows through tickedRows and
        // they remain ticked after printing.
        for (int r = 1; r <= vasList->maxRows(); ++r)
            vasList->setChecked(kColTick, r, true);
    }
    acrA4_Base container;
    // The preview, the print job and a saved PDF carry the document's name,
    // as the print of a single document does.
    container.documentName = DocumentName(reportType_);
    // Pages from the container's own run are removed before the sink is used. It then holds only
    // pages of documents, and the isEmpty() test below tells whether there was anything to print.
    container.run();
    container.pages().clear();
    ContainerPageSink sink(container);
    HourglassPointer();
    QString fault;
    const int appended = printChosenTo(sink, &fault);
    DefaultPointer();
    // A batch without some of its documents must not pass as the print.
    if (appended < 0) {
        MsgBox(kDocumentPrintFailed + QStringLiteral("\r\n") + fault, vbCritical);
        return;
    }
    // Patients without a document to print are skipped without an error, so a batch can succeed
    // and still have no pages.
    if (container.pages().isEmpty()) {
        MsgBox(QStringLiteral("印刷対象がありませんでした。"), vbInformation);
        return;
    }
    showPages(container);
}

// Prepares and appends each ticked patient's document, and returns the number of documents, not
// pages. With three patients, one of them without a row (-1) and the others giving 2 pages and 1
// page, the result is 2. The first failed document ends the batch with -1.
int frmSelectPat4Report::printChosenTo(report::PageSink& sink, QString* fault)
{
    int appended = 0;
    for (int row : tickedRows()) {
        takeRow(row);
        // true keeps the batch from making an information document or a report for a patient who
        // has none of the month. For the others a new row is written even though the aim is only
        // to print.
        const qint32 key = MakeData(true, reportType_, QString());
        if (key == -1)
            continue;
        QString why;
        const int pages = subAppendDocument(reportType_, key, sink, &why);
        if (pages < 0) {
            // The patient's code and name, set by takeRow, go in front of the reason so the user
            // can tell whose document failed.
            if (fault)
                *fault = SelPatCd + u' ' + SelPatNm + QStringLiteral("\r\n") + why;
            return -1;
        }
        if (pages > 0)
            ++appended;
    }
    return appended;
}

// Returns the pages appended, 0 for a kind without an editor, and a negative number on failure
// with the reason in fault.
int frmSelectPat4Report::subAppendDocument(int T, qint32 key, report::PageSink& sink, QString* fault)
{
    const QDate month = chosenMonth().value_or(QDate());
    std::unique_ptr<DocumentEditor> editor = NewDocumentEditor(T, this);
    if (!editor)
        return 0;
    editor->FMExec(this, db::DbFilePath, DocumentTable(T), key, false, month);
    QString why;
    std::unique_ptr<DocumentDesign> design = editor->CreatePreview(&why);
    // The editor is gone before the design runs, so a design must own all it needs and must not
    // refer back to its editor.
    editor.reset();
    // A document whose design could not be prepared fails the batch as a
    // run that failed does: no preview goes out without it.
    if (!design) {
        if (fault)
            *fault = why;
        return -1;
    }
    return RunDocumentDesign(*design, sink, fault);
}

void frmSelectPat4Report::subSelectAll()
{
    // Must come before the comparison below: in an empty list 0 ticks equal 0 rows, which would
    // pass for all selected.
    if (vasList->maxRows() == 0) {
        MsgBox(QStringLiteral("選択する対象がありません。"), vbCritical);
        return;
    }
    // Unticking is offered only when every row is ticked. With 3 of 10 ticked, the rest are ticked
    // without a question.
    if (tickedRows().size() == vasList->maxRows()) {
        if (MsgBox(
                QStringLiteral("全員選択されています。\r\n全員の選択を解除しますか？"), vbYesNo | vbQuestion)
            == vbYes)
            for (int r = 1; r <= vasList->maxRows(); ++r)
                vasList->setChecked(kColTick, r, false);
        return;
    }
    for (int r = 1; r <= vasList->maxRows(); ++r)
        vasList->setChecked(kColTick, r, true);
}

void frmSelectPat4Report::subSetRecipientBatch()
{
    if (vasList->maxRows() == 0) {
        MsgBox(QStringLiteral("設定対象がありません。"), vbExclamation);
        return;
    }
    QString recipient;
    {
        frmSelectJouhouteikyousaki dialog(this);
        // Any result but 1 ends here, before a patient is touched.
        if (dialog.ShowDialog(QString()) != 1)
            return;
        recipient = dialog.GetText();
    }
    QList<int> rows = tickedRows();
    if (rows.isEmpty()) {
        if (MsgBox(QStringLiteral("表示されている全利用者の市町村を一括設定しますか？"), vbYesNo | vbQuestion)
            != vbYes)
            return;
        // Unlike printing, this takes all rows without ticking them.
        for (int r = 1; r <= vasList->maxRows(); ++r)
            rows << r;
    }
    HourglassPointer();
    int set = 0;
    for (int row : rows) {
        takeRow(row);
        // prepareRow copies this member into each request, so it must be cleared on every way out;
        // otherwise the next document opened or printed would get the batch's recipient too.
        BatchRecipient = recipient;
        // Calls prepareRow instead of MakeData because the fault is needed: -1 without a fault is
        // a patient who has no information document of the month, and the batch goes on.
        const PrepareResult r = prepareRow(true, kDocInfo, QString(), false);
        if (r.fault.isFault()) {
            // The documents set so far stay set; the user is told where the
            // batch stopped.
            BatchRecipient.clear();
            DefaultPointer();
            MsgBox(QStringLiteral("エラーが発生したため一括設定を中断しました。\r\n")
                    + QStringLiteral("中断までに%1人の利用者の市町村情報を設定しました。\r\n").arg(set)
                    + r.fault.message,
                vbCritical, QStringLiteral("一括設定"));
            return;
        }
        // Counts only documents really made, for the message of a broken-off batch. If the second
        // of five patients has no document and the fourth fails, that message says 2.
        if (r.key != -1)
            ++set;
    }
    BatchRecipient.clear();
    DefaultPointer();
    MsgBox(QString::number(rows.size()) + QStringLiteral("人の利用者の市町村情報を\r\n") + recipient
            + QStringLiteral(" に一括設定しました。"),
        vbInformation, QStringLiteral("一括設定"));
}

// Brings back the window this one was opened from, if one was set. The accepted close then also
// deletes this window, because of WA_DeleteOnClose.
void frmSelectPat4Report::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (formToReturn_) {
        formToReturn_->show();
        formToReturn_->raise();
        formToReturn_->activateWindow();
    }
}

// Runs whenever the window becomes active, also on return from an editor or a message, so a
// recipient entered meanwhile appears in the list.
void frmSelectPat4Report::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        DefaultPointer();
        // The recipients named since, with the text typed kept.
        if (reportType_ == kDocInfo)
            LoadJouhouTeikyousakiList(cmbJouhouTeikyousaki);
    }
    QDialog::changeEvent(e);
}

// PatChooserEvent sees the event first; true means it was used up and goes no further, and
// everything else takes the normal path.
bool frmSelectPat4Report::eventFilter(QObject* watched, QEvent* event)
{
    if (masters::PatChooserEvent(watched, event, vasList, cmdJob[0], cmdJob[1], cmdSearch, imTextID))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_frmSelectPat4Report.cpp"
