/*
 * Builds the widgets of detail frames 1 to 3 and ties them to the panel state each frame owns. A
 * click on an option or box goes to optClicked or chkClicked, which changes the state; afterClick
 * then redraws the widgets through showState and emits changed(). The state is the one source of
 * truth: loading, clearing and checking work on it, and setItem writes the item from it without
 * reading a widget. Whatever the user types or picks must therefore be carried into the state by a
 * handler. Each constructor creates its controls first and calls showState last.
 */
#include "schedule/SvcDetailFramesUi.h"

#include "platform/controls/ImText.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/SvcFramePartsUi.h"
#include "schedule/frmAddition.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace frameui;

SvcDetailFrame::SvcDetailFrame(QWidget* parent, int frame)
    : QWidget(parent)
    , frame_(frame)
{
    setObjectName(QStringLiteral("fraSvcDetail_%1").arg(frame));
}

QRadioButton* SvcDetailFrame::addOpt(int index, const QString& caption, QWidget* parent)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(QStringLiteral("optSvcDetail_%1").arg(index));
    // The panel model keeps the groups; a click never unselects by itself.
    b->setAutoExclusive(false);
    // Qt emits clicked for a user's click but not for setChecked, so a redraw does not lead back
    // here. The button has already toggled itself by now; afterClick sets it to what the model
    // decided.
    connect(b, &QRadioButton::clicked, this, [this, index] {
        optClicked(index);
        afterClick();
    });
    optSvcDetail.add(index, b);
    return b;
}

QCheckBox* SvcDetailFrame::addChk(int index, const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QStringLiteral("chkSvcDetail_%1").arg(index));
    // The value passed is the state of the box after the click. The model may decide otherwise,
    // and the redraw in afterClick then corrects the box.
    connect(c, &QCheckBox::clicked, this, [this, index](bool ticked) {
        chkClicked(index, ticked);
        afterClick();
    });
    chkSvcDetail.add(index, c);
    return c;
}

void SvcDetailFrame::afterClick()
{
    // Redrawing comes before the signal so that receivers of changed() find widgets and state in
    // agreement.
    showState();
    emit changed();
}

// Frame 1 --------------------------------------------------------------------

HomeCareMgmtFrame::HomeCareMgmtFrame(QWidget* parent)
    : SvcDetailFrame(parent, 1)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addLayout(row({ addOpt(101, u16(u"看護職員"), this) }));
    col->addLayout(row({ addOpt(102, u16(u"正看等"), this), addOpt(103, u16(u"准看"), this) }));
    col->addWidget(addChk(101, u16(u"同一建物居住者に対して行う場合(同一日の訪問)"), this));
    col->addStretch();
    // Inside a constructor this virtual call runs the class's own showState. It has to stay behind
    // the addOpt and addChk calls, which fill the control arrays it draws.
    showState();
}

void HomeCareMgmtFrame::optClicked(int index)
{
    // 看護職員 stands alone; 正看等 and 准看 exclude each other.
    if (index == 102 || index == 103) {
        state.opt[102].on = index == 102;
        state.opt[103].on = index == 103;
    } else {
        // Option 101 is only switched on here. A second click removes the mark on the button, and
        // the redraw puts it back because the state still says on.
        state.opt[index].on = true;
    }
}

void HomeCareMgmtFrame::chkClicked(int index, bool ticked)
{
    state.chk[index].on = ticked;
}

void HomeCareMgmtFrame::clearPanel()
{
    ClearHomeCareMgmt(state, ctx);
    showState();
}

bool HomeCareMgmtFrame::getItem(const ScheduleItem& item, QStringList&)
{
    const bool read = GetHomeCareMgmt(state, item);
    showState();
    return read;
}

bool HomeCareMgmtFrame::checkPanel()
{
    const bool ok = ChkHomeCareMgmt(state);
    // The check is given the live state, so the redraw shows whatever the check leaves there.
    showState();
    return ok;
}

void HomeCareMgmtFrame::setItem(ScheduleItem& item) const
{
    SetHomeCareMgmt(state, item);
}

void HomeCareMgmtFrame::showState()
{
    showPanelCtls(optSvcDetail, state.opt);
    showPanelCtls(chkSvcDetail, state.chk);
}

// Frame 2 --------------------------------------------------------------------

VisitNursCareFrame::VisitNursCareFrame(QWidget* parent)
    : SvcDetailFrame(parent, 2)
{
    SSTab2 = frameTabs(this, "SSTab2");

    QVBoxLayout* basic = tabPage(SSTab2, u16(u"基本"));
    QWidget* p = basic->parentWidget();
    basic->addWidget(addOpt(201, u16(u"指定訪問看護ステーション"), p));
    basic->addWidget(addOpt(202, u16(u"医療機関"), p));
    basic->addWidget(addOpt(215, u16(u"定期巡回・随時対応サービス"), p));
    basic->addLayout(row(
        { addOpt(203, u16(u"正看等"), p), addOpt(204, u16(u"准看"), p), addOpt(205, u16(u"PT/OT/ST"), p) }));
    basic->addWidget(frameLabel(u16(u"時間区分"), p));
    // The numbers identify options in the model and do not follow the order on screen: 20分未満 is
    // 213 yet stands first. Moving a button in the layout leaves the state alone, while changing
    // its number ties it to another option.
    auto* cats = new QGridLayout;
    cats->addWidget(addOpt(213, u16(u"20分未満"), p), 0, 0);
    cats->addWidget(addOpt(206, u16(u"30分未満"), p), 0, 1);
    cats->addWidget(addOpt(207, u16(u"30分～1時間"), p), 1, 0);
    cats->addWidget(addOpt(208, u16(u"1～1.5時間"), p), 1, 1);
    cats->addWidget(addOpt(214, u16(u"1.5時間以上"), p), 2, 0);
    basic->addLayout(cats);
    basic->addWidget(frameLabel(u16(u"時間帯"), p));
    basic->addLayout(row({ addOpt(209, u16(u"通常"), p), addOpt(210, u16(u"早朝"), p),
        addOpt(211, u16(u"夜間"), p), addOpt(212, u16(u"深夜"), p) }));
    basic->addStretch();

    QVBoxLayout* adds = tabPage(SSTab2, u16(u"加算"));
    // From here p is the second page, so the controls below get that page as their parent.
    p = adds->parentWidget();
    adds->addLayout(row({ addChk(201, u16(u"緊急時"), p), addChk(203, u16(u"ターミナル"), p),
        addChk(205, u16(u"中山間"), p) }));
    adds->addLayout(row({ addChk(204, u16(u"サービス提供体制"), p), addChk(208, u16(u"初回"), p) }));
    adds->addLayout(
        row({ frameLabel(u16(u"特別管理"), p), addChk(202, u16(u"Ⅰ"), p), addChk(210, u16(u"Ⅱ"), p) }));
    lblFutariHoumon = frameLabel(u16(u"2人訪問"), p);
    lblFutariHoumon->setObjectName(QStringLiteral("lblFutariHoumon"));
    adds->addLayout(row({ lblFutariHoumon, addChk(206, u16(u"Ⅰ"), p), addChk(218, u16(u"Ⅱ"), p),
        addChk(207, u16(u"30分未満"), p) }));
    lblKangoTaiseiKyouka = frameLabel(u16(u"看護体制強化"), p);
    lblKangoTaiseiKyouka->setObjectName(QStringLiteral("lblKangoTaiseiKyouka"));
    adds->addLayout(row({ lblKangoTaiseiKyouka, addChk(213, u16(u"Ⅰ"), p), addChk(220, u16(u"Ⅱ"), p) }));
    adds->addLayout(row({ addChk(212, u16(u"同一建物１"), p), addChk(219, u16(u"同一建物２"), p),
        addChk(211, u16(u"連携強化"), p) }));
    txtTaiinjiKyoudouSidouTekiyouran = new QLineEdit(p);
    txtTaiinjiKyoudouSidouTekiyouran->setObjectName(QStringLiteral("txtTaiinjiKyoudouSidouTekiyouran"));
    controls::refuseOutsideCp932(txtTaiinjiKyoudouSidouTekiyouran);
    adds->addLayout(row({ addChk(209, u16(u"退院時共同指導"), p) }));
    adds->addWidget(txtTaiinjiKyoudouSidouTekiyouran);
    adds->addLayout(row({ addChk(214, u16(u"日割り"), p), addChk(217, u16(u"提供日"), p) }));
    adds->addWidget(addChk(215, u16(u"訪問看護指示期間の日数減算"), p));
    adds->addWidget(addChk(216, u16(u"加算のみ算定"), p));
    adds->addStretch();

    // textEdited reports typing but not setText, so filling the field from the state does not come
    // back here. Without this handler a typed remark would stay in the widget and never reach
    // setItem.
    connect(txtTaiinjiKyoudouSidouTekiyouran, &QLineEdit::textEdited, this,
        [this](const QString& text) { state.remark.text = text; });
    connect(SSTab2, &QTabWidget::currentChanged, this, [this](int tab) { state.tab = tab; });
    showState();
}

void VisitNursCareFrame::optClicked(int index)
{
    ClickVisitNursCareOpt(state, index, ctx);
}

void VisitNursCareFrame::chkClicked(int index, bool ticked)
{
    ClickVisitNursCareChk(state, index, ticked, ctx);
}

void VisitNursCareFrame::clearPanel()
{
    ClearVisitNursCare(state, ctx);
    showState();
}

void VisitNursCareFrame::providerChosen(const QString& pvdNo)
{
    const QHash<QString, QString> row
        = db::ShowingDbFaults([&](db::DbFaults& faults) { return ReadPvdRow(pvdNo, faults); });
    // An empty row, whatever the cause, leaves the options as they were instead of setting them
    // from missing values.
    if (row.isEmpty())
        return;
    SetPvdOptVisitNurs(state, row, ctx);
    showState();
}

bool VisitNursCareFrame::getItem(const ScheduleItem& item, QStringList&)
{
    const bool read = GetVisitNursCare(state, item, ctx);
    showState();
    return read;
}

bool VisitNursCareFrame::checkPanel()
{
    // An empty result from the check means that the panel passes; the caller gets only the yes or
    // no.
    return ChkVisitNursCare(state).isEmpty();
}

void VisitNursCareFrame::setItem(ScheduleItem& item) const
{
    SetVisitNursCare(state, item);
}

void VisitNursCareFrame::showState()
{
    showPanelCtls(optSvcDetail, state.opt);
    showPanelCtls(chkSvcDetail, state.chk);
    showPanelText(txtTaiinjiKyoudouSidouTekiyouran, state.remark);
    lblFutariHoumon->setHidden(!state.futariLabelVisible);
    lblKangoTaiseiKyouka->setHidden(!state.kangoLabelVisible);
    // Without the blocker, setCurrentIndex would emit currentChanged when the tab differs, and the
    // handler from the constructor would write state.tab in the middle of a redraw.
    const QSignalBlocker block(SSTab2);
    SSTab2->setCurrentIndex(state.tab);
}

// Frame 3 --------------------------------------------------------------------

VisitNursMedFrame::VisitNursMedFrame(QWidget* parent)
    : SvcDetailFrame(parent, 3)
{
    SSTab1 = frameTabs(this, "SSTab1");
    // Creates a combo and enters it in cmbSvcDetail under its number. It is called while the rows
    // are laid out on the second and third tabs, so 301 to 304 are all there only once both are
    // built, which the connections further down rely on.
    const auto combo = [this](int index, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("cmbSvcDetail_%1").arg(index));
        cmbSvcDetail.add(index, c);
        return c;
    };

    QVBoxLayout* basic = tabPage(SSTab1, u16(u"基本"));
    QWidget* p = basic->parentWidget();
    basic->addWidget(addOpt(301, u16(u"指定訪問看護ステーション"), p));
    basic->addWidget(addOpt(302, u16(u"医療機関"), p));
    basic->addLayout(row({ addOpt(310, u16(u"訪問看護"), p), addOpt(311, u16(u"精神科訪問看護"), p) }));
    basic->addWidget(frameLabel(u16(u"基本療養費"), p));
    basic->addLayout(row({ addOpt(303, u16(u"Ⅰ"), p), addOpt(304, u16(u"Ⅱ"), p), addOpt(307, u16(u"Ⅲ"), p),
        addOpt(308, u16(u"Ⅳ"), p) }));
    basic->addWidget(frameLabel(u16(u"職員種別"), p));
    basic->addLayout(row({ addOpt(305, u16(u"正看等"), p), addOpt(306, u16(u"准看"), p),
        addOpt(309, u16(u"専門"), p), addOpt(316, u16(u"PT/OT"), p) }));
    auto* picture40 = new QWidget(p);
    picture40->setObjectName(QStringLiteral("Picture1_40"));
    auto* r40 = new QHBoxLayout(picture40);
    r40->setContentsMargins(0, 0, 0, 0);
    // The first element has to name std::pair, because the type of the list is deduced from it;
    // the bare braces after it are converted to that type.
    for (auto [i, caption] :
        { std::pair { 312, u"通常" }, { 313, u"早朝" }, { 314, u"夜間" }, { 315, u"深夜" } })
        r40->addWidget(addOpt(i, u16(caption), picture40));
    r40->addStretch();
    basic->addWidget(picture40);
    lblSvc00Jikan = frameLabel(u16(u"時間"), p);
    lblSvc00Jikan->setObjectName(QStringLiteral("lblSvc00Jikan"));
    // Options 317 and 318 sit in a widget of their own so that showState can hide both with one
    // call. The label beside them follows a separate flag.
    Picture1_41 = new QWidget(p);
    Picture1_41->setObjectName(QStringLiteral("Picture1_41"));
    auto* r41 = new QHBoxLayout(Picture1_41);
    r41->setContentsMargins(0, 0, 0, 0);
    r41->addWidget(addOpt(317, u16(u"30分未満"), Picture1_41));
    r41->addWidget(addOpt(318, u16(u"30分以上"), Picture1_41));
    ExTime = new QComboBox(p);
    ExTime->setObjectName(QStringLiteral("ExTime"));
    basic->addLayout(row({ lblSvc00Jikan, Picture1_41, ExTime }));
    basic->addLayout(row({ addChk(302, u16(u"延長"), p) }));
    basic->addStretch();

    QVBoxLayout* adds = tabPage(SSTab1, u16(u"加算1"));
    p = adds->parentWidget();
    adds->addLayout(row({ addChk(301, u16(u"複数回 (2回)"), p), addChk(316, u16(u"3回"), p),
        addChk(310, u16(u"長時間"), p) }));
    adds->addLayout(row({ addChk(314, u16(u"緊急"), p), addChk(320, u16(u"乳幼児"), p),
        addChk(315, u16(u"緊急時カンファ"), p) }));
    adds->addLayout(row({ addChk(317, u16(u"複数名"), p), combo(301, p) }));
    adds->addLayout(row({ addChk(318, u16(u"正看"), p), addChk(319, u16(u"正看"), p) }));
    adds->addLayout(row({ addChk(304, u16(u"24時間対応体制"), p), addChk(309, u16(u"×24時間連絡"), p) }));
    adds->addLayout(row({ addChk(305, u16(u"特別管理"), p), addChk(306, u16(u"重症度等の高い患者"), p) }));
    adds->addLayout(row({ addChk(303, u16(u"退院時共同指導"), p), addChk(321, u16(u"特別管理指導"), p) }));
    adds->addLayout(row({ addChk(311, u16(u"退院支援"), p), addChk(312, u16(u"在宅患者連携指導"), p) }));
    adds->addLayout(row({ addChk(313, u16(u"終末期相談支援"), p) }));
    adds->addLayout(row({ addChk(308, u16(u"ターミナル"), p), combo(304, p) }));
    adds->addStretch();

    QVBoxLayout* more = tabPage(SSTab1, u16(u"加算2"));
    p = more->parentWidget();
    more->addWidget(frameLabel(u16(u"情報提供療養費"), p));
    auto* recipients = new QGridLayout;
    // The first number is the grid row, the index of the text field and the index in
    // state.recipients at once. Number 1, 学校, has box 327 and the field txtJouhouTeikyousaki_1,
    // and showState fills it from recipients[1].
    for (auto [which, box, caption] :
        { std::tuple { 0, 307, u"市区町村等" }, { 1, 327, u"学校" }, { 2, 328, u"医療機関等" } }) {
        recipients->addWidget(addChk(box, u16(caption), p), which, 0);
        auto* text = new QLineEdit(p);
        text->setObjectName(QStringLiteral("txtJouhouTeikyousaki_%1").arg(which));
        controls::refuseOutsideCp932(text);
        txtJouhouTeikyousaki.add(which, text);
        recipients->addWidget(text, which, 1);
        // The number is copied into the handler, since the loop variable is long gone when the
        // user types.
        connect(text, &QLineEdit::textEdited, this, [this, w = which] { recipientEdited(w); });
    }
    more->addLayout(recipients);
    more->addLayout(row({ frameLabel(u16(u"機能強化"), p), combo(302, p), combo(303, p) }));
    more->addLayout(row({ addChk(322, u16(u"同一日3人以上"), p), addChk(324, u16(u"加算のみ"), p) }));
    more->addLayout(row({ frameLabel(u16(u"重症患者支援管理連携"), p), addChk(323, u16(u"イ"), p),
        addChk(325, u16(u"ロ"), p) }));
    more->addLayout(row({ addChk(326, u16(u"看護・介護職員連携"), p) }));
    cmdAddition = new QPushButton(u16(u"その他"), p);
    cmdAddition->setObjectName(QStringLiteral("cmdAddition"));
    // In a dialog, an auto-default button can be pressed by the Enter key; switching this off
    // keeps Enter in another field from opening the additions window.
    cmdAddition->setAutoDefault(false);
    more->addLayout(row({ cmdAddition }));
    more->addStretch();

    // Pairs each combo with its field in the state, so one handler serves all five: picking index
    // 2 in ExTime calls comboChosen(state.exTime, 2). activated comes from the user's choice and
    // not from setCurrentIndex, so a redraw does not trigger it.
    const std::pair<QComboBox*, PanelCombo MedNursPanelState::*> combos[] = {
        { cmbSvcDetail[301], &MedNursPanelState::staffCombo },
        { cmbSvcDetail[302], &MedNursPanelState::kinouCombo },
        { cmbSvcDetail[303], &MedNursPanelState::visitsCombo },
        { cmbSvcDetail[304], &MedNursPanelState::terminalCombo },
        { ExTime, &MedNursPanelState::exTime },
    };
    for (auto [box, member] : combos)
        connect(box, &QComboBox::activated, this, [this, m = member](int i) { comboChosen(state.*m, i); });
    // 加算項目設定 opens over the schedule screen; it changes nothing here.
    connect(cmdAddition, &QPushButton::clicked, this, [this] {
        // The dialog lives on the stack: exec blocks until it is closed, and it is destroyed
        // before its parent window. The result is not used.
        frmAddition dialog(window());
        dialog.exec();
    });
    showState();
}

void VisitNursMedFrame::optClicked(int index)
{
    // The messages appear before afterClick redraws the frame, so while a message box is open the
    // state already holds the outcome of the click but the widgets do not show it yet.
    showMessages(ClickVisitNursMedOpt(state, index, ctx));
}

void VisitNursMedFrame::chkClicked(int index, bool ticked)
{
    ClickVisitNursMedChk(state, index, ticked, ctx);
}

// The combo passed in is a field of state, so setting its index is all that is needed for setItem
// to see the choice.
void VisitNursMedFrame::comboChosen(PanelCombo& combo, int index)
{
    // The combos of this frame have no rule of their own.
    combo.index = index;
    showState();
    emit changed();
}

void VisitNursMedFrame::recipientEdited(int which)
{
    // Runs at each edit of the field, not when it is left. The model takes the text and may answer
    // with a message; the redraw then puts the text held in the state back into the field.
    const QString message = EnterMedNursRecipient(state, which, txtJouhouTeikyousaki[which]->text());
    if (!message.isEmpty())
        win::MsgBox(message, win::vbExclamation);
    showState();
}

void VisitNursMedFrame::showMessages(const QStringList& messages)
{
    for (const QString& m : messages)
        win::MsgBox(m, win::vbOKOnly);
}

void VisitNursMedFrame::clearPanel()
{
    ClearVisitNursMed(state, ctx);
    showState();
}

bool VisitNursMedFrame::getItem(const ScheduleItem& item, QStringList& messages)
{
    // Messages from loading are collected for the caller, unlike those from a click, which this
    // frame shows itself.
    const bool read = GetVisitNursMed(state, item, ctx, &messages);
    showState();
    return read;
}

bool VisitNursMedFrame::checkPanel()
{
    const bool ok = ChkVisitNursMed(state, ctx).isEmpty();
    showState();
    return ok;
}

void VisitNursMedFrame::setItem(ScheduleItem& item) const
{
    SetVisitNursMed(state, item, ctx);
}

void VisitNursMedFrame::showState()
{
    showPanelCtls(optSvcDetail, state.opt);
    showPanelCtls(chkSvcDetail, state.chk);
    showPanelCombo(cmbSvcDetail[301], state.staffCombo);
    showPanelCombo(cmbSvcDetail[302], state.kinouCombo);
    showPanelCombo(cmbSvcDetail[303], state.visitsCombo);
    showPanelCombo(cmbSvcDetail[304], state.terminalCombo);
    showPanelCombo(ExTime, state.exTime);
    for (int i = 0; i < 3; ++i)
        showPanelText(txtJouhouTeikyousaki[i], state.recipients[std::size_t(i)]);
    // The time options and their label have separate flags, so one can be hidden while the other
    // stays.
    Picture1_41->setHidden(!state.timeCategoryBoxVisible);
    lblSvc00Jikan->setHidden(!state.timeLabelVisible);
    lblSvc00Jikan->setText(state.timeLabel);
    // These two captions belong to the state, so the texts given to addOpt and addChk in the
    // constructor last only until the first redraw. To change what the user reads, change the
    // state's caption.
    optSvcDetail[316]->setText(state.opt316Caption);
    chkSvcDetail[301]->setText(state.chk301Caption);
}

} // namespace tvn::schedule

#include "moc_SvcDetailFramesUi.cpp"
