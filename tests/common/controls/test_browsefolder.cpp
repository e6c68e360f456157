/*
 * Checks how a folder picker passes its properties to the file dialog service, what it returns and
 * how it reports failures, then how the widget service opens a real dialog. CBrowseFolder is not
 * handed a service; it uses the one registered for the program, which lets the tests put scripted,
 * failing or real ones behind the same Show() call. The last test covers the conversion of Windows
 * filter strings to Qt name filters, which needs no dialog.
 */
#include "common/BrowseFolderUi.h"
#include "platform/win/FileDialog.h"
#include "platform/win/FileDialogUi.h"
#include "tests/platform/controls/TestKeys.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tvn;

namespace {

TEST(CBrowseFolder, AsksTheDialogServiceWithItsProperties)
{
    win::ScriptedFileDialogs dialogs;
    // Answers are used up in order: the first Show() gets the path, the second is cancelled and
    // returns an empty string.
    dialogs.then(QStringLiteral("/data/claims")).thenCancel();
    QWidget owner;
    CBrowseFolder picker;
    EXPECT_EQ(picker.InitDir(), QDir::currentPath());
    EXPECT_EQ(picker.Flags(), 0);
    EXPECT_EQ(picker.RootFolder(), 0);
    EXPECT_EQ(picker.Owner(), nullptr);
    picker.setFlags(64);
    picker.setTitle(QStringLiteral("出力先フォルダを選択してください"));
    picker.setInitDir(QStringLiteral("/data/old"));
    picker.setOwner(&owner);

    EXPECT_EQ(picker.Show(), QStringLiteral("/data/claims"));
    EXPECT_EQ(picker.Show(), QString()); // cancelled
    ASSERT_EQ(dialogs.asked().size(), 2);
    const win::FileDialogRequest& r = dialogs.asked()[0];
    EXPECT_EQ(r.kind, win::FileDialogRequest::Kind::Folder);
    EXPECT_EQ(r.initialDir, QStringLiteral("/data/old"));
    EXPECT_EQ(r.title, QStringLiteral("出力先フォルダを選択してください"));
    EXPECT_EQ(r.flags, 64);
    EXPECT_EQ(r.owner, &owner);
    // Confirms that neither question went beyond the two scripted answers.
    EXPECT_EQ(dialogs.unexpected(), 0);
}

TEST(CBrowseFolder, ServiceFailuresReachTheCallerWithItsName)
{
    struct Failing : win::FileDialogService {
        QString ask(const win::FileDialogRequest&) override { throw std::runtime_error("no display"); }
    } failing;
    // Keeps the former service so that it can be put back at the end; failing is a local object
    // and must not stay registered.
    win::FileDialogService* before = win::setFileDialogService(&failing);
    CBrowseFolder picker;
    try {
        picker.Show();
        ADD_FAILURE() << "no error";
    } catch (const BrowseFolderError& e) {
        // Compared as unsigned because 0x80040000 does not fit in a signed 32-bit integer.
        EXPECT_EQ(std::uint32_t(e.number()), 0x80040000u);
        EXPECT_EQ(e.source(), QStringLiteral("CBrowseFolder.Show()"));
        EXPECT_EQ(e.description(), QStringLiteral("no display"));
    }
    win::setFileDialogService(before);
}

// The real dialog opens on the given folder, and cancelling gives "".
TEST(WidgetFileDialogService, OpensOnTheFolderAndCancels)
{
    test::TempDir tmp;
    const QString folder = tmp.file(QStringLiteral("出力"));
    ASSERT_TRUE(QDir().mkpath(folder));
    win::WidgetFileDialogService service;
    win::setFileDialogService(&service);
    QString seenDir;
    QStringList seenSelection;
    // Has to be queued before Show(), which blocks in the dialog's own event loop. The timer fires
    // inside that loop, notes what the dialog shows and rejects it, which lets Show() return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seenDir = dialog->directory().absolutePath();
        seenSelection = dialog->selectedFiles();
        dialog->reject();
    });
    CBrowseFolder picker;
    picker.setInitDir(folder);
    EXPECT_EQ(picker.Show(), QString());
    // The dialog stands in the parent directory with the wanted folder selected, rather than
    // inside the folder.
    EXPECT_EQ(seenDir, QDir(tmp.path()).absolutePath());
    ASSERT_FALSE(seenSelection.isEmpty());
    EXPECT_EQ(QDir::cleanPath(seenSelection.first()), QDir::cleanPath(folder));

    // A folder that does not exist opens the dialog without an error.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    picker.setInitDir(tmp.file(QStringLiteral("ない")));
    EXPECT_EQ(picker.Show(), QString());
}

TEST(FileDialog, NameFiltersFromWindowsFilters)
{
    // Text without a bar is taken as a pattern by itself. Otherwise description and pattern
    // alternate, and semicolons between patterns become blanks.
    EXPECT_EQ(win::fileDialogNameFilters(QStringLiteral("*.CSV")), QStringList { "*.CSV" });
    EXPECT_EQ(win::fileDialogNameFilters(QStringLiteral("CSV|*.csv;*.txt|すべて|*.*")),
        (QStringList { "CSV (*.csv *.txt)", "すべて (*.*)" }));
    EXPECT_TRUE(win::fileDialogNameFilters(QString()).isEmpty());
    // Patterns at the end of a description are not shown twice; the shown
    // ones are those that apply.
    EXPECT_EQ(win::fileDialogNameFilters(
                  QStringLiteral("バックアップファイル (*.bak)|*.bak|すべてのファイル (*.*)|*.*")),
        (QStringList { "バックアップファイル (*.bak)", "すべてのファイル (*.*)" }));
    // The description says (*tvn) but the pattern is *.tvn; the pattern replaces it.
    EXPECT_EQ(win::fileDialogNameFilters(QStringLiteral("TVNファイル (*tvn)|*.tvn")),
        QStringList { "TVNファイル (*.tvn)" });
    // Parentheses that hold ordinary words are part of the description and stay.
    EXPECT_EQ(win::fileDialogNameFilters(QStringLiteral("CSV形式 (カンマ区切り)|*.csv")),
        QStringList { "CSV形式 (カンマ区切り) (*.csv)" });
}

} // namespace
