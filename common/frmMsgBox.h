#pragma once

#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QPlainTextEdit;

namespace tvn {

// The progress box "処理状況": long runs write their progress into it line by
// line. One box for the whole program; it appears with the first message in
// front of the window that is active then (its owner) and stays until the
// user closes it with "閉じる(&C)" (or Esc). Closing it discards it and shows
// the owner again; the next message opens a new, empty box.
class frmMsgBox : public QDialog {
    Q_OBJECT
public:
    // Appends msg to the text of the box, opening the box when it is not
    // shown, and repaints it at once. Callers add their line breaks.
    static void DspMsg(const QString& msg);
    // Appends a line break (CR LF).
    static void CRLF();
    // The box while it is open, else nullptr.
    static frmMsgBox* current();

    // The text written so far, with the line breaks as given.
    const QString& text() const { return text_; }
    QWidget* owner() const { return owner_; }

    QPlainTextEdit* txtMsg = nullptr;
    controls::ControlArray<QPushButton> cmdJob; // 1: "閉じる(&C)"

    void done(int r) override;

private:
    explicit frmMsgBox(QWidget* owner);
    void append(const QString& msg);

    QPointer<QWidget> owner_;
    QString text_;
};

} // namespace tvn
