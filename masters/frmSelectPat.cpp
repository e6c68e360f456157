/*
 * Shows a searchable list of patients in one shared window, from which a patient is opened, added,
 * deleted, printed, switched between listed and unlisted, or picked for a calling screen. Database
 * work mostly goes through one helper that opens the main database, runs a lambda and reports
 * errors. The grid is the working state: handlers find the patient by the hidden key column, not
 * by row number, since sorting moves rows. In picking mode the outcome travels through the picked
 * fields, and the window is hidden after a pick but closed when the user leaves. Otherwise the
 * detail screen replaces the chooser until it signals its return.
 */
#include "masters/frmSelectPat.h"

#include "masters/frmCSVView.h"

#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "masters/MasterScreenUi.h"
#include "masters/PatChooserKeysUi.h"
#include "masters/frmPatMaster.h"
#include "masters/rptInsd.h"
#include "platform/report/PreviewUi.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {
// The one chooser. The QPointer turns null by itself when the window is deleted on closing, so the
// next instance() builds a fresh one.
QPointer<frmSelectPat> g_chooser;

// Both the number of grid columns and the 1-based column holding the patient key; a column added
// after it would break that double use.
constexpr int kKeyCol = 10;

// Runs work on the main database; a database error is shown as text, a line
// break and the error's description under title. False when the database
// could not be opened or the work failed.
bool runOnPatients(const QString& text, const QString& title, const std::function<void(dao::Database&)>& work)
{
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        // A null database gives false without any message or pointer change from here, so callers
        // that set the hourglass must reset it themselves.
        if (!db)
            return false;
        work(*db);
        return true;
    } catch (const dao::Error& e) {
        // Reset before the box appears, or the hourglass would stay while the user reads the
        // error.
        DefaultPointer();
        MsgBox(text + QStringLiteral("\r\n") + e.description(), vbCritical, title);
        return false;
    }
}
} // namespace

// Creates the chooser on first use. The constructor already runs a search, so a first call reads
// the database.
frmSelectPat* frmSelectPat::instance()
{
    if (!g_chooser)
        g_chooser = new frmSelectPat;
    return g_chooser;
}

// Unlike instance(), creates nothing: null when no chooser exists.
frmSelectPat* frmSelectPat::loaded()
{
    return g_chooser;
}

frmSelectPat::frmSelectPat(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSelectPat"));
    setWindowTitle(QStringLiteral("利用者選択 (利用者情報登録／修正)"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    auto* area = new QFrame(this);
    area->setObjectName(QStringLiteral("fraSearch"));
    area->setFrameShape(QFrame::Panel);
    area->setFrameShadow(QFrame::Raised);
    imTextID = new controls::ImText(area);
    imTextID->setObjectName(QStringLiteral("imTextID"));
    imTextID->setCaption(QStringLiteral("利用者ID:"));
    imTextFurigana = new controls::ImText(area);
    imTextFurigana->setObjectName(QStringLiteral("imTextFurigana"));
    imTextFurigana->setCaption(QStringLiteral("ふりがな:"));
    for (int i = 0; i < 2; ++i) {
        auto* d = new controls::ImDate(area);
        d->setObjectName(QStringLiteral("imDateBirth_%1").arg(i));
        d->setFormat(i == 0 ? QStringLiteral("yyyy/mm/dd") : QStringLiteral("ggge年mm月dd日"));
        if (i == 0)
            d->setCaption(QStringLiteral("生年月日:"));
        imDateBirth.add(i, d);
    }
    chkAll = new controls::VbCheckBox(QStringLiteral("現在有効でない利用者も含めて検索する(&A)"), area);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    cmdSearch = new QPushButton(QStringLiteral("検索(&F)"), area);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then press one.
    cmdSearch->setAutoDefault(false);
    auto* grid = new QGridLayout(area);
    grid->addWidget(imTextID, 0, 0);
    grid->addWidget(imTextFurigana, 0, 1);
    grid->addWidget(imDateBirth[0], 1, 0);
    grid->addWidget(imDateBirth[1], 1, 1);
    grid->addWidget(chkAll, 2, 0, 1, 2);
    grid->addWidget(cmdSearch, 0, 2, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(kKeyCol);
    vasList->setMaxRows(0);
    vasList->setRowHeadersVisible(false);
    const char16_t* headers[] = { u"有効", u"利用者ID", u"氏名", u"ふりがな", u"性別", u"生年月日",
        u"郵便番号", u"住所", u"電話番号", u"PatId" };
    const double widths[] = { 4.75, 17.25, 11.75, 13.75, 5.25, 10, 8.87, 12.62, 13.87, 0.5 };
    // Grid columns count from 1 and the arrays from 0: column 1 takes headers[0] and width 4.75,
    // column 10 takes headers[9] and width 0.5.
    for (int c = 1; c <= kKeyCol; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        // Only the tick in column 1 can be changed in the list; everything else is edited in the
        // patient master.
        vasList->setColumnLocked(c, c != 1);
    }
    // The key column is practically invisible in the design: hidden here.
    vasList->setColumnHidden(kKeyCol, true);
    vasList->setColumnFormat(1, controls::CellFormat::check());
    vasList->setColumnFormat(6, controls::CellFormat::date(QStringLiteral("gee/mm/dd")));
    vasList->setProtected(true);
    vasList->setMinimumSize(860, 380);

    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    const auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    OpenCSV = button(QStringLiteral("Brellan"), QStringLiteral("OpenCSV"));
    OpenCSV->hide();
    cmdPrint = button(QStringLiteral("印刷(&P)"), QStringLiteral("cmdPrint"));
    // Pairs of button index and caption, in display order. The index, not the position, is what
    // cmdJob_Click receives, so the buttons can be rearranged freely here.
    const std::pair<int, const char16_t*> jobs[]
        = { { 2, u"新規(&N)" }, { 3, u"削除(&D)" }, { 0, u"詳細(&S)" }, { 1, u"閉じる(&C)" } };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblFound, 1);
    buttons->addWidget(OpenCSV);
    buttons->addWidget(cmdPrint);
    for (const auto& [index, caption] : jobs) {
        QPushButton* b = button(QString::fromUtf16(caption), QStringLiteral("cmdJob_%1").arg(index));
        cmdJob.add(index, b);
        buttons->addWidget(b);
    }

    auto* all = new QVBoxLayout(this);
    all->addWidget(area);
    all->addWidget(vasList, 1);
    all->addLayout(buttons);

    connect(cmdSearch, &QPushButton::clicked, this, &frmSelectPat::cmdSearch_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmSelectPat::cmdPrint_Click);
    // Hidden: nothing shows the import of another program's patient list.
    connect(OpenCSV, &QPushButton::clicked, this, [this] { OpenCSV_Click(this); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    connect(vasList, &controls::SpreadGrid::buttonClicked, this,
        [this](int col, int row, bool) { checkClicked(col, row); });
    connect(vasList, &controls::SpreadGrid::headerClicked, this, &frmSelectPat::headerClicked);
    // Goes through the button's click, so a double click and the detail button take the same path.
    // Rows below 1 are not patients.
    connect(vasList, &controls::SpreadGrid::cellDoubleClicked, this, [this](int, int row) {
        if (row >= 1)
            cmdJob[0]->click();
    });
    // The filter sees the keys of these widgets before they do; see eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*> {
             imTextID, imTextFurigana, imDateBirth[0], imDateBirth[1], chkAll, vasList })
        w->installEventFilter(this);

    // The fields are emptied first and the search comes last, because it reads the fields and
    // fills the grid built above.
    prepare();
    sortMemory_ = 4;
    imTextID->setToolTip(db::SetSearchByInsdNo(db::settings().SearchByInsdNo));
    cmdSearch_Click();
}

frmSelectPat::~frmSelectPat() = default;

// Empties the search fields, the list and the last pick. The chkAll box and sortMemory_ are left
// as they are; GetPatID sets the latter itself.
void frmSelectPat::prepare()
{
    imTextID->setText(QString());
    imTextFurigana->setText(QString());
    imDateBirth[0]->clear();
    imDateBirth[1]->clear();
    vasList->clearData();
    vasList->setMaxRows(0);
    picked_ = false;
    pickedId_ = -1;
    pickedCd_.clear();
    pickedNm_.clear();
}

// Gives -1 when the key cell is empty or not a number; a cell holding " 42 " gives 42. The same -1
// stands for no patient in pickedId_ and in the search.
qint32 frmSelectPat::keyOfRow(int row) const
{
    bool ok = false;
    const qint64 id = vasList->value(kKeyCol, row).trimmed().toLongLong(&ok);
    return ok ? qint32(id) : -1;
}

// Fills one 1-based grid row. The key in the last column must be set, since every later action on
// the row starts from it.
void frmSelectPat::fillRow(int row, const PatListRow& p)
{
    vasList->setText(kKeyCol, row, QString::number(p.patId));
    vasList->setText(2, row, p.patCd);
    vasList->setText(3, row, p.patNm);
    vasList->setText(4, row, p.patKnm);
    vasList->setText(5, row, p.sex);
    vasList->setDate(6, row, p.birthday);
    vasList->setText(7, row, p.zipCode);
    vasList->setText(8, row, p.address);
    vasList->setText(9, row, p.tel);
    vasList->setChecked(1, row, p.listed);
    paintRow(row, p.listed);
}

// Black for a listed patient, red for one that is not; called again after each toggle so that
// colour and tick agree.
void frmSelectPat::paintRow(int row, bool listed)
{
    vasList->setRowForeColor(row, listed ? QColor(Qt::black) : QColor(Qt::red));
}

void frmSelectPat::cmdSearch_Click()
{
    // The active patient is remembered by key before the list is emptied, so that the cursor can
    // follow that patient to a new row.
    const int activeRow = vasList->activeRow();
    const qint32 activeId = activeRow >= 1 && activeRow <= vasList->maxRows() ? keyOfRow(activeRow) : -1;
    lblFound->setText(QStringLiteral("検索中..."));
    HourglassPointer();

    PatSearch search;
    search.id = imTextID->text();
    search.furigana = imTextFurigana->text();
    search.birth[0] = imDateBirth[0]->date();
    search.birth[1] = imDateBirth[1]->date();
    search.includeHidden = chkAll->value() == 1;
    search.byInsdNo = db::settings().SearchByInsdNo;
    QList<PatListRow> rows;
    if (!runOnPatients(QStringLiteral("利用者が検索できません"), QStringLiteral("cmdSearch_Click"),
            [&](dao::Database& db) { rows = SearchPatients(db, search); })) {
        // Needed also for the case in which the database could not be opened, where runOnPatients
        // leaves the pointer alone. The rows of the previous search stay in the grid.
        DefaultPointer();
        return;
    }

    // Painting is held back while the rows are replaced, so the grid is drawn once and not per
    // row.
    vasList->setRedraw(false);
    vasList->clearData();
    vasList->setMaxRows(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        fillRow(i + 1, rows[i]);
    vasList->setFocus();
    vasList->setRedraw(true);
    lblFound->setText(QString::number(rows.size()) + QStringLiteral("人 見つかりました"));

    // The cursor goes to the patient active before, else to the same row number, else to row 1.
    // With row 5 active before: the patient now in row 2 selects 2; the patient gone and 3 rows
    // left selects 3 by the clamp.
    int select = activeRow;
    if (!rows.isEmpty() && activeRow < 1)
        select = 1;
    for (int r = 1; r <= vasList->maxRows(); ++r) {
        // rows and the grid still run in parallel here, grid row r being rows[r - 1]; a later
        // header sort ends that.
        if (rows[r - 1].patId == activeId) {
            select = r;
            break;
        }
    }
    // The check also protects std::clamp, whose upper bound must not be below its lower bound of
    // 1.
    if (vasList->maxRows() > 0)
        vasList->setActiveCell(1, std::clamp(select, 1, vasList->maxRows()));
    DefaultPointer();
}

void frmSelectPat::headerClicked(int col)
{
    if (vasList->maxRows() == 0 || col < 1 || col > kKeyCol)
        return;
    // The direction depends on the column and on what earlier clicks left in sortMemory_, so the
    // new memory has to be stored for the next click.
    const PatListSortStep step = NextPatListSort(col, sortMemory_);
    sortMemory_ = step.memory;
    vasList->sortRows(col, step.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Runs after the grid has already flipped the tick; the database is changed next, and the cell is
// then brought into line with the outcome.
void frmSelectPat::checkClicked(int col, int row)
{
    if (col != 1 || row < 1 || row > vasList->maxRows())
        return;
    const qint32 id = keyOfRow(row);
    std::optional<bool> listed;
    if (!runOnPatients(QStringLiteral("利用者の有効・無効を変更できません"), QStringLiteral("利用者選択"),
            [&](dao::Database& db) { listed = TogglePatListed(db, id); })) {
        // Nothing was stored: the cell shows the state it had.
        vasList->setChecked(1, row, !vasList->isChecked(1, row));
        return;
    }
    // The cell takes the state reported by the toggle, not the one the click produced. An empty
    // result shows as unticked and red.
    vasList->setChecked(1, row, listed.value_or(false));
    paintRow(row, listed.value_or(false));
}

// Makes a parentless patient master that deletes itself on closing. Its signal brings the chooser
// back and repeats the search, so edits, new patients and changed names appear in the list.
frmPatMaster* frmSelectPat::newMaster()
{
    auto* m = new frmPatMaster;
    m->setAttribute(Qt::WA_DeleteOnClose);
    connect(m, &frmPatMaster::closedToChooser, this, [this] {
        show();
        cmdSearch->click();
    });
    master_ = m;
    return m;
}

void frmSelectPat::openDetail()
{
    const int row = vasList->activeRow();
    if (row < 1 || row > vasList->maxRows()) {
        picked_ = false;
        pickedId_ = -1;
        return;
    }
    picked_ = true;
    pickedId_ = keyOfRow(row);
    pickedCd_ = vasList->text(2, row);
    pickedNm_ = vasList->text(3, row);
    lblFound->setText(pickedNm_ + QStringLiteral("(") + pickedCd_ + QStringLiteral(") が選択されました"));
    // Paints the message at once, as loading the patient below would otherwise keep it from
    // showing until the end.
    repaint();
    // Hiding a QDialog ends its exec() loop, so GetPatID continues from here. close() would not
    // do: closeEvent clears picked_ and the pick would be lost.
    if (picking_) {
        // The picker's caller loads the patient itself.
        hide();
        return;
    }
    frmPatMaster* m = newMaster();
    m->setFirstBoot(false);
    m->setPatID(pickedId_);
    // Valid only after setPatID. A master that was never shown is not closed either, so its
    // delete-on-close does not apply and it is deleted by hand.
    if (!m->PatInfoLoaded()) {
        // The master has said why; the chooser stays so that the user is
        // not left without a window.
        delete m;
        return;
    }
    // The master appears before the chooser goes, so a window is on screen throughout. The chooser
    // is only hidden, because closing would delete it and nothing could come back.
    m->show();
    hide();
}

void frmSelectPat::openNew()
{
    frmPatMaster* m = newMaster();
    m->setFirstBoot(false);
    m->setIsNewPat(true);
    m->show();
    hide();
}

// Asks twice, with a check in between that the patient is still stored. A no, a missing patient or
// a database error each leave deleted false, and the list then stays untouched.
void frmSelectPat::deleteActive()
{
    const int row = vasList->activeRow();
    const bool onRow = row >= 1 && row <= vasList->maxRows();
    const QString name = onRow ? vasList->text(3, row) : QString();
    const qint32 id = onRow ? std::max(keyOfRow(row), 0) : 0;
    if (MsgBox(QStringLiteral("選択中の利用者 ") + name + QStringLiteral(" を削除しますか?"),
            vbQuestion | vbYesNo, QStringLiteral("利用者情報削除"))
        != vbYes)
        return;
    bool deleted = false;
    runOnPatients(
        QStringLiteral("利用者を削除できません"), QStringLiteral("利用者情報削除"), [&](dao::Database& db) {
            if (!PatientExists(db, id))
                return;
            if (MsgBox(QStringLiteral("本当に削除しますか?"), vbQuestion | vbYesNo,
                    QStringLiteral("利用者情報削除確認"))
                != vbYes)
                return;
            deleted = DeletePatientRow(db, id);
        });
    if (!deleted)
        return;
    // Runs from the bottom up, because deleting a row moves the following ones up: after row 3
    // goes, the old row 4 is row 3 and a forward loop would skip it.
    for (int r = vasList->maxRows(); r >= 1; --r)
        if (keyOfRow(r) == id)
            vasList->deleteRows(r);
}

void frmSelectPat::cmdPrint_Click()
{
    if (MsgBox(QStringLiteral("現在表示されている利用者の一覧票を印刷します"), vbInformation | vbYesNo,
            QStringLiteral("利用者一覧印刷"))
        != vbYes)
        return;
    // The keys are collected from the grid as displayed, so the queue gets exactly the listed
    // patients in their current sort order.
    QStringList keys;
    for (int r = 1; r <= vasList->maxRows(); ++r)
        keys << vasList->value(kKeyCol, r);
    HourglassPointer();
    if (!runOnPatients(QStringLiteral("利用者一覧を印刷できません"), QStringLiteral("利用者一覧印刷"),
            [&](dao::Database& db) { FillPatPrintQueue(db, keys); })) {
        DefaultPointer();
        return;
    }
    // The list reads on a session of its own, open while the preview lasts.
    const db::DbSession session = db::DbSession::Main(true);
    if (!session.ok()) {
        DefaultPointer();
        MsgBox(QStringLiteral("利用者一覧を印刷できません\r\n") + session.fault().message, vbCritical,
            QStringLiteral("利用者一覧印刷"));
        return;
    }
    // Declared after the session and therefore destroyed before it, so the report does not outlive
    // the database it reads.
    rptInsd report(session.db());
    const bool ok = report.run();
    DefaultPointer();
    if (!ok) {
        MsgBox(QStringLiteral("利用者一覧を印刷できません\r\n") + report.failure(), vbCritical,
            QStringLiteral("利用者一覧印刷"));
        return;
    }
    report::showPreview(report, this, true);
}

void frmSelectPat::cmdJob_Click(int index)
{
    // The indexes are those given to the buttons in the constructor.
    switch (index) {
    case 0:
        openDetail();
        break;
    case 2:
        openNew();
        break;
    case 3:
        deleteActive();
        break;
    case 1:
        picked_ = false;
        close();
        break;
    }
}

// Picks a patient modally for another screen. pc is input and output: its text prefills the ID
// field, then it receives the picked code. Without a pick the result is false, pid is -1 and both
// texts are empty.
bool frmSelectPat::GetPatID(QWidget* frm, qint32& pid, QString& pc, QString& pn)
{
    frmSelectPat* w = instance();
    // Also drops the rows that the constructor or an earlier use left in the list, and clears
    // picked_, so an old pick cannot be returned.
    w->prepare();
    w->sortMemory_ = -1;
    w->imTextID->setText(pc);
    w->imTextFurigana->setText(QString());
    w->picking_ = true;
    w->closed_ = false;
    // exec() would delete a dialog that deletes itself on closing before the
    // pick could be read: the chooser is unloaded below instead.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // The return value is not used; picked_ and closed_ tell how the dialog ended.
    w->exec();
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->picking_ = false;
    const bool picked = w->picked_;
    pid = picked ? w->pickedId_ : -1;
    pc = picked ? w->pickedCd_ : QString();
    pn = picked ? w->pickedNm_ : QString();
    // Delete-on-close was off during exec(), so a closed chooser is released here. After a pick it
    // was only hidden and stays loaded for the next call.
    if (w->closed_)
        w->deleteLater();
    if (frm)
        frm->show();
    return picked;
}

// Leaving by closing counts as no pick, even if one was made earlier. closed_ tells GetPatID to
// release the window, and a waiting form, if set, is shown again.
void frmSelectPat::closeEvent(QCloseEvent* e)
{
    picked_ = false;
    closed_ = true;
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
}

void frmSelectPat::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // ActivationChange arrives both on gaining and on losing activation; only on gaining it is a
    // leftover hourglass removed.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        DefaultPointer();
}

bool frmSelectPat::eventFilter(QObject* watched, QEvent* event)
{
    // True means the event was handled and must not reach the widget. The detail, close and search
    // buttons are passed along for the shared key handling to work with.
    if (PatChooserEvent(watched, event, vasList, cmdJob[0], cmdJob[1], cmdSearch, imTextID))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace tvn::masters

#include "moc_frmSelectPat.cpp"
