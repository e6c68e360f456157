#include "platform/win/MsgBoxUi.h"

#include "platform/win/PlainTextWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

namespace tvn::win {

namespace {

// The prompt's widest line before it wraps: the box then takes QMessageBox's
// own width of about 500 pixels for a long prompt, its icon and margins
// beside the text.
constexpr int kPromptWrapWidth = 420;

// Puts the prompt, as plain text, in place of the box's own label, which
// would wrap a run of letters without a blank nowhere and cut it at the
// box's edge. The label keeps the prompt, hidden, for QMessageBox::text().
// Should Qt's box hold no label of that name, its own label shows the
// prompt, still as plain text.
void showPromptAsPlainText(QMessageBox& box, const QString& prompt)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box.layout())
        return;
    auto* shown = new PlainTextWidget(prompt, &box);
    shown->setWrapWidth(kPromptWrapWidth);
    QLayoutItem* replaced = box.layout()->replaceWidget(label, shown);
    if (!replaced) {
        delete shown;
        return;
    }
    delete replaced;
    label->hide();
}

// The box with the answer that Esc and a request to close give. Without
// one, Esc, Alt+F4 and a close (the title bar's, the window manager's) do
// nothing: QMessageBox would pick an escape button of its own (いいえ for
// Yes/No, 中止 for Abort/Retry/Ignore) and answer with it. Alt+F4 that
// reaches the box (no window manager took it) is a request to close, as on
// Windows.
class AskBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // The button Esc and a close press; nullptr: none.
    void setBackOut(QPushButton* button)
    {
        backOut_ = button;
        if (button) {
            setEscapeButton(button);
            return;
        }
        // No close button in the title bar where the platform lets the
        // box hide it.
        setWindowFlags(
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_F4 && (e->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            e->accept();
            if (!e->isAutoRepeat())
                close();
            return;
        }
        if (!backOut_ && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (!backOut_) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }

private:
    QPushButton* backOut_ = nullptr;
};

} // namespace

int WidgetMessageService::ask(const MsgBoxRequest& request)
{
    AskBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.prompt);
    switch (request.icon()) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    struct B {
        const char16_t* caption;
        int answer;
        QMessageBox::ButtonRole role;
    };
    QList<B> buttons;
    switch (request.buttons()) {
    case vbOKCancel:
        buttons = { { u"OK", vbOK, QMessageBox::AcceptRole },
            { u"キャンセル", vbCancel, QMessageBox::RejectRole } };
        break;
    case vbAbortRetryIgnore:
        buttons = { { u"中止(&A)", vbAbort, QMessageBox::RejectRole },
            { u"再試行(&R)", vbRetry, QMessageBox::AcceptRole },
            { u"無視(&I)", vbIgnore, QMessageBox::AcceptRole } };
        break;
    case vbYesNoCancel:
        buttons
            = { { u"はい(&Y)", vbYes, QMessageBox::YesRole }, { u"いいえ(&N)", vbNo, QMessageBox::NoRole },
                  { u"キャンセル", vbCancel, QMessageBox::RejectRole } };
        break;
    case vbYesNo:
        buttons
            = { { u"はい(&Y)", vbYes, QMessageBox::YesRole }, { u"いいえ(&N)", vbNo, QMessageBox::NoRole } };
        break;
    case vbRetryCancel:
        buttons = { { u"再試行(&R)", vbRetry, QMessageBox::AcceptRole },
            { u"キャンセル", vbCancel, QMessageBox::RejectRole } };
        break;
    default:
        buttons = { { u"OK", vbOK, QMessageBox::AcceptRole } };
        break;
    }
    QList<QPushButton*> made;
    for (const auto& b : buttons)
        made << box.addButton(QString::fromUtf16(b.caption), b.role);
    const int def = request.defaultButtonIndex() < made.size() ? request.defaultButtonIndex() : 0;
    box.setDefaultButton(made[def]);
    // Esc and a close answer Cancel, or OK where it is the only button;
    // otherwise they do nothing.
    const int backOut = request.backOutAnswer();
    int escape = -1;
    for (int i = 0; i < buttons.size(); ++i)
        if (backOut != 0 && buttons[i].answer == backOut)
            escape = i;
    box.setBackOut(escape >= 0 ? made[escape] : nullptr);
    showPromptAsPlainText(box, request.prompt);
    box.exec();
    for (int i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].answer;
    // Ended by the program, never by the user (hidden, or its loop left).
    return buttons[escape >= 0 ? escape : def].answer;
}

} // namespace tvn::win
