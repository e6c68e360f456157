#include "platform/win/FileDialogUi.h"
#include "platform/win/MsgBoxUi.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tvn;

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

// A box that quotes a long address without a blank wraps it: every line of
// its text fits the box, and the text reads as asked.
TEST(StandardDialogs, AMessageBoxWrapsALongRunOfLettersWithinItsWidth)
{
    win::WidgetMessageService service;
    const QString address = QStringLiteral("ftp://update.test/") + QString(180, u'x') + QStringLiteral("…");
    const QString prompt = QStringLiteral("ファイル '") + address
        + QStringLiteral("' をダウンロード中にエラーが発生しました\n0:アドレスが正しくありません: ")
        + address;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        QString shown = label->text();
        EXPECT_EQ(shown.remove(QChar(0x200B)), prompt);
        // Laid out as the label lays it out, at its width.
        const int width = label->contentsRect().width();
        for (const QString& paragraph : label->text().split(u'\n')) {
            QTextLayout layout(paragraph, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                EXPECT_LE(line.naturalTextWidth(), width) << paragraph.toStdString();
            }
            layout.endLayout();
        }
        EXPECT_LE(box->width(), 1366);
        looked = true;
        box->accept();
    });
    win::MsgBoxRequest r;
    r.prompt = prompt;
    r.style = win::vbInformation;
    service.ask(r);
    EXPECT_TRUE(looked);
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
