#pragma once

#include "db/DbSession.h"
#include "documents/DocumentPrint.h"
#include "documents/DocumentRow.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/ImTime.h"
#include "platform/controls/VbControls.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

namespace tvn::documents {

// The characters a Text(255) column holds: its field takes no more.
inline constexpr int kTextColumnSize = 255;
// From this month the care level 経過的要介護 is gone.
inline const QDate kNoTransitionalLevel(2010, 4, 1);

// The column of a kind and number: DocumentColumn("t", 5) is "t05".
QString DocumentColumn(const char* prefix, int n);
// A free text's caption with its capacity hint ("(44x13)") on the right.
QWidget* CaptionWithHint(const QString& text, const QString& hint, QWidget* parent);

// The frame the nursing-document editors are built on: one row of a
// document table (by its key_id), its data controls linked to their
// columns, the buttons 閉じる, 保存 and 印刷, and the rules every editor
// shares.
//
// - The entry (FMExec) clears and disables the controls, opens the database,
//   reads the row (adding an empty one when the key has none) and fills the
//   controls; for editing it then shows itself modally over its owner.
// - Save (comCom(1)) is enabled exactly while there are unsaved changes: a
//   data control that loses the focus with another value than it had when
//   it got it, or a click on an option button. The focused control is
//   highlighted in light yellow.
// - Saving writes every data control into the row in one statement. An
//   emptied date or time is stored empty, so the screen and the row always
//   agree. A number typed outside its field's range or decimals is refused
//   with the field named; a stored number its field could not take is shown
//   in full and written back as it was read while it is not changed. A
//   write the database refuses, or a row that is gone, is shown and the
//   editor stays open with its edits.
// - Save asks "データを保存しますか？": No reads the row again and, once it
//   was read, empties every data control and fills it from the row; when
//   the row cannot be read the editor closes (nothing is left on screen to
//   be saved). Print saves unsaved edits without asking, then
//   shows the print; a print whose design cannot read its row or whose run
//   fails shows why instead, headed 印刷できませんでした. Closing
//   asks while there are unsaved changes; Cancel keeps the editor open.
// - The row is kept once it was written or handed to a batch print;
//   otherwise closing deletes it again (a care plan's problem rows with it),
//   unless the editor keeps every row. A deletion the database refuses
//   leaves the row as a version of the document (the newest, or an earlier
//   one when a new preparation replaced it), and the user is told so in
//   words: with the cause, or, when the editor closes because its row could
//   not be read, in the one message that says why.
//
// A subclass lays out its controls, binds each data control to its column
// (the column names are data of the layout), and adds its own print design
// and the kinds of values the frame does not know.
class DocumentEditor : public QDialog {
    Q_OBJECT
public:
    ~DocumentEditor() override;

    // The entry (FM04bExec .. FM08Exec): frmYobi the owner (the chooser),
    // strDbName the database path (the database opened is always the main
    // one), strTbName the document table, knsKey the row's key_id,
    // bShowForm true to edit (returns when the editor has closed), false
    // for a batch print (see CreatePreview), dYM the first day of the
    // document month.
    void FMExec(QWidget* frmYobi, const QString& strDbName, const QString& strTbName, qint32 knsKey,
        bool bShowForm, const QDate& dYM);

    // Batch print, after FMExec with bShowForm false: the editor's print
    // design of its row, ready to run (the caller runs it into its page
    // container or file with RunDocumentDesign). The row counts as kept;
    // the editor unloads itself. nullptr when the design could not be
    // prepared: the editor could not open the database or read its row
    // (it has then closed, having told why), or the design's own read
    // failed; *fault then says why, for the batch to tell with the patient.
    std::unique_ptr<DocumentDesign> CreatePreview(QString* fault = nullptr);

    bool KeptFlag() const { return keptFlag_; }
    qint32 key() const { return key_; }
    const QString& tableName() const { return tableName_; }
    const QDate& month() const { return month_; }
    // Whether the editor has unloaded (closed, or given up while opening).
    bool unloaded() const { return unloaded_; }

    // 0 閉じる(&C), 1 保　存(&S), 2 印　刷(&P).
    controls::ControlArray<QPushButton> comCom;
    QLabel* LabelT = nullptr; // the age beside the birth date
    QTabWidget* SSTab1 = nullptr;

    // Shows the print of the Print button; by default a preview, modal over
    // the editor. Tests replace it.
    std::function<void(report::Report& design, QWidget* owner)> showPrint;

    // The background of the focused data control (VB's &HC0FFFF).
    static QColor focusColor() { return QColor(0xff, 0xff, 0xc0); }

protected:
    DocumentEditor(const QString& objectName, const QString& caption, QWidget* parent);

    // The data controls and their columns.
    void bindText(controls::ImText* field, const QString& column);
    // A one-line field of a Text(255) column, named imText1_<n>, at least
    // minChars characters wide, bound to the column.
    controls::ImText* newTextField(int n, const QString& column, QWidget* parent, int minChars = 0);
    // A multi-line field named imText1_<n> (Tab leaves it), bound to the
    // column; the editor gives it its size.
    controls::ImTextMulti* newMemoField(int n, const QString& column, QWidget* parent);
    // A date field named imDate1_<n> in the era format, wide enough for its
    // longest date, bound to the column.
    controls::ImDate* newDateField(int n, const QString& column, QWidget* parent);
    void bindMemo(controls::ImTextMulti* field, const QString& column);
    void bindDate(controls::ImDate* field, const QString& column);
    void bindTime(controls::ImTime* field, const QString& column);
    // A number field: caption names it in a refusal. The field's range and
    // decimals hold for what is typed and are checked at the save; a stored
    // value outside them is shown in full and, while it is not changed,
    // written back exactly as it was read (a Null reads and writes 0).
    void bindNumber(controls::ImNumber* field, const QString& column, const QString& caption);
    // A list: index := the column's number when it is 0 .. count-1, else
    // `otherIndex`; saved as the index.
    void bindList(controls::VbComboBox* list, const QString& column, int otherIndex = 0);
    // An option group: codes[i] is the code of buttons[i]; saving writes
    // resetValue when no button is on.
    void bindOptions(const QString& column, const QList<controls::VbOptionButton*>& buttons,
        const QList<int>& codes, int resetValue = 0);
    // The birth-date field the age label is computed from.
    void setAgeSource(controls::ImDate* birth) { ageSource_ = birth; }
    // The frame's buttons (made here) one under the other at the top of a
    // column, for an editor that lays out its own head row.
    QVBoxLayout* frameButtonColumn();
    // The editor's window: the head at the top left, the frame's buttons
    // at its right, the tabs SSTab1 below.
    void layOutFrame(QWidget* head);

    // The print design of the row, prepared and ready to run. Throws
    // dao::Error when the row cannot be read.
    virtual std::unique_ptr<DocumentDesign> createPrintDesign(dao::Database& db) = 0;
    // Whether closing without a save or print deletes the row (false for
    // the guidance document, which keeps every row).
    virtual bool deletesUnkeptRow() const { return true; }
    // The editor's own kinds of values: filled after the frame's, written
    // after the frame's, emptied with the frame's.
    virtual void ownFill(const DocumentRow&) { }
    virtual void ownSave(DocumentValues&) { }
    virtual void ownClear() { }
    // Writes the values into the row (the care plan writes its problem rows
    // with them, in one transaction). Throws dao::Error; nothing is then
    // written.
    virtual void writeRow(dao::Database& db, const DocumentValues& values);
    // The editor's own loading after the row (entry step 7) and after a
    // reload on No.
    virtual void ownLoading() { }
    // Re-lays the screen for its form type (report and care plan).
    virtual void subFormType() { }

    // The frame's operations.
    bool fncSetDbName();
    // Reads the row and, once it was read, fills the controls from it: the
    // fault when it could not be read (not shown).
    db::DbFault fncLoadData();
    void subSetControls(const DocumentRow& row);
    // 6 written or nothing to write, 7 the user answered No, 2 Cancel or a
    // write that failed (shown).
    int fncSaveData(bool ask);
    void subClearControls();
    void subEnableControls(bool enabled);
    void subSaveClick();
    void subPrintClick();
    // The close routine: true when the editor unloads.
    bool fncCloseEditor();
    // Reads the row again and, once it was read, empties the controls and
    // fills them from it, with the editor's own loading; Save ends disabled.
    // When the row cannot be read (another program holds the file) the
    // editor closes as when it could not be opened, without a question, so
    // that a screen not filled from the row is never left to be saved or
    // printed; false then.
    bool reloadRow();
    // Enables Save (a change the frame's tracking does not see).
    void markChanged();
    // A control whose focus is highlighted, whose change between getting
    // and losing the focus enables Save, and which subEnableControls
    // switches, without a column of its own (the editor reads and writes it).
    void track(QWidget* w);
    // The editor goes on with another row of its table (a new preparation):
    // the row it had is deleted unless it was kept, and the new row starts
    // unkept. The controls are not touched.
    void replaceRow(qint32 newKey);
    void updateAge();

    dao::Database& database() const { return session_->db(); }
    bool databaseOpen() const { return session_ && session_->ok(); }

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc does not close an editor.
    void reject() override { }

private:
    enum class Kind { Text, Memo, Date, Time, Number, List };
    struct Binding {
        Binding(Kind kind, QWidget* widget, QString column, int otherIndex = 0, QString caption = {})
            : kind(kind)
            , widget(widget)
            , column(std::move(column))
            , otherIndex(otherIndex)
            , caption(std::move(caption))
        {
        }
        Kind kind;
        QWidget* widget;
        QString column;
        int otherIndex = 0;
        QString caption; // a number field's name in a refusal
        Value loaded; // a number field: the column's value as read
        std::optional<Currency> shown; // and the field's value it was shown as
    };
    struct OptionGroup {
        QString column;
        QList<controls::VbOptionButton*> buttons;
        QList<int> codes;
        int resetValue = 0;
    };
    QString valueText(QWidget* w) const;
    // The value a number field writes, into out: the one read while the
    // field shows it unchanged, else the field's own (0 when empty). False
    // after the refusal of a value outside the field's range or decimals
    // (shown).
    bool numberToSave(const Binding& b, Value& out);
    // The value of the focused data control is settled (as when it loses
    // the focus), so that a button pressed by its access key sees the edit.
    void settleFocus();
    void compareWithFocusValue(QWidget* w);
    // The editor gives up its row: deletes it unless it was kept. The fault
    // of a deletion the database refused; none otherwise.
    db::DbFault dropUnkeptRow();
    // The same, telling a refusal: the row stays, as the newest version of
    // the document or (newest false) as an earlier one, with the cause.
    void unloadRow(bool newest = true);
    // The close after the row could not be read (at the entry or a reload):
    // the row goes as on closing, without a question, and one box tells the
    // fault and, when the deletion was refused too, that the row stays.
    void closeOnLoadFault(db::DbFault fault);

    std::vector<Binding> bindings_;
    std::vector<OptionGroup> options_;
    QList<QWidget*> tracked_;
    controls::ImDate* ageSource_ = nullptr;
    std::unique_ptr<db::DbSession> session_;
    QPointer<QWidget> owner_;
    QString dbName_;
    QString tableName_;
    qint32 key_ = -1;
    QDate month_;
    bool keptFlag_ = false;
    bool unloaded_ = false;
    // Why the editor gave up while opening (told then), for a batch print
    // to tell again with the patient.
    QString openFault_;
    QPointer<QWidget> focused_;
    QString focusValue_;
    QPalette savedPalette_;
};

} // namespace tvn::documents
