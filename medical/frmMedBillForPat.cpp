/*
 * Shows the receipts of one patient and month in a modal dialog, lets the staff edit them page by
 * page, and prints them. load reads the receipts into receipts_, or makes them when the month has
 * none; fillPageList gives each a page, and showHeader copies the chosen one to the widgets. Edits
 * of lines, amounts, share and cap go straight back to that receipt, while the other fields are
 * taken over by storeScreenToHeader when printing, which saves first and then prints by id.
 * filling_ marks writes by the code itself so that change handlers ignore them, and loading_ holds
 * back recalculation while stored amounts are being put on screen.
 */
#include "medical/frmMedBillForPat.h"

#include "common/DbHelpers.h"
#include "common/WindowUi.h"
#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "db/Settings.h"
#include "medical/CalendarMark.h"
#include "medical/MedBillEditor.h"
#include "medical/MedBillForPatPageRun.h"
#include "medical/rptMedBillForPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/win/MsgBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tvn::medical {

using namespace tvn::win;

namespace {

const QString kDateDisplay = QStringLiteral("ggg ee年mm月dd日");

// A value that is Null or not a date becomes an empty optional, which leaves the date field blank.
// The isDate test has to come first because the result of toDate is dereferenced. The time of day
// is dropped.
std::optional<QDate> dateOfValue(const Value& v)
{
    if (!v.isDate())
        return std::nullopt;
    return v.toDate()->date();
}

controls::ImNumber* amountField(QWidget* parent, const char* name)
{
    auto* f = new controls::ImNumber(parent);
    f->setObjectName(QLatin1String(name));
    f->setThousandsSeparator(true);
    return f;
}

controls::ImDate* dateField(QWidget* parent, const char* name)
{
    auto* f = new controls::ImDate(parent);
    f->setObjectName(QLatin1String(name));
    f->setDisplayFormat(kDateDisplay);
    return f;
}

} // namespace

// buildUi has to run first: the lines after it use check boxes that it creates.
frmMedBillForPat::frmMedBillForPat(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("訪問看護療養費領収書"));
    setModal(true);
    buildUi();
    chkSeikyuushoRyoushuusho->setChecked(db::LoadSeikyuuRyoushuuBetu());
    // The handler that shows or hides this box listens to clicked, which setChecked does not emit,
    // so the visibility for the stored choice is set by hand.
    chkIssueDateNullRyoushuusho->setVisible(chkSeikyuushoRyoushuusho->isChecked());
    // The preview is held as a callable, and printReceipts tests it before the call, so it can be
    // replaced or emptied without touching the printing itself.
    showPages = [this](acrA4_Base& pages) { report::showPreview(pages, this, true); };
}

frmMedBillForPat::~frmMedBillForPat() = default;

// Builds the widgets first and connects the header, amount and button signals last, when the
// fields their handlers read exist. Widgets get the dialog or a group box as parent and are
// deleted with it, so the members are plain pointers.
void frmMedBillForPat::buildUi()
{
    auto* top = new QGridLayout;
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    imBillNo = line("imBillNo");
    imPatNo = line("imPatNo");
    imPatNo->setReadOnly(true);
    imPatNm = line("imPatNm");
    imPatNm->setReadOnly(true);
    cmbPage = new QComboBox(this);
    cmbPage->setObjectName(QStringLiteral("cmbPage"));
    lblPages = label({});
    lblPages->setObjectName(QStringLiteral("lblPages"));
    imTerm1 = dateField(this, "imTerm1");
    imTerm2 = dateField(this, "imTerm2");
    imIssueDate = dateField(this, "imIssueDate");
    imFutan = line("imFutan");
    imHonnin = line("imHonnin");
    imKubun = line("imKubun");
    imJikoFutan = amountField(this, "imJikoFutan");
    chkKubunHenkou = new QCheckBox(QStringLiteral("負担割合・区分変更"), this);
    chkKubunHenkou->setObjectName(QStringLiteral("chkKubunHenkou"));
    // The box stays hidden, yet its state matters: showHeader and cmdReload_Click set it, and
    // kubunHenkouChanged enables the share and 区分 fields by it.
    chkKubunHenkou->setVisible(false);

    top->addWidget(label(QStringLiteral("領収書No.")), 0, 0);
    top->addWidget(imBillNo, 0, 1);
    top->addWidget(label(QStringLiteral("患者番号")), 0, 2);
    top->addWidget(imPatNo, 0, 3);
    top->addWidget(label(QStringLiteral("氏名")), 0, 4);
    top->addWidget(imPatNm, 0, 5);
    auto* pages = new QHBoxLayout;
    pages->addWidget(cmbPage);
    pages->addWidget(lblPages);
    top->addLayout(pages, 0, 6);
    top->addWidget(label(QStringLiteral("請求期間")), 1, 0);
    top->addWidget(imTerm1, 1, 1);
    top->addWidget(label(QStringLiteral("～")), 1, 2);
    top->addWidget(imTerm2, 1, 3);
    top->addWidget(label(QStringLiteral(" 発行日")), 1, 4);
    top->addWidget(imIssueDate, 1, 5);
    top->addWidget(label(QStringLiteral("負担割合")), 2, 0);
    top->addWidget(imFutan, 2, 1);
    top->addWidget(label(QStringLiteral("本人・家族")), 2, 2);
    top->addWidget(imHonnin, 2, 3);
    top->addWidget(label(QStringLiteral("区分")), 2, 4);
    top->addWidget(imKubun, 2, 5);
    top->addWidget(label(QStringLiteral("自己負担")), 3, 0);
    top->addWidget(imJikoFutan, 3, 1);
    top->addWidget(chkKubunHenkou, 3, 2);

    // The line grids.
    const QStringList heads[2] = {
        { QStringLiteral("保険負担分項目"), QStringLiteral("単価"), QStringLiteral("数量"),
            QStringLiteral("金額") },
        { QStringLiteral("保険外負担分項目"), QStringLiteral("単価"), QStringLiteral("数量"),
            QStringLiteral("金額"), QStringLiteral("税"), QStringLiteral("消費税等") },
    };
    const QString captions[2] = { QStringLiteral("保険適用負担"), QStringLiteral("保険外負担") };
    auto* left = new QVBoxLayout;
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(captions[g], this);
        auto* v = new QVBoxLayout(box);
        QTableWidget* t = new QTableWidget(0, int(heads[g].size()), box);
        t->setObjectName(QStringLiteral("vasList%1").arg(g));
        t->setHorizontalHeaderLabels(heads[g]);
        t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        // Columns count from 0 here, so column 4 is the narrow 税 column. The insured grid ends at
        // column 3 and never reaches it.
        for (int c = 1; c < t->columnCount(); ++c)
            t->setColumnWidth(c, c == 4 ? 40 : 80);
        t->verticalHeader()->setDefaultSectionSize(22);
        vasList[std::size_t(g)] = t;
        v->addWidget(t);
        auto* buttons = new QHBoxLayout;
        cmdAdd[std::size_t(g)] = new QPushButton(QStringLiteral("+"), box);
        cmdAdd[std::size_t(g)]->setObjectName(QStringLiteral("cmdAdd%1").arg(g));
        cmdDel[std::size_t(g)] = new QPushButton(QStringLiteral("-"), box);
        cmdDel[std::size_t(g)]->setObjectName(QStringLiteral("cmdDel%1").arg(g));
        for (QPushButton* b : { cmdAdd[std::size_t(g)], cmdDel[std::size_t(g)] }) {
            // Push buttons in a QDialog are auto-default unless told otherwise; without this,
            // Enter pressed in a field could add or delete a line.
            b->setAutoDefault(false);
            b->setFixedWidth(40);
        }
        buttons->addStretch();
        buttons->addWidget(cmdAdd[std::size_t(g)]);
        buttons->addWidget(cmdDel[std::size_t(g)]);
        v->addLayout(buttons);
        left->addWidget(box);
        // The signal also fires when the code itself fills cells, hence the filling_ test. Qt
        // counts rows and columns from 0 while the grid methods of this class count from 1, so
        // both are raised by one.
        connect(t, &QTableWidget::cellChanged, this, [this, g](int row, int column) {
            if (!filling_)
                cellChanged(g, row + 1, column + 1);
        });
        connect(cmdAdd[std::size_t(g)], &QPushButton::clicked, this, [this, g] { addRow(g); });
        connect(cmdDel[std::size_t(g)], &QPushButton::clicked, this, [this, g] { deleteRow(g); });
    }

    // The service days: day numbers over their mark cells.
    auto* right = new QVBoxLayout;
    auto* daysBox = new QGroupBox(QStringLiteral("提供日"), this);
    auto* dv = new QVBoxLayout(daysBox);
    // Five blocks of two rows, seven days to a block: day numbers in the even rows, mark lists in
    // the odd rows below them. The columns are not weekdays, as day 1 is at the top left in any
    // month. Day 31 has its number in row 8 and its mark in row 9, column 2.
    vasSvcDays = new QTableWidget(10, 7, daysBox);
    vasSvcDays->setObjectName(QStringLiteral("vasSvcDays"));
    vasSvcDays->horizontalHeader()->setVisible(false);
    vasSvcDays->verticalHeader()->setVisible(false);
    vasSvcDays->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    vasSvcDays->verticalHeader()->setDefaultSectionSize(22);
    vasSvcDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vasSvcDays->setMinimumHeight(10 * 22 + 4);
    dv->addWidget(vasSvcDays);
    right->addWidget(daysBox);

    auto* sums = new QGridLayout;
    imBikou = line("imBikou");
    imKingaku11 = amountField(this, "imKingaku11");
    imKingaku12 = amountField(this, "imKingaku12");
    imKingaku22 = amountField(this, "imKingaku22");
    imKingakuKei = amountField(this, "imKingakuKei");
    // The total is computed by the receipt and only displayed; storeScreenToHeader still reads it
    // back from here when printing.
    imKingakuKei->setReadOnly(true);
    sums->addWidget(label(QStringLiteral("備考")), 0, 0);
    sums->addWidget(imBikou, 0, 1, 1, 3);
    sums->addWidget(label(QStringLiteral("保険")), 1, 0);
    sums->addWidget(label(QStringLiteral("明細合計額")), 1, 1);
    sums->addWidget(imKingaku11, 1, 2);
    sums->addWidget(label(QStringLiteral("保険外負担")), 2, 0);
    sums->addWidget(label(QStringLiteral("明細合計額")), 2, 1);
    sums->addWidget(imKingaku12, 2, 2);
    sums->addWidget(label(QStringLiteral("消費税額")), 3, 1);
    sums->addWidget(imKingaku22, 3, 2);
    sums->addWidget(label(QStringLiteral("領収額合計")), 4, 1);
    sums->addWidget(imKingakuKei, 4, 2);
    right->addLayout(sums);

    chkSeikyuushoRyoushuusho = new QCheckBox(QStringLiteral("請求書と領収書を別で印刷する"), this);
    chkSeikyuushoRyoushuusho->setObjectName(QStringLiteral("chkSeikyuushoRyoushuusho"));
    chkIssueDateNull = new QCheckBox(QStringLiteral("発行日を空に"), this);
    chkIssueDateNull->setObjectName(QStringLiteral("chkIssueDateNull"));
    chkIssueDateNullRyoushuusho = new QCheckBox(QStringLiteral("領収書のみ日付を空に"), this);
    chkIssueDateNullRyoushuusho->setObjectName(QStringLiteral("chkIssueDateNullRyoushuusho"));
    chkAllPage = new QCheckBox(QStringLiteral("全ページ印刷する(&A)"), this);
    chkAllPage->setObjectName(QStringLiteral("chkAllPage"));
    right->addWidget(chkSeikyuushoRyoushuusho);
    auto* dates = new QHBoxLayout;
    dates->addWidget(chkIssueDateNull);
    dates->addWidget(chkIssueDateNullRyoushuusho);
    dates->addStretch();
    right->addLayout(dates);
    right->addWidget(chkAllPage);
    right->addStretch();

    // The position in this array is the button's index in cmdJob, and the connections at the end
    // of buildUi rely on it: 0 prints, 1 closes, 2 reloads.
    const QString jobs[3]
        = { QStringLiteral("印刷(&P)"), QStringLiteral("閉じる(&C)"), QStringLiteral("実績再読込") };
    auto* jobRow = new QHBoxLayout;
    jobRow->addStretch();
    for (int k = 0; k < 3; ++k) {
        cmdJob[std::size_t(k)] = new QPushButton(jobs[k], this);
        cmdJob[std::size_t(k)]->setObjectName(QStringLiteral("cmdJob%1").arg(k));
        cmdJob[std::size_t(k)]->setAutoDefault(false);
        jobRow->addWidget(cmdJob[std::size_t(k)]);
    }
    cmdJob[2]->setVisible(false);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body, 1);
    all->addLayout(jobRow);
    resize(1180, 700);

    connect(cmbPage, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cmbPage_Click();
    });
    // Runs at each keystroke, so the insured amount follows the share while it is being typed.
    connect(imFutan, &QLineEdit::textChanged, this, [this] {
        if (filling_)
            return;
        if (const MedBillHeaderPtr r = shownReceipt()) {
            r->MBH_Futan = imFutan->text();
            recalc(kInsuredLines);
        }
    });
    // The typed text is normalised only when editing ends, so as not to disturb the typing. If
    // that changes the text, textChanged fires again and the receipt gets the normalised form too.
    connect(imFutan, &QLineEdit::editingFinished, this,
        [this] { imFutan->setText(MedBillFutanInput(imFutan->text())); });
    // An empty field is stored as a Null value and not as 0, so having no cap stays distinct from
    // a cap of zero. showHeader makes the same distinction in the other direction.
    connect(imJikoFutan, &controls::ImNumber::changed, this, [this] {
        if (filling_)
            return;
        if (const MedBillHeaderPtr r = shownReceipt()) {
            r->setMBH_JikoFutan(imJikoFutan->value() ? Value(*imJikoFutan->value()) : Value());
            recalc(kInsuredLines);
        }
    });
    // Pairs each amount field with the receipt member it edits, so that one handler serves all
    // three. A further editable amount needs a row here and a line in showAmounts and
    // storeScreenToHeader.
    const std::pair<controls::ImNumber*, Currency clsMedBillForPatHeader::*> amounts[] = {
        { imKingaku11, &clsMedBillForPatHeader::MBH_Kingaku11 },
        { imKingaku12, &clsMedBillForPatHeader::MBH_Kingaku12 },
        { imKingaku22, &clsMedBillForPatHeader::MBH_Kingaku22 },
    };
    for (const auto& [field, member] : amounts) {
        // The init-captures copy the two structured bindings, which cannot be captured by plain
        // name before C++20. Copies are needed anyway, since the handler outlives the loop.
        connect(field, &controls::ImNumber::changed, this, [this, field = field, member = member] {
            if (filling_)
                return;
            if (const MedBillHeaderPtr r = shownReceipt()) {
                (*r).*member = field->value().value_or(Currency());
                // A typed amount is kept as entered: only the total is renewed. Calling recalc
                // here instead would run CalcKingaku over the lines.
                if (!loading_)
                    r->CalcTotal();
                showAmounts();
            }
        });
    }
    // This signal is passed on without testing filling_, because the two fields must be enabled or
    // disabled even while a receipt is being filled in. The method tests the flag itself before it
    // recalculates.
    connect(chkKubunHenkou, &QCheckBox::toggled, this, [this] { kubunHenkouChanged(); });
    // Ticking empties and locks the issue date, so an empty date is what gets stored. Unticking
    // puts in today only when the field is still empty, so a date already there is kept.
    connect(chkIssueDateNull, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            imIssueDate->clear();
            imIssueDate->setEnabled(false);
        } else {
            imIssueDate->setEnabled(true);
            if (imIssueDate->isNull())
                imIssueDate->setDate(DateTime::now().date());
        }
    });
    connect(chkSeikyuushoRyoushuusho, &QCheckBox::clicked, this, [this] {
        chkIssueDateNullRyoushuusho->setVisible(chkSeikyuushoRyoushuusho->isChecked());
        chkIssueDateNullRyoushuusho->setEnabled(chkIssueDateNull->isChecked());
    });
    connect(cmdJob[0], &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdJob[1], &QPushButton::clicked, this, [this] { close(); });
    connect(cmdJob[2], &QPushButton::clicked, this, [this] { cmdReload_Click(); });
}

// Finds the mark list of a day by the same arithmetic that showHeader uses to place it: day 17
// gives row 16 / 7 * 2 + 1 = 5 and column 16 % 7 = 2. The result is null for a day outside 1 to 31
// and for days past the end of the month, which have no list, so callers must test it.
QComboBox* frmMedBillForPat::dayCell(int day) const
{
    if (day < 1 || day > 31)
        return nullptr;
    return qobject_cast<QComboBox*>(vasSvcDays->cellWidget((day - 1) / 7 * 2 + 1, (day - 1) % 7));
}

// Takes the page index as the index into receipts_, which holds because fillPageList adds the
// pages in that order. With no page the index is -1 and the result is null.
MedBillHeaderPtr frmMedBillForPat::shownReceipt() const
{
    const int page = cmbPage->currentIndex();
    return page < 0 ? nullptr : receipts_.Items(page);
}

// False means that load gave up and no screen appeared; it says nothing about whether something
// was printed. The form and its receipts live only for this call, so edits that were not stored by
// printing are gone when it closes.
bool frmMedBillForPat::OpenForm(QWidget* parent, qint32 PatID, const QDate& YM, const QString& PvdNo)
{
    frmMedBillForPat form(parent);
    if (!form.load(PatID, YM, PvdNo))
        return false;
    form.exec();
    return true;
}

// Fills in the patient's code and name. An unknown patient gives false without a message, whereas
// a database failure is reported here, so load can simply return in both cases. A Null code or
// name shows as empty text.
bool frmMedBillForPat::setupBasicInfo(qint32 patId)
{
    db::DbSession session = db::DbSession::Claim({});
    if (!session.ok()) {
        MsgBox(session.fault().message, vbCritical, QStringLiteral("SetupBasicInfo"));
        return false;
    }
    try {
        auto rs
            = session.db().OpenRecordset(QStringLiteral("SELECT pat_cd, pat_nm FROM m_insd WHERE pat_id=?"),
                dao::dbOpenSnapshot, 0, { patId });
        if (rs->Eof())
            return false;
        const Value cd = rs->value(QStringLiteral("pat_cd"));
        const Value nm = rs->value(QStringLiteral("pat_nm"));
        imPatNo->setText(cd.isNull() ? QString() : cd.toString());
        imPatNm->setText(nm.isNull() ? QString() : nm.toString());
        return true;
    } catch (const std::exception& e) {
        const db::DbFault f = db::DbFaultOf(e);
        MsgBox(QString::number(f.number) + QStringLiteral(":") + f.message, vbCritical,
            QStringLiteral("SetupBasicInfo"));
        return false;
    }
}

// Returns whether there is something to open the screen for. loading_ is set for the whole run and
// has to be cleared on each way out, since recalc and cellChanged do nothing while it is set.
bool frmMedBillForPat::load(qint32 PatID, const QDate& YM, const QString& PvdNo)
{
    patId_ = PatID;
    // Any day of the month may be passed in: 17 May becomes 1 May. Reads, the day grid and the
    // printed state all use this first day.
    ym_ = QDate(YM.year(), YM.month(), 1);
    pvdNo_ = PvdNo;
    loading_ = true;
    if (!setupBasicInfo(PatID)) {
        loading_ = false;
        return false;
    }
    receipts_ = {};
    receipts_.InitClass(PatID, DateTime::fromDate(ym_), PvdNo);
    db::DbSession session = db::DbSession::Claim({});
    if (!session.ok()) {
        loading_ = false;
        MsgBox(session.fault().message, vbCritical);
        return false;
    }
    // Three results are told apart: failed, done, and neither of the two, which means that the
    // month has no receipts yet and leads to the question below.
    const MedBillOutcome loaded = receipts_.LoadFromDB(session.db());
    if (loaded.failed()) {
        // The screen still opens, as after any failure while loading.
        MsgBox(loaded.fault.message, vbCritical);
    } else if (!loaded.done) {
        if (MsgBox(QStringLiteral("利用者向け請求書データがありません。\r\n作成しますか？"),
                vbQuestion | vbYesNo)
            != vbYes) {
            loading_ = false;
            return false;
        }
        QString problem;
        // Making the receipts can end without any in three ways. A database fault is reported and
        // the screen still opens; a pricing problem, or an empty result without one, is reported
        // and ends the load.
        const db::DbFault made = CreateMedBillsOfMonth(session.db(), receipts_, DateTime::now(), problem);
        if (made.isFault())
            MsgBox(made.message, vbCritical);
        else if (!problem.isEmpty()) {
            // The periods cannot price the month: no receipt is made, and
            // there is nothing to show.
            loading_ = false;
            MsgBox(problem, vbCritical);
            return false;
        } else if (receipts_.Count() == 0) {
            loading_ = false;
            MsgBox(QStringLiteral(
                       "保険・公費情報が見つからないため利用者向け請求書データを作成することができません。"),
                vbCritical);
            return false;
        }
    }
    // Has to run before loading_ is cleared: the first receipt is then shown with the amounts it
    // was read or made with, not recalculated from its lines.
    fillPageList();
    loading_ = false;
    return true;
}

// Makes one page per receipt, in the order of receipts_, with the receipt's id as item data. The
// ids can still change for receipts not yet stored; cmdPrint_Click renews them after saving.
void frmMedBillForPat::fillPageList()
{
    filling_ = true;
    cmbPage->clear();
    lblPages->clear();
    chkAllPage->setEnabled(false);
    const int n = receipts_.Count();
    for (int k = 0; k < n; ++k)
        cmbPage->addItem(QString::number(k + 1), receipts_.Items(k)->MBH_MBID);
    lblPages->setText(QStringLiteral("/") + QString::number(n) + QStringLiteral("ページ"));
    filling_ = false;
    if (n > 0) {
        // Adding the first item to an empty combo box already makes it current, so this call may
        // emit nothing, and the earlier signal was ignored because of filling_. The first page is
        // therefore shown by calling the handler directly.
        cmbPage->setCurrentIndex(0);
        cmbPage_Click();
    }
    // With several receipts, printing them all is the preset. With one or none the box stays
    // disabled.
    if (n > 1) {
        chkAllPage->setEnabled(true);
        chkAllPage->setChecked(true);
    }
}

// Shows the receipt of the chosen page. Lines outside the insurance can be edited on the first
// page only, so on later pages their grid and its two buttons are disabled.
void frmMedBillForPat::cmbPage_Click()
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r)
        return;
    showHeader(r);
    const bool first = cmbPage->currentIndex() == 0;
    cmdAdd[1]->setEnabled(first);
    cmdDel[1]->setEnabled(first);
    vasList[1]->setEnabled(first);
}

// Copies a receipt to the screen. filling_ is on throughout, because otherwise setting the first
// field would trigger handlers that write a half-filled screen back into the receipt.
void frmMedBillForPat::showHeader(const MedBillHeaderPtr& r)
{
    filling_ = true;
    chkKubunHenkou->setChecked(r->MBH_KubunHikitugiMode != 0);
    imIssueDate->setDate(dateOfValue(r->MBH_IssueDate));
    imHonnin->setText(r->MBH_Honnin);
    imFutan->setText(r->MBH_Futan);
    imKubun->setText(r->MBH_Kubun);
    imBillNo->setText(r->MBH_BillNo);
    const QDate from = MedBillDateOf(r->MBH_SeikyuuFrom);
    const QDate to = MedBillDateOf(r->MBH_SeikyuuTo);
    imTerm1->setDate(from.isValid() ? std::optional<QDate>(from) : std::nullopt);
    imTerm2->setDate(to.isValid() ? std::optional<QDate>(to) : std::nullopt);
    imBikou->setText(r->MBH_Bikou);

    // The service days of the month, each with the mark list.
    vasSvcDays->clearContents();
    const QStringList marks = GetCalendarMarks();
    // An invalid month falls back to 31 days, so that no stored mark is hidden.
    const int days = ym_.isValid() ? ym_.daysInMonth() : 31;
    for (int d = 1; d <= 31; ++d) {
        const int row = (d - 1) / 7 * 2;
        const int col = (d - 1) % 7;
        if (d > days) {
            // A list left over from a longer month has to go, because dayCell tells the days of
            // the month by whether a list exists.
            vasSvcDays->removeCellWidget(row + 1, col);
            continue;
        }
        auto* number = new QTableWidgetItem(QString::number(d));
        number->setTextAlignment(Qt::AlignCenter);
        vasSvcDays->setItem(row, col, number);
        auto* cell = new QComboBox(vasSvcDays);
        cell->addItems(marks);
        // The stored text has one character per day, day d at position d - 1, which decodes to an
        // index in the mark list. Day 30 of a 28-character text gets index 0, and so does a code
        // outside the list.
        const int index
            = d <= r->MBH_SvcDaysList.size() ? DecodeB62Digit(r->MBH_SvcDaysList.mid(d - 1, 1)) : 0;
        cell->setCurrentIndex(index >= 0 && index < marks.size() ? index : 0);
        // The table takes ownership of the new list and disposes of the one it replaces, so
        // pointers from dayCell must not be kept across a page change.
        vasSvcDays->setCellWidget(row + 1, col, cell);
    }
    const Value cap = r->MBH_JikoFutan();
    imJikoFutan->setValue(cap.isNull() ? std::nullopt : std::optional<Currency>(cap.toCurrency()));
    showDetails(r);
    filling_ = false;
    // The check box emits toggled only when its state changes, so the two fields are brought in
    // line by a direct call. It comes after filling_ is cleared, which lets it recalculate as well
    // unless the form is loading.
    kubunHenkouChanged();
    // Shown outside loading, the receipt's insured share follows its lines.
    if (!loading_)
        r->CalcKingaku(kInsuredLines);
    showAmounts();
}

// Fills both grids from the receipt's lines. The old value of filling_ is put back rather than
// false, because showHeader calls this in the middle of its own filling while cmdReload_Click
// calls it with the flag off.
void frmMedBillForPat::showDetails(const MedBillHeaderPtr& r)
{
    const bool was = filling_;
    filling_ = true;
    for (int g = 0; g < 2; ++g) {
        const int list = g == 0 ? kInsuredLines : kHokengaiLines;
        QTableWidget* t = vasList[std::size_t(g)];
        t->setRowCount(r->DetailCount(list));
        for (int k = 0; k < r->DetailCount(list); ++k)
            setRowTexts(g, k + 1, MedBillRowFromLine(*r->Items(list, k), g == 1));
    }
    filling_ = was;
}

// Copies the amounts from the receipt to the fields. The guard matters here: the changed handlers
// of these fields call this method, so unguarded writes would run back into them.
void frmMedBillForPat::showAmounts()
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r)
        return;
    const bool was = filling_;
    filling_ = true;
    imKingaku11->setValue(r->MBH_Kingaku11);
    imKingaku12->setValue(r->MBH_Kingaku12);
    imKingaku22->setValue(r->MBH_Kingaku22);
    imKingakuKei->setValue(r->MBH_Kingakukei);
    filling_ = was;
}

// Recalculates one of the two line lists of the shown receipt and then displays the result. While
// loading it does nothing, which keeps stored amounts as they are.
void frmMedBillForPat::recalc(int list)
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r || loading_)
        return;
    r->CalcKingaku(list);
    showAmounts();
}

// The share and 区分 can be typed only while the box is ticked. Enabling happens in any case, but
// the recalculation is skipped while filling, when the receipt's other values may not be on screen
// yet.
void frmMedBillForPat::kubunHenkouChanged()
{
    const bool on = chkKubunHenkou->isChecked();
    for (QLineEdit* e : { imFutan, imKubun }) {
        e->setEnabled(on);
        e->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    }
    if (!filling_)
        recalc(kInsuredLines);
}

// Reads one grid row, counted from 1, as texts. A cell without an item counts as empty, which is
// the normal state of a row just made by addRow. The insured grid has no tax columns, so those two
// texts stay empty.
MedBillRowTexts frmMedBillForPat::rowTexts(int grid, int row) const
{
    QTableWidget* t = vasList[std::size_t(grid)];
    auto cell = [t, row](int c) {
        const QTableWidgetItem* i = t->item(row - 1, c - 1);
        return i ? i->text() : QString();
    };
    MedBillRowTexts texts { cell(1), cell(2), cell(3), cell(4), {}, {} };
    if (grid == 1) {
        texts.taxFlg = cell(5);
        texts.tax = cell(6);
    }
    return texts;
}

// Writes one row, counted from 1, creating missing items. The loop stops at the grid's own column
// count, so for the insured grid the last two values are not used. Each write emits cellChanged,
// so the caller has to set filling_ first, as showDetails and cellChanged do.
void frmMedBillForPat::setRowTexts(int grid, int row, const MedBillRowTexts& texts)
{
    QTableWidget* t = vasList[std::size_t(grid)];
    const QString values[6]
        = { texts.name, texts.tanka, texts.suuryou, texts.kingaku, texts.taxFlg, texts.tax };
    for (int c = 0; c < t->columnCount(); ++c) {
        QTableWidgetItem* i = t->item(row - 1, c);
        if (!i) {
            i = new QTableWidgetItem;
            if (c > 0)
                i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(row - 1, c, i);
        }
        i->setText(values[c]);
    }
}

// Puts text into a cell with row and column counted from 1. It leaves filling_ alone on purpose of
// the signal: the write passes through cellChanged and updates the receipt just as typing does.
void frmMedBillForPat::editCell(int grid, int row, int column, const QString& text)
{
    QTableWidget* t = vasList[std::size_t(grid)];
    QTableWidgetItem* i = t->item(row - 1, column - 1);
    if (!i) {
        i = new QTableWidgetItem;
        t->setItem(row - 1, column - 1, i);
    }
    i->setText(text);
}

// Takes an edited cell into the receipt: the row is read, its dependent cells are worked out from
// the column that changed, the row is written back, the matching line is updated and the amounts
// are renewed. The order matters, as the line must receive the completed row before recalc adds up
// the list.
void frmMedBillForPat::cellChanged(int grid, int row, int column)
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r || loading_)
        return;
    MedBillRowTexts texts = rowTexts(grid, row);
    // The tax rate follows the 請求期間 as the screen shows it (stored into
    // the receipt only when printing).
    MedBillRecalcRow(
        texts, grid == 1, column, imTerm1->date().value_or(QDate()), imTerm2->date().value_or(QDate()));
    // Without the guard, each cell written back would start this method again.
    filling_ = true;
    setRowTexts(grid, row, texts);
    filling_ = false;
    const int list = grid == 0 ? kInsuredLines : kHokengaiLines;
    MedBillDetailPtr line;
    // A row made by addRow has no line in the receipt until its first edit. With 3 lines, an edit
    // in row 4 finds 3 < 4 and appends a line; an edit in row 2 updates the line at index 1.
    if (r->DetailCount(list) < row) {
        line = r->AddNewDetail(list);
    } else {
        line = r->Items(list, row - 1);
    }
    MedBillLineFromRow(*line, texts, grid == 1);
    recalc(list);
}

// Only the table grows here. The receipt gets its line at the first edit, or when the list is
// rebuilt from the table.
void frmMedBillForPat::addRow(int grid)
{
    QTableWidget* t = vasList[std::size_t(grid)];
    t->setRowCount(t->rowCount() + 1);
    t->setCurrentCell(t->rowCount() - 1, 0);
    t->setFocus();
}

// Removes the current row, or the last one when none is current; an empty grid is left as it is.
// Removing a row does not emit cellChanged, so the receipt's lines and amounts are brought up to
// date explicitly.
void frmMedBillForPat::deleteRow(int grid)
{
    QTableWidget* t = vasList[std::size_t(grid)];
    if (t->rowCount() > 0) {
        const int row = t->currentRow() >= 0 ? t->currentRow() : t->rowCount() - 1;
        t->removeRow(row);
    }
    rebuildList(grid);
    recalc(grid == 0 ? kInsuredLines : kHokengaiLines);
}

// Replaces the receipt's lines by the rows of the grid, in their order, so that row n again
// belongs to the line at index n - 1. Rows still empty become lines too.
void frmMedBillForPat::rebuildList(int grid)
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r)
        return;
    const int list = grid == 0 ? kInsuredLines : kHokengaiLines;
    r->ClearDetails(list);
    for (int row = 1; row <= vasList[std::size_t(grid)]->rowCount(); ++row)
        MedBillLineFromRow(*r->AddNewDetail(list), rowTexts(grid, row), grid == 1);
}

// Builds the 31-character day text from the mark lists. Days without a list keep the character
// they had: from a 28-character text in a 30-day month, days 29 and 30 come from the lists and day
// 31 is the padded 0. A mark that has no code is also written as 0.
QString frmMedBillForPat::svcDaysFromGrid(const QString& kept) const
{
    QString days = kept.leftJustified(31, u'0').left(31);
    for (int d = 1; d <= 31; ++d) {
        if (const QComboBox* cell = dayCell(d)) {
            const QString code = EncodeB62Digit(cell->currentIndex());
            days[d - 1] = code.isEmpty() ? u'0' : code[0];
        }
    }
    return days;
}

// Copies the whole screen into the receipt just before it is saved. The amounts are taken as shown
// and nothing is recalculated after the lines are rebuilt, so amounts entered by hand survive.
void frmMedBillForPat::storeScreenToHeader(clsMedBillForPatHeader& r)
{
    // A period date left blank is put back from the receipt, on the screen as well, so blanking
    // the field does not erase a valid date. Only when the receipt has none either is an empty
    // date stored.
    if (imTerm1->isNull() && MedBillDateOf(r.MBH_SeikyuuFrom).isValid())
        imTerm1->setDate(MedBillDateOf(r.MBH_SeikyuuFrom));
    if (imTerm2->isNull() && MedBillDateOf(r.MBH_SeikyuuTo).isValid())
        imTerm2->setDate(MedBillDateOf(r.MBH_SeikyuuTo));
    r.MBH_BillNo = imBillNo->text();
    r.MBH_PatNo = imPatNo->text();
    r.MBH_PatNm = imPatNm->text();
    r.MBH_SeikyuuFrom = imTerm1->date() ? DateTime::fromDate(*imTerm1->date()) : DateTime();
    r.MBH_SeikyuuTo = imTerm2->date() ? DateTime::fromDate(*imTerm2->date()) : DateTime();
    r.MBH_KubunHikitugiMode = 0;
    r.MBH_IssueDate = imIssueDate->date() ? Value(DateTime::fromDate(*imIssueDate->date())) : Value();
    r.MBH_Futan = imFutan->text();
    r.MBH_Honnin = imHonnin->text();
    r.MBH_Kubun = imKubun->text();
    r.MBH_SvcDaysList = svcDaysFromGrid(r.MBH_SvcDaysList);
    r.MBH_Bikou = imBikou->text();
    r.MBH_Kingaku11 = imKingaku11->value().value_or(Currency());
    r.MBH_Kingaku12 = imKingaku12->value().value_or(Currency());
    r.MBH_Kingaku22 = imKingaku22->value().value_or(Currency());
    r.MBH_Kingakukei = imKingakuKei->value().value_or(Currency());
    r.setMBH_JikoFutan(imJikoFutan->value() ? Value(*imJikoFutan->value()) : Value());
    for (int g = 0; g < 2; ++g) {
        const int list = g == 0 ? kInsuredLines : kHokengaiLines;
        r.ClearDetails(list);
        for (int row = 1; row <= vasList[std::size_t(g)]->rowCount(); ++row)
            MedBillLineFromRow(*r.AddNewDetail(list), rowTexts(g, row), g == 1);
    }
}

// Saves first and prints afterwards, since the reports are given only ids and not the receipts
// held here. Any failure to save stops the printing.
void frmMedBillForPat::cmdPrint_Click()
{
    const MedBillHeaderPtr shown = shownReceipt();
    QList<qint32> mbids;
    {
        // This session lives in its own block, so it has ended when printReceipts claims another.
        db::DbSession session = db::DbSession::Claim({});
        if (!session.ok()) {
            MsgBox(session.fault().message, vbCritical);
            return;
        }
        if (shown) {
            storeScreenToHeader(*shown);
            const MedBillOutcome saved = SaveMedBillAsShown(session.db(), *shown);
            if (saved.failed()) {
                MsgBox(saved.fault.message, vbCritical);
                return;
            }
        }
        if (chkAllPage->isChecked()) {
            // Every receipt prints: those made on this screen are stored
            // first, with the numbers and dates they show.
            for (const MedBillHeaderPtr& r : receipts_.ItemCollection()) {
                if (!r->IsSaved()) {
                    const MedBillOutcome saved = SaveMedBillAsShown(session.db(), *r);
                    if (saved.failed()) {
                        MsgBox(saved.fault.message, vbCritical);
                        return;
                    }
                }
                if (r->IsSaved())
                    mbids << r->MBH_MBID;
            }
        } else if (shown && shown->IsSaved()) {
            mbids << shown->MBH_MBID;
        }
    }
    // The page list carries the ids the receipts got.
    for (int k = 0; k < cmbPage->count() && k < receipts_.Count(); ++k)
        cmbPage->setItemData(k, receipts_.Items(k)->MBH_MBID);
    // Remembered for the next opening, when the constructor presets the box from it.
    db::SaveSeikyuuRyoushuuBetu(chkSeikyuushoRyoushuusho->isChecked());
    printReceipts(mbids);
}

// Collects the pages of all reports in one container, previews them together and then records the
// state. With separate printing the kinds run one after the other, so the bills of all the ids
// come before the first receipt.
void frmMedBillForPat::printReceipts(const QList<qint32>& mbids)
{
    acrA4_Base_Yoko container;
    // The container serves only to hold pages: it is run once and the pages from that run are
    // dropped before the reports add theirs.
    container.run();
    container.pages().clear();
    QList<int> kinds;
    // The dates are printed unless 発行日を空に is ticked. The box for the receipt alone counts only
    // together with it and with separate printing: both ticked blank the date on the receipt only,
    // the first alone gives kMedBillNoDate.
    int mode = kMedBillDated;
    if (chkSeikyuushoRyoushuusho->isChecked()) {
        kinds = { kMedBillBill, kMedBillReceipt };
        if (chkIssueDateNull->isChecked())
            mode = chkIssueDateNullRyoushuusho->isChecked() ? kMedBillNoDateOnReceipt : kMedBillNoDate;
    } else {
        kinds = { kMedBillBoth };
        if (chkIssueDateNull->isChecked())
            mode = kMedBillNoDate;
    }
    // Faults are gathered in a text instead of returning at once, so the normal pointer is back
    // before any message appears.
    HourglassPointer();
    QString fault;
    {
        db::DbSession session = db::DbSession::Claim({});
        if (!session.ok())
            fault = session.fault().message;
        for (const int kind : kinds) {
            // The first fault ends the run, and pages already made for an earlier kind are then
            // not previewed.
            if (!fault.isEmpty())
                break;
            // A negative result is a failure even when no text came with it, so a general message
            // is filled in; an empty text would count as success below.
            if (RunMedBillReports(session.db(), mbids, kind, mode, container, &fault) < 0 && fault.isEmpty())
                fault = QStringLiteral("領収書を印刷できませんでした。");
        }
    }
    DefaultPointer();
    if (!fault.isEmpty()) {
        MsgBox(QStringLiteral("印刷できませんでした\r\n") + fault, vbCritical);
        return;
    }
    container.documentName = QStringLiteral("訪問看護療養費領収書");
    // The print range covers the whole container, so it can be set only when all pages are in: 6
    // pages give 1 to 6.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    if (showPages)
        showPages(container);
    // The receipts stay printed when their state cannot be written: the
    // user is told after the preview.
    const db::DbSession session = db::DbSession::Claim({});
    // The state is kept per patient and month and not per receipt, so one write covers all the
    // pages printed.
    const db::DbFault notWritten
        = db::WriteReportStatAfter(session, db::kReportMedInsd, patId_, DateTime::fromDate(ym_), 3, true);
    if (notWritten.isFault())
        db::ShowDbFault(db::ReportStatNotWritten(kReceiptStateNotWritten, notWritten));
}

// Fills the shown receipt anew from the month's statement, as if it were just being made. Only the
// insured lines are replaced; those outside the insurance stay. Nothing is stored until the
// receipt is printed.
void frmMedBillForPat::cmdReload_Click()
{
    const MedBillHeaderPtr r = shownReceipt();
    if (!r)
        return;
    db::DbSession session = db::DbSession::Claim({});
    if (!session.ok()) {
        MsgBox(session.fault().message, vbCritical, QStringLiteral("SetupDetail"));
        return;
    }
    try {
        imIssueDate->setDate(DateTime::now().date());
        for (QLineEdit* field : { imFutan, imHonnin, imKubun, imBillNo })
            field->clear();
        imTerm1->clear();
        imTerm2->clear();
        chkKubunHenkou->setChecked(false);
        const MedStatementForReceipt st = ReadMedStatementForReceipt(session.db(), patId_, ym_, pvdNo_);
        const EarlierReceiptTexts earlier = ReadEarlierReceiptTexts(session.db(), patId_, ym_, pvdNo_);
        const QString statementFutan = MedStatementFutan(st.rateTenths, st.pubRate);
        // Texts the staff changed by hand on the latest earlier receipt,
        // which carries them on when it says so.
        chkKubunHenkou->setChecked(earlier.found && earlier.carried);
        if (st.found) {
            imHonnin->setText(clsMedBillForPatHeader::GetHonninKubun(
                st.honninCode.isNull() ? QString() : st.honninCode.toString()));
            // When the latest earlier receipt carries its texts on, its share and 区分 win over the
            // statement's, so that changes by hand last from month to month.
            const bool byHand = chkKubunHenkou->isChecked();
            imFutan->setText(byHand ? earlier.futan : statementFutan);
            imKubun->setText(byHand ? earlier.kubun : st.kubun);
        }
        imBillNo->setText(NextMedBillNo(session.db()));
        // Without a statement the reload ends here, with a new number and today's date. The lines,
        // day marks and remarks stay as they were.
        if (!st.found)
            return;
        imTerm1->setDate(ym_);
        // The period is the full calendar month, for instance 1 to 28 February in a common year.
        imTerm2->setDate(QDate(ym_.year(), ym_.month(), ym_.daysInMonth()));
        imBikou->clear();
        for (int d = 1; d <= 31; ++d)
            if (QComboBox* cell = dayCell(d))
                cell->setCurrentIndex(d <= st.svcDays.size() ? DecodeB62Digit(st.svcDays.mid(d - 1, 1)) : 0);
        r->ClearDetails(kInsuredLines);
        // The values are copied into new lines of the receipt, so later edits on the screen do not
        // touch the statement's own lines.
        for (const MedBillDetailPtr& line : st.lines)
            r->AddNewDetail(kInsuredLines)
                ->SetValues(0, false, line->MBD_ItemName, line->MBD_Tanka, line->MBD_Suuryou,
                    line->MBD_Kingaku, false, {});
        // showDetails fills the grid with the handlers held off, so the amounts are worked out
        // once for the finished list rather than after each cell.
        showDetails(r);
        recalc(kInsuredLines);
    } catch (const std::exception& e) {
        const db::DbFault f = db::DbFaultOf(e);
        MsgBox(QString::number(f.number) + QStringLiteral(":") + f.message, vbCritical,
            QStringLiteral("SetupDetail"));
    }
}

// Adds the receipts to the caller's report without opening the dialog. False has two meanings: a
// failure, which has already been shown in a message, or simply that nothing was printed, which is
// silent.
bool frmMedBillForPat::PrintToCanvas(qint32 PatID, const QDate& YM, const QString& PvdNo, acrA4_Base& arpMain,
    int enmReportType, int aBlankIssueDate)
{
    // The screen's print opens the claim session the receipts are read and
    // their issue dates stored on.
    db::DbSession session = db::DbSession::Claim({});
    // A session that could not be claimed is turned into a failed result, so the one check below
    // reports both kinds of failure.
    const MedBillCanvasResult r = session.ok() ? PrintMedBillsToCanvas(session.db(), PatID, YM, PvdNo,
                                      arpMain, enmReportType, aBlankIssueDate, DateTime::now())
                                               : MedBillCanvasResult { false, false, session.fault() };
    if (r.failed()) {
        MsgBox(QString::number(r.fault.number) + QStringLiteral(":") + r.fault.message, vbCritical,
            QStringLiteral("PrintToCanvas"));
        return false;
    }
    return r.printed;
}

} // namespace tvn::medical

#include "moc_frmMedBillForPat.cpp"
