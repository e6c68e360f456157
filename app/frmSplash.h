#pragma once

#include "app/StartUp.h"

#include <QLabel>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace tvn::app {

class SplashRandom;

// The splash window "起動中..." shown while the start-up sequence runs: a
// picture (or, in text mode, the caption "Tavenna 起動中..."), the status line
// and the version lines. Each status line stays at least the hold time (one
// second) before the next replaces it; a mouse press on the window, its
// picture or its status line sets CancelDBCheck.
class frmSplash : public QWidget, public StartUpSplash {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // Picture mode (true) or text mode; the first call loads the window.
    void setSplashMode(bool pictureMode);
    bool SplashMode() const { return splashMode_; }

    void Msg(const QString& text) override;
    bool CancelDBCheck() const override { return cancelDBCheck_; }
    // "PG:" and the program version; the update status on its own line when
    // there is one; "DB:" and the given version when it is not empty.
    void setDBVersion(const QString& version) override;
    void bringToFront() override;

    bool MsgWaiting() const { return msgWaiting_; }

    QLabel* Image1 = nullptr;
    QLabel* lblDoing = nullptr;
    QLabel* lblOpening = nullptr;
    QLabel* lblVer = nullptr;
    QTimer* Timer1 = nullptr;

    // How long each status line is held (1000 ms); tests set 0.
    static void setHoldTimeForTests(int ms);
    static int holdTime();

signals:
    // A status line has just been put on the screen.
    void msgShown(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Load();
    void ChoosePicture();
    void SizeToPicture();

    bool loaded_ = false;
    bool splashMode_ = true;
    bool cancelDBCheck_ = false;
    bool msgWaiting_ = false;
    QStringList pictures_;
    QPixmap picture_;
    std::unique_ptr<SplashRandom> random_;
};

// Runs the start-up sequence behind a new splash window, which is closed
// right after its last line. Called at start by the main menu and again by
// the settings screen after a change of the database.
void StartUpApp();

} // namespace tvn::app
