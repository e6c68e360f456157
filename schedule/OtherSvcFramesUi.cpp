/*
 * Builds the detail panels for several kinds of service and, for two of them, links the controls
 * to a state object. The day care, day rehabilitation, bathing and short-stay panels only lay out
 * numbered options and check boxes and leave their behaviour to SlotPanelFrame. The home help and
 * text-row panels pass user actions and stored items to free functions working on state, and
 * showState then copies state back to the widgets. Saving and checking read state alone, so an
 * edit has to reach state first.
 */
#include "schedule/OtherSvcFramesUi.h"

#include "platform/controls/ImText.h"
#include "platform/report/Font.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleMasters.h"

#include <QFrame>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

namespace tvn::schedule {

using namespace frameui;

namespace {
// The column of a frame without tabs.
QVBoxLayout* otherFrameColumn(QWidget* frame)
{
    // Constructing the layout with the frame installs it as the frame's own layout, so callers
    // only add rows to it and never delete it.
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(2);
    return col;
}

// A thin line between the option groups of a frame.
QFrame* otherFrameRule(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Widgets two to a row.
QGridLayout* otherFramePairs(std::initializer_list<QWidget*> widgets)
{
    // The grid starts without a parent; the caller's addLayout takes ownership, so a grid that is
    // not added would leak.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    int i = 0;
    for (QWidget* w : widgets) {
        // Integer division picks the row and the remainder the column: the fourth widget (i = 3)
        // lands in row 1, column 1. With an odd count the last widget stands alone on the left.
        grid->addWidget(w, i / 2, i % 2, Qt::AlignLeft);
        ++i;
    }
    return grid;
}
}

// Frame 4 ---------------------------------------------------------------------

VisitRehabFrame::VisitRehabFrame(QWidget* parent)
    : SvcDetailFrame(parent, 4)
{
}

// Frame 5 ---------------------------------------------------------------------

DayRehabFrame::DayRehabFrame(QWidget* parent)
    : SlotPanelFrame(parent, 5)
{
    QVBoxLayout* col = otherFrameColumn(this);
    // A braced list is evaluated left to right, so the addOpt calls run in reading order.
    col->addLayout(otherFramePairs({ addOpt(501, u16(u"通常規模の医療機関"), this),
        addOpt(502, u16(u"小規模診療所"), this), addOpt(503, u16(u"介護老人保健施設"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(otherFramePairs(
        { addOpt(504, u16(u"2時間以上3時間未満"), this), addOpt(505, u16(u"3時間以上4時間未満"), this),
            addOpt(506, u16(u"4時間以上6時間未満"), this), addOpt(507, u16(u"6時間以上8時間未満"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addOpt(508, u16(u"送迎なし"), this), addOpt(509, u16(u"送迎片道"), this),
        addOpt(510, u16(u"送迎往復"), this) }));
    col->addWidget(otherFrameRule(this));
    // Check boxes are numbered apart from options: 501 here and option 501 above are different
    // controls, so a bare number does not identify one.
    col->addLayout(row({ addChk(501, u16(u"食事提供体制加算"), this) }));
    col->addLayout(
        row({ addChk(502, u16(u"入浴介助加算"), this), addChk(503, u16(u"特別入浴介助加算"), this) }));
    col->addLayout(row({ addChk(504, u16(u"理学療法士、作業療法士等による訪問指導等の加算"), this) }));
    // The stretch takes the spare height, which keeps the rows together at the top when the frame
    // is taller than its contents.
    col->addStretch();
    showState();
}

// Frame 8 ---------------------------------------------------------------------

VisitBathFrame::VisitBathFrame(QWidget* parent)
    : SlotPanelFrame(parent, 8)
{
    QVBoxLayout* col = otherFrameColumn(this);
    col->addLayout(row({ addOpt(801, u16(u"看護職員1人 ＋ 介護職員2人"), this) }));
    col->addLayout(row({ addOpt(802, u16(u"介護職員3人"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addChk(801, u16(u"部分浴・清拭のみ"), this) }));
    col->addStretch();
    showState();
}

// Frame 9 ---------------------------------------------------------------------

DayCareFrame::DayCareFrame(QWidget* parent)
    : SlotPanelFrame(parent, 9)
{
    QVBoxLayout* col = otherFrameColumn(this);
    col->addLayout(otherFramePairs({ addOpt(901, u16(u"単独型"), this), addOpt(902, u16(u"併設型"), this),
        addOpt(903, u16(u"痴呆専用単独型"), this), addOpt(904, u16(u"痴呆専用併設型"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(otherFramePairs(
        { addOpt(905, u16(u"2時間以上3時間未満"), this), addOpt(906, u16(u"3時間以上4時間未満"), this),
            addOpt(907, u16(u"4時間以上6時間未満"), this), addOpt(908, u16(u"6時間以上8時間未満"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addOpt(909, u16(u"送迎なし"), this), addOpt(910, u16(u"送迎片道"), this),
        addOpt(911, u16(u"送迎往復"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addChk(901, u16(u"機能訓練に対する体制加算"), this) }));
    col->addLayout(row({ addChk(902, u16(u"食事加算"), this) }));
    col->addLayout(row({ addChk(903, u16(u"入浴加算"), this), addChk(904, u16(u"特別入浴加算"), this) }));
    col->addStretch();
    showState();
}

// Frame 10 --------------------------------------------------------------------

ShortStayLifeFrame::ShortStayLifeFrame(QWidget* parent)
    : SlotPanelFrame(parent, 10)
{
    QVBoxLayout* col = otherFrameColumn(this);
    col->addLayout(row({ addOpt(1001, u16(u"単独型"), this), addOpt(1002, u16(u"併設型"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addOpt(1003, u16(u"Ⅰ型"), this), addOpt(1004, u16(u"Ⅱ型"), this),
        addOpt(1005, u16(u"Ⅲ型"), this) }));
    col->addWidget(otherFrameRule(this));
    // Options 1009 and 1010 stand above 1006 to 1008, so the numbers do not follow screen order.
    // They are the controls' identities; move a row without renumbering it.
    col->addLayout(row({ addOpt(1009, u16(u"基準型"), this), addOpt(1010, u16(u"減算型"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addOpt(1006, u16(u"送迎なし"), this), addOpt(1007, u16(u"送迎片道"), this),
        addOpt(1008, u16(u"送迎往復"), this) }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addChk(1001, u16(u"機能訓練体制加算"), this) }));
    col->addLayout(row({ addChk(1002, u16(u"30日超"), this) }));
    col->addStretch();
    showState();
}

// Frame 7 ---------------------------------------------------------------------

HomeHelpFrame::HomeHelpFrame(QWidget* parent)
    : SvcDetailFrame(parent, 7)
{
    QVBoxLayout* col = otherFrameColumn(this);
    col->addLayout(row({ addOpt(701, u16(u"身体介護中心"), this), addOpt(702, u16(u"家事中心"), this),
        addOpt(703, u16(u"複合型"), this) }));
    col->addLayout(row({ addChk(701, u16(u"1.5時間以上家事中心"), this) }));
    col->addWidget(otherFrameRule(this));
    TimeCls = new QComboBox(this);
    TimeCls->setObjectName(QStringLiteral("TimeCls"));
    // The entries line their upper bounds up with blanks, for a fixed-pitch font.
    QFont fixed = TimeCls->font();
    fixed.setFamilies({ report::mapFontFamily(QStringLiteral("ＭＳ ゴシック")) });
    TimeCls->setFont(fixed);
    TimeCls->setMaxVisibleItems(16);
    col->addLayout(row({ frameLabel(u16(u"時間区分"), this), TimeCls }));
    col->addWidget(otherFrameRule(this));
    col->addLayout(row({ addOpt(704, u16(u"3級以外"), this), addOpt(705, u16(u"3級"), this) }));
    col->addLayout(row({ addOpt(706, u16(u"1人"), this), addOpt(707, u16(u"2人"), this) }));
    col->addLayout(row({ addOpt(708, u16(u"通常"), this), addOpt(709, u16(u"早朝"), this),
        addOpt(710, u16(u"夜間"), this), addOpt(711, u16(u"深夜"), this) }));
    col->addStretch();

    // The activated signal comes only from a user's choice, not from setting the index in code, so
    // showState can update the combo without running this handler again.
    connect(TimeCls, &QComboBox::activated, this, [this](int index) {
        ChooseHomeHelpTimeCls(state, index);
        afterClick();
    });
    // This must come last, since showState uses TimeCls and the options and check boxes created
    // above. Called from a constructor, it runs this class's version, even if a derived class
    // overrides it.
    showState();
}

void HomeHelpFrame::optClicked(int index)
{
    ClickHomeHelpOpt(state, index);
}

void HomeHelpFrame::chkClicked(int index, bool ticked)
{
    ClickHomeHelpChk(state, index, ticked);
}

void HomeHelpFrame::clearPanel()
{
    ClearHomeHelp(state);
    showState();
}

// The panel is redrawn whether or not the item could be read, so the widgets match whatever
// GetHomeHelp left in state. The list parameter is unnamed because this frame adds nothing to it.
bool HomeHelpFrame::getItem(const ScheduleItem& item, QStringList&)
{
    const bool read = GetHomeHelp(state, item);
    showState();
    return read;
}

bool HomeHelpFrame::checkPanel()
{
    return ChkHomeHelp(state);
}

// The item is filled from state and not from the widgets, so a control whose change never reached
// state would not be saved.
void HomeHelpFrame::setItem(ScheduleItem& item) const
{
    SetHomeHelp(state, item);
}

void HomeHelpFrame::showState()
{
    showPanelCtls(optSvcDetail, state.opt);
    showPanelCtls(chkSvcDetail, state.chk);
    showPanelCombo(TimeCls, state.timeCls);
}

// Frames 12 and 13 --------------------------------------------------------------

RowTextFrame::RowTextFrame(QWidget* parent, int frame)
    : SvcDetailFrame(parent, frame)
{
    QVBoxLayout* col = otherFrameColumn(this);
    for (int k = 1; k <= 10; ++k) {
        QRadioButton* opt = addOpt(base() + k, {}, this);
        // The same button is also kept under its plain row number, 1 to 10, because showState
        // matches this array with state.opt; the text fields stay keyed by base() + k.
        rowOpts_.add(k, opt);
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("txtSvcDetail_%1").arg(base() + k));
        controls::refuseOutsideCp932(text);
        text->setMaxLength(kRowTextMaxLength);
        txtSvcDetail.add(base() + k, text);
        auto* r = new QHBoxLayout;
        r->setSpacing(4);
        r->addWidget(opt);
        r->addWidget(text, 1);
        col->addLayout(r);
        // The row number is captured by value, as k changes with each pass of the loop. textEdited
        // reports typing but not setText, so a redraw does not count as an edit.
        connect(text, &QLineEdit::textEdited, this, [this, k] { rowEdited(k); });
    }
    if (frame == 13) {
        RegActMst = new QPushButton(u16(u"マスタに登録"), this);
        RegActMst->setObjectName(QStringLiteral("RegActMst"));
        // In a dialog, an auto-default button can be pressed by Enter; turning this off keeps
        // Enter in a text row from starting the registration.
        RegActMst->setAutoDefault(false);
        col->addLayout(row({ RegActMst }));
        connect(RegActMst, &QPushButton::clicked, this, [this] { RegActMst_Click(); });
    }
    col->addStretch();
    showState();
}

// Turns the control number back into a row number: base() + 3 becomes row 3, the numbering that
// the row functions share with rowEdited.
void RowTextFrame::optClicked(int index)
{
    ClickRowTextOpt(state, index - base());
}

void RowTextFrame::rowEdited(int row)
{
    // The typed text goes to state first, and a non-empty answer is shown as a warning. The redraw
    // below then puts state's text back in the field, so what was typed stays only if state holds
    // it. The changed signal is sent last, in either case, when state and widgets agree again.
    const QString message = EditRowText(state, row, txtSvcDetail[base() + row]->text());
    if (!message.isEmpty())
        win::MsgBox(message, win::vbExclamation);
    showState();
    emit changed();
}

void RowTextFrame::RegActMst_Click()
{
    QStringList texts;
    // Every row's text is passed on in row order, blank ones included; nothing is filtered here.
    for (const PanelText& t : state.texts)
        texts << t.text;
    db::ShowingDbFaults([&](db::DbFaults& faults) { return RegActvMaster(texts, faults); });
}

void RowTextFrame::clearPanel()
{
    // The master texts are a convenience: without them the rows start empty.
    QStringList texts;
    try {
        // If loading throws, the assignment does not happen and texts stays empty, so the panel is
        // still cleared and the failure goes only to the log.
        texts = frameNo() == 12 ? LoadOthMaster() : LoadActvMaster();
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "preset texts of frame" << frameNo() << "not read:" << e.what();
    }
    ClearRowTextPanel(state, texts);
    showState();
}

// As in the home help frame, the redraw does not depend on the result, so a failed read also shows
// the current state.
bool RowTextFrame::getItem(const ScheduleItem& item, QStringList&)
{
    const bool read = GetRowTextPanel(state, item);
    showState();
    return read;
}

bool RowTextFrame::checkPanel()
{
    return ChkRowTextPanel(state);
}

void RowTextFrame::setItem(ScheduleItem& item) const
{
    SetRowTextPanel(state, item);
}

void RowTextFrame::showState()
{
    showPanelCtls(rowOpts_, state.opt);
    for (int k = 1; k <= 10; ++k) {
        QLineEdit* text = txtSvcDetail[base() + k];
        // The texts count from 0 while the fields count from base() + 1: row 1 reads texts[0] and
        // row 10 reads texts[9].
        const PanelText& t = state.texts[std::size_t(k - 1)];
        const QSignalBlocker block(text);
        // setText moves the cursor to the end and clears the undo history, even for an equal text.
        // As rowEdited redraws after each keystroke, skipping equal texts lets the user type in
        // the middle of a row.
        if (text->text() != t.text)
            text->setText(t.text);
        text->setEnabled(t.enabled);
    }
}

} // namespace tvn::schedule

#include "moc_OtherSvcFramesUi.cpp"
