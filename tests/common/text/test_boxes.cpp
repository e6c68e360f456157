/*
 * Drives two boxes through their real widgets: the message box, of which one is open at a time and
 * which gathers text through static calls, and the modal list dialog, which returns the user's
 * answer. OpenDialog blocks until the dialog closes, so the tests queue their checks and the
 * closing click beforehand and let them run inside the modal loop. The message box is shared
 * between tests, so each test closes it and flushes the deferred deletion before it ends.
 */
#include "common/ListDialog.h"
#include "common/frmDialog.h"
#include "common/frmMsgBox.h"
#include "platform/controls/SpreadGrid.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tvn;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Runs action on the dialog once it is showing modally.
void whenShown(frmDialog& dlg, std::function<void(frmDialog&)> action)
{
    // The timer fires at the next turn of an event loop, which is the dialog's own modal loop, so
    // this must be called before OpenDialog. With dlg as context the action is dropped if the
    // dialog is gone by then.
    QTimer::singleShot(0, &dlg, [&dlg, action] {
        ASSERT_TRUE(dlg.isVisible());
        action(dlg);
    });
}

// Reads the first column of the grid; rows and columns count from 1.
QStringList listRows(const frmDialog& dlg)
{
    QStringList out;
    for (int r = 1; r <= dlg.vasList->maxRows(); ++r)
        out << dlg.vasList->text(1, r);
    return out;
}

} // namespace

TEST(frmMsgBox, OneBoxThatCollectsMessagesUntilClosed)
{
    QWidget owner;
    owner.show();
    // The box takes the active window as its owner, which is checked below.
    QApplication::setActiveWindow(&owner);

    frmMsgBox::DspMsg(u8("集計中"));
    frmMsgBox::CRLF();
    frmMsgBox::DspMsg(u8("完了"));
    frmMsgBox* box = frmMsgBox::current();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), u8("処理状況"));
    EXPECT_EQ(box->owner(), &owner);
    EXPECT_EQ(box->text(), u8("集計中\r\n完了"));
    // The box keeps its text with CR LF, while the text edit hands a line break back as a single
    // LF.
    EXPECT_EQ(box->txtMsg->toPlainText(), u8("集計中\n完了"));
    EXPECT_TRUE(box->txtMsg->isReadOnly());
    // The cursor stands at the end, behind the latest message.
    EXPECT_EQ(box->txtMsg->textCursor().position(), box->txtMsg->toPlainText().size());
    ASSERT_NE(box->findChild<QPushButton*>("cmdJob_1"), nullptr);
    EXPECT_EQ(box->cmdJob[1]->text(), u8("閉じる(&C)"));

    // Closing discards the box and shows the hidden owner again.
    owner.hide();
    QPointer<frmMsgBox> closed = box;
    box->cmdJob[1]->click();
    QApplication::processEvents();
    // processEvents leaves deferred deletions in the queue, so they are sent explicitly; without
    // this the QPointer would not yet be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(frmMsgBox::current(), nullptr);
    EXPECT_TRUE(owner.isVisible());

    // The next message opens a new, empty box.
    frmMsgBox::DspMsg("next");
    ASSERT_NE(frmMsgBox::current(), nullptr);
    EXPECT_EQ(frmMsgBox::current()->text(), "next");

    // Esc closes it too.
    QTest::keyClick(frmMsgBox::current(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmMsgBox::current(), nullptr);
}

TEST(frmMsgBox, KeepsWithinItsLimit)
{
    // The first message has 10 + 2 + 4978 = 4990 characters, and 20 more would make 5010. The box
    // drops its oldest line together with the line break, 12 characters, and keeps 4998.
    frmMsgBox::DspMsg(QString(10, u'x') + "\r\n" + QString(4978, u'y'));
    frmMsgBox::DspMsg(QString(20, u'm'));
    ASSERT_NE(frmMsgBox::current(), nullptr);
    EXPECT_EQ(frmMsgBox::current()->text(), QString(4978, u'y') + QString(20, u'm'));
    frmMsgBox::current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(frmDialog, ModeOneAsksYesOrNo)
{
    // One way to leave the dialog and the answer expected from it: 6 for yes, 7 for no, 0 when it
    // is closed without a choice.
    struct Row {
        const char* name;
        std::function<void(frmDialog&)> act;
        int answer;
    } rows[] = {
        { "yes button", [](frmDialog& d) { d.cmdOK->click(); }, 6 },
        { "no button", [](frmDialog& d) { d.cmdClose->click(); }, 7 },
        { "Enter presses yes", [](frmDialog& d) { QTest::keyClick(d.vasList, Qt::Key_Return); }, 6 },
        { "Esc presses no", [](frmDialog& d) { QTest::keyClick(d.vasList, Qt::Key_Escape); }, 7 },
        { "close box sets nothing", [](frmDialog& d) { d.close(); }, 0 },
    };
    for (const Row& r : rows) {
        frmDialog dlg;
        whenShown(dlg, [&](frmDialog& d) {
            EXPECT_EQ(d.windowTitle(), u8("領収書データ作成確認")) << r.name;
            EXPECT_EQ(d.lblMsg->text(), u8("下記の対象者の領収書データを作成します。")) << r.name;
            EXPECT_TRUE(d.cmdOK->isVisible());
            EXPECT_EQ(d.cmdOK->text(), u8("はい (&Y)"));
            EXPECT_EQ(d.cmdClose->text(), u8("いいえ (&N)"));
            EXPECT_TRUE(d.cmdOK->isDefault());
            EXPECT_EQ(listRows(d), QStringList({ u8("0001 山田 花子"), u8("0002 鈴木 一郎") }));
            r.act(d);
        });
        // The last argument true drops the blank lines, so the four pieces of this text give two
        // rows.
        EXPECT_EQ(dlg.OpenDialog(u8("領収書データ作成確認"), u8("下記の対象者の領収書データを作成します。"),
                      1, u8("0001 山田 花子\r\n\r\n0002 鈴木 一郎\r\n"), true),
            r.answer)
            << r.name;
    }
}

TEST(frmDialog, ModeZeroIsAListToRead)
{
    for (bool viaEsc : { false, true }) {
        frmDialog dlg;
        whenShown(dlg, [&](frmDialog& d) {
            EXPECT_FALSE(d.cmdOK->isVisible());
            EXPECT_EQ(d.cmdClose->text(), u8("閉じる(&C)"));
            EXPECT_TRUE(d.cmdClose->isDefault());
            EXPECT_EQ(listRows(d), QStringList({ "a", "", "b", "" }));
            if (viaEsc)
                QTest::keyClick(d.vasList, Qt::Key_Escape);
            else
                d.cmdClose->click();
        });
        // With false the blank line stays, and the final line break adds an empty fourth row. The
        // answer is 0 whichever way the list is closed.
        EXPECT_EQ(dlg.OpenDialog(u8("履歴確認"), "m", 0, "a\r\n\r\nb\r\n", false), 0);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(frmDialog, ResizingKeepsTheControlsAnchored)
{
    frmDialog dlg;
    dlg.SetMsg("message");
    dlg.AddItem("x");
    dlg.resize(400, 300);
    dlg.show();
    // The layout has to settle before the geometry is read; the same goes for the resize below.
    QApplication::processEvents();
    const QRect list = dlg.vasList->geometry();
    const QRect close = dlg.cmdClose->geometry();
    const QRect label = dlg.lblMsg->geometry();
    dlg.resize(600, 500);
    QApplication::processEvents();
    // Growing the window by 200 each way stretches the list in both directions, moves the button
    // with the lower right corner and only widens the label.
    EXPECT_EQ(dlg.vasList->geometry().width(), list.width() + 200);
    EXPECT_EQ(dlg.vasList->geometry().height(), list.height() + 200);
    EXPECT_EQ(dlg.cmdClose->geometry().topLeft(), close.topLeft() + QPoint(200, 200));
    EXPECT_EQ(dlg.lblMsg->geometry().topLeft(), label.topLeft());
    EXPECT_EQ(dlg.lblMsg->geometry().width(), label.width() + 200);
    dlg.close();
}

// OpenListDialog knows nothing of frmDialog until it is installed. The dialog is created inside
// that call, so the queued action finds it as the active modal widget.
TEST(frmDialog, ServesTheListDialogOfPlainCode)
{
    frmDialog::installAsListDialog();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<frmDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(listRows(*d), QStringList({ "p", "q" }));
        d->cmdOK->click();
    });
    EXPECT_EQ(OpenListDialog("t", "m", 1, "p\r\nq", false), 6);
}
