#include "platform/win/FileDialogUi.h"
#include "platform/win/MsgBoxUi.h"
#include "platform/win/PlainTextWidget.h"
#include "tests/support/PlainTextShown.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tvn;
using tvn::test::KeepShot;

namespace {

QStringList buttonTexts(const QWidget* w)
{
    QStringList out;
    for (const QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisibleTo(w))
            out << b->text();
    return out;
}

} // namespace

// The program's standard texts are Japanese whatever the machine's locale
// (the tests run under C.UTF-8).
TEST(StandardDialogs, QtsOwnButtonsSpeakJapanese)
{
    QDialogButtonBox box(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text(), QStringLiteral("いいえ(&N)"));
}

// The message box shows VB's Japanese buttons, and Enter on the focused one
// answers with it even where it is not the default.
TEST(StandardDialogs, MessageBoxButtonsAndEnterOnTheFocusedOne)
{
    win::WidgetMessageService service;
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = buttonTexts(box);
        QPushButton* no = nullptr;
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("いいえ(&N)"))
                no = b;
        ASSERT_NE(no, nullptr);
        no->setFocus();
        QTest::keyClick(no, Qt::Key_Return);
    });
    win::MsgBoxRequest r;
    r.prompt = QStringLiteral("保存しますか？");
    r.style = win::vbQuestion | win::vbYesNoCancel;
    EXPECT_EQ(service.ask(r), win::vbNo);
    seen.sort();
    EXPECT_EQ(seen,
        (QStringList {
            QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)"), QStringLiteral("キャンセル") }));
}

namespace {

// Runs look on the message box once it shows; look closes it, else it is
// accepted afterwards.
void onTheBox(const std::function<void(QMessageBox&)>& look)
{
    QTimer::singleShot(0, [look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        look(*box);
        if (box->isVisible())
            box->accept();
    });
}

// An address of 300 characters without a blank, as a version file may name
// the updater's.
const QString kLongAddress = QStringLiteral("http://update.test/") + QString(281, u'x');

} // namespace

// The prompt shows as written: a tag as its characters and never a link, a
// long run of letters without a blank wrapped within the box, every line
// whole and the box's buttons on a 1366x768 screen. A prompt that needs no
// wrapping makes the box no larger than QMessageBox makes it for the same
// text.
TEST(StandardDialogs, AMessageBoxShowsItsPromptAsWrittenWithinItsWidth)
{
    const struct {
        const char* name;
        QString prompt;
        int style;
        bool unwrapped; // every line of the prompt fits on one line of the box
    } cases[] = {
        { "one line", QStringLiteral("保存しますか？"), win::vbQuestion | win::vbYesNoCancel, true },
        { "two lines", QStringLiteral("事業所がまだ登録されていません。\r\n事業所の登録を行いますか？"),
            win::vbQuestion | win::vbYesNo, true },
        { "a tag in the first line",
            QStringLiteral(
                "新しいバージョン(v9 <a href=\"http://x.test/\">click</a>)がアップロードされています。"
                "ダウンロードしてインストールしますか？\nダウンロードには時間がかかることがあります。"),
            win::vbQuestion | win::vbYesNo, false },
        { "an address of 300 characters",
            QStringLiteral("ファイル '") + kLongAddress
                + QStringLiteral("' をダウンロード中にエラーが発生しました\n0:アドレスが正しくありません: ")
                + kLongAddress,
            win::vbInformation, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool looked = false;
        onTheBox([&](QMessageBox& box) {
            looked = true;
            EXPECT_EQ(box.text(), c.prompt);
            EXPECT_TRUE(test::ShowsItsPromptWholeAsWritten(box));
            EXPECT_TRUE(test::ShownWholeOnA1366x768Screen(box));
            if (c.unwrapped) {
                QMessageBox own(box.icon(), box.windowTitle(), box.text());
                own.setTextFormat(Qt::PlainText);
                for (QAbstractButton* b : box.buttons())
                    own.addButton(b->text(), box.buttonRole(b));
                own.show();
                EXPECT_EQ(box.width(), own.width());
                EXPECT_EQ(box.height(), own.height());
            }
            KeepShot(&box, QStringLiteral("msgbox_") + QString::fromLatin1(c.name).replace(u' ', u'_'));
        });
        win::WidgetMessageService service;
        win::MsgBoxRequest r;
        r.prompt = c.prompt;
        r.style = c.style;
        service.ask(r);
        EXPECT_TRUE(looked);
    }
}

// What the user selects in a box and copies (Ctrl+C, or the context menu) is
// the prompt's text itself: an address selected across the lines it wraps
// on, or the whole prompt.
TEST(StandardDialogs, WhatIsSelectedInAMessageBoxIsCopiedAsWritten)
{
    const QString prompt = QStringLiteral("ファイル '") + kLongAddress
        + QStringLiteral("' をダウンロード中にエラーが発生しました\n0:HTTP 404 Not\u00a0Found <b>")
        + kLongAddress + QStringLiteral("</b>");
    QString byKeys;
    QString byMenu;
    onTheBox([&](QMessageBox& box) {
        auto* shown = box.findChild<win::PlainTextWidget*>();
        ASSERT_NE(shown, nullptr);
        QWidget* area = shown->viewport();
        // A drag from the address's first letter to its last, then Ctrl+C.
        QTextCursor at(shown->document());
        const qsizetype start = prompt.indexOf(kLongAddress);
        at.setPosition(int(start));
        const QPoint from = shown->cursorRect(at).center();
        at.setPosition(int(start + kLongAddress.size()));
        const QPoint to = shown->cursorRect(at).center();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        EXPECT_EQ(shown->textCursor().selectedText(), kLongAddress);
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
        byKeys = QGuiApplication::clipboard()->text();
        // The context menu's "select all", then its copy.
        std::unique_ptr<QMenu> menu(shown->createStandardContextMenu());
        for (const char* name : { "select-all", "edit-copy" })
            for (QAction* action : menu->actions())
                if (action->objectName() == QLatin1String(name))
                    action->trigger();
        byMenu = QGuiApplication::clipboard()->text();
    });
    win::WidgetMessageService service;
    win::MsgBoxRequest r;
    r.prompt = prompt;
    service.ask(r);
    EXPECT_EQ(byKeys, kLongAddress);
    EXPECT_EQ(byMenu, prompt);
}

// A prompt that quotes a server's text between isolates (U+2068, U+2069),
// since it holds a right-to-left override, is copied as it is shown: the
// quote's own characters, the override too, with the isolates around them,
// so that pasted it reads as the box reads.
TEST(StandardDialogs, AnIsolatedQuoteIsCopiedWithEveryCharacterOfIt)
{
    const QString prompt
        = QStringLiteral("新しいバージョン(\u2068v9.99.99 \u202egpj.exe 1.2)etadpu\u2069)がアップロード"
                         "されています。ダウンロードしてインストールしますか？");
    QString copied;
    onTheBox([&](QMessageBox& box) {
        auto* shown = box.findChild<win::PlainTextWidget*>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(test::ShownText(*shown), prompt);
        shown->selectAll();
        shown->copy();
        copied = QGuiApplication::clipboard()->text();
    });
    win::WidgetMessageService service;
    win::MsgBoxRequest r;
    r.prompt = prompt;
    r.style = win::vbQuestion | win::vbYesNo;
    service.ask(r);
    EXPECT_EQ(copied, prompt);
}

// A click into the prompt takes the focus from the buttons (to select), and
// Enter there still presses the default button and Esc still answers
// Cancel; where the box has no Cancel, Esc there does nothing, and Enter
// then presses the default button.
TEST(StandardDialogs, EnterAndEscInTheTextAnswerAsOnTheButtons)
{
    const struct {
        const char* name;
        int style;
        Qt::Key key;
        int answer;
        bool waits = false; // the key leaves the box shown; Enter answers it then
    } cases[] = {
        { "Enter, yes first", win::vbYesNoCancel, Qt::Key_Return, win::vbYes },
        { "Enter, no the default", win::vbYesNoCancel | win::vbDefaultButton2, Qt::Key_Enter, win::vbNo },
        { "Esc, with Cancel", win::vbYesNoCancel, Qt::Key_Escape, win::vbCancel },
        { "Esc, without Cancel", win::vbYesNo | win::vbDefaultButton2, Qt::Key_Escape, win::vbNo, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onTheBox([&](QMessageBox& box) {
            auto* shown = box.findChild<win::PlainTextWidget*>();
            ASSERT_NE(shown, nullptr);
            box.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            EXPECT_NE(QApplication::focusWidget(), shown);
            QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
            EXPECT_EQ(QApplication::focusWidget(), shown);
            QTest::keyClick(shown, c.key);
            EXPECT_EQ(box.isVisible(), c.waits);
            if (c.waits && box.isVisible()) {
                EXPECT_EQ(QApplication::focusWidget(), shown);
                QTest::keyClick(shown, Qt::Key_Return);
                EXPECT_FALSE(box.isVisible());
            }
        });
        win::WidgetMessageService service;
        win::MsgBoxRequest r;
        r.prompt = QStringLiteral("保存しますか？");
        r.style = c.style;
        EXPECT_EQ(service.ask(r), c.answer);
    }
}

namespace {

// The ways a user may try to leave a box without choosing a button.
enum class WayOut { EscOnAButton, EscInTheText, CloseEvent, WindowManagersClose, AltF4 };

const char* wayOutName(WayOut w)
{
    switch (w) {
    case WayOut::EscOnAButton:
        return "Esc on a button";
    case WayOut::EscInTheText:
        return "Esc in the prompt's text";
    case WayOut::CloseEvent:
        return "a close event";
    case WayOut::WindowManagersClose:
        return "the window manager's close";
    case WayOut::AltF4:
        return "Alt+F4";
    }
    return "";
}

} // namespace

// Esc and a request to close answer Cancel where the box has it and OK where
// OK is its only button. A box with more than one button and no Cancel
// (Abort/Retry/Ignore, Yes/No) shows no close button and stays shown, with
// the focus where it was, whatever its default button: each of its buttons
// does something (はい deletes, いいえ discards what is not saved), so it
// waits for one of them, and the button then clicked answers.
TEST(StandardDialogs, EscAndACloseAnswerOnlyCancelOrALoneOk)
{
    const struct {
        const char* name;
        int buttons;
        QStringList captions; // in the order of the buttons
        QList<int> answers;
        int backOut; // the answer of Esc and a close; 0: none
    } sets[] = {
        { "OK", win::vbOKOnly, { "OK" }, { win::vbOK }, win::vbOK },
        { "OK/Cancel", win::vbOKCancel, { "OK", "キャンセル" }, { win::vbOK, win::vbCancel }, win::vbCancel },
        { "Abort/Retry/Ignore", win::vbAbortRetryIgnore, { "中止(&A)", "再試行(&R)", "無視(&I)" },
            { win::vbAbort, win::vbRetry, win::vbIgnore }, 0 },
        { "Yes/No/Cancel", win::vbYesNoCancel, { "はい(&Y)", "いいえ(&N)", "キャンセル" },
            { win::vbYes, win::vbNo, win::vbCancel }, win::vbCancel },
        { "Yes/No", win::vbYesNo, { "はい(&Y)", "いいえ(&N)" }, { win::vbYes, win::vbNo }, 0 },
        { "Retry/Cancel", win::vbRetryCancel, { "再試行(&R)", "キャンセル" }, { win::vbRetry, win::vbCancel },
            win::vbCancel },
    };
    const WayOut ways[] = { WayOut::EscOnAButton, WayOut::EscInTheText, WayOut::CloseEvent,
        WayOut::WindowManagersClose, WayOut::AltF4 };
    for (const auto& set : sets)
        for (int def = 0; def < set.answers.size(); ++def)
            for (const WayOut way : ways) {
                SCOPED_TRACE(
                    ::testing::Message() << set.name << ", default " << def + 1 << ", " << wayOutName(way));
                // The button a waiting box is answered with: the one after
                // the default, so that the answer is never the default's
                // where there is another.
                const int other = (def + 1) % int(set.answers.size());
                bool looked = false;
                onTheBox([&](QMessageBox& box) {
                    looked = true;
                    box.activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
                    const Qt::WindowFlags flags = box.windowFlags();
                    EXPECT_EQ(
                        flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowCloseButtonHint),
                        set.backOut == 0)
                        << "a close button where the box answers a close";
                    ASSERT_EQ(box.buttons().size(), set.answers.size());
                    QAbstractButton* answering = nullptr;
                    for (QAbstractButton* b : box.buttons())
                        if (b->text() == set.captions[other])
                            answering = b;
                    ASSERT_NE(answering, nullptr);
                    auto* shown = box.findChild<win::PlainTextWidget*>();
                    ASSERT_NE(shown, nullptr);
                    QWidget* focus = box.defaultButton();
                    switch (way) {
                    case WayOut::EscOnAButton:
                        ASSERT_EQ(QApplication::focusWidget(), focus);
                        QTest::keyClick(focus, Qt::Key_Escape);
                        break;
                    case WayOut::EscInTheText:
                        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
                        focus = shown;
                        ASSERT_EQ(QApplication::focusWidget(), focus);
                        QTest::keyClick(shown, Qt::Key_Escape);
                        break;
                    case WayOut::CloseEvent:
                        box.close();
                        break;
                    case WayOut::WindowManagersClose:
                        // The platform's close request, as the title bar's
                        // close button sends it.
                        box.windowHandle()->close();
                        break;
                    case WayOut::AltF4:
                        ASSERT_EQ(QApplication::focusWidget(), focus);
                        QTest::keyClick(focus, Qt::Key_F4, Qt::AltModifier);
                        break;
                    }
                    EXPECT_EQ(box.isVisible(), set.backOut == 0);
                    if (!box.isVisible())
                        return;
                    EXPECT_EQ(QApplication::focusWidget(), focus) << "the focus stays where it was";
                    QTest::mouseClick(answering, Qt::LeftButton);
                    EXPECT_FALSE(box.isVisible());
                });
                win::WidgetMessageService service;
                win::MsgBoxRequest r;
                r.prompt = QStringLiteral("選択中の利用者 介護 太郎 を削除しますか?");
                r.style = win::vbQuestion | set.buttons | (def << 8);
                EXPECT_EQ(service.ask(r), set.backOut != 0 ? set.backOut : set.answers[other]);
                EXPECT_TRUE(looked);
            }
}

// Qt's own file dialog speaks Japanese and names each file type with its
// patterns once.
TEST(StandardDialogs, FileDialogIsJapaneseWithEachPatternOnce)
{
    win::WidgetFileDialogService service;
    QStringList buttons;
    QStringList labels;
    QStringList types;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        buttons = buttonTexts(dialog);
        for (const QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisibleTo(dialog) && !l->text().isEmpty())
                labels << l->text();
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                types << combo->itemText(i);
        dialog->reject();
    });
    win::FileDialogRequest r;
    r.kind = win::FileDialogRequest::Kind::OpenFile;
    r.title = QStringLiteral("リストアするファイル名を入力");
    r.filter = QStringLiteral(
        "バックアップファイル (*.bak)|*.bak|TVNファイル (*.tvn)|*.tvn|すべてのファイル (*.*)|*.*");
    EXPECT_EQ(service.ask(r), QString());
    EXPECT_EQ(types,
        (QStringList { QStringLiteral("バックアップファイル (*.bak)"), QStringLiteral("TVNファイル (*.tvn)"),
            QStringLiteral("すべてのファイル (*.*)") }));
    EXPECT_EQ(buttons, (QStringList { QStringLiteral("開く(&O)"), QStringLiteral("キャンセル") }));
    EXPECT_TRUE(labels.contains(QStringLiteral("ファイル名(&N):"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("ファイルの種類:"))) << labels.join(u'|').toStdString();
}
