/*
 * Runs the import screen: the user picks a database file, and a button copies one kind of record
 * from it into the current database. A click goes through cmdImport_Click to one of four runs,
 * which calls OpenImportDBs, asks about differences through goOnDespite, hands both databases to
 * the import function and passes its RunEnd to endRun. The runs share source_ and current_, which
 * are set between OpenImportDBs and CloseImportDBs, so nothing may use them after endRun or after
 * a goOnDespite that returned false. Progress comes back through ScreenImportList, which writes to
 * the list and status bar and lets the window repaint.
 */
#include "import/frmTavennaV3Import.h"

#include "import/PatientImport.h"
#include "import/SourceGuard.h"
#include "import/frmTavennaV3ImportReports.h"

#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "platform/controls/Twips.h"
#include "platform/dao/Error.h"
#include "platform/types/Seams.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

namespace tvn::import {

using namespace tvn::win;

namespace {
// Empty unless a test sets it; OpenImportDBs looks at it on each attempt and uses the Jet reader
// when it is empty.
std::function<std::unique_ptr<OldDatabase>(const QString&)> g_sourceOpenerForTests;
const SeamReset resetSourceOpener([] { g_sourceOpenerForTests = nullptr; });
} // namespace

void setSourceOpenerForTests(std::function<std::unique_ptr<OldDatabase>(const QString&)> opener)
{
    g_sourceOpenerForTests = std::move(opener);
}

// The result list and the status bar of the screen, as the runs see them.
class ScreenImportList : public ImportList {
public:
    explicit ScreenImportList(frmTavennaV3Import* w)
        : w_(w)
    {
    }
    void setState(const QString& text) override
    {
        // A change of state is repainted at once, even within 100 ms of the last repaint, because
        // a long step without further calls may follow it.
        w_->panel1_->setText(text);
        w_->keepAlive(true);
    }
    void setProgress(const QString& text) override
    {
        w_->panel2_->setText(text);
        // Progress may change with each row, so this repaint is subject to the 100 ms limit: with
        // calls 10 ms apart, about one in ten repaints.
        w_->keepAlive();
    }
    int addRow(const QStringList& texts) override
    {
        // The tree widget takes ownership of the item. The index returned is how the run names the
        // row in setText and showRow; the first row added gives 1 - 1 = 0. It holds until
        // SetupResultList clears the list.
        w_->ListView1->addTopLevelItem(new QTreeWidgetItem(texts));
        return w_->ListView1->topLevelItemCount() - 1;
    }
    void setText(int row, int column, const QString& text) override
    {
        // topLevelItem gives null for an index outside the list, so a text for a row that does not
        // exist is dropped.
        if (QTreeWidgetItem* item = w_->ListView1->topLevelItem(row))
            item->setText(column, text);
    }
    void showRow(int row) override
    {
        if (QTreeWidgetItem* item = w_->ListView1->topLevelItem(row)) {
            w_->ListView1->setCurrentItem(item);
            w_->ListView1->scrollToItem(item);
        }
        w_->keepAlive();
    }
    void redraw() override { w_->keepAlive(); }

private:
    // Not owned. The screen owns this object through list_, so the pointer holds for as long as
    // the object lives.
    frmTavennaV3Import* w_;
};

frmTavennaV3Import::frmTavennaV3Import(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTavennaV3Import"));
    setWindowTitle(QStringLiteral("Tavenna Ver.4 データインポート"));
    // The dialog must be created with new: it is deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    Label1 = new QLabel(QStringLiteral("TavennaVer.4 DB(&F)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtDir = new QLineEdit(this);
    txtDir->setObjectName(QStringLiteral("txtDir"));
    txtDir->installEventFilter(this);
    Label1->setBuddy(txtDir);
    cmdDir = new QPushButton(QStringLiteral("..."), this);
    cmdDir->setObjectName(QStringLiteral("cmdDir"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the path
    // field could then open the file dialog.
    cmdDir->setAutoDefault(false);
    cmdDir->setFixedWidth(40);
    auto* path = new QHBoxLayout;
    path->addWidget(Label1);
    path->addWidget(txtDir, 1);
    path->addWidget(cmdDir);

    auto* left = new QVBoxLayout;
    // The index is the number cmdImport_Click switches on, not the position on the screen: the
    // buttons stand in the order 0, 1, 3, 2, so moving one must not renumber it.
    const auto importButton = [this, left](int index, const QString& caption) {
        QPushButton* b = AddArrayButton(cmdImport, this, "cmdImport", index, caption);
        b->setMinimumHeight(36);
        left->addWidget(b);
    };
    importButton(0, QStringLiteral("事業所マスタ(&P)"));
    importButton(1, QStringLiteral("保険者マスタ(&I)"));
    importButton(3, QStringLiteral("公費マスタ(&E)"));
    importButton(2, QStringLiteral("利用者マスタ(&R)"));
    chkSijishoOnly = new controls::VbCheckBox(QStringLiteral("指示書履歴を取り込みなおす"), this);
    chkSijishoOnly->setObjectName(QStringLiteral("chkSijishoOnly"));
    left->addWidget(chkSijishoOnly);
    left->addStretch();
    QPushButton* close = AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("閉じる(&C)"));
    close->setMinimumHeight(36);
    left->addWidget(close);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    // Lets the view take one row's height for all of them, which keeps long lists quick; every row
    // must then be of the same height.
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setMinimumSize(700, 380);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addWidget(ListView1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    panel1_ = new QLabel(StatusBar1);
    panel1_->setObjectName(QStringLiteral("panel1"));
    panel2_ = new QLabel(StatusBar1);
    panel2_->setObjectName(QStringLiteral("panel2"));
    StatusBar1->addWidget(panel1_, 1);
    StatusBar1->addWidget(panel2_, 1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(path);
    all->addLayout(middle, 1);
    all->addWidget(StatusBar1);
    resize(960, 560);

    // Its methods use ListView1 and both panels without checking them, so nothing may report
    // through list_ before these are built.
    list_ = std::make_unique<ScreenImportList>(this);
    connect(cmdDir, &QPushButton::clicked, this, [this] { cmdDir_Click(); });
    cmdImport.connect(&QPushButton::clicked, this, [this](int i) { cmdImport_Click(i); });
    cmdJob.connect(&QPushButton::clicked, this, [this](int) { this->close(); });

    txtDir->clear();
    // Needs cmdImport[2], so it must come after the buttons are made.
    SetPatImportTooltip();
}

frmTavennaV3Import::~frmTavennaV3Import()
{
    CloseImportDBs();
}

void frmTavennaV3Import::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can get more than one show event; the flag keeps the file dialog to the first. The
    // zero timer below lets this handler return first, as the modal dialog would otherwise block
    // the showing of the screen itself.
    if (loaded_)
        return;
    loaded_ = true;
    // The file is asked for as soon as the screen is up.
    QTimer::singleShot(0, this, [this] { cmdDir_Click(); });
}

bool frmTavennaV3Import::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse click gives the field focus before the press places the cursor, which would undo a
    // selection made here. The zero timer selects after both are handled. The event is passed on,
    // so the field still gets its focus.
    if (watched == txtDir && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtDir, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

void frmTavennaV3Import::SetPatImportTooltip()
{
    cmdImport[2]->setToolTip(QStringLiteral("取込済みの利用者の指示書履歴だけをV4から取り込みなおしたい場合は"
                                            "、下の「指示書履歴情報を取り込みなおす」"
                                            "のチェックをつけてください。"));
}

void frmTavennaV3Import::cmdDir_Click()
{
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::OpenFile;
    r.filter = QStringLiteral("Tavennaデータファイル (*.tvn)|*.tvn|すべてのファイル (*.*)|*.*");
    r.owner = this;
    // A cancelled dialog gives an empty name, and the path already in the field stays.
    const QString chosen = ShowFileDialog(r);
    if (!chosen.isEmpty())
        txtDir->setText(chosen);
}

void frmTavennaV3Import::keepAlive(bool now)
{
    // The timer is not valid before the first call, so that call goes through. Later ones return
    // early until 100 ms have passed, unless now is set.
    if (!now && sinceRepaint_.isValid() && sinceRepaint_.elapsed() < 100)
        return;
    // Restarted before the events are processed, so that a call made from within one of them meets
    // the limit too. User input is held back by the flag, not discarded, and is delivered once
    // normal event handling resumes.
    sinceRepaint_.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmTavennaV3Import::SetupResultList(int mode)
{
    ListView1->clear();
    const QList<ListColumn> columns = ResultListColumns(mode);
    ListView1->setColumnCount(int(columns.size()));
    QStringList headers;
    for (const ListColumn& c : columns)
        headers << c.header;
    ListView1->setHeaderLabels(headers);
    // The widths were made for the earlier version's 9-point font; the
    // screen's 10-point Japanese font needs a third more for the same text.
    for (int i = 0; i < columns.size(); ++i) {
        // A width of 0 marks a column that is hidden but still counted, so the column numbers the
        // runs pass to setText do not shift.
        ListView1->setColumnHidden(i, columns[i].twips == 0);
        // A width of 1500 twips, for example, becomes 2000 before it is converted to pixels.
        ListView1->setColumnWidth(i, controls::twipsToPixels(columns[i].twips * 4.0 / 3.0));
    }
}

bool frmTavennaV3Import::OpenImportDBs()
{
    // Drops whatever an earlier run left open, so that each attempt starts with both pointers
    // null.
    CloseImportDBs();
    list_->setState(QStringLiteral("Tavenna(Ver.4)DBに接続中..."));
    list_->setProgress(QString());
    HourglassPointer();
    const QString path = txtDir->text();
    if (path.isEmpty()) {
        MsgBox(QStringLiteral("ファイルを選択してください。"), vbCritical);
        DefaultPointer();
        return false;
    }
    // The common way out after a failure. It also closes a source that was opened before the
    // current database failed, and returns false so that callers can return its result directly.
    const auto failed = [this](const QString& state) {
        DefaultPointer();
        list_->setState(state);
        CloseImportDBs();
        return false;
    };
    // Checked before anything is opened: the source must not be the database the run writes to.
    if (IsCurrentDatabase(path)) {
        DefaultPointer();
        MsgBox(QStringLiteral("現在使用中のデータベースが選択されています。") + texts::kCrLf
                + QStringLiteral("TavennaVer.4のデータベースファイルを選択してください。"),
            vbCritical);
        return failed(QStringLiteral("Tavenna(Ver.4)DBに接続失敗"));
    }
    // Left by break once the source is open, or by a return. Only a dao::Error caught by the
    // second handler offers another attempt, with the same path; Ignore ends like Abort, since no
    // run can do without its source.
    for (;;) {
        try {
            source_ = g_sourceOpenerForTests ? g_sourceOpenerForTests(path) : OpenJetOldDatabase(path);
            break;
        } catch (const UnreadableSource& e) {
            // Found but not readable whole (a damaged table, a reader that
            // crashed or ran out of time, a full temporary folder): the
            // refusal of a source that cannot be opened, with its cause.
            failed(texts::kDbError);
            // Shown after failed has restored the pointer and closed the databases, so nothing is
            // held open while the box waits.
            MsgBox(QStringLiteral("データベースを開く際にエラーが発生しました。") + texts::kCrLf
                    + e.description(),
                vbCritical);
            return false;
        } catch (const dao::Error& e) {
            DefaultPointer();
            const int answer = MsgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()),
                vbCritical | vbAbortRetryIgnore);
            if (answer != vbRetry)
                return failed(QStringLiteral("Tavenna(Ver.4)DBに接続失敗"));
            HourglassPointer();
        }
    }
    // Opened last, so a wrong or unreadable file is turned away before the current database is
    // connected.
    current_ = db::OpenMainDataBase();
    if (!current_)
        return failed(QStringLiteral("TavennaDBに接続失敗"));
    DefaultPointer();
    list_->setState(QStringLiteral("Tavenna(Ver.4)DBに接続完了"));
    return true;
}

void frmTavennaV3Import::CloseImportDBs()
{
    // Can be called repeatedly: both pointers are null afterwards, and a null current_ is skipped.
    // The reset of current_ stands outside the try so that it happens even when Close throws.
    source_.reset();
    if (current_) {
        try {
            current_->Close();
        } catch (const std::exception&) {
            // Closing is best effort; the connection goes with the pointer.
        }
        current_.reset();
    }
}

bool frmTavennaV3Import::endRun(const RunEnd& end, const QString& doneMessage)
{
    // Closed before any message, so that neither database stays open while a box waits for the
    // user. The caller's source_ and current_ are null from here on.
    CloseImportDBs();
    switch (end.kind) {
    case RunEnd::Kind::Refused:
        list_->setState(texts::kDbError);
        MsgBox(end.fault.message, vbCritical);
        return false;
    case RunEnd::Kind::NothingTaken:
        db::ShowDbFault(end.fault);
        return false;
    case RunEnd::Kind::OpenFailed:
        MsgBox(QStringLiteral("データベースを開く際にエラーが発生しました。"), vbCritical);
        return false;
    case RunEnd::Kind::Failed:
    case RunEnd::Kind::SourceFailed:
        db::ShowDbFault(end.fault);
        return false;
    case RunEnd::Kind::Completed:
        // Whatever leaves the switch is reported with doneMessage and returns true, so a new kind
        // of end needs its own case that returns false.
        break;
    }
    MsgBox(doneMessage, vbInformation);
    return true;
}

bool frmTavennaV3Import::goOnDespite(const std::function<QString(OldDatabase&, dao::Database&)>& question)
{
    QString text;
    HourglassPointer();
    try {
        // The wrapper is what tells the two handlers below apart: a failed read of the source
        // arrives as SourceFailure and ends as a refused run, while a failure of the current
        // database arrives as another exception and is shown as a database fault. SourceFailure
        // must be caught first, being the narrower type.
        GuardedSource source(*source_);
        text = question(source, *current_);
    } catch (const SourceFailure& e) {
        DefaultPointer();
        return endRun(RefusedRun(SourceFailedMessage(e)), {});
    } catch (const std::exception& e) {
        DefaultPointer();
        CloseImportDBs();
        list_->setState(texts::kDbError);
        db::ShowDbFault(db::DbFaultOf(e));
        return false;
    }
    DefaultPointer();
    // An empty text means there is nothing to ask, and no box is shown. On true both databases
    // stay open for the run.
    if (text.isEmpty() || MsgBox(text, vbOKCancel | vbExclamation | vbDefaultButton2) == vbOK)
        return true;
    CloseImportDBs();
    return false;
}

bool frmTavennaV3Import::goOnDespiteMismatchedColumns(Master run)
{
    // MasterTable counts the tables that are not patient tables: Insurers is 1, which gives the
    // second of them, m_insr.
    const QString table = QString::fromLatin1(MasterTable(run).name);
    return goOnDespite([&table](OldDatabase& source, dao::Database& db) {
        return MismatchedColumnsQuestion(MismatchedMasterColumns(source, db, table));
    });
}

bool frmTavennaV3Import::ImportPvdMaster()
{
    // Cleared before connecting, so a failed opening leaves an empty list; the insurers' and
    // public-expense runs clear it only once both databases are open.
    SetupResultList(0);
    if (!OpenImportDBs()) {
        MsgBox(QStringLiteral("データベースが開けませんでした。"), vbCritical);
        return false;
    }
    if (!goOnDespiteMismatchedColumns(Master::Offices))
        return false;
    // The qualifier is needed: inside the class the bare name would find this method and not the
    // import function.
    const RunEnd end = import::ImportPvdMaster(*source_, *current_, *list_);
    return endRun(end, QStringLiteral("%1件のデータを処理しました。").arg(end.count));
}

bool frmTavennaV3Import::ImportInsrMaster()
{
    if (!OpenImportDBs()) {
        MsgBox(QStringLiteral("データベースが開けませんでした。"), vbCritical);
        return false;
    }
    SetupResultList(1);
    if (!goOnDespiteMismatchedColumns(Master::Insurers))
        return false;
    const RunEnd end = import::ImportInsrMaster(*source_, *current_, *list_);
    return endRun(end, QStringLiteral("%1件のデータを処理しました。").arg(end.count));
}

bool frmTavennaV3Import::ImportPubExpMaster()
{
    if (!OpenImportDBs()) {
        MsgBox(QStringLiteral("データベースが開けませんでした。"), vbCritical);
        return false;
    }
    SetupResultList(1);
    if (!goOnDespiteMismatchedColumns(Master::PublicExpenseKinds))
        return false;
    const RunEnd end = import::ImportPubExpMaster(*source_, *current_, *list_);
    // Reports end.imported, where the other runs report end.count.
    return endRun(end, QStringLiteral("%1件のデータを取り込みました。").arg(end.imported));
}

bool frmTavennaV3Import::ImportPatients()
{
    SetupResultList(2);
    if (!OpenImportDBs()) {
        MsgBox(QStringLiteral("データベースが開けませんでした。"), vbCritical);
        return false;
    }
    // The box asks for the instruction history alone, so a ticked box means not whole. Read once,
    // so that the patient dialog and the run work in the same mode.
    const bool whole = !chkSijishoOnly->isChecked();
    // No question is asked about a source the run would refuse.
    QString refusal;
    HourglassPointer();
    try {
        // Reads source_ without the guard, since any exception here is taken as a failure of the
        // source and turned into a refusal.
        refusal = PatientRunRefusal(*source_);
    } catch (const std::exception& e) {
        refusal = SourceFailedMessage(e);
    }
    DefaultPointer();
    if (!refusal.isEmpty())
        return endRun(RefusedRun(refusal), {});
    // What the source lacks, and the columns that look renamed, are told
    // in one question before anything is chosen or deleted.
    if (!goOnDespite([](OldDatabase& source, dao::Database& db) {
            return PatientSourceQuestion(
                source, LackedPatientTables(source), MismatchedPatientColumns(source, db));
        }))
        return false;
    std::optional<QList<clsImportPatInfo>> chosen;
    bool loadFailed = false;
    {
        // The dialog borrows both databases. The block ends its life before the run starts or the
        // databases are closed, and its results are kept in variables outside.
        frmTavennaV3ImportReports dialog(this);
        dialog.SetDBs(source_.get(), current_.get(), whole);
        dialog.exec();
        chosen = dialog.PatListToImport();
        loadFailed = dialog.LoadFailed();
    }
    // Repaints at once the area the closed dialog covered.
    keepAlive(true);
    if (loadFailed)
        list_->setState(texts::kDbError);
    // No list and an empty list are treated alike: the run ends without a message, and nothing has
    // been imported.
    if (!chosen || chosen->isEmpty()) {
        CloseImportDBs();
        return false;
    }
    const RunEnd end = import::ImportPatients(*source_, *current_, whole, *chosen, *list_);
    return endRun(end, QStringLiteral("%1件のデータを処理しました。").arg(end.count));
}

void ShowImportScreen(QWidget* owner)
{
    auto* w = new frmTavennaV3Import(owner);
    w->setWindowModality(Qt::ApplicationModal);
    // Blocks until the screen closes, which also deletes it, so w must not be used afterwards.
    w->exec();
}

void frmTavennaV3Import::cmdImport_Click(int index)
{
    // One run at a time: the buttons wait while a run repaints the window.
    for (int i : { 0, 1, 2, 3 })
        cmdImport[i]->setEnabled(false);
    // The close button waits too, so that the screen is not closed while a run is using its
    // databases and widgets.
    cmdJob[0]->setEnabled(false);
    switch (index) {
    case 0:
        ImportPvdMaster();
        break;
    case 1:
        ImportInsrMaster();
        break;
    case 2:
        ImportPatients();
        break;
    case 3:
        ImportPubExpMaster();
        break;
    default:
        break;
    }
    // The runs' results are not needed here, as each has told the user how it ended; the buttons
    // come back after success and failure alike.
    for (int i : { 0, 1, 2, 3 })
        cmdImport[i]->setEnabled(true);
    cmdJob[0]->setEnabled(true);
}

} // namespace tvn::import

#include "moc_frmTavennaV3Import.cpp"
