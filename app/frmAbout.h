#pragma once

#include "platform/win/PlainTextWidget.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace tvn::app {

// The About box: the program's version with the last update status, and the
// database file in use (a double-click on it opens its folder).
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // owner: the main menu, whose caption and icon the box takes.
    explicit frmAbout(QWidget* owner = nullptr);

    // The version and the last update status, which may quote a server's
    // version line: plain text, wrapped within the box.
    win::PlainTextWidget* lblVersion = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr; // hidden "ｼｽﾃﾑ情報(&S)..."
    QLabel* lblDisclaimer = nullptr; // hidden "警告: ..."

    // The background picture shown now: "forward", "down" or "laught".
    const QString& pictureName() const { return picture_; }

    // Test seam: what opens a folder in the file manager (the desktop's own
    // by default); an empty function returns to it.
    static void setFolderOpenerForTests(std::function<bool(const QString& folder)> opener);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPicture(const QString& name);
    QLabel* background_ = nullptr;
    QString picture_;
    // The size the pictures are drawn at (none: their own).
    QSize pictureSize_;
};

} // namespace tvn::app
