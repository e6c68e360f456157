#pragma once

#include "app/MenuFormUi.h"
#include "app/RollAnimation.h"

#include <QDateTime>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

namespace tvn::app {

// The strip at the foot of the main menu that shows the maker's information
// page: plain HTML only; it loads nothing further (no pictures, style
// sheets or links from the page), so the page can reach nothing on this
// computer.
class InfoBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit InfoBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

// The main menu "メインメニュー", the program's start-up window. Load() runs
// the start: the single-instance check, the start-up sequence behind the
// splash, the first-start checks, the arrangement of the menu and the
// information page; the window is shown afterwards. Closing it asks
// whether to end the program.
class frmMainMenu : public MenuForm {
    Q_OBJECT
public:
    explicit frmMainMenu(QWidget* parent = nullptr);
    ~frmMainMenu() override;

    // The one main menu of the program (nullptr before it is made).
    static frmMainMenu* instance();

    // False when another program is running (this one has been told to end).
    bool Load();

    // The pictures: imgAbout(0) visible, (1) full size, (3) normal,
    // (4) pressed, (5) the second picture over (0); (4) and (5) get their
    // pictures when first shown.
    controls::ControlArray<QLabel> imgAbout;
    QTimer* tmrScr = nullptr;
    QTimer* tmrStaff = nullptr;
    InfoBrowser* webInfo = nullptr;

    const RollAnimation& roll() const { return roll_; }
    void tmrScr_Timer();
    void tmrStaff_Timer();
    void setRollDirection(int direction);

    // Test seam: what fetches the information page (FetchInfoPage by
    // default); it gets the host and the current time.
    using InfoFetcher = std::function<QString(const QString& host, const QDateTime& now)>;
    static void setInfoFetcherForTests(InfoFetcher fetcher);

protected:
    void cmdJob_Click(int index) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

public:
    // While Load runs the window stays hidden (a settings screen closed
    // during the start shows its return window, the main menu).
    void setVisible(bool visible) override;

private:
    void ArrangeMenu();
    void LoadInfoPage();
    void applyRoll();
    void openAbout();
    // Draws the hidden picture imgAbout(4) or (5) the first time it is needed.
    void drawHiddenPicture(int index);

    bool loading_ = false;
    RollAnimation roll_;
    QWidget* picFrame_ = nullptr;
};

} // namespace tvn::app
