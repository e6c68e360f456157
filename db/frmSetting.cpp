/*
 * Builds the settings dialog, fills it from the stored settings, writes them back and runs the
 * maintenance commands on database files. The constructor connects the handlers and then loads;
 * LoadFields keeps the values read in loaded_, and screenValues later lays the controls' state
 * over that copy for writing. Two flags steer the rest: changed_ enables the apply buttons and
 * brings up the discard question, dbChanged_ makes closing run the start-up hook again. The close
 * box, Escape, the close button and a finished Apply all end in closeEvent, where QueryClose may
 * refuse. Whatever lies above the database layer is reached through the static hooks, any of which
 * may be empty.
 */
#include "db/frmSetting.h"

#include "common/Confirm.h"
#include "common/WindowUi.h"
#include "db/Backup.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/frmBackup.h"
#include "platform/dao/Dao.h"
#include "platform/types/Seams.h"
#include "platform/win/FileDialog.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::db {

using namespace tvn::win;

namespace {
// The store is a static inside the function, so it is built on first use and does not depend on
// the order in which static objects of other source files start.
frmSetting::Hooks& hooksStore()
{
    static frmSetting::Hooks h;
    return h;
}
// Resetting leaves every hook empty, which is why each use below tests its hook before calling it.
const SeamReset resetHooks([] { hooksStore() = frmSetting::Hooks(); });

// Cuts at the last separator of either kind and drops it: "C:\data\a.tvn" gives "C:\data". A bare
// file name, where both searches answer -1, gives an empty string.
QString folderOf(const QString& path)
{
    const qsizetype i = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return i < 0 ? QString() : path.left(i);
}

const QString kUpdateTip = QStringLiteral(
    "標準以外の設定にした場合、起動時の更新チェックでエラーメッセージが表示される場合があります。");
}

// Replaces the whole set, so a hook left out of the argument becomes empty. A screen already open
// keeps the state of its import button until LoadFields runs again.
void frmSetting::setHooks(Hooks hooks)
{
    hooksStore() = std::move(hooks);
}
// The reference is to the live store: a later setHooks changes what its holder sees.
const frmSetting::Hooks& frmSetting::hooks()
{
    return hooksStore();
}

frmSetting::frmSetting(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("設定変更・メンテナンス"));
    // Qt deletes the object once a close is accepted, so it must be created with new and not be
    // touched by its opener afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    // Makes a check box whose click marks the screen as changed; a box made any other way would
    // need that connection itself, or its edits could not be applied.
    const auto check = [this](const char* name, const QString& caption, const QString& tip = {}) {
        auto* c = new controls::VbCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        if (!tip.isEmpty())
            c->setToolTip(tip);
        connect(c, &controls::VbCheckBox::click, this, [this] { setChanged(true); });
        return c;
    };
    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press whichever has the focus. Only the apply button gets this back below.
        b->setAutoDefault(false);
        return b;
    };

    // The database file and its maintenance.
    auto* fraDB = new QGroupBox(QStringLiteral("データベースファイル"), this);
    imTextDBFile = new controls::ImText(fraDB);
    imTextDBFile->setObjectName(QStringLiteral("imTextDBFile"));
    imTextDBFile->setMinimumWidth(420);
    cmdSelFile = button(QStringLiteral("cmdSelFile"), QStringLiteral("変更(&D)"));
    auto* backup = button(QStringLiteral("cmdBackUp_0"), QStringLiteral("バックアップ(&B)"));
    auto* restore = button(QStringLiteral("cmdBackUp_1"), QStringLiteral("リストア(&S)"));
    // The index is what the click handler receives and passes on: 0 backs up, 1 restores.
    // imTextDBFile_Change also reaches the restore button as number 1.
    cmdBackUp.add(0, backup);
    cmdBackUp.add(1, restore);
    cmdRepair = button(QStringLiteral("cmdRepair"), QStringLiteral("修復(&R)"));
    {
        auto* g = new QGridLayout(fraDB);
        g->addWidget(imTextDBFile, 0, 0, 1, 3);
        g->addWidget(cmdSelFile, 0, 3);
        g->addWidget(backup, 1, 0);
        g->addWidget(restore, 1, 1);
        g->addWidget(cmdRepair, 1, 2);
    }

    // Print options.
    auto* fraPrint = new QGroupBox(QStringLiteral("印刷"), this);
    chkPrintFormID = check("chkPrintFormID", QStringLiteral("様式番号印刷(&F)"),
        QStringLiteral(
            "チェックをつけると、介護給付費明細書・請求書の右肩に「様式第二」などの様式番号を印字します"));
    chkPrintPvdNmOnMedBill
        = check("chkPrintPvdNmOnMedBill", QStringLiteral("療養費請求書に事業所名等を印字(&P)"));
    chkPrintKasan = check("chkPrintKasan", QStringLiteral("提供票に限度管理対象外加算も印字"),
        QStringLiteral("提供票に限度管理対象外の加算も記載するかどうかを設定します"));
    lblSvcUseListLineType = new QLabel(QStringLiteral("利用票の点線の種類(&L)"), this);
    lblSvcUseListLineType->setObjectName(QStringLiteral("lblSvcUseListLineType"));
    cboSvcUseListLineType = new controls::VbComboBox(this);
    cboSvcUseListLineType->setObjectName(QStringLiteral("cboSvcUseListLineType"));
    // Each entry carries its setting value as item data, so the order of the list can differ from
    // the stored numbers.
    for (const LineTypeItem& item : lineTypeItems())
        cboSvcUseListLineType->addItem(item.caption, item.value);
    // The buddy makes the label's &L move the focus to the list.
    lblSvcUseListLineType->setBuddy(cboSvcUseListLineType);
    connect(cboSvcUseListLineType, &controls::VbComboBox::click, this, [this] { setChanged(true); });
    chkPrintFurikomisakiwaku
        = check("chkPrintFurikomisakiwaku", QStringLiteral("利用者向け請求書の振込先枠を印字"));
    fraMedBill = new QGroupBox(QStringLiteral("訪問看護療養費明細書"), this);
    fraMedBill->setObjectName(QStringLiteral("fraMedBill"));
    chkKouhiKingakuHyouji
        = check("chkKouhiKingakuHyouji", QStringLiteral("保険と公費が同じ場合は印字しない"));
    chkMeisaishoShahoWariai
        = check("chkMeisaishoShahoWariai", QStringLiteral("社保の場合、割合に○を付けない"));
    {
        auto* v = new QVBoxLayout(fraMedBill);
        v->addWidget(chkKouhiKingakuHyouji);
        v->addWidget(chkMeisaishoShahoWariai);
        auto* p = new QVBoxLayout(fraPrint);
        p->addWidget(chkPrintFormID);
        p->addWidget(chkPrintPvdNmOnMedBill);
        p->addWidget(chkPrintKasan);
        auto* line = new QHBoxLayout;
        line->addWidget(lblSvcUseListLineType);
        line->addWidget(cboSvcUseListLineType);
        line->addStretch();
        p->addLayout(line);
        p->addWidget(chkPrintFurikomisakiwaku);
        p->addWidget(fraMedBill);
    }

    // The update check.
    fraUpdate = new QGroupBox(QStringLiteral("自動更新"), this);
    fraUpdate->setObjectName(QStringLiteral("fraUpdate"));
    fraUpdate->setToolTip(kUpdateTip);
    chkUpdateCheck = check("chkUpdateCheck", QStringLiteral("以下の場合、更新チェックしない"), kUpdateTip);
    cbxUpdate = new controls::VbComboBox(this);
    cbxUpdate->setObjectName(QStringLiteral("cbxUpdate"));
    cbxUpdate->setToolTip(kUpdateTip);
    for (const UpdateCheckItem& item : updateCheckItems())
        cbxUpdate->addItem(item.caption, item.mode);
    connect(cbxUpdate, &controls::VbComboBox::click, this, [this] { setChanged(true); });
    // This is the second handler on the same click: the one from check() marks the change, this
    // one brings the list into step with the box.
    connect(chkUpdateCheck, &controls::VbCheckBox::click, this, &frmSetting::chkUpdateCheck_Click);
    {
        auto* v = new QVBoxLayout(fraUpdate);
        v->addWidget(chkUpdateCheck);
        v->addWidget(cbxUpdate);
    }

    // The daily fee of the medical insurance: kept, never shown.
    fraMedIns = new QGroupBox(QStringLiteral("医療保険"), this);
    fraMedIns->setObjectName(QStringLiteral("fraMedIns"));
    imNumLiteCostBase = new controls::ImNumber(fraMedIns);
    imNumLiteCostBase->setObjectName(QStringLiteral("imNumLiteCostBase"));
    imNumLiteCostBase->setDecimals(4);
    {
        auto* h = new QHBoxLayout(fraMedIns);
        h->addWidget(imNumLiteCostBase);
        h->addWidget(new QLabel(QStringLiteral("円/日"), fraMedIns));
    }
    fraMedIns->hide();
    // The separate flag lets screenValues tell an edited fee from one merely displayed; without an
    // edit the loaded fee is written back unaltered by the field.
    connect(imNumLiteCostBase, &controls::ImNumber::changed, this, [this] {
        setChanged(true);
        dailyFeeEdited_ = true;
    });

    // Commands.
    auto* apply = button(QStringLiteral("cmdJob_0"), QStringLiteral("設定(&A)"));
    apply->setDefault(true);
    apply->setAutoDefault(true);
    auto* closeButton = button(QStringLiteral("cmdJob_1"), QStringLiteral("閉じる(&C)"));
    auto* ok = button(QStringLiteral("cmdJob_2"), QStringLiteral("&OK"));
    // Hidden but still wired: index 2 runs the same Apply as index 0, and setChanged enables both
    // together.
    ok->hide();
    auto* import = button(QStringLiteral("cmdJob_3"), QStringLiteral("TavennaVer.4からデータを取り込む(&I)"));
    cmdJob.add(0, apply);
    cmdJob.add(1, closeButton);
    cmdJob.add(2, ok);
    cmdJob.add(3, import);
    cmdJob.connect(&QPushButton::clicked, this, [this](int index) { cmdJob_Click(index); });

    connect(cmdSelFile, &QPushButton::clicked, this, &frmSetting::cmdSelFile_Click);
    connect(cmdRepair, &QPushButton::clicked, this, &frmSetting::cmdRepair_Click);
    cmdBackUp.connect(&QPushButton::clicked, this, [this](int index) { cmdBackUp_Click(index); });
    connect(imTextDBFile, &controls::ImText::changed, this, &frmSetting::imTextDBFile_Change);

    auto* commands = new QHBoxLayout;
    commands->addWidget(import);
    commands->addStretch();
    commands->addWidget(apply);
    commands->addWidget(ok);
    commands->addWidget(closeButton);

    auto* right = new QVBoxLayout;
    right->addWidget(fraUpdate);
    right->addWidget(fraMedIns);
    right->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(fraPrint, 1);
    middle->addLayout(right);

    auto* main = new QVBoxLayout(this);
    main->addWidget(fraDB);
    main->addLayout(middle);
    main->addLayout(commands);

    // Loading comes last because it needs every control and both button arrays, and because it
    // clears the flags that filling the connected controls may set.
    Load();
}

// Remembers the window that is active while this one is still being built, normally the opener, as
// the one to return to. A later setRetForm overrides it. The QPointer turns null if that window is
// destroyed meanwhile.
void frmSetting::Load()
{
    if (!retForm_)
        retForm_ = QApplication::activeWindow();
    LoadFields();
}

// Runs at construction and again after a successful Apply. It replaces loaded_ and leaves the
// screen in the unchanged state.
void frmSetting::LoadFields()
{
    loading_ = true;
    loaded_ = CurrentSettingValues();
    const Settings& s = loaded_.settings;
    imTextDBFile->setText(loaded_.TvnPath);
    imNumLiteCostBase->setValue(s.DailyFee);
    // Any non-zero number shows as ticked and is written back as 1: a stored 2 ticks the box and
    // becomes 1 with the next Apply.
    chkPrintFormID->setValue(s.PrintFormID != 0 ? 1 : 0);
    chkPrintPvdNmOnMedBill->setValue(s.PrintPvdNmOnMedBill != 0 ? 1 : 0);
    chkPrintKasan->setValue(s.PrintKasan ? 1 : 0);
    chkPrintFurikomisakiwaku->setValue(s.PrintFurikomisakiwaku ? 1 : 0);
    // "保険と公費が同じ場合は印字しない": ticked when KouhiKingakuHyouji is no.
    chkKouhiKingakuHyouji->setValue(s.KouhiKingakuHyouji ? 0 : 1);
    chkMeisaishoShahoWariai->setValue(s.MeisaishoShahoWariai ? 1 : 0);
    cboSvcUseListLineType->setListIndex(lineTypeIndexOf(s.SvcUseListLineType));
    setUpdateCheckMode(s.UpdateCheckMode);
    const auto& h = hooks();
    // Import needs both hooks, and importAvailable must also answer true; the order of the tests
    // keeps an empty function from being called.
    cmdJob[3]->setEnabled(h.importAvailable && h.importAvailable() && h.openImport);
    // The flags are cleared only after the controls are filled, since the handlers connected to
    // them may have set the flags on the way.
    dailyFeeEdited_ = false;
    setChanged(false);
    dbChanged_ = false;
    loading_ = false;
}

// Goes through at() with a null test, so a button missing from the array is passed over.
void frmSetting::setChanged(bool changed)
{
    changed_ = changed;
    // Applying is offered only while there is something to apply.
    for (int index : { 0, 2 })
        if (QPushButton* b = cmdJob.at(index))
            b->setEnabled(changed);
}

// Splits one mode number into the tick and the list row; UpdateCheckMode puts the two together
// again. The list can be used only while the box is ticked.
void frmSetting::setUpdateCheckMode(int mode)
{
    const UpdateCheckState s = updateCheckStateOf(mode);
    chkUpdateCheck->setValue(s.checked ? 1 : 0);
    cbxUpdate->setEnabled(s.checked);
    cbxUpdate->setListIndex(s.listIndex);
}

int frmSetting::UpdateCheckMode() const
{
    return updateCheckModeOf(chkUpdateCheck->value() == 1, cbxUpdate->listIndex());
}

// Ticking without a chosen row selects the first one, so that the mode is not worked out from row
// -1. Unticking only disables the list and keeps its row for the next tick.
void frmSetting::chkUpdateCheck_Click()
{
    const bool on = chkUpdateCheck->value() == 1;
    cbxUpdate->setEnabled(on);
    if (on && cbxUpdate->listIndex() < 0)
        cbxUpdate->setListIndex(0);
}

// Restore is offered only for a path that does not count as a network path. The test uses the text
// in the field, which may not have been applied yet.
void frmSetting::imTextDBFile_Change()
{
    setChanged(true);
    cmdBackUp[1]->setEnabled(!isNetworkDbPath(imTextDBFile->text()));
}

// Starts from the loaded copy so that settings without a control here survive the write. Called
// without side effects, it can be used before it is certain that anything will be written.
SettingValues frmSetting::screenValues() const
{
    SettingValues v = loaded_;
    Settings& s = v.settings;
    v.TvnPath = imTextDBFile->text();
    // An emptied field gives the default, as reading an empty key would.
    if (dailyFeeEdited_)
        s.DailyFee = imNumLiteCostBase->value().value_or(Settings().DailyFee);
    s.PrintFormID = chkPrintFormID->value() == 1 ? 1 : 0;
    s.PrintPvdNmOnMedBill = chkPrintPvdNmOnMedBill->value() == 1 ? 1 : 0;
    s.PrintKasan = chkPrintKasan->value() == 1;
    s.PrintFurikomisakiwaku = chkPrintFurikomisakiwaku->value() == 1;
    // Turned round, as in LoadFields: a stored true leaves the box at 0, and 0 != 1 gives true
    // again.
    s.KouhiKingakuHyouji = chkKouhiKingakuHyouji->value() != 1;
    s.MeisaishoShahoWariai = chkMeisaishoShahoWariai->value() == 1;
    // Without a selected row the index is negative and there is no item data to read, so 0 is
    // written.
    const int line = cboSvcUseListLineType->listIndex();
    s.SvcUseListLineType = line >= 0 ? cboSvcUseListLineType->itemDataInt(line) : 0;
    s.UpdateCheckMode = UpdateCheckMode();
    return v;
}

// The second button is the default, so pressing Enter at the question declines and nothing is
// written.
bool frmSetting::RegDBFileName(const QString& path)
{
    if (!isExistingFile(path)
        && MsgBox(QStringLiteral("ファイル '") + path
                   + QStringLiteral("' は存在しません。\nこのまま設定してよろしいですか?"),
               vbExclamation | vbYesNo | vbDefaultButton2, QStringLiteral("ファイルが見つかりません"))
            == vbNo)
        return false;
    SettingValues v = screenValues();
    // The argument wins over the field: a caller may register a path that differs from the text on
    // the screen.
    v.TvnPath = path;
    return WriteSettingValues(v);
}

void frmSetting::cmdJob_Click(int index)
{
    switch (index) {
    case 0:
    case 2:
        Apply();
        break;
    case 1:
        close();
        break;
    case 3: {
        const auto& h = hooks();
        if (h.openImport)
            h.openImport(this);
        break;
    }
    }
}

// The order matters. The settings are written first, then the start-up hook runs, then the
// settings are read again and shown. LoadFields clears changed_ and dbChanged_, so the close()
// that follows neither asks about discarding nor runs the start-up a second time. When the write
// is declined or fails, the screen stays open with the edits intact and the focus on the path.
void frmSetting::Apply()
{
    if (!RegDBFileName(imTextDBFile->text())) {
        imTextDBFile->setFocus();
        return;
    }
    if (const auto& run = hooks().startUp)
        run();
    LoadSettings();
    LoadFields();
    close();
}

void frmSetting::cmdSelFile_Click()
{
    FileDialogRequest r;
    r.kind = FileDialogRequest::Kind::OpenFile;
    r.title = QStringLiteral("データベースファイルの場所を指定");
    r.initialDir = folderOf(DbFilePath);
    r.fileName = DbFilePath;
    r.filter = QStringLiteral("TVNファイル (*tvn)|*.tvn|すべてのファイル (*.*)|*.*");
    r.owner = this;
    const QString chosen = ShowFileDialog(r);
    // An empty answer means no file was chosen; the field then goes back to the database in use,
    // replacing anything typed there.
    imTextDBFile->setText(chosen.isEmpty() ? DbFilePath : chosen);
    // Makes QueryClose announce the reload and run the start-up hook, unless Apply has cleared the
    // flag first.
    dbChanged_ = true;
}

// The outer loop chooses a file, the inner one works on it. After an error, Retry repeats the work
// on the same file and Cancel returns to the file dialog. Cancelling that dialog does not leave:
// it proposes DbFilePath, and only declining the confirmation that follows, or finishing the
// repair, ends the method.
void frmSetting::cmdRepair_Click()
{
    for (;;) {
        FileDialogRequest r;
        r.kind = FileDialogRequest::Kind::OpenFile;
        r.title = QStringLiteral("修復するファイルを指定");
        r.initialDir = folderOf(DbFilePath);
        r.fileName = DbFilePath;
        r.filter = QStringLiteral("TVNファイル (*.tvn)|*.tvn|すべてのファイル (*.*)|*.*");
        r.defaultExt = QStringLiteral("*.tvn");
        r.owner = this;
        QString file = ShowFileDialog(r);
        if (file.isEmpty())
            file = DbFilePath; // cancelling proposes the current database
        if (MsgBox(QStringLiteral("データベースファイル '") + file + QStringLiteral("' の修復作業を行います"),
                vbInformation | vbOKCancel, QStringLiteral("修復"))
            != vbOK)
            return;
        HourglassPointer();
        for (;;) {
            try {
                // Repair and compaction share one try block, so a retry after a failed compaction
                // repeats the repair too. The outcome text is kept until both are done.
                const QString repaired = RepairOutcomeText(RepairDatabaseFile(file));
                CompactDatabaseFile(file);
                // The normal pointer comes back before any message box, here and in the handler
                // below; a retry sets the hourglass again.
                DefaultPointer();
                if (!repaired.isEmpty())
                    MsgBox(repaired, vbExclamation, QStringLiteral("修復"));
                MsgBox(
                    QStringLiteral("修復作業が完了しました"), vbInformation, QStringLiteral("修復作業完了"));
                return;
            } catch (const std::exception& e) {
                DefaultPointer();
                // A dao::Error supplies its own description; other exceptions have only what(),
                // read as UTF-8.
                const QString text = dynamic_cast<const dao::Error*>(&e)
                    ? static_cast<const dao::Error&>(e).description()
                    : QString::fromStdString(e.what());
                if (MsgBox(text, vbCritical | vbRetryCancel, QStringLiteral("エラー")) != vbRetry)
                    break; // back to the choice of the file
                HourglassPointer();
            }
        }
    }
}

// The db:: prefix picks the free function, which the member of the same name would otherwise hide.
// The flag is only ever raised here, so a cancelled menu or a backup does not erase an earlier
// restore.
void frmSetting::cmdBackUp_Click(int index)
{
    if (db::cmdBackUp_Click(index, cmdBackUp[index]))
        dbChanged_ = true;
}

// QDialog's own reject() hides the window without a close event, which would bypass QueryClose.
void frmSetting::reject()
{
    // Escape goes the way of the close box, with its questions.
    close();
}

// The base class version is left out on purpose of the flow: it calls reject(), which here leads
// back to close().
void frmSetting::closeEvent(QCloseEvent* e)
{
    if (!QueryClose()) {
        e->ignore();
        return;
    }
    e->accept();
}

// Goes through the discard question, the check for the database file, the reload and the hand-over
// to another window, in that order. The answer is false when the user cancels the discard or the
// missing-file message.
bool frmSetting::QueryClose()
{
    HourglassPointer();
    if (changed_) {
        DefaultPointer();
        // Only Cancel keeps the screen open; with any other answer the closing goes on and the
        // edits are not written.
        if (ConfirmDiscard() == vbCancel)
            return false;
    }
    // Cancel at the missing-file message sets this instead of returning, so the reload below still
    // takes place; only the hand-over to another window is skipped.
    bool stay = false;
    if (!isExistingFile(DbFilePath)) {
        if (MsgBox(QStringLiteral("データベースファイルとして、存在しないファイルが指定されています。\n"
                                  "ファイル名を確認してから、再度起動し直してください。"),
                vbCritical | vbOKCancel)
            == vbOK) {
            DefaultPointer();
            EndProgram();
            return true;
        }
        stay = true;
    }
    if (dbChanged_) {
        MsgBox(QStringLiteral("データベースが変更されたため再読み込みします。"), vbInformation);
        if (const auto& run = hooks().startUp)
            run();
    }
    if (!stay) {
        // Closing deletes this screen, so it cannot be its own return window: the main menu takes
        // its place. If no return window was set or it no longer exists, the other menu is used.
        // An empty hook leaves nothing to show.
        QWidget* target = retForm_;
        if (target == this)
            target = hooks().mainMenu ? hooks().mainMenu() : nullptr;
        else if (!target)
            target = hooks().otherMenu ? hooks().otherMenu() : nullptr;
        retForm_ = nullptr;
        if (target) {
            target->show();
            target->raise();
            target->activateWindow();
        }
    }
    DefaultPointer();
    return !stay;
}

// Becoming the active window restores the normal pointer, so an hourglass left by earlier work
// does not stay over the screen.
void frmSetting::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        DefaultPointer();
    QDialog::changeEvent(e);
}

// The command line is shown first and runs only after OK; the text that RunArchiveCommand returns
// is then displayed.
void frmSetting::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The hidden archive command: pack the database beside itself.
    const QString command = ArchiveCommandLine();
    if (MsgBox(command, vbQuestion | vbOKCancel) == vbOK)
        MsgBox(RunArchiveCommand());
    QDialog::mouseDoubleClickEvent(e);
}

} // namespace tvn::db

#include "moc_frmSetting.cpp"
