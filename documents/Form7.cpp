/*
 * Edits a visit report whose two calendars are 31 day lists each, while the row holds their marks
 * as the strings b00 and b01. On opening, ownFill keeps the strings, and ownLoading builds the
 * lists for the row's kind and then puts the marks on them. ownSave goes the other way and turns
 * the lists back into strings. The entries depend on the kind of insurance, and lists_ records
 * which kind the lists hold now, so the translation between list entries and codes is right only
 * while it matches them. Changing the kind keeps the old marks in memory, rebuilds the lists and
 * restores what was kept for the new kind.
 */
#include "documents/Form7.h"

#include "common/DbHelpers.h"
#include "common/WindowUi.h"
#include "documents/DayMarks.h"
#include "documents/DocumentKinds.h"
#include "documents/rptF7.h"
#include "platform/win/MsgBox.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::documents {

using namespace tvn::win;

namespace {
constexpr int kDays = 31;

// Puts CR LF between the lines and none after the last.
QString joinLines(std::initializer_list<const char16_t*> lines)
{
    QStringList out;
    for (const char16_t* l : lines)
        out << QString::fromUtf16(l);
    return out.join(QStringLiteral("\r\n"));
}
} // namespace

Form7::Form7(QWidget* parent)
    : FormTypeEditor(QStringLiteral("Form7"), QStringLiteral("訪問看護報告書"), parent)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 8);
    top->setSpacing(6);
    // Created before buildTop, which takes the button as an argument.
    cmdRecreate = new QPushButton(QStringLiteral("実績再読込"), this);
    cmdRecreate->setObjectName(QStringLiteral("cmdRecreate"));
    cmdRecreate->setAutoDefault(false);
    buildTop(top, cmdRecreate,
        { QStringLiteral("管理者氏名"), QStringLiteral("ステーション名"), QStringLiteral("報告先") }, true);
    track(chkSeisinka);

    SSTab1->addTab(buildDays(), QStringLiteral("訪問日"));
    SSTab1->addTab(buildTexts(), QStringLiteral("経過・内容・状況・特記事項"));
    SSTab1->addTab(buildHygiene(), QStringLiteral("衛生材料・情報提供"));
    top->addWidget(SSTab1, 1);

    setAgeSource(imDate1[0]);
    // The index of the clicked button is compared with lists_, so Option2 and the list kinds have
    // to use the same numbering.
    Option2.connect(&controls::VbOptionButton::click, this, [this](int i) { kindClicked(i); });
    connect(cmdRecreate, &QPushButton::clicked, this, [this] { cmdRecreate_Click(); });
    resize(1240, 680);
}

Form7::~Form7() = default;

QWidget* Form7::buildDays()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* both = new QHBoxLayout;
    // Side c = 0 is the month itself, with Combo1 and date 2; c = 1 is the following month, with
    // Combo2 and date 3.
    for (int c = 0; c < 2; ++c) {
        auto* box = new QGroupBox(page);
        auto* g = new QGridLayout(box);
        g->setHorizontalSpacing(4);
        g->setVerticalSpacing(4);
        auto* month = new QHBoxLayout;
        month->addWidget(new QLabel(c == 0 ? QStringLiteral("訪問日") : QStringLiteral("翌月の訪問日"), box));
        month->addWidget(addDate(2 + c, box));
        // The day lists in a smaller font, set once for all of them.
        auto* days = new QWidget(box);
        days->setFont(ScreenFont(8));
        auto* dayGrid = new QGridLayout(days);
        dayGrid->setContentsMargins(0, 0, 0, 0);
        dayGrid->setHorizontalSpacing(4);
        dayGrid->setVerticalSpacing(4);
        month->addStretch(1);
        g->addLayout(month, 0, 0, 1, 7);
        // List i stands for day i + 1, in rows of seven by number and not by weekday: day 31 is i
        // = 30, in row 4, column 2. There are 31 lists whatever the length of the month. They stay
        // empty until subInitMarkLists fills them.
        for (int i = 0; i < kDays; ++i) {
            auto* list = new controls::VbComboBox(days);
            list->setObjectName(QStringLiteral("%1_%2").arg(c == 0 ? u"Combo1" : u"Combo2").arg(i));
            list->setMinimumContentsLength(6);
            // The closed list is kept narrow so that seven fit side by side; the popup gets its
            // own minimum width so that its entries have more room.
            list->setPopupMinimumWidth(100);
            calendar(c).add(i, list);
            track(list);
            dayGrid->addWidget(list, i / 7, i % 7);
        }
        g->addWidget(days, 1, 0, 1, 7);
        both->addWidget(box);
    }
    v->addLayout(both);
    // Both labels start empty because their text depends on the kind of report; subFormType sets
    // it.
    lblMaruBatuSankaku = new QLabel(page);
    lblMaruBatuSankaku->setObjectName(QStringLiteral("lblMaruBatuSankaku"));
    lblTyuu = new QLabel(page);
    lblTyuu->setObjectName(QStringLiteral("lblTyuu"));
    v->addWidget(lblMaruBatuSankaku);
    v->addWidget(lblTyuu);
    v->addStretch(1);
    Combo1[0]->installEventFilter(this);
    return page;
}

QWidget* Form7::buildTexts()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    struct Text {
        int n;
        int label; // the index of Label1, -1 for a fixed caption
        const char16_t* caption;
        const char16_t* hint;
        int row;
        int col;
    };
    // Texts 6 and 7 have a label index because subFormType rewords their captions; -1 marks the
    // captions that stay as written here.
    const Text texts[] = {
        { 5, -1, u"病状の経過", u"(42x7)", 0, 0 },
        { 6, 19, u"看護・リハビリテーションの内容", u"(42x9)", 0, 1 },
        { 7, 3, u"家庭での介護の状況", u"(42x8)", 2, 0 },
        { 8, -1, u"特記すべき事項", u"(48x5)", 2, 1 },
    };
    for (const Text& t : texts) {
        QWidget* caption = CaptionWithHint(QString::fromUtf16(t.caption), QString::fromUtf16(t.hint), page);
        if (t.label >= 0) {
            // Takes the first QLabel inside the caption widget as the one to reword. This counts
            // on the caption coming before the hint there.
            auto* l = caption->findChild<QLabel*>();
            l->setObjectName(QStringLiteral("Label1_%1").arg(t.label));
            Label1.add(t.label, l);
        }
        g->addWidget(caption, t.row, t.col);
        g->addWidget(addMemo(t.n, page), t.row + 1, t.col);
    }
    imMemo1[5]->installEventFilter(this);
    return page;
}

QWidget* Form7::buildHygiene()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* use = new QGroupBox(QStringLiteral("衛生材料等の使用量および使用状況"), page);
    auto* u = new QGridLayout(use);
    const char16_t* useCaptions[] = { u"衛生材料等の名称", u"使用及び交換頻度", u"使用量" };
    const char16_t* useHints[] = { u"(36x2)", u"(36x2)", u"(42x2)" };
    for (int i = 0; i < 3; ++i) {
        u->addWidget(
            CaptionWithHint(QString::fromUtf16(useCaptions[i]), QString::fromUtf16(useHints[i]), use), 0, i);
        u->addWidget(addMemo(9 + i, use), 1, i);
    }
    v->addWidget(use, 1);

    auto* change = new QGroupBox(QStringLiteral("衛生材料等の種類・量の変更"), page);
    auto* c = new QGridLayout(change);
    // Must come before the binding below, which needs both buttons of optEiseiZairyoHenko1. Their
    // indexes 1 and 2 are also the codes kept in o20.
    QWidget* need
        = addHygieneNeed(QStringLiteral("衛生材料等（種類・サイズ・必要量等）の変更の必要性"), change);
    bindOptions(QStringLiteral("o20"), { optEiseiZairyoHenko1[1], optEiseiZairyoHenko1[2] }, { 1, 2 }, 0);
    c->addWidget(need, 0, 0);
    c->addWidget(CaptionWithHint(QStringLiteral("変更内容"), QStringLiteral("(42x4)"), change), 1, 0);
    c->addWidget(addMemo(12, change), 2, 0);
    v->addWidget(change, 1);

    // The authors (long-term care) and the information provision (medical)
    // share one place.
    auto* people = new QWidget(page);
    auto* g = new QGridLayout(people);
    g->setContentsMargins(0, 0, 0, 0);
    // The authors go into the same grid rows as the information fields below. The overlap does not
    // show because subShowAuthors hides one set whenever it shows the other.
    addAuthors(g, 0, 14, 16);
    const char16_t* infoHeads[] = { u"情報提供", u"訪問看護情報提供療養費に係る情報提供先", u"情報提供日" };
    for (int i = 0; i < 3; ++i) {
        auto* j = new QLabel(QString::fromUtf16(infoHeads[i]), people);
        j->setObjectName(QStringLiteral("lblJouhouTeikyou_%1").arg(i));
        lblJouhouTeikyou.add(i, j);
    }
    g->addWidget(lblJouhouTeikyou[0], 0, 0);
    g->addWidget(lblJouhouTeikyou[1], 1, 0, 1, 1);
    g->addWidget(addText(13, people), 1, 1, 1, 2);
    g->addWidget(lblJouhouTeikyou[2], 2, 0);
    g->addWidget(addDate(4, people), 2, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 2);
    v->addWidget(people);
    return page;
}

// Reads the lists as they stand on screen, one code per day in day order, with 0 for a blank day.
// The codes are right only while lists_ matches the entries shown.
QString Form7::dayMarks(int c) const
{
    QList<int> codes;
    for (int i = 0; i < kDays; ++i) {
        const controls::VbComboBox* list = c == 0 ? Combo1[i] : Combo2[i];
        codes << entryCode(list->listIndex());
    }
    return DayMarkString(codes);
}

void Form7::subInitMarkLists()
{
    // Set before the lists are filled, since entryCode and entryIndex pick their offset by it.
    lists_ = listKind();
    const DayMarkList& list = DayMarkListOf(lists_ == 1);
    for (int c = 0; c < 2; ++c)
        subFillMarkCombos(c, list.marks, list.offset);
}

void Form7::subFillMarkCombos(int c, const QStringList& marks, int offset)
{
    // Entry k of a day's list is the mark of code k + offset (0 the blank
    // entry).
    Q_UNUSED(offset);
    for (int i = 0; i < kDays; ++i) {
        controls::VbComboBox* list = calendar(c)[i];
        // Entry 0 is the blank one but still carries the day's number; the marks follow from entry
        // 1.
        QStringList entries { BlankDayEntry(i + 1) };
        for (const QString& mark : marks)
            entries << MarkDayEntry(i + 1, mark);
        // Clearing and refilling would otherwise send change signals, as if the user had edited
        // the day.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItems(entries);
        // Each day is back to blank after this, so marks worth keeping have to be read out before
        // the lists are refilled.
        list->setListIndex(0);
    }
}

int Form7::entryCode(int index) const
{
    // With an offset of 3, entry 2 is code 5. The blank entry and a list with no selection both
    // give 0, without the offset.
    return index <= 0 ? 0 : index + DayMarkListOf(lists_ == 1).offset;
}

int Form7::entryIndex(int code) const
{
    const DayMarkList& list = DayMarkListOf(lists_ == 1);
    // The reverse of entryCode: with an offset of 3 and five marks, code 5 is entry 2, while code
    // 9 would be entry 6 and gives -1. The upper bound includes the size because entry 0 is the
    // blank and the marks fill 1 to size.
    const int index = code == 0 ? 0 : code - list.offset;
    return index >= 0 && index <= int(list.marks.size()) ? index : -1;
}

void Form7::subSetMarks()
{
    const QString marks[] = { b00_, b01_ };
    // A string shorter than 31 leaves the later days blank, and characters past 31 are ignored. A
    // mark without a code or without an entry in this kind's list is skipped, so its day stays
    // blank.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kDays && i < marks[c].size(); ++i) {
            const int code = DayMarkEntryCode(marks[c][i], lists_ == 1);
            if (code < 0)
                continue;
            const int entry = entryIndex(code);
            if (entry >= 0)
                calendar(c)[i]->setListIndex(entry);
        }
}

void Form7::subKeepMarks(int kind)
{
    // Has to run before the lists change to another kind, because dayMarks translates with the
    // current lists_.
    markMemory_[kind][0] = dayMarks(0);
    markMemory_[kind][1] = dayMarks(1);
}

void Form7::subRestoreMarks(int kind)
{
    // Expects freshly built lists for this kind. An empty memory runs no step, which leaves the
    // days blank.
    for (int c = 0; c < 2; ++c) {
        const QString& marks = markMemory_[kind][c];
        for (int i = 0; i < kDays && i < marks.size(); ++i) {
            const int code = DecodeB62Digit(QString(marks[i]));
            // The lists already show the blank entry, so a zero needs no setting.
            if (code == 0)
                continue;
            const int entry = entryIndex(code);
            if (entry >= 0)
                calendar(c)[i]->setListIndex(entry);
        }
    }
}

// The insurance chosen: the calendars' marks are remembered for the kind
// left, the lists are built for the new kind and show what was remembered
// for it (nothing before the first switch away from it). Choosing the
// kind the lists already hold changes nothing.
void Form7::kindClicked(int index)
{
    // The lists stay as they are, but the captions and visible fields are still brought in line
    // with the form type.
    if (index == lists_) {
        subFormType();
        return;
    }
    markChanged();
    // The marks are read while lists_ still names the old kind; subInitMarkLists then changes it.
    // Going from 0 to 1 fills markMemory_[0] and reads markMemory_[1], and going back shows the
    // first marks again.
    subKeepMarks(lists_);
    subFormType();
    subInitMarkLists();
    subRestoreMarks(index);
}

void Form7::subFormType()
{
    const QString formType = fncGetFormType();
    // Types "1" and "3" share the long-term care layout, "2" has its own wording, and any other
    // value takes the last branch. Each branch sets both changing captions, so nothing remains
    // from the type shown before.
    const bool kaigo = formType == u"1" || formType == u"3";
    Option1[0]->setVisible(!kaigo);
    if (kaigo) {
        lblMaruBatuSankaku->setText(
            joinLines({ u"　訪問日を○で囲むこと。理学療法士、作業療法士又は言語聴覚士による",
                u"　訪問看護を実施した場合は◇、特別訪問看護指示書に基づく訪問看護を",
                u"　実施した日は△で囲むこと。緊急時訪問を行った場合は×印とすること。",
                u"　なお、右表は訪問日が２月にわたる場合使用すること。" }));
        Label1[19]->setText(QStringLiteral("看護・リハビリテーションの内容"));
        Label1[3]->setText(QStringLiteral("家庭での介護の状況"));
    } else if (formType == u"2") {
        lblMaruBatuSankaku->setText(joinLines(
            { u"　訪問日を○で囲むこと。特別訪問看護指示書に基づく訪問看護を実施した場合は△で囲むこと。",
                u"　１日に２回以上訪問した日は◎で、長時間訪問看護加算を算定した日を□で囲むこと。",
                u"　なお、右表は訪問日が２月にわたる場合使用すること。" }));
        Label1[19]->setText(QStringLiteral("看護・リハビリテーションの内容"));
        Label1[3]->setText(QStringLiteral("家庭での療養・介護の状況"));
    } else {
        lblMaruBatuSankaku->setText(joinLines(
            { u"　訪問日を○で囲むこと。精神科特別訪問看護指示書に基づく訪問看護を実施した日は△で囲むこと。",
                u"　１日に２回以上訪問した日は◎で、長時間訪問看護加算を算定した日を□で囲むこと。",
                u"　30分未満の訪問看護を実施した日はレ印をつけること。",
                u"　なお、右表は訪問日が２月にわたる場合使用すること。" }));
        Label1[19]->setText(QStringLiteral("看護の内容"));
        Label1[3]->setText(QStringLiteral("家族等との関係"));
    }
    subShowAuthors(kaigo);
    lblTyuu->setText(joinLines({ u"　カレンダーには毎回確定された実績のデータが反映されます。",
        u"　カレンダー上の編集結果は保存されません。" }));
    hideTransitionalLevel();
}

void Form7::subShowAuthors(bool visible)
{
    // showAuthors handles the inherited part, while the two text fields and the information fields
    // are switched here. The labels and fields for information show exactly when the authors do
    // not.
    showAuthors(visible);
    imText1[14]->setVisible(visible);
    imText1[16]->setVisible(visible);
    for (int i = 0; i < 3; ++i)
        lblJouhouTeikyou[i]->setVisible(!visible);
    imText1[13]->setVisible(!visible);
    imDate1[4]->setVisible(!visible);
}

void Form7::ownFill(const DocumentRow& row)
{
    fillFormType(row);
    fillProfessions(row, QStringLiteral("t15"), QStringLiteral("t17"));
    // Just kept for now: the marks cannot be placed until ownLoading has built the lists for the
    // row's kind.
    b00_ = row.value(QStringLiteral("b00")).toString();
    b01_ = row.value(QStringLiteral("b01")).toString();
}

void Form7::ownSave(DocumentValues& values)
{
    // The marks are taken from the lists, not from b00_ and b01_, which still hold what was read.
    values.append({ QStringLiteral("form_type"), fncGetFormType() });
    values.append({ QStringLiteral("b00"), dayMarks(0) });
    values.append({ QStringLiteral("b01"), dayMarks(1) });
    saveProfessions(values, QStringLiteral("t15"), QStringLiteral("t17"));
}

void Form7::ownClear()
{
    for (int i = 0; i < 2; ++i)
        Option2[i]->setValue(false);
    chkSeisinka->setValue(0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kDays; ++i)
            calendar(c)[i]->setListIndex(0);
    // Without this, ownLoading would put the marks of the previous row on the emptied calendars
    // when no new row was filled in.
    b00_.clear();
    b01_.clear();
}

// After the row is read: the day lists of its kind with its marks; what was
// remembered of another row's marks is forgotten.
void Form7::ownLoading()
{
    for (auto& kind : markMemory_)
        for (QString& marks : kind)
            marks.clear();
    // The lists must hold the entries of the right kind before marks are placed; filling them
    // afterwards would blank every day again.
    subInitMarkLists();
    subSetMarks();
}

// 実績再読込: the month's row is prepared again from the results and
// replaces the open one, which goes unless it was kept. Unsaved edits are
// given up only when the user says so.
void Form7::cmdRecreate_Click()
{
    // An enabled comCom[1] is taken as the sign of unsaved edits; without them no question is
    // asked. The second button is the default, so pressing Enter at once answers No and keeps the
    // edits.
    if (comCom[1]->isEnabled()
        && MsgBox(
               QStringLiteral("保存されていない変更があります。\r\n変更を破棄して実績を読み込み直しますか？"),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("メッセージ"))
            != vbYes)
        return;
    const QString formType = Option2[0]->value() ? QStringLiteral("1")
        : Option2[1]->value()                    ? QStringLiteral("2")
                                                 : QString();
    // With no remakeRow callback set, the command ends here and the open row stays.
    if (!remakeRow)
        return;
    // The psychiatric flag travels separately and counts only with a chosen type: Option2[1] with
    // the box ticked gives "2" and true, and with neither option chosen the call gets an empty
    // type and false.
    const qint32 newKey = remakeRow(formType, !formType.isEmpty() && chkSeisinka->value() == 1);
    // A negative key means that no new row was made, so the open one is neither replaced nor
    // reloaded.
    if (newKey < 0)
        return;
    replaceRow(newKey);
    reloadRow();
}

std::unique_ptr<DocumentDesign> Form7::createPrintDesign(dao::Database& db)
{
    const QString formType = fncGetFormType();
    std::unique_ptr<rptF7Design> design;
    // The same split as in subFormType: "1" and "3" print the long-term care design, and the rest
    // share the medical one. The type is passed on as well, so the design can tell them apart.
    if (formType == u"1" || formType == u"3")
        design = std::make_unique<rptF7KaigoH3004>();
    else
        design = std::make_unique<rptF7IryouH3004>();
    design->PRF07Exec(db, key(), formType);
    return design;
}

bool Form7::eventFilter(QObject* watched, QEvent* event)
{
    // Just the first day list and text 5 have this filter. Their tab comes forward on focus, and
    // the event still goes on to the base class.
    if (event->type() == QEvent::FocusIn) {
        if (watched == imMemo1[5])
            SSTab1->setCurrentIndex(1);
        else if (watched == Combo1[0])
            SSTab1->setCurrentIndex(0);
    }
    return FormTypeEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_Form7.cpp"
