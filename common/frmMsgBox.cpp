/*
 * Keeps one modeless progress window and adds text to it while a long run is working. Each message
 * goes through DspMsg, which makes and shows the box when needed and then calls append. The shared
 * pointer g_box decides whether a box exists; done clears it, so the next message starts afresh.
 */
#include "common/frmMsgBox.h"

#include "common/TextUtil.h"
#include "common/WindowUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tvn {

namespace {
// A QPointer turns null by itself when the box is destroyed, for instance together with its owner.
QPointer<frmMsgBox> g_box;
}

frmMsgBox::frmMsgBox(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , owner_(owner)
{
    setObjectName(QStringLiteral("frmMsgBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("処理状況"));

    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    txtMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtMsg->setFont(ScreenFont(11.25));

    auto* close = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    close->setObjectName(QStringLiteral("cmdJob_1"));
    close->setAutoDefault(false);
    cmdJob.add(1, close);
    cmdJob.connect(&QPushButton::clicked, this, [this](int index) {
        if (index == 1)
            reject(); // closes and discards the box
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMsg);
    layout->addLayout(buttons);
    setFixedSize(520, 360); // a fixed dialog frame
}

frmMsgBox* frmMsgBox::current()
{
    return g_box;
}

void frmMsgBox::DspMsg(const QString& msg)
{
    if (!g_box)
        g_box = new frmMsgBox(QApplication::activeWindow());
    if (!g_box->isVisible())
        g_box->show(); // modeless, in front of its owner
    g_box->append(msg);
}

void frmMsgBox::CRLF()
{
    DspMsg(QStringLiteral("\r\n"));
}

void frmMsgBox::append(const QString& msg)
{
    text_ = AppendProgressText(text_, msg);
    // text_ keeps CR LF for text(); only the displayed copy gets plain LF.
    QString shown = text_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtMsg->setPlainText(shown);
    txtMsg->moveCursor(QTextCursor::End);
    txtMsg->ensureCursorVisible();
    txtMsg->verticalScrollBar()->setValue(txtMsg->verticalScrollBar()->maximum());
    // Paints at once, since a busy run may not return to the event loop that would handle a queued
    // update.
    txtMsg->repaint();
}

void frmMsgBox::done(int r)
{
    if (owner_)
        owner_->show();
    // Deletion on close is deferred, so the pointer is cleared first; otherwise a message arriving
    // in between would go to the closing box.
    if (g_box == this)
        g_box = nullptr;
    QDialog::done(r);
}

} // namespace tvn

#include "moc_frmMsgBox.cpp"
