/*
 * Asks for a medium and a destination, then writes the prepared CSV lines there, as one file or
 * spread over several floppies. basFncWriteCSVM checks the work set, runs the frmCSVwrite dialog
 * and deletes the work set once the dialog has closed. The dialog is a state machine whose state
 * is panel_: OK enters comCom_Click, which picks the next panel or starts a write, and after a
 * disk prompt goes through afterRefresh, which measures the disk again first. writeOne and
 * writeSplit do the output and answer with a panel, a message or result_. The defaults for path
 * and medium live in one object for the whole process, so they outlast a dialog.
 */
#include "claimout/frmCSVwrite.h"

#include "common/WindowUi.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::claimout {

using namespace win;

namespace {
const QString kFreeFolder = QStringLiteral("任意のフォルダ");

QString iniPath()
{
    return db::programContext().IniFilePath;
}

// A nullopt from the ini read becomes an empty text, so the constructor needs only isEmpty() to
// see that a setting is absent.
QString readKey(const char* key)
{
    return db::ReadIniValue(iniPath(), QLatin1String(key), QStringLiteral(" ")).value_or(QString());
}

// A failed write only shows a message. The callers still update the defaults in memory, so the
// choice holds until the program ends.
void writeKey(const char* key, const QString& value)
{
    if (!db::WriteIniValue(iniPath(), QLatin1String(key), value))
        MsgBox(QStringLiteral("設定ファイルに書き込めませんでした。\r\n") + iniPath(), vbExclamation);
}

// An empty mount point marks the free-folder entry. For a volume the caption is also the text
// saved as the default path, and the constructor finds the volume again by comparing the two.
QString driveCaption(const CsvDrive& d)
{
    return d.mountPoint.isEmpty() ? kFreeFolder : d.mountPoint;
}

// The label has no parent yet; the stack or layout it is added to takes ownership.
QLabel* panelText(const QStringList& lines)
{
    auto* l = new QLabel(lines.join(u'\n'));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}
} // namespace

// Built at the first call and shared by every later dialog. The reference is writable, so what one
// dialog changes is what the next one starts with.
CsvOutputDefaults& csvOutputDefaults()
{
    static CsvOutputDefaults d;
    return d;
}

frmCSVwrite::frmCSVwrite(const WorkSetCheck& set, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , set_(set)
{
    setWindowTitle(QStringLiteral("ＣＳＶ出力"));
    setFont(ScreenFont(10.5));
    setModal(true);
    auto* top = new QVBoxLayout(this);

    auto* media = new QGroupBox(QStringLiteral("媒体区分"));
    auto* mediaRow = new QHBoxLayout(media);
    const QStringList mediaCaptions { QStringLiteral("FD/CD-R"), QStringLiteral("MO"),
        QStringLiteral("伝送(ISDN)"), QStringLiteral("伝送(インターネット)") };
    for (int i = 0; i < 4; ++i) {
        optBaitai[i] = new QRadioButton(mediaCaptions[i]);
        mediaRow->addWidget(optBaitai[i]);
    }
    // Being disabled, this medium cannot be clicked, and the isEnabled() test at the end of the
    // constructor keeps a saved type of 2 from selecting it.
    optBaitai[2]->setEnabled(false);
    top->addWidget(media);

    // The order of the addWidget calls is the panel numbering: showPanel(n) shows the page at
    // index n - 1, so a page inserted in between would shift the panels that comCom_Click and
    // afterRefresh switch on.
    panels = new QStackedWidget;
    // Panel 1: the destination.
    auto* p1 = new QWidget;
    auto* p1l = new QVBoxLayout(p1);
    p1l->addWidget(panelText(
        { QStringLiteral("データを書き込むドライブを選択して、ＯＫボタンをクリックして下さい。") }));
    auto* drives = new QGridLayout;
    p1l->addLayout(drives);
    lblDensou = new QLabel;
    lblDensou->setFrameShape(QFrame::Panel);
    lblDensou->setFrameShadow(QFrame::Sunken);
    lblDensou->setMinimumHeight(28);
    // QLabel has no double-click signal, so eventFilter picks the event up.
    lblDensou->installEventFilter(this);
    lblDensou->setToolTip(QStringLiteral("ダブルクリックで保存先を選び直します"));
    p1l->addWidget(lblDensou);
    chkDir = new QCheckBox(QStringLiteral("デフォルトとして保存"));
    p1l->addWidget(chkDir);
    p1l->addStretch();
    panels->addWidget(p1);
    // Panels 2 to 7.
    panels->addWidget(
        panelText({ QStringLiteral("ディスクをドライブに挿入して、ＯＫボタンをクリックして下さい。") }));
    auto* p3 = new QWidget;
    auto* p3l = new QVBoxLayout(p3);
    p3l->addWidget(
        panelText({ QStringLiteral("出力ファイルのサイズがフロッピーディスクの容量を越えるため、") }));
    lblMai[0] = new QLabel;
    p3l->addWidget(lblMai[0]);
    p3l->addStretch();
    panels->addWidget(p3);
    panels->addWidget(panelText({ QStringLiteral("ディスクの容量が足りません。"),
        QStringLiteral("既存のファイルを削除するか、新しいメディアと交換して下さい。") }));
    lblMai[1] = panelText({});
    panels->addWidget(lblMai[1]);
    panels->addWidget(panelText({ QStringLiteral("フロッピーディスクに既にファイルが存在します。") }));
    panels->addWidget(panelText({ QStringLiteral("ディスクにデータを書き込むことが出来ません。"),
        QStringLiteral("ライトプロテクトされている場合は、プロテクトをはずしてください。"),
        QStringLiteral("未フォーマットのディスクの場合は、フォーマット済のディスクと交換して下さい。") }));
    lblEnd = panelText({ QStringLiteral("書き込み中　・・・") });
    // Lets the person copy the path of the written file from the closing message.
    lblEnd->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panels->addWidget(lblEnd);
    panels->setMinimumSize(560, 180);
    top->addWidget(panels);

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setTextVisible(false);
    top->addWidget(ProgressBar1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const QStringList captions { QStringLiteral("Ｏ　Ｋ"), QStringLiteral("戻　る"),
        QStringLiteral("中　止") };
    for (int i = 0; i < 3; ++i) {
        comCom[i] = new QPushButton(captions[i]);
        // In a QDialog, Enter presses an auto-default button. With this off, Enter does not start
        // a write by accident.
        comCom[i]->setAutoDefault(false);
        comCom[i]->setMinimumWidth(96);
        buttons->addWidget(comCom[i]);
        connect(comCom[i], &QPushButton::clicked, this, [this, i] { comCom_Click(i); });
    }
    comCom[1]->setEnabled(false);
    top->addLayout(buttons);

    // The settings, read once a run.
    CsvOutputDefaults& d = csvOutputDefaults();
    // Only an empty field is read, so a value set by an earlier dialog wins over the ini file. If
    // the path is still empty after that, the program's own folder is used.
    if (d.CSVDefaultPath.isEmpty())
        d.CSVDefaultPath = readKey("CSVDefaultPath");
    if (d.CSVDefaultPath.isEmpty())
        d.CSVDefaultPath = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (d.CSVDefaultType.isEmpty())
        d.CSVDefaultType = readKey("CSVDefaultType");
    if (d.CSVTypeCaution.isEmpty())
        d.CSVTypeCaution = readKey("CSVTypeCaution");

    // The removable volumes by mount point, then the free folder.
    drives_ = ListRemovableVolumes();
    // The empty entry stands for the free folder. It has to stay last, because the code below and
    // eventFilter find it at drives_.size() - 1; it also means the list is never empty.
    drives_.push_back({});
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < drives_.size(); ++i) {
        auto* b = new QRadioButton(driveCaption(drives_[i]));
        group->addButton(b, i);
        optDrv << b;
        // Three buttons to a row: index 4 goes to row 1, column 1.
        drives->addWidget(b, i / 3, i % 3);
        connect(b, &QRadioButton::clicked, this, [this, i] { optDrv_Click(i); });
    }
    showPanel(1);

    // The saved destination: a listed volume's caption takes that volume,
    // any other text is the folder.
    int start = drives_.size() - 1;
    // Stops before the last entry, so a saved path is compared with real volumes only.
    for (int i = 0; i + 1 < drives_.size(); ++i)
        if (driveCaption(drives_[i]) == d.CSVDefaultPath)
            start = i;
    if (start == drives_.size() - 1)
        folder_ = d.CSVDefaultPath;
    // setChecked() does not emit clicked, so optDrv_Click is called by hand to set chosen_ and the
    // label. loading_ is cleared only afterwards; otherwise the folder dialog would pop up while
    // the screen is being built.
    optDrv[start]->setChecked(true);
    optDrv_Click(start);
    loading_ = false;
    bool ok = false;
    const int type = d.CSVDefaultType.toInt(&ok);
    // A text that is no number, or one outside 0 to 3, leaves no medium checked, and medium() then
    // gives -1.
    if (ok && type >= 0 && type < 4 && optBaitai[type]->isEnabled())
        optBaitai[type]->setChecked(true);
    CenterForm(this);
}

frmCSVwrite::~frmCSVwrite() = default;

void frmCSVwrite::showPanel(int panel)
{
    panel_ = panel;
    panels->setCurrentIndex(panel - 1);
}

int frmCSVwrite::medium() const
{
    for (int i = 0; i < 4; ++i)
        if (optBaitai[i]->isChecked())
            return i;
    return -1;
}

// Needs a valid chosen_, as it indexes drives_ with it; comCom_Click turns a negative one away on
// panel 1.
QString frmCSVwrite::destinationFolder() const
{
    return chosenIsFolder() ? folder_ : drives_[chosen_].mountPoint;
}

// Makes an entry the destination and shows it in lblDensou. Picking the free folder opens the
// folder dialog each time, starting from the current folder.
void frmCSVwrite::optDrv_Click(int index)
{
    if (index < 0 || index >= drives_.size())
        return;
    chosen_ = index;
    lblDensou->clear();
    if (!chosenIsFolder()) {
        lblDensou->setText(driveCaption(drives_[index]));
    } else {
        if (!loading_) {
            FileDialogRequest request;
            request.kind = FileDialogRequest::Kind::Folder;
            request.title = QStringLiteral("CSVファイル保存先");
            request.initialDir = folder_;
            request.owner = this;
            const QString chosen = ShowFileDialog(request);
            // An empty answer keeps the folder chosen before.
            if (!chosen.isEmpty())
                folder_ = QDir::toNativeSeparators(chosen);
        }
        lblDensou->setText(folder_);
    }
    lastChosen_ = index;
}

void frmCSVwrite::lblDensou_DblClick()
{
    if (chosen_ >= 0 && chosenIsFolder())
        optDrv_Click(chosen_);
}

bool frmCSVwrite::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblDensou && event->type() == QEvent::MouseButtonDblClick) {
        // A double-click switches to the free folder even if a volume was selected. chosen_ is set
        // by hand because setChecked() does not run optDrv_Click, and lblDensou_DblClick does
        // nothing unless the free folder is the chosen entry.
        optDrv[drives_.size() - 1]->setChecked(true);
        chosen_ = drives_.size() - 1;
        lblDensou_DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Stores the newly measured sizes in drives_[chosen_], where the callers read them right
// afterwards. False means the volume reports no capacity, which leads to panel 2. A free folder is
// not measured and passes.
bool frmCSVwrite::refresh()
{
    if (chosen_ < 0 || chosenIsFolder())
        return true;
    drives_[chosen_] = RefreshRemovableVolume(drives_[chosen_].mountPoint);
    return drives_[chosen_].totalBytes > 0;
}

// Esc reaches a QDialog here. It acts as the stop button while that is enabled, and as OK on panel
// 8 once the output is finished, so result_ is set by the same path as with the buttons. While
// neither applies the key does nothing.
void frmCSVwrite::reject()
{
    if (comCom[2]->isEnabled())
        comCom_Click(2);
    else if (panel_ == 8 && comCom[0]->isEnabled())
        comCom_Click(0);
}

void frmCSVwrite::comCom_Click(int index)
{
    if (index == 1) {
        showPanel(1);
        comCom[1]->setEnabled(false);
        return;
    }
    if (index == 2) {
        // The output is written once 中止 is taken away: never undone.
        if (!comCom[2]->isEnabled())
            return;
        result_ = kCsvStopped;
        done(QDialog::Rejected);
        return;
    }
    if (panel_ == 8) {
        done(QDialog::Accepted);
        return;
    }
    CsvOutputDefaults& d = csvOutputDefaults();
    if (panel_ == 1) {
        if (chkDir->isChecked()) {
            // The label holds either a volume's caption or the folder, the two forms the
            // constructor can turn back into a selection. Unchanged values are not written again.
            if (lblDensou->text() != d.CSVDefaultPath) {
                writeKey("CSVDefaultPath", lblDensou->text());
                d.CSVDefaultPath = lblDensou->text();
            }
            const QString type = QString::number(medium());
            // With no medium checked, medium() is -1 and the saved type stays as it was.
            if (medium() >= 0 && type != d.CSVDefaultType) {
                writeKey("CSVDefaultType", type);
                d.CSVDefaultType = type;
            }
        }
        // Shown for both transmission media until the person ticks the box; the stored "False"
        // then silences it in later runs too.
        if ((medium() == 2 || medium() == 3) && d.CSVTypeCaution != u"False") {
            frmCSVdensouOk notice(this);
            notice.exec();
            d.CSVTypeCaution
                = notice.chkNoMore->isChecked() ? QStringLiteral("False") : QStringLiteral("True");
            writeKey("CSVTypeCaution", d.CSVTypeCaution);
        }
    }
    comCom[1]->setEnabled(false);
    // Kept because the steps below change panel_, while the Back rule at the end needs to know
    // where the step began.
    const int from = panel_;
    switch (panel_) {
    case 1:
        if (chosen_ < 0) {
            MsgBox(QStringLiteral("ドライブを選択して下さい。"), vbOKOnly, QStringLiteral("メッセージ"));
            return;
        }
        if (chosenIsFolder()) {
            writeOne();
            return;
        }
        // The order matters: an unreadable disk has no sizes to judge, and a file too big for one
        // disk must lead to splitting rather than to the request to free space on panel 4.
        if (!refresh()) {
            showPanel(2);
        } else if ((floppies_ = FloppiesNeeded(drives_[chosen_].totalBytes, set_.paths.EstSize)) > 1) {
            lblMai[0]->setText(QStringLiteral("%1枚のフロッピーが必要です。").arg(floppies_));
            showPanel(3);
        } else if (drives_[chosen_].freeBytes < set_.paths.EstSize) {
            showPanel(4);
        } else {
            writeOne();
            return;
        }
        break;
    case 3:
        askVolume(1);
        break;
    // Panels 2, 4, 6 and 7 ask for a disk to be changed or put right, and panel 5 for the next
    // one, so the sizes known so far no longer count.
    default:
        afterRefresh(from);
        break;
    }
    // Back is offered where the person may choose another destination.
    if (panel_ == 3 || panel_ == 4 || panel_ == 5 || (panel_ == 2 && (from == 1 || from == 4)))
        comCom[1]->setEnabled(true);
}

void frmCSVwrite::afterRefresh(int from)
{
    if (!refresh()) {
        showPanel(2);
        return;
    }
    const qint64 total = drives_[chosen_].totalBytes;
    const qint64 free = drives_[chosen_].freeBytes;
    // The single-file route: write if the estimated size fits the free space, else ask for room.
    const auto asPanel4 = [&] {
        if (free < set_.paths.EstSize)
            showPanel(4);
        else
            writeOne();
    };
    // The split route takes only an empty floppy: free space must equal kFloppyBytes exactly, so a
    // single small file on the disk already leads to panel 6.
    const auto asPanel5 = [&] {
        if (free == kFloppyBytes)
            writeSplit();
        else
            showPanel(6);
    };
    switch (from) {
    case 2:
        // A count of 0 means no disk has been measured yet. A result of 3 announces three floppies
        // on panel 3; a result of 1 falls through to the single-file route.
        if (floppies_ == 0) {
            floppies_ = FloppiesNeeded(total, set_.paths.EstSize);
            if (floppies_ > 1) {
                lblMai[0]->setText(QStringLiteral("%1枚のフロッピーが必要です。").arg(floppies_));
                showPanel(3);
                return;
            }
        }
        if (floppies_ < 2)
            asPanel4();
        else
            asPanel5();
        return;
    case 4:
        asPanel4();
        return;
    case 5:
    case 6:
        asPanel5();
        return;
    case 7:
        // After a failed write the new disk is tried by the same route, split or single, as the
        // one that failed.
        if (floppies_ > 1)
            asPanel5();
        else
            asPanel4();
        return;
    default:
        return;
    }
}

void frmCSVwrite::askVolume(int volume)
{
    QString number = QString::number(volume);
    // Turns ASCII digits into full-width ones: "1" is U+0031, and adding 0xFEE0 gives U+FF11, "１".
    for (QChar& c : number)
        c = QChar(c.unicode() + 0xFEE0);
    lblMai[1]->setText(number + QStringLiteral("枚目のフロッピーを挿入して下さい。"));
    showPanel(5);
}

// Everything that can stop the output beforehand is checked before panel 8 appears: the folder, a
// free file name, the lines. A fault of the folder goes back to panel 1, one of a volume to panel
// 7, where another disk can be tried.
void frmCSVwrite::writeOne()
{
    QString fault;
    const QString folder = destinationFolder();
    if (!CsvFolderWritable(folder, fault)) {
        if (chosenIsFolder()) {
            MsgBox(fault, vbExclamation, QStringLiteral("メッセージ"));
            showPanel(1);
        } else {
            showPanel(7);
        }
        return;
    }
    const std::optional<QString> path = CsvOutputPath(folder, medium(), DateTime::today().date());
    if (!path) {
        MsgBox(QStringLiteral("出力先に同じ媒体・年月のファイルが26個（a～z）あります。\r\n"
                              "別のフォルダを選ぶか、不要なファイルを移してください。"),
            vbExclamation, QStringLiteral("メッセージ"));
        showPanel(1);
        return;
    }
    // The lines stay in memory, so a retry with another disk does not read the work set again.
    if (lines_.isEmpty() && !ReadWorkSetLines(set_.paths, lines_, fault)) {
        MsgBox(QStringLiteral("subWriteOne\r\n") + fault + QStringLiteral("\r\n") + kCsvWriteStopped,
            vbOKOnly, QStringLiteral("エラーメッセージ"));
        result_ = kCsvStopped;
        done(QDialog::Rejected);
        return;
    }
    comCom[0]->setEnabled(false);
    showPanel(8);
    lblEnd->setText(QStringLiteral("書き込み中　・・・"));
    // QProgressBar shows a busy animation for the range 0 to 0, so an empty set still gets a
    // maximum of 1.
    ProgressBar1->setRange(0, std::max<int>(1, int(lines_.size())));
    ProgressBar1->setValue(0);
    const bool ok = WriteCsvOneFile(*path, lines_, set_.header, CsvMediumCode(medium()), fault,
        [this](int n) { ProgressBar1->setValue(n); });
    comCom[0]->setEnabled(true);
    if (!ok) {
        // A volume can be exchanged and tried again, so the dialog stays open; with a folder the
        // failure ends it as stopped.
        if (!chosenIsFolder()) {
            showPanel(7);
            return;
        }
        MsgBox(QStringLiteral("subWriteOne\r\n") + fault + QStringLiteral("\r\n") + kCsvWriteStopped,
            vbOKOnly, QStringLiteral("エラーメッセージ"));
        result_ = kCsvStopped;
        done(QDialog::Rejected);
        return;
    }
    outPath_ = QDir::toNativeSeparators(*path);
    lblEnd->setText(QStringLiteral("出力は正常終了しました。ファイル名：") + outPath_);
    // From here the stop button is ignored and Esc counts as OK, so a finished output cannot be
    // reported as stopped.
    comCom[2]->setEnabled(false);
}

// Writes one floppy per call. Between the calls the person changes disks on panel 5, and OK there
// leads back here through afterRefresh.
void frmCSVwrite::writeSplit()
{
    QString fault;
    // The writer is made once and kept, as it carries the progress from floppy to floppy; a new
    // one for each call would begin again. The medium code is fixed at this moment as well.
    if (!split_) {
        if (!ReadWorkSetLines(set_.paths, lines_, fault)) {
            MsgBox(QStringLiteral("subWriteBunkatu\r\n") + fault + QStringLiteral("\r\n") + kCsvWriteStopped,
                vbOKOnly, QStringLiteral("エラーメッセージ"));
            result_ = kCsvStopped;
            done(QDialog::Rejected);
            return;
        }
        split_ = std::make_unique<CsvSplitWriter>(lines_, set_.header, CsvMediumCode(medium()));
        ProgressBar1->setRange(0, std::max<int>(1, int(lines_.size())));
    }
    comCom[0]->setEnabled(false);
    showPanel(8);
    // The name is built from today's date without the volume number; the floppies are told apart
    // by the disk itself.
    const QString path = QDir(destinationFolder()).filePath(CsvSplitFileName(DateTime::today().date()));
    const CsvSplitWriter::Step step
        = split_->writeVolume(path, fault, [this](int n) { ProgressBar1->setValue(n); });
    comCom[0]->setEnabled(true);
    switch (step) {
    // split_ is kept, so OK on panel 7 calls the same writer again with the exchanged disk.
    case CsvSplitWriter::Step::Failed:
        showPanel(7);
        return;
    case CsvSplitWriter::Step::NextVolume:
        askVolume(split_->volume());
        comCom[1]->setEnabled(true);
        return;
    case CsvSplitWriter::Step::Done:
        outPath_ = QDir::toNativeSeparators(path);
        lblEnd->setText(QStringLiteral("出力は正常終了しました。ファイル名：") + outPath_);
        comCom[2]->setEnabled(false);
        return;
    }
}

// A plain notice with one checkbox. The caller reads chkNoMore after exec() whatever its result,
// so a tick counts even when the notice is closed with Esc.
frmCSVdensouOk::frmCSVdensouOk(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("伝送確認"));
    setFont(ScreenFont(10.5));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("伝送用のＣＳＶファイルを出力します。")));
    l->addWidget(new QLabel(QStringLiteral("この作業で伝送が行われるわけではありません。")));
    chkNoMore = new QCheckBox(QStringLiteral("次回以降はこのメッセージを表示しない。"));
    l->addWidget(chkNoMore);
    cmdOk = new QPushButton(QStringLiteral("Ｏ　Ｋ"));
    l->addWidget(cmdOk, 0, Qt::AlignHCenter);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Returns the code of the check if that fails, else the dialog's result. Only code -1 gets a
// message here, and after a failed check the work set is not deleted by this function.
int basFncWriteCSVM(QWidget* owner, const QString& baseName, CsvMode mode)
{
    const WorkSetCheck check = basFncChkWkFile(baseName, mode);
    if (check.code != kCsvDone) {
        if (check.code == -1)
            MsgBox(QStringLiteral("basFncChkWkFile\r\n") + check.fault + QStringLiteral("\r\n")
                    + kCsvHandOverStopped,
                vbOKOnly, QStringLiteral("エラーメッセージ"));
        return check.code;
    }
    int result = kCsvStopped;
    {
        // The inner block destroys the dialog, and with it a split writer still in progress,
        // before the work set is deleted.
        frmCSVwrite screen(check, owner);
        screen.exec();
        result = screen.CSVResult();
    }
    // Runs after a stopped output as well as after a finished one.
    DeleteWorkSet(check.paths);
    return result;
}

} // namespace tvn::claimout

#include "moc_frmCSVwrite.cpp"
