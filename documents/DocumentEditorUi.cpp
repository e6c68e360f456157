/*
 * Carries one document row through a modal editor: FMExec opens the session, reads the row and
 * fills the bound controls, focus tracking notes the edits, and saving gathers the controls'
 * values back into the row. The bindings and option groups drive clearing, filling and saving
 * alike, so a subclass binds its controls before FMExec runs. The enabled state of comCom[1] is
 * the flag for unsaved changes. keptFlag_ decides whether leaving deletes the row, and unloaded_
 * tells that the editor has already given it up; closing and a failed read both go through
 * dropUnkeptRow.
 */
#include "documents/DocumentEditorUi.h"

#include "common/DbHelpers.h"
#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "documents/DocumentKinds.h"
#include "documents/Log.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::documents {

using namespace tvn::win;

namespace {
const QString kMessageTitle = QStringLiteral("メッセージ");
// What the user is told when the row prepared for the editor could not be
// deleted again.
const QString kRowStaysNewest
    = QStringLiteral("作成した文書を削除できなかったため、この文書が最新の版として残ります。");
const QString kRowStaysEarlier
    = QStringLiteral("作成し直す前の文書を削除できなかったため、この文書が前の版として残ります。");
// The cause a batch print is told when the editor closed while opening
// without a fault of its own to tell.
const QString kRowNotRead = QStringLiteral("文書を読み込めませんでした。");

Value timeValue(const std::optional<QTime>& t)
{
    return t ? Value(DateTime::fromTime(*t)) : Value();
}

QString nullableText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

// The number is padded with zeros to two digits, so 5 gives "05" and 12 stays "12".
QString DocumentColumn(const char* prefix, int n)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QWidget* CaptionWithHint(const QString& text, const QString& hint, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(text, w));
    row->addStretch(1);
    row->addWidget(new QLabel(hint, w));
    return w;
}

// The buttons are not made here. A subclass has to call layOutFrame or frameButtonColumn before
// FMExec, because loading and saving use comCom[1] without checking that it exists.
DocumentEditor::DocumentEditor(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , showPrint([](report::Report& design, QWidget* owner) { report::showPreview(design, owner, true); })
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFont(ScreenFont(10));
    LabelT = new QLabel(QStringLiteral("（　歳）"), this);
    LabelT->setObjectName(QStringLiteral("LabelT"));
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
}

DocumentEditor::~DocumentEditor() = default;

void DocumentEditor::layOutFrame(QWidget* head)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(head, 1);
    headRow->addLayout(frameButtonColumn());
    top->addLayout(headRow);
    top->addWidget(SSTab1, 1);
}

// The order of the captions fixes the indices: the connections below and the rest of the class
// address the buttons as 0 close, 1 save and 2 print.
QVBoxLayout* DocumentEditor::frameButtonColumn()
{
    auto* buttons = new QVBoxLayout;
    const char16_t* captions[] = { u"閉じる(&C)", u"保　存(&S)", u"印　刷(&P)" };
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = AddArrayButton(comCom, this, "comCom", i, QString::fromUtf16(captions[i]));
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    comCom[1]->setEnabled(false);
    connect(comCom[0], &QPushButton::clicked, this, [this] { close(); });
    connect(comCom[1], &QPushButton::clicked, this, [this] { subSaveClick(); });
    connect(comCom[2], &QPushButton::clicked, this, [this] { subPrintClick(); });
    return buttons;
}

// Being in tracked_ and having the event filter belong together: eventFilter ignores a control
// that is not in the list, and subEnableControls switches only what is in it.
void DocumentEditor::track(QWidget* w)
{
    tracked_ << w;
    w->installEventFilter(this);
}

// The Kind stored with a binding must match the control's class, since clearing, filling and
// saving cast the widget by it without a check. The same holds for the other bind methods.
void DocumentEditor::bindText(controls::ImText* field, const QString& column)
{
    bindings_.emplace_back(Kind::Text, field, column);
    track(field);
}

controls::ImText* DocumentEditor::newTextField(int n, const QString& column, QWidget* parent, int minChars)
{
    auto* t = new controls::ImText(parent);
    t->setObjectName(QStringLiteral("imText1_%1").arg(n));
    // The column is Text(255): the field takes no more.
    t->setMaxLength(kTextColumnSize);
    // The width is measured with a full-width character, so minChars counts Japanese characters,
    // not Latin ones.
    if (minChars > 0)
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QStringLiteral("あ")) * minChars);
    bindText(t, column);
    return t;
}

controls::ImTextMulti* DocumentEditor::newMemoField(int n, const QString& column, QWidget* parent)
{
    auto* m = new controls::ImTextMulti(parent);
    m->setObjectName(QStringLiteral("imText1_%1").arg(n));
    m->setTabChangesFocus(true);
    bindMemo(m, column);
    return m;
}

controls::ImDate* DocumentEditor::newDateField(int n, const QString& column, QWidget* parent)
{
    auto* d = new controls::ImDate(parent);
    d->setObjectName(QStringLiteral("imDate1_%1").arg(n));
    d->setFormat(QStringLiteral("ggge年mm月dd日"));
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("令和00年00月00日")) + 24);
    bindDate(d, column);
    return d;
}

void DocumentEditor::bindMemo(controls::ImTextMulti* field, const QString& column)
{
    bindings_.emplace_back(Kind::Memo, field, column);
    track(field);
}

void DocumentEditor::bindDate(controls::ImDate* field, const QString& column)
{
    bindings_.emplace_back(Kind::Date, field, column);
    track(field);
}

void DocumentEditor::bindTime(controls::ImTime* field, const QString& column)
{
    bindings_.emplace_back(Kind::Time, field, column);
    track(field);
}

void DocumentEditor::bindNumber(controls::ImNumber* field, const QString& column, const QString& caption)
{
    // The field leaves the range check to the editor, so that a stored value outside the range can
    // be shown; numberToSave makes the check.
    field->setOwnerChecksRange(true);
    bindings_.emplace_back(Kind::Number, field, column, 0, caption);
    track(field);
}

void DocumentEditor::bindList(controls::VbComboBox* list, const QString& column, int otherIndex)
{
    bindings_.emplace_back(Kind::List, list, column, otherIndex);
    track(list);
}

// buttons and codes run in parallel: codes needs at least as many entries as there are buttons,
// because filling and saving index both with the same number. A click enables Save at once,
// without waiting for the button to lose the focus.
void DocumentEditor::bindOptions(const QString& column, const QList<controls::VbOptionButton*>& buttons,
    const QList<int>& codes, int resetValue)
{
    options_.push_back({ column, buttons, codes, resetValue });
    for (controls::VbOptionButton* b : buttons) {
        track(b);
        connect(b, &controls::VbOptionButton::click, this, [this] { markChanged(); });
    }
}

// The flags of an earlier run are reset first, and the controls stay disabled until the row has
// been read. The steps after the load build on each other: the age needs the filled birth date,
// and subFormType runs after ownLoading.
void DocumentEditor::FMExec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName,
    qint32 knsKey, bool bShowForm, const QDate& dYM)
{
    keptFlag_ = false;
    unloaded_ = false;
    openFault_.clear();
    owner_ = frmYobi;
    dbName_ = strDbName;
    tableName_ = strTbName;
    key_ = knsKey;
    month_ = dYM;
    subClearControls();
    subEnableControls(false);
    if (!fncSetDbName()) {
        fncCloseEditor();
        return;
    }
    if (const db::DbFault fault = fncLoadData(); fault.isFault()) {
        closeOnLoadFault(fault);
        return;
    }
    subEnableControls(true);
    SSTab1->setCurrentIndex(0);
    updateAge();
    ownLoading();
    // ownLoading can itself close the editor; going on would show a window whose row has been
    // given up.
    if (unloaded_)
        return;
    subFormType();
    if (bShowForm) {
        DefaultPointer();
        exec();
    }
}

// Tries again for as long as the user answers Retry. Any other answer ends the attempt and leaves
// the cause in openFault_, where CreatePreview finds it.
bool DocumentEditor::fncSetDbName()
{
    for (;;) {
        auto session = std::make_unique<db::DbSession>(db::DbSession::Main());
        if (session->ok()) {
            // session_ is replaced only by a session that opened, so a failed attempt never puts a
            // broken one in its place.
            session_ = std::move(session);
            return true;
        }
        const db::DbFault fault = session->fault();
        if (db::ShowDBError(fault.number, QStringLiteral("fncSetDbName"), fault.message) != vbRetry) {
            openFault_ = fault.message;
            return false;
        }
    }
}

// A read that fails returns before the controls are touched; what becomes of the editor then is up
// to the caller.
db::DbFault DocumentEditor::fncLoadData()
{
    const DocumentLoad load = LoadDocumentRow(database(), tableName_, key_);
    if (load.fault.isFault())
        return load.fault;
    // Only a row that was read replaces what the controls show.
    subClearControls();
    // A row just added has nothing to show: the cleared controls stand as they are, and neither
    // subSetControls nor ownFill runs.
    if (load.created)
        return {};
    subSetControls(*load.row);
    // Filling the controls is not an edit, so Save is switched off whatever the filling set off.
    comCom[1]->setEnabled(false);
    return {};
}

void DocumentEditor::subSetControls(const DocumentRow& row)
{
    for (Binding& b : bindings_) {
        const Value v = row.value(b.column);
        switch (b.kind) {
        case Kind::Text:
            static_cast<controls::ImText*>(b.widget)->setText(nullableText(v));
            break;
        case Kind::Memo:
            static_cast<controls::ImTextMulti*>(b.widget)->setText(nullableText(v));
            break;
        case Kind::Date:
            // An empty date is skipped, not cleared, and so is an empty time below. The controls
            // must therefore have been cleared before, or the former row's value would stay on
            // screen.
            if (const std::optional<QDate> d = DbValueToDate(v))
                static_cast<controls::ImDate*>(b.widget)->setDate(d);
            break;
        case Kind::Time:
            if (const std::optional<DateTime> t = v.isNull() ? std::nullopt : v.toDate())
                static_cast<controls::ImTime*>(b.widget)->setTime(t->time());
            break;
        case Kind::Number: {
            // Null shows 0. A value beyond what a field can hold at all
            // (a damaged row) leaves it empty; unchanged, it is written
            // back as it was read.
            auto* n = static_cast<controls::ImNumber*>(b.widget);
            std::optional<Currency> shown;
            try {
                shown = Currency::fromDouble(v.isNull() ? 0.0 : v.toDouble());
            } catch (const std::exception&) {
                shown = std::nullopt;
            }
            n->setValue(shown);
            b.loaded = v;
            // Read back from the field instead of taken from the local value, because numberToSave
            // later compares it with what the field returns.
            b.shown = n->value();
            break;
        }
        case Kind::List: {
            auto* list = static_cast<controls::VbComboBox*>(b.widget);
            const double n = v.toDouble();
            // The range is tested on the double, before the conversion, since a double too large
            // for an int must not be converted. With 4 entries, 3 selects the last one, while 4
            // and -1 select otherIndex.
            list->setListIndex(n >= 0 && n < list->count() ? int(n) : b.otherIndex);
            break;
        }
        }
    }
    // All buttons go off before the matching one goes on, so a code without a button leaves the
    // whole group off.
    for (const OptionGroup& g : options_) {
        for (controls::VbOptionButton* b : g.buttons)
            b->setValue(false);
        const std::optional<qint64> code = row.code(g.column);
        for (int i = 0; i < g.buttons.size(); ++i)
            if (code && g.codes[i] == *code)
                g.buttons[i]->setValue(true);
    }
    ownFill(row);
}

// Gathers every value before anything is written, so a refused number leaves the row as it was. A
// failed write comes back as vbCancel, which callers treat like the user's Cancel: the editor
// stays open with its edits. On success Save is still enabled; subSaveClick and subPrintClick
// switch it off.
int DocumentEditor::fncSaveData(bool ask)
{
    if (!comCom[1]->isEnabled())
        return vbYes;
    if (ask) {
        const int answer
            = MsgBox(QStringLiteral("データを保存しますか？"), vbYesNoCancel | vbQuestion, kMessageTitle);
        if (answer == vbNo)
            return vbNo;
        if (answer != vbYes)
            return vbCancel;
    }
    DocumentValues values;
    for (const Binding& b : bindings_) {
        switch (b.kind) {
        case Kind::Text:
            values.append({ b.column, static_cast<controls::ImText*>(b.widget)->text() });
            break;
        case Kind::Memo:
            values.append({ b.column, static_cast<controls::ImTextMulti*>(b.widget)->text() });
            break;
        case Kind::Date:
            values.append({ b.column, DateToDbValue(static_cast<controls::ImDate*>(b.widget)->date()) });
            break;
        case Kind::Time:
            values.append({ b.column, timeValue(static_cast<controls::ImTime*>(b.widget)->time()) });
            break;
        case Kind::Number: {
            Value n;
            if (!numberToSave(b, n))
                return vbCancel;
            values.append({ b.column, n });
            break;
        }
        case Kind::List:
            values.append({ b.column, static_cast<controls::VbComboBox*>(b.widget)->listIndex() });
            break;
        }
    }
    for (const OptionGroup& g : options_) {
        // With the codes 1, 2, 3 and the second button on, 2 is written; with none on, resetValue
        // stays.
        int code = g.resetValue;
        for (int i = 0; i < g.buttons.size(); ++i)
            if (g.buttons[i]->value())
                code = g.codes[i];
        values.append({ g.column, code });
    }
    ownSave(values);
    try {
        writeRow(database(), values);
    } catch (const std::exception& e) {
        DefaultPointer();
        db::DbFault fault = db::DbFaultOf(e);
        fault.message = QStringLiteral("データを保存できませんでした。\r\n") + fault.message;
        db::ShowDbFault(fault, kMessageTitle);
        return vbCancel;
    }
    // Set only after writeRow has returned, so a row whose first write failed still counts as
    // unkept and is deleted on closing.
    keptFlag_ = true;
    return vbYes;
}

bool DocumentEditor::numberToSave(const Binding& b, Value& out)
{
    auto* field = static_cast<controls::ImNumber*>(b.widget);
    const std::optional<Currency> n = field->value();
    // A stored 150 in a field for 0 to 100 is written back as 150 while untouched, but 160 typed
    // over it goes on to the range check and is refused. A Null is not handed back: its field is
    // checked and written with the 0 it shows.
    if (n == b.shown && !b.loaded.isNull()) {
        out = b.loaded;
        return true;
    }
    if (!n || field->fits(*n)) {
        out = Value(n ? n->toDouble() : 0.0);
        return true;
    }
    DefaultPointer();
    const int places = field->decimals();
    // Both limits are printed with the field's own decimals: 0 and 99.9 with one decimal read
    // "0.0～99.9".
    const QString range
        = QStringLiteral("%1～%2").arg(QString::number(field->minimum().toDouble(), 'f', places),
            QString::number(field->maximum().toDouble(), 'f', places));
    MsgBox(places > 0 ? QStringLiteral("「%1」には %2 の数値（小数点以下 %3 桁まで）を入力してください。")
                            .arg(b.caption, range)
                            .arg(places)
                      : QStringLiteral("「%1」には %2 の整数を入力してください。").arg(b.caption, range),
        vbOKOnly | vbExclamation, kMessageTitle);
    // The tabs that hold the field are shown, so that it takes the focus.
    for (QWidget* w = field; w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget());
            tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    // QTabWidget keeps its pages in an inner stack, which is why the loop above looks two parents
    // up for the tabs. It climbs to the window, so tabs inside tabs are all turned to the field.
    field->setFocus();
    return false;
}

// An override must throw when it fails: a normal return is taken as written, and the row then
// counts as kept.
void DocumentEditor::writeRow(dao::Database& db, const DocumentValues& values)
{
    SaveDocumentRow(db, tableName_, key_, values);
}

// The order matters: the old row is dropped while key_ and keptFlag_ still describe it. Dropping
// sets unloaded_, which is taken back because the editor lives on. A deletion that fails is told
// to the user and does not stop the change of rows.
void DocumentEditor::replaceRow(qint32 newKey)
{
    unloadRow(false);
    unloaded_ = false;
    key_ = newKey;
    keptFlag_ = false;
}

// Lists go to their first entry here, not to otherIndex, which counts only for a value read from a
// row.
void DocumentEditor::subClearControls()
{
    for (Binding& b : bindings_) {
        switch (b.kind) {
        case Kind::Text:
            static_cast<controls::ImText*>(b.widget)->setText(QString());
            break;
        case Kind::Memo:
            static_cast<controls::ImTextMulti*>(b.widget)->setText(QString());
            break;
        case Kind::Date:
            static_cast<controls::ImDate*>(b.widget)->clear();
            break;
        case Kind::Time:
            static_cast<controls::ImTime*>(b.widget)->clear();
            break;
        case Kind::Number:
            static_cast<controls::ImNumber*>(b.widget)->clear();
            // Forgetting the value read keeps numberToSave from writing the former row's number
            // into the next one.
            b.loaded = Value();
            b.shown = std::nullopt;
            break;
        case Kind::List:
            static_cast<controls::VbComboBox*>(b.widget)->setListIndex(0);
            break;
        }
    }
    for (const OptionGroup& g : options_)
        for (controls::VbOptionButton* b : g.buttons)
            b->setValue(false);
    LabelT->setText(QStringLiteral("（　歳）"));
    ownClear();
}

// The buttons of the frame and the tabs are not tracked here, so they stay usable while the data
// controls are off.
void DocumentEditor::subEnableControls(bool enabled)
{
    for (QWidget* w : tracked_)
        w->setEnabled(enabled);
}

void DocumentEditor::markChanged()
{
    comCom[1]->setEnabled(true);
}

// Computed from the birth date on screen, not from the row, so the label follows an edit before it
// is saved.
void DocumentEditor::updateAge()
{
    if (!ageSource_)
        return;
    const int age = fncFncGetAge(DateTime::today().date(), ageSource_->date());
    LabelT->setText(QStringLiteral("(%1歳)").arg(age));
}

void DocumentEditor::subSaveClick()
{
    settleFocus();
    switch (fncSaveData(true)) {
    case vbYes:
        comCom[1]->setEnabled(false);
        break;
    case vbNo:
        // The edits are thrown away: nothing typed stays on screen to be
        // saved later.
        reloadRow();
        break;
    default:
        break;
    }
}

// Repeats the steps of FMExec that follow the opening of the database. Both failures end with
// done, which stops the modal run directly; the row has been given up by then, so there is nothing
// left to ask.
bool DocumentEditor::reloadRow()
{
    comCom[1]->setEnabled(false);
    if (const db::DbFault fault = fncLoadData(); fault.isFault()) {
        closeOnLoadFault(fault);
        done(QDialog::Rejected);
        return false;
    }
    updateAge();
    ownLoading();
    if (unloaded_) {
        done(QDialog::Rejected);
        return false;
    }
    subFormType();
    // Switched off once more, since ownLoading and subFormType may have changed controls after
    // fncLoadData did it.
    comCom[1]->setEnabled(false);
    return true;
}

// The design reads the row from the database, not from the screen, so the edits have to be written
// first. A refused number or a failed write stops the print here, already told to the user.
void DocumentEditor::subPrintClick()
{
    settleFocus();
    if (fncSaveData(false) != vbYes)
        return;
    comCom[1]->setEnabled(false);
    std::unique_ptr<DocumentDesign> design;
    QString fault;
    // Starts as a failure, so an exception before the run has returned a page count takes the same
    // path as a run that failed.
    int pages = -1;
    try {
        // Lives only inside the try block, so it is gone before a message or the preview appears.
        const WaitCursor wait;
        design = createPrintDesign(database());
        pages = RunDocumentDesign(*design, &fault);
    } catch (const std::exception& e) {
        // The design could not read its row (another program holds the
        // file): a print that failed, told as one.
        fault = db::DbFaultOf(e).message;
    }
    // A print cut short is no print: the user is told why, and no preview
    // of the pages laid out until then is shown.
    if (pages < 0) {
        DefaultPointer();
        MsgBox(kDocumentPrintFailed + QStringLiteral("\r\n") + fault, vbCritical, kMessageTitle);
        return;
    }
    // The design is destroyed when this method returns, so a replacement for showPrint has to be
    // done with it by then.
    showPrint(*design, this);
}

std::unique_ptr<DocumentDesign> DocumentEditor::CreatePreview(QString* fault)
{
    std::unique_ptr<DocumentDesign> design;
    QString why = openFault_;
    // An editor that closed while opening has no row read: a design made
    // now would print whatever the row holds by then, or a blank form.
    if (!unloaded_ && databaseOpen()) {
        try {
            design = createPrintDesign(database());
        } catch (const std::exception& e) {
            why = db::DbFaultOf(e).message;
        }
    }
    // The first that applies is told: nothing when there is a design, else the known cause, else
    // the general text.
    if (fault)
        *fault = design ? QString() : why.isEmpty() ? kRowNotRead : why;
    // Both settings must come before close: the first keeps the row from being deleted, the second
    // keeps the closing from asking about unsaved changes. They are made even when no design could
    // be prepared.
    keptFlag_ = true;
    comCom[1]->setEnabled(false);
    close();
    return design;
}

// A row that was opened and closed without an edit passes fncSaveData as vbYes, yet keptFlag_ is
// still false, so unloadRow deletes it if the editor deletes unkept rows. After a Yes that was
// written, keptFlag_ is true and the row stays.
bool DocumentEditor::fncCloseEditor()
{
    // A second close, such as the one CreatePreview makes after a failed opening, neither asks nor
    // deletes again.
    if (unloaded_)
        return true;
    settleFocus();
    const int answer = fncSaveData(true);
    if (answer == vbCancel)
        return false;
    if (answer == vbNo)
        comCom[1]->setEnabled(false);
    unloadRow();
    return true;
}

db::DbFault DocumentEditor::dropUnkeptRow()
{
    // Set before the deletion is tried, so the editor counts as closed even when the database
    // refuses it.
    unloaded_ = true;
    if (keptFlag_ || !deletesUnkeptRow() || !databaseOpen() || key_ < 0)
        return {};
    try {
        DeleteDocumentRow(database(), tableName_, key_);
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    return {};
}

void DocumentEditor::unloadRow(bool newest)
{
    db::DbFault fault = dropUnkeptRow();
    if (!fault.isFault())
        return;
    DefaultPointer();
    fault.message = (newest ? kRowStaysNewest : kRowStaysEarlier) + QStringLiteral("\r\n") + fault.message;
    db::ShowDbFault(fault, kMessageTitle);
}

// A row written earlier in the same run has keptFlag_ set and survives a failed reload. The
// complete text shown here is also kept in openFault_ for CreatePreview.
void DocumentEditor::closeOnLoadFault(db::DbFault fault)
{
    comCom[1]->setEnabled(false);
    // A deletion right after a refused read meets the same cause (another
    // program holding the file, a failing disk), which the fault tells
    // already: its own text goes to the log.
    if (const db::DbFault removal = dropUnkeptRow(); removal.isFault()) {
        qCWarning(lcDocuments) << "the unkept row" << tableName_ << key_
                               << "could not be deleted:" << removal.message;
        fault.message += QStringLiteral("\r\n") + kRowStaysNewest;
    }
    DefaultPointer();
    db::ShowDbFault(fault);
    openFault_ = fault.message;
}

// The close button, the window's own close box and CreatePreview all arrive here, so the question
// about unsaved changes is asked in one place.
void DocumentEditor::closeEvent(QCloseEvent* e)
{
    if (fncCloseEditor()) {
        e->accept();
        // Ends the modal run (QDialog's own close would go through reject,
        // which an editor does not answer).
        done(QDialog::Rejected);
    } else {
        e->ignore();
    }
}

// The text serves only to compare a control with itself. Times are taken to the minute, so a
// difference in seconds is no change, and a control of another class gives an empty text and never
// counts as changed.
QString DocumentEditor::valueText(QWidget* w) const
{
    if (auto* date = qobject_cast<controls::ImDate*>(w))
        return date->date() ? date->date()->toString(Qt::ISODate) : QString();
    if (auto* time = qobject_cast<controls::ImTime*>(w))
        return time->time() ? time->time()->toString(QStringLiteral("HH:mm")) : QString();
    if (auto* number = qobject_cast<controls::ImNumber*>(w))
        return number->value() ? number->value()->toString() : QString();
    if (auto* text = qobject_cast<QLineEdit*>(w))
        return text->text();
    if (auto* memo = qobject_cast<controls::ImTextMulti*>(w))
        return memo->text();
    if (auto* list = qobject_cast<QComboBox*>(w))
        return QString::number(list->currentIndex());
    if (auto* option = qobject_cast<QAbstractButton*>(w))
        return option->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

void DocumentEditor::compareWithFocusValue(QWidget* w)
{
    if (w != focused_)
        return;
    const QString now = valueText(w);
    if (now != focusValue_)
        markChanged();
    // Remembering the new value keeps one edit from counting twice. If 3 becomes 5 and Save is
    // pressed by its access key, settleFocus stores 5; when the field later loses the focus, 5
    // equals 5 and Save stays off.
    focusValue_ = now;
    if (qobject_cast<controls::ImDate*>(w))
        updateAge();
}

// Does by hand what losing the focus would do. A control that no longer has the focus needs
// nothing, because eventFilter has compared it already.
void DocumentEditor::settleFocus()
{
    QWidget* w = focused_;
    if (!w || !w->hasFocus())
        return;
    if (auto* field = qobject_cast<controls::InputField*>(w))
        field->commit();
    compareWithFocusValue(w);
}

bool DocumentEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A popup of the control itself (a list's drop-down, a date's calendar)
    // neither ends nor begins its visit.
    const bool popup = (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason;
    // Without the popup exception, returning from a drop-down would take the newly chosen entry as
    // the starting value. A list moved from index 2 to 4 would then be compared as 4 with 4, and
    // the change would be missed.
    if (w && tracked_.contains(w) && !(popup && w == focused_)) {
        if (event->type() == QEvent::FocusIn) {
            focused_ = w;
            focusValue_ = valueText(w);
            // Lists only remember their index; the others are highlighted.
            if (!qobject_cast<QComboBox*>(w)) {
                // There is room for one palette only, that of the control in focus; it has to be
                // saved before the highlight is set.
                savedPalette_ = w->palette();
                QPalette p = savedPalette_;
                p.setColor(QPalette::Base, focusColor());
                p.setColor(QPalette::Button, focusColor());
                w->setPalette(p);
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The control reads what was typed first; then its value is
            // compared with the one it had on getting the focus.
            static_cast<QObject*>(w)->event(event);
            if (!qobject_cast<QComboBox*>(w) && w == focused_)
                w->setPalette(savedPalette_);
            compareWithFocusValue(w);
            focused_ = nullptr;
            // The control has already handled the event through the direct call above, which goes
            // through QObject because event is protected in QWidget. Returning true keeps Qt from
            // delivering it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_DocumentEditorUi.cpp"
