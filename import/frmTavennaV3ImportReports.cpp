/*
 * Shows the earlier patients in a grid, one row each with a tick and a drop-down of targets, and
 * turns the ticked rows into the list of patients to import. The first showing fills the grid from
 * both databases through LoadGrid, then either reports a read failure and closes, or in a whole
 * import goes straight to ImportNow. Grid rows count from 1 and stand for sources_ at row - 1,
 * while the drop-down's index points into targets_, so neither list may change order once the grid
 * is filled. The result stays in list_ for the caller to read after the dialog closes.
 */
#include "import/frmTavennaV3ImportReports.h"

#include "common/WindowUi.h"
#include "import/ImportRun.h"
#include "import/PatientImport.h"
#include "platform/win/MsgBox.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tvn::import {

using namespace tvn::win;

namespace {
enum GridColumn {
    colSelect = 1,
    colSourceId = 2,
    colSource = 3,
    colArrow = 4,
    colTargetId = 5,
    colTarget = 6
};
}

frmTavennaV3ImportReports::frmTavennaV3ImportReports(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTavennaV3ImportReports"));
    setWindowTitle(QStringLiteral("帳票データ取り込み (訪問看護計画書等)"));
    setFont(ScreenFont(10));

    vaSpread1 = new controls::SpreadGrid(this);
    vaSpread1->setObjectName(QStringLiteral("vaSpread1"));
    vaSpread1->setMaxCols(6);
    vaSpread1->setMaxRows(0);
    vaSpread1->setRowHeadersVisible(false);
    const struct {
        GridColumn col;
        const char16_t* header;
        double width;
    } columns[] = { { colSelect, u"選択", 5.75 }, { colSourceId, u"", 0 }, { colSource, u"移行元利用者", 40 },
        { colArrow, u"→", 3.87 }, { colTargetId, u"", 0 }, { colTarget, u"移行先利用者", 40 } };
    for (const auto& c : columns) {
        vaSpread1->setColumnHeader(c.col, QString::fromUtf16(c.header));
        vaSpread1->setColumnWidthChars(c.col, c.width);
        // Only the tick and the target choice are left unlocked; the names and the arrow are for
        // reading.
        vaSpread1->setColumnLocked(c.col, c.col != colSelect && c.col != colTarget);
    }
    vaSpread1->setColumnFormat(colSelect, controls::CellFormat::check());
    vaSpread1->setProtected(true);
    vaSpread1->setMinimumSize(760, 420);

    auto* buttons = new QHBoxLayout;
    // The index given here is the one cmdJob_Click switches on, so the two must change together.
    const auto button = [this, buttons](int index, const QString& caption) {
        buttons->addWidget(AddArrayButton(cmdJob, this, "cmdJob", index, caption));
    };
    button(0, QStringLiteral("全選択(&A)"));
    button(1, QStringLiteral("全クリア(&U)"));
    buttons->addStretch();
    button(2, QStringLiteral("取込実行(&E)"));
    button(3, QStringLiteral("閉じる(&C)"));
    auto* all = new QVBoxLayout(this);
    all->addWidget(vaSpread1, 1);
    all->addLayout(buttons);

    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
}

// Has to come before the first showing, since the grid is loaded just once and a later call would
// not refill it. A null old database leaves the grid without rows.
void frmTavennaV3ImportReports::SetDBs(OldDatabase* aDBOld, dao::Database* aDBNew, bool aImportWholeInfoMode)
{
    old_ = aDBOld;
    current_ = aDBNew;
    whole_ = aImportWholeInfoMode;
}

void frmTavennaV3ImportReports::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (loaded_)
        return;
    // Set before loading, so that hiding and showing the dialog again keeps the user's ticks and
    // choices.
    loaded_ = true;
    LoadGrid();
    // A list that could not be read is told, and the dialog closes without
    // a list: no warning is asked on what was not read. In a whole import
    // nothing is mapped: 取込実行 runs as soon as the dialog is up, and its
    // warning shows at once. (Only on the first showing: the warning's box
    // closing would bring the next.)
    if (!loadFault_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            MsgBox(loadFault_, vbCritical);
            reject();
        });
    else if (whole_)
        QTimer::singleShot(0, this, [this] { ImportNow(); });
}

void frmTavennaV3ImportReports::LoadGrid()
{
    vaSpread1->setRedraw(false);
    vaSpread1->setMaxRows(0);
    sources_.clear();
    // Entry 0 stands for a new patient, with -1 as its id. It is the sole choice when no current
    // database is given.
    targets_ = { { -1, kNewPatientLabel } };
    // A source without the instruction history can give a current patient
    // none: in the re-import its patients can only be added beside the
    // current ones, and a patient already here starts unticked.
    bool onlyBeside = false;
    QList<PatientEntry> current;
    try {
        if (old_) {
            sources_ = LoadSourcePatients(*old_);
            onlyBeside = !whole_ && !ReimportRefusal(*old_).isEmpty();
        }
    } catch (const std::exception& e) {
        // The patients may already be in sources_ when the re-import check throws, so they are
        // dropped to leave the grid empty.
        sources_.clear();
        loadFault_
            = QStringLiteral("TavennaVer.4のデータベースの利用者を読めないため、取り込みを中止しました。")
            + texts::kCrLf + ErrorText(e);
    }
    try {
        // Skipped after a failure above, which keeps the first fault's message from being
        // replaced.
        if (current_ && loadFault_.isEmpty()) {
            current = LoadTargetPatients(*current_, whole_, &patientsPresent_);
            // Only the first entry is offered here, but current stays whole because StartsTicked
            // still needs it.
            targets_ = onlyBeside ? current.mid(0, 1) : current;
        }
    } catch (const std::exception& e) {
        sources_.clear();
        loadFault_ = QStringLiteral("現在のデータベースの利用者を読めないため、取り込みを中止しました。"
                                    "現在のデータベースは変更していません。")
            + texts::kCrLf + ErrorText(e);
    }
    QStringList labels;
    for (const PatientEntry& t : targets_)
        labels << t.label;
    vaSpread1->setMaxRows(int(sources_.size()));
    for (int row = 1; row <= sources_.size(); ++row) {
        const PatientEntry& s = sources_[row - 1];
        vaSpread1->setChecked(colSelect, row, StartsTicked(onlyBeside, current, s.label));
        vaSpread1->setText(colSourceId, row, QString::number(s.patId));
        vaSpread1->setText(colSource, row, s.label);
        vaSpread1->setCellFormat(colTarget, row, controls::CellFormat::list(labels));
        // The labels were added in the order of targets_, so the index set here is also an index
        // into targets_.
        vaSpread1->setListIndex(colTarget, row, PreselectedTarget(targets_, s.label));
    }
    vaSpread1->setRedraw(true);
}

void frmTavennaV3ImportReports::cmdJob_Click(int index)
{
    switch (index) {
    case 0:
    case 1:
        for (int row = 1; row <= vaSpread1->maxRows(); ++row)
            vaSpread1->setChecked(colSelect, row, index == 0);
        break;
    case 2:
        ImportNow();
        break;
    case 3:
        reject();
        break;
    default:
        break;
    }
}

void frmTavennaV3ImportReports::ImportNow()
{
    // From here on list_ holds a value, and each run starts it empty, so a second attempt does not
    // add to the first.
    list_ = QList<clsImportPatInfo>();
    int existing = 0;
    int added = 0;
    for (int row = 1; row <= vaSpread1->maxRows() && row <= sources_.size(); ++row) {
        if (!vaSpread1->isChecked(colSelect, row))
            continue;
        const int target = vaSpread1->listIndex(colTarget, row);
        clsImportPatInfo p;
        p.OldPatID = sources_[row - 1].patId;
        // Index 0, no selection or an index out of range all give -1, a new patient. With three
        // entries in targets_, index 2 gives the id of targets_[2], while 0 or 3 gives -1.
        p.NewPatID = target > 0 && target < targets_.size() ? targets_[target].patId : -1;
        // Basic information is imported for new patients only; a patient matched to a current one
        // goes without it.
        p.ImportBasicInfo = p.NewPatID == -1;
        list_->append(p);
        (p.ImportBasicInfo ? added : existing) += 1;
    }
    const QString warning = ImportWarning(whole_, patientsPresent_, existing, added);
    // An empty warning skips the question and accepts at once. Otherwise the second button,
    // Cancel, is the default, so a stray Enter does not start the import.
    if (!warning.isEmpty()
        && MsgBox(warning + texts::kCrLf + QStringLiteral("取り込みを実行してよろしいですか？"),
               vbOKCancel | vbExclamation | vbDefaultButton2)
            == vbCancel) {
        // After a cancel the dialog stays open and list_ is an empty list, no longer nullopt.
        list_->clear();
        return;
    }
    accept();
}

} // namespace tvn::import

#include "moc_frmTavennaV3ImportReports.cpp"
