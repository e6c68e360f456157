#include "platform/win/MsgBoxUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tvn::win {

QString wrappableText(const QString& text)
{
    // A line breaks at a blank, and between Japanese characters; a quoted
    // address or name of many letters without one (the box quotes up to a
    // few hundred characters of what a server or file sent) would run past
    // the box's edge and be cut. A zero-width space every few dozen letters
    // of such a run lets it break there, and shows nothing.
    constexpr qsizetype kMostUnbroken = 40;
    QString out;
    out.reserve(text.size() + text.size() / kMostUnbroken);
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        run = c.isSpace() ? 0 : run + 1;
        // Never between the halves of a character outside the BMP.
        if (run > kMostUnbroken && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

int WidgetMessageService::ask(const MsgBoxRequest& request)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setText(wrappableText(request.prompt));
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
    // Closing the box with Esc or the title bar answers Cancel where there is
    // one, else the default button.
    int escape = -1;
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i].answer == vbCancel)
            escape = i;
    box.setEscapeButton(made[escape >= 0 ? escape : def]);
    box.exec();
    for (int i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].answer;
    return buttons[escape >= 0 ? escape : def].answer;
}

} // namespace tvn::win
