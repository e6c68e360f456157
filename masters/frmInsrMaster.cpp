/*
 * Edits one insurer record at a time in a dialog that searches by number, steps through the stored
 * numbers, saves and deletes. A search puts the wanted number in curInsrNo_, clears the fields,
 * then fills them from the database and sets the mode to new or edit according to whether a record
 * was found. loadedNo_ and stamp_ remember which stored record the fields came from, and Register
 * hands both to SaveInsr. Filling the fields can raise changed_ just as typing does, so each
 * routine that loads or clears a record resets the flag as its last step on the fields.
 */
#include "masters/frmInsrMaster.h"

#include "db/RowStampUi.h"
#include "masters/MasterScreenUi.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

frmInsrMaster::frmInsrMaster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmInsrMaster"));
    setWindowTitle(QStringLiteral("保険者情報編集"));
    // The dialog is deleted once a close is accepted, so it has to be created with new and not
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    // Any field, the number included, marks the screen as changed, until closing_ is set.
    const auto text = [this](const char* name, int maxLength) {
        auto* t = new controls::ImText(this);
        t->setObjectName(QLatin1String(name));
        t->setMaxLength(maxLength);
        connect(t, &controls::ImText::changed, this, [this] {
            if (!closing_)
                changed_ = true;
        });
        return t;
    };
    const auto button = [this](controls::ControlArray<QPushButton>& a, const char* name, int index,
                            const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field
        // could then press one of them.
        b->setAutoDefault(false);
        a.add(index, b);
        return b;
    };
    imTextInsrNo = text("imTextInsrNo", 8);
    imTextInsrNo->installEventFilter(this);
    imTextInsrNm = text("imTextInsrNm", 64);
    txtInsrZipCode = text("txtInsrZipCode", 8);
    txtInsrZipCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9]*")), txtInsrZipCode));
    imTextInsrAddress = text("imTextInsrAddress", 128);
    imTextInsrTel = text("imTextInsrTel", 20);
    lblMode = new QLabel(this);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblMode->setMinimumWidth(60);
    // Never shown: it holds the stored numbers and the current position for cmdMove_Click.
    cboInsrNo = new controls::VbComboBox(this);
    cboInsrNo->setObjectName(QStringLiteral("cboInsrNo"));
    cboInsrNo->hide();

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(button(cmdEdit, "cmdEdit", 0, QStringLiteral("新規(&N)")));
    topRow->addWidget(button(cmdEdit, "cmdEdit", 1, QStringLiteral("修正(&E)")));
    topRow->addWidget(lblMode);
    topRow->addStretch();
    auto* fra = new QGroupBox(QStringLiteral("保険者情報"), this);
    auto* g = new QGridLayout(fra);
    g->addWidget(new QLabel(QStringLiteral("保険者番号"), fra), 0, 0);
    auto* no = new QHBoxLayout;
    no->addWidget(imTextInsrNo);
    no->addWidget(button(cmdMove, "cmdMove", 0, QStringLiteral("＜ 前")));
    no->addWidget(button(cmdMove, "cmdMove", 1, QStringLiteral("次 ＞")));
    no->addStretch();
    g->addLayout(no, 0, 1);
    const std::pair<const char16_t*, QWidget*> rows[] = { { u"保険者名", imTextInsrNm },
        { u"〒", txtInsrZipCode }, { u"住所", imTextInsrAddress }, { u"電話番号", imTextInsrTel } };
    int r = 1;
    for (const auto& [caption, field] : rows) {
        g->addWidget(new QLabel(QString::fromUtf16(caption), fra), r, 0);
        g->addWidget(field, r++, 1);
    }
    imTextInsrNm->setMinimumWidth(360);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(button(cmdJob, "cmdJob", 0, QStringLiteral("&DB登録")));
    bottom->addWidget(button(cmdJob, "cmdJob", 1, QStringLiteral("削除")));
    bottom->addWidget(button(cmdJob, "cmdJob", 2, QStringLiteral("閉じる(&C)")));
    auto* all = new QVBoxLayout(this);
    all->addLayout(topRow);
    all->addWidget(fra);
    all->addLayout(bottom);

    cmdEdit.connect(&QPushButton::clicked, this, [this](int i) { cmdEdit_Click(i); });
    cmdMove.connect(&QPushButton::clicked, this, [this](int i) { cmdMove_Click(i); });
    ConnectJobButtons(
        cmdJob, this, [this] { static_cast<void>(Register()); }, [this] { Delete(); }, [this] { Close(); });

    // Loading.
    SetInsrMode(0);
    // Clearing may fire the change handlers, so the flags are reset after it. The closing
    // SetInsrMode(1) starts the screen as a new entry with the delete button disabled.
    ClearInsrFields();
    changed_ = searched_ = false;
    LoadInsrNoList();
    SetInsrMode(1);
}

InsrRecord frmInsrMaster::screenRecord() const
{
    return { imTextInsrNo->text(), imTextInsrNm->text(), txtInsrZipCode->text(), imTextInsrAddress->text(),
        imTextInsrTel->text() };
}

// Empties the screen and also forgets the loaded record, so that a later save does not carry the
// number and stamp of the previous one.
void frmInsrMaster::ClearInsrFields()
{
    for (controls::ImText* t :
        { imTextInsrNo, imTextInsrNm, txtInsrZipCode, imTextInsrAddress, imTextInsrTel })
        t->setText(QString());
    loadedNo_.reset();
    stamp_ = {};
}

// With no record found it only switches to new mode, leaving the number the caller has already put
// in the field ready for entry. The stamp is not set here; callers pass stamp_ to the lookup
// themselves.
void frmInsrMaster::showInsr(const std::optional<InsrRecord>& r)
{
    if (!r) {
        SetInsrMode(1);
        return;
    }
    SetInsrMode(2);
    loadedNo_ = r->insr_no;
    imTextInsrNo->setText(r->insr_no);
    imTextInsrNm->setText(r->insr_nm);
    txtInsrZipCode->setText(r->insr_zip_code);
    imTextInsrAddress->setText(r->insr_address);
    imTextInsrTel->setText(r->insr_tel);
}

void frmInsrMaster::SetInsrMode(int mode)
{
    static const char16_t* const labels[] = { u"", u"新規", u"修正" };
    if (mode < 0 || mode > 2)
        return;
    lblMode->setText(QString::fromUtf16(labels[mode]));
    // Delete is enabled only in edit mode; mode 0 blanks the label and leaves the button as it
    // was.
    if (mode != 0)
        cmdJob[1]->setEnabled(mode == 2);
    mode_ = mode;
}

bool frmInsrMaster::LoadInsrNoList()
{
    // Cleared before the query, so after a database failure no old numbers remain to step through.
    cboInsrNo->clear();
    return RunOnMainDatabase([this](dao::Database& db) {
        cboInsrNo->addItems(LoadInsrNos(db));
        if (cboInsrNo->count() > 0)
            cboInsrNo->setListIndex(0);
        return true;
    });
}

// Needs curInsrNo_ set beforehand. The number is written back because ClearInsrFields has just
// wiped it.
bool frmInsrMaster::SearchInsr()
{
    ClearInsrFields();
    imTextInsrNo->setText(curInsrNo_);
    return RunOnMainDatabase([this](dao::Database& db) {
        showInsr(FindInsr(db, curInsrNo_, &stamp_));
        return true;
    });
}

// Shows the stored record after a refused save. insrNo must not refer to the content of loadedNo_,
// because ClearInsrFields resets that before insrNo is read; Register passes a copy.
void frmInsrMaster::ReloadInsr(const QString& insrNo)
{
    ClearInsrFields();
    curInsrNo_ = insrNo;
    imTextInsrNo->setText(insrNo);
    RunOnMainDatabase([&](dao::Database& db) {
        showInsr(LoadInsr(db, insrNo, &stamp_));
        return true;
    });
    LoadInsrNoList();
    searched_ = true;
    changed_ = false;
}

bool frmInsrMaster::confirmLeave()
{
    if (!(searched_ && changed_))
        return true;
    if (MsgBox(QStringLiteral("データが変更されていますが、検索を開始しますか？"), vbYesNo | vbQuestion,
            QStringLiteral("確認"))
        == vbYes)
        return true;
    // On a refusal the other fields keep their edits and only the number goes back, so curInsrNo_
    // must still hold the earlier number when this runs.
    imTextInsrNo->setText(curInsrNo_);
    return false;
}

void frmInsrMaster::searchByNumber(bool focusName)
{
    if (!confirmLeave())
        return;
    // Set only after confirmLeave, which restores the old value on a refusal.
    curInsrNo_ = imTextInsrNo->text();
    SearchInsr();
    if (focusName)
        imTextInsrNm->setFocus();
    searched_ = true;
    changed_ = false;
}

bool frmInsrMaster::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == imTextInsrNo) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                searchByNumber(true);
                // Consumes the key so that the dialog does not handle Enter as well.
                return true;
            }
        } else if (e->type() == QEvent::FocusIn) {
            // Remembers the number from before any typing, for confirmLeave to put back.
            curInsrNo_ = imTextInsrNo->text();
        } else if (e->type() == QEvent::FocusOut) {
            const QString half = ToHalfWidth(imTextInsrNo->text());
            // Written only when the text differs, so merely leaving the field does not count as a
            // change.
            if (half != imTextInsrNo->text())
                imTextInsrNo->setText(half);
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmInsrMaster::cmdEdit_Click(int index)
{
    if (index == 1) {
        searchByNumber(false);
        return;
    }
    // Unlike confirmLeave this does not require a search, so a half-typed new insurer is also
    // asked about.
    if (changed_
        && MsgBox(QStringLiteral("データが変更されていますが、クリアして新規保険者を入力しますか？"), vbYesNo,
               QStringLiteral("確認"))
            != vbYes)
        return;
    ClearInsrFields();
    searched_ = changed_ = false;
    SetInsrMode(1);
    imTextInsrNo->setFocus();
}

void frmInsrMaster::cmdMove_Click(int index)
{
    if (mode_ != 2)
        SetInsrMode(2);
    const int n = cboInsrNo->count();
    if (n == 0)
        return;
    const int step = index == 0 ? -1 : 1;
    // Wraps at both ends; adding n keeps the left side of % from going negative. With 5 numbers,
    // back from 0 gives (0 - 1 + 5) % 5 = 4, and forward from 4 gives (4 + 1 + 5) % 5 = 0.
    cboInsrNo->setListIndex((cboInsrNo->listIndex() + step + n) % n);
    if (!confirmLeave())
        return;
    curInsrNo_ = cboInsrNo->currentText();
    imTextInsrNo->setText(curInsrNo_);
    SearchInsr();
    searched_ = true;
    changed_ = false;
}

// Returns true only when the record was stored; an empty number, a "no", a database failure and a
// refused save all return false, which closeEvent relies on.
bool frmInsrMaster::Register()
{
    if (imTextInsrNo->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("保険者番号を入力してください。"), vbCritical, QStringLiteral("エラー"));
        imTextInsrNo->setFocus();
        return false;
    }
    const QString q = mode_ == 1 ? QStringLiteral("保険者データを追加しますか？")
                                 : QStringLiteral("保険者データを更新しますか？");
    if (MsgBox(q, vbYesNo | vbQuestion, QStringLiteral("確認")) != vbYes)
        return false;
    curInsrNo_ = imTextInsrNo->text();
    const InsrRecord r = screenRecord();
    db::StampCheck check = db::StampCheck::Saved;
    // A refused save still returns true from the lambda and is reported through check, keeping it
    // apart from a database failure.
    if (!RunOnMainDatabase([&](dao::Database& db) {
            check = SaveInsr(db, r, loadedNo_, stamp_);
            return true;
        }))
        return false;
    // If 100 was loaded and the number retyped as 200, Changed reloads 100 and Taken reloads 200.
    // With nothing loaded, value_or falls back to the typed number.
    if (check != db::StampCheck::Saved) {
        // Changed: the insurer searched, as stored now; Taken: the one
        // stored under the number typed.
        if (db::AskReloadAfterRefusedSave(check))
            ReloadInsr(check == db::StampCheck::Changed ? loadedNo_.value_or(r.insr_no) : r.insr_no);
        return false;
    }
    ClearInsrFields();
    LoadInsrNoList();
    searched_ = changed_ = false;
    imTextInsrNo->setFocus();
    SetInsrMode(0);
    return true;
}

void frmInsrMaster::Delete()
{
    if (mode_ == 1) {
        MsgBox(QStringLiteral("新規登録時は削除できません。"), vbCritical, QStringLiteral("エラー"));
        return;
    }
    if (imTextInsrNo->text().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("保険者番号を入力してください。"), vbCritical, QStringLiteral("エラー"));
        imTextInsrNo->setFocus();
        return;
    }
    // vbDefaultButton2 makes "no" the default answer, so a stray Enter does not delete.
    if (MsgBox(QStringLiteral("保険者データを削除しますか？"), vbYesNo | vbDefaultButton2,
            QStringLiteral("確認"))
        != vbYes)
        return;
    curInsrNo_ = imTextInsrNo->text();
    // On failure the fields and flags stay as they are, so the user can try again.
    if (!RunOnMainDatabase([this](dao::Database& db) {
            DeleteInsr(db, curInsrNo_);
            return true;
        }))
        return;
    ClearInsrFields();
    searched_ = changed_ = false;
    imTextInsrNo->setFocus();
}

void frmInsrMaster::Close()
{
    close();
}

void frmInsrMaster::closeEvent(QCloseEvent* e)
{
    // Register is passed as the save step for unsaved changes; if the close is not accepted, the
    // dialog stays open and nothing below runs.
    if (!AcceptCloseSavingChanges(e, searched_ && changed_, [this] { return Register(); }))
        return;
    // From here on the field handlers no longer raise changed_.
    closing_ = true;
    if (!firstBoot_ && formToReturn_)
        formToReturn_->show();
}

// Escape reaches a QDialog through reject, which by default hides it without a close event. Going
// through Close makes closeEvent run its check. closeEvent in turn must not pass on to
// QDialog::closeEvent, which calls reject again.
void frmInsrMaster::reject()
{
    Close();
}

} // namespace tvn::masters

#include "moc_frmInsrMaster.cpp"
