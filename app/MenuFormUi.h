#pragma once

#include "app/ScreenRegistry.h"
#include "common/WindowUi.h"
#include "platform/controls/VbControls.h"

#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QWidget>

class QVBoxLayout;

namespace tvn::app {

// Shows a window (nothing for nullptr), brings it to the front and gives it
// the focus.
void ShowOnTop(QWidget* w);

// What the menus share: a fixed window with a title bar label, coloured row
// bands (Label2) each holding a command button (cmdJob) with its
// explanation labels (lblExplain), and the close button cmdJob(0) at the
// foot. One click handler branches on the button's index.
//
// A button whose target is a screen of the registry is enabled only while
// that screen has an opener.
class MenuForm : public QWidget {
    Q_OBJECT
public:
    QLabel* lblTitle = nullptr;
    controls::ControlArray<QFrame> Label2; // the bands
    controls::ControlArray<QPushButton> cmdJob;
    controls::ControlArray<QLabel> lblExplain;

protected:
    MenuForm(const QString& objectName, const QString& title, const QColor& band, QWidget* parent = nullptr);

    // One row: band `band` with button `button` and its explanation labels.
    void addRow(int band, int button, const QString& caption, const QList<std::pair<int, QString>>& explains);
    // The close button cmdJob(0) at the foot, right-aligned, with `left` (if
    // any) on the left of the same line.
    void addFootRow(const QString& caption, QWidget* left = nullptr);
    // A widget below everything else (the main menu's information strip).
    void addFoot(QWidget* w);
    // Hides a row: its band, its button and its explanation labels. The rows
    // below move up and the window shortens with the layout.
    void hideRow(int band, int button, const QList<int>& explains);

    // Ties a button to a screen of the registry: enabled only while the
    // screen has an opener that serves the request the button makes.
    void bindScreen(int button, Screen screen, const ScreenRequest& request = {});
    // Refreshes the buttons bound to screens.
    void refreshBindings();

    // Opens a screen of the registry in front of this menu and hides the
    // menu; when nothing opened, the menu stays. request.returnTo is this
    // menu unless set.
    void openScreen(Screen screen, ScreenRequest request = {});
    // Shows another menu and hides this one.
    void openMenu(QWidget* menu);

    virtual void cmdJob_Click(int index) = 0;
    void showEvent(QShowEvent* e) override;

private:
    QVBoxLayout* rows_ = nullptr;
    QColor band_;
    QMap<int, std::pair<Screen, ScreenRequest>> bindings_;
};

} // namespace tvn::app
