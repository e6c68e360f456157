/*
 * Builds the panel for rented tools and ties its widgets to the ToolPanelState in state, which
 * holds the real data. Typed text goes straight into state, and clicks call the panel functions on
 * it before afterClick. showState carries state back to the widgets, so code that changes state
 * directly must call it afterwards. The surrounding screen goes through the overrides:
 * providerChosen empties and enables the panel, getItem loads an item, and checkPanel and setItem
 * work on the listed rows alone.
 */
#include "schedule/ToolRentalFrameUi.h"

#include "platform/controls/ImText.h"
#include "platform/win/MsgBox.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/SvcFramePartsUi.h"
#include "schedule/frmViewToolDetail.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvn::schedule {

using namespace frameui;

namespace {
QLabel* toolLabel(const char16_t* text, const char* name, QWidget* parent)
{
    QLabel* l = frameLabel(u16(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* toolText(const char* name, QWidget* parent)
{
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    controls::refuseOutsideCp932(t);
    return t;
}

QPushButton* toolButton(const char16_t* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(u16(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // In a dialog, Qt would otherwise let Enter in a text field press this button.
    b->setAutoDefault(false);
    return b;
}

// The text the input method hands over, as typed into 摘要 key by key.
QString summaryKeys(const QString& typed)
{
    QString out;
    // SummaryKey returns a null character for "：", which is dropped here: "ab：c" becomes "ABC".
    for (QChar c : typed)
        if (const QChar key = SummaryKey(c); !key.isNull())
            out += key;
    return out;
}
}

ToolRentalFrame::ToolRentalFrame(QWidget* parent, std::function<bool()> officeChosen)
    : SvcDetailFrame(parent, 11)
    , officeChosen_(std::move(officeChosen))
{
    ToolMstLabel = toolLabel(u"用具", "ToolMstLabel", this);
    ToolMst = new QComboBox(this);
    ToolMst->setObjectName(QStringLiteral("ToolMst"));
    PointNumLabel = toolLabel(u"単位数", "PointNumLabel", this);
    PointNum = toolText("PointNum", this);
    SpPointNumLabel = toolLabel(u"特地加算", "SpPointNumLabel", this);
    SpPointNum = toolText("SpPointNum", this);
    SummaryLabel = toolLabel(u"摘要", "SummaryLabel", this);
    Summary = toolText("Summary", this);
    AddTool = toolButton(u"設定", "AddTool", this);
    DelTool = toolButton(u"削除", "DelTool", this);
    ViewToolDetail = toolButton(u"表示", "ViewToolDetail", this);
    ListLabel = toolLabel(u"用具リスト", "ListLabel", this);
    ToolList = makeToolLines(
        QStringLiteral("ToolList"), { u16(u"用具"), u16(u"単位数"), u16(u"特地加算"), u16(u"摘要") }, this);
    ToolList->header()->resizeSection(0, 112);
    ToolList->header()->resizeSection(1, 52);
    ToolList->header()->resizeSection(2, 60);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->addWidget(ToolMstLabel, 0, 0);
    fields->addWidget(ToolMst, 0, 1, 1, 3);
    fields->addWidget(PointNumLabel, 1, 0);
    fields->addWidget(PointNum, 1, 1);
    fields->addWidget(SpPointNumLabel, 1, 2);
    fields->addWidget(SpPointNum, 1, 3);
    fields->addWidget(SummaryLabel, 2, 0);
    fields->addWidget(Summary, 2, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    col->addLayout(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : { AddTool, DelTool, ViewToolDetail })
        buttons->addWidget(b);
    col->addLayout(buttons);
    col->addWidget(ListLabel);
    col->addWidget(ToolList, 1);

    // activated fires only for a choice by the user, not when showState sets the index; otherwise
    // a redraw would run ChooseToolKind and empty the texts.
    connect(ToolMst, &QComboBox::activated, this, [this](int index) {
        ChooseToolKind(state, index);
        afterClick();
    });
    // Pairs each box with its field in state. textChanged also fires for text set by code, so
    // state follows the box in both cases, and AddTool can read state alone.
    for (auto [box, text] : { std::pair { PointNum, &ToolPanelState::pointNum },
             { SpPointNum, &ToolPanelState::spPointNum }, { Summary, &ToolPanelState::summary } })
        connect(box, &QLineEdit::textChanged, this,
            [this, t = text](const QString& typed) { (state.*t).text = typed; });
    // The filter sees key and input method events before the box does.
    Summary->installEventFilter(this);
    connect(AddTool, &QPushButton::clicked, this, [this] { AddTool_Click(); });
    connect(DelTool, &QPushButton::clicked, this, [this] {
        // The schedule:: prefix is needed because the button member DelTool hides the function of
        // the same name; AddTool has the same clash.
        schedule::DelTool(state);
        afterClick();
    });
    connect(ViewToolDetail, &QPushButton::clicked, this, [this] { ViewToolDetail_Click(); });
    // A click on the line already selected changes no selection, yet should bring its texts back
    // into the fields; itemSelectionChanged covers moves by keyboard. One click may trigger both,
    // which is harmless because choosing the same row again gives the same state.
    connect(ToolList, &QTreeWidget::itemClicked, this, [this] { ToolList_Click(); });
    connect(ToolList, &QTreeWidget::itemSelectionChanged, this, [this] { ToolList_Click(); });
    showState();
}

void ToolRentalFrame::AddTool_Click()
{
    // An empty string means the line was added. On a refusal state is unchanged, so the user can
    // correct the entry.
    const QString refused = schedule::AddTool(state);
    if (!refused.isEmpty())
        win::MsgBox(refused, win::vbExclamation);
    afterClick();
}

void ToolRentalFrame::ToolList_Click()
{
    const int row = ToolList->indexOfTopLevelItem(ToolList->currentItem());
    // No current item gives row -1, which ends the test before the pointer is used. A current item
    // that is no longer selected is ignored as well, since clearing a selection also raises the
    // signal.
    if (row < 0 || !ToolList->currentItem()->isSelected())
        return;
    ChooseToolRow(state, row);
    afterClick();
}

void ToolRentalFrame::ViewToolDetail_Click()
{
    // An unset callback counts as no office chosen.
    if (!officeChosen_ || !officeChosen_()) {
        win::MsgBox(kChooseProviderFirst, win::vbExclamation);
        return;
    }
    frmViewToolDetail view(state.rows, window());
    view.exec();
}

bool ToolRentalFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Typed characters reach 摘要 in upper case; "：" is not taken.
    if (watched == Summary && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Control keys and shortcuts carry no single printable character and pass on untouched.
        if (typed.size() == 1 && typed.front().isPrint()) {
            const QString key = summaryKeys(typed);
            // A character that needs no change is left to the box. For "a" the filter inserts "A"
            // itself and returns true, so the original key is not entered too; for "：" the
            // inserted text is empty.
            if (key == typed)
                return false;
            Summary->insert(key);
            return true;
        }
    } else if (watched == Summary && event->type() == QEvent::InputMethod) {
        auto* ime = static_cast<QInputMethodEvent*>(event);
        // An input method can commit several characters at once, so the whole string is converted
        // inside the event, keeping its replacement range. The event then goes on to the box.
        const QString keys = summaryKeys(ime->commitString());
        if (keys != ime->commitString())
            ime->setCommitString(keys, ime->replacementStart(), ime->replacementLength());
    }
    return SvcDetailFrame::eventFilter(watched, event);
}

void ToolRentalFrame::clearPanel()
{
    ClearToolRental(state);
    showState();
}

void ToolRentalFrame::providerChosen(const QString& pvdNo)
{
    // This also empties the list, so an item must be loaded with getItem after the office is set,
    // or its rows are lost.
    EnableToolPanel(
        state, db::ShowingDbFaults([&](db::DbFaults& faults) { return GetPvdSpAreaFlg(pvdNo, faults); }));
    showState();
}

bool ToolRentalFrame::getItem(const ScheduleItem& item, QStringList&)
{
    // Leaves the enabled flags alone; those come from providerChosen and clearPanel.
    const bool read = GetToolRental(state, item);
    showState();
    return read;
}

bool ToolRentalFrame::checkPanel()
{
    // Text still in the entry fields does not count until 設定 has put it in the list.
    return ChkToolRental(state);
}

void ToolRentalFrame::setItem(ScheduleItem& item) const
{
    SetToolRental(state, item);
}

void ToolRentalFrame::showState()
{
    showPanelCombo(ToolMst, state.toolMst);
    ToolMst->setEnabled(state.enabled && state.toolMst.enabled);
    for (QWidget* w : std::initializer_list<QWidget*> {
             ToolMstLabel, PointNumLabel, SummaryLabel, AddTool, DelTool, ViewToolDetail, ListLabel })
        w->setEnabled(state.enabled);
    // 特地加算 follows its own flag, which resetToolPanel sets along with the general one, so the
    // field can stay disabled in a usable panel.
    SpPointNumLabel->setEnabled(state.spPointNum.enabled);
    showPanelText(PointNum, state.pointNum, state.enabled);
    showPanelText(SpPointNum, state.spPointNum);
    showPanelText(Summary, state.summary, state.enabled);

    // Without the blocker, refilling the list or setting its current line would call
    // ToolList_Click, which would overwrite the entry fields with the stored row in the middle of
    // the redraw.
    const QSignalBlocker block(ToolList);
    showToolLines(ToolList, state.rows);
    // With -1 or a row past the end, no line is shown as selected.
    if (state.selected >= 0 && state.selected < ToolList->topLevelItemCount())
        ToolList->setCurrentItem(ToolList->topLevelItem(state.selected));
    else
        ToolList->clearSelection();
}

} // namespace tvn::schedule

#include "moc_ToolRentalFrameUi.cpp"
