/*
 * Builds the editor for one row of f06 and ties each control to a column, leaving the reading and
 * saving of those columns to the frame. Each tab builder also appends its first and last field to
 * tabFirst_ and tabLast_. The event filter uses positions in these lists as tab numbers, so the
 * builders must run in the order of the tabs and each must append exactly one field to both.
 * Through this, focus selects the tab, and Tab and Backtab cross from one tab to the next.
 * Printing needs nothing but the database and the row's key.
 */
#include "documents/Form6.h"

#include "common/WindowUi.h"
#include "documents/rptF6.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::documents {

namespace {
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}
} // namespace

// The head has to exist before layOutFrame takes it, and the four builders must have filled the
// two lists before the filters are installed from them.
Form6::Form6(QWidget* parent)
    : DocumentEditor(QStringLiteral("Form6"), QStringLiteral("訪問看護記録書Ⅰ"), parent)
{
    auto* head = new QWidget(this);
    buildHead(head);
    layOutFrame(head);

    SSTab1->addTab(buildDiseases(), QStringLiteral("ＮＯ．１　傷病名・病状・歴"));
    SSTab1->addTab(buildFamily(), QStringLiteral("ＮＯ．１　家族"));
    SSTab1->addTab(buildRequest(), QStringLiteral("ＮＯ．２　依頼目的・ＡＤＬ"));
    SSTab1->addTab(buildAgencies(), QStringLiteral("関係機関・利用状況"));

    // Date 0 is the birth date in this form; date 1 is the first visit and must not feed the age.
    setAgeSource(imDate1[0]);
    // Each tab's first field shows its tab; Tab at a tab's last field goes on
    // to the next tab's first.
    for (QWidget* w : tabFirst_)
        w->installEventFilter(this);
    // No field is in both lists. Were a page to have a single field, it would still get each event
    // once, since Qt does not install the same filter twice on an object.
    for (QWidget* w : tabLast_)
        w->installEventFilter(this);
    resize(1240, 700);
}

Form6::~Form6() = default;

// The column and the array index are both n, so imText1[36] is column t36. Numbers used by memos
// stay empty in imText1.
controls::ImText* Form6::text(int n, QWidget* parent, int minChars)
{
    controls::ImText* t = newTextField(n, DocumentColumn("t", n), parent, minChars);
    imText1.add(n, t);
    return t;
}

controls::ImTextMulti* Form6::memo(int n, QWidget* parent, int lines)
{
    controls::ImTextMulti* m = newMemoField(n, DocumentColumn("t", n), parent);
    const int lineHeight = m->fontMetrics().lineSpacing();
    // The height follows the number of lines but stops at six, so that long texts do not force the
    // window taller. With a line spacing of 15 pixels, four lines ask for 70 pixels and eight
    // lines for 100, the same as six. Further height comes from the layout's stretch.
    m->setMinimumHeight(lineHeight * std::min(lines, 6) + 10);
    m->setMinimumWidth(m->fontMetrics().horizontalAdvance(QStringLiteral("あ")) * 30);
    imMemo1.add(n, m);
    return m;
}

void Form6::buildHead(QWidget* head)
{
    auto* grid = new QHBoxLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* patient = new QGroupBox(QStringLiteral("患　　者"), head);
    auto* p = new QGridLayout(patient);
    p->addWidget(caption(QStringLiteral("氏名"), patient), 0, 0);
    p->addWidget(text(0, patient, 10), 0, 1);
    p->addWidget(caption(QStringLiteral("性別"), patient), 0, 2);
    auto* sex = new controls::VbComboBox(patient);
    sex->setObjectName(QStringLiteral("Combo1_0"));
    // The blank entry at index 0 leaves the sex open, with 男 at 1 and 女 at 2. Bound by list, the
    // column depends on this order.
    sex->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
    Combo1.add(0, sex);
    bindList(sex, QStringLiteral("b00"));
    p->addWidget(sex, 0, 3);
    p->addWidget(caption(QStringLiteral("生年月日"), patient), 0, 4);
    auto* birth = new controls::ImDate(patient);
    birth->setObjectName(QStringLiteral("imDate1_0"));
    birth->setFormat(QStringLiteral("ggge年mm月dd日"));
    imDate1.add(0, birth);
    bindDate(birth, QStringLiteral("d00"));
    p->addWidget(birth, 0, 5);
    p->addWidget(LabelT, 0, 6);
    p->addWidget(caption(QStringLiteral("住所"), patient), 1, 0);
    p->addWidget(text(1, patient), 1, 1, 1, 3);
    p->addWidget(caption(QStringLiteral("電話番号"), patient), 1, 4);
    p->addWidget(text(2, patient), 1, 5, 1, 2);
    p->setColumnStretch(1, 2);
    p->setColumnStretch(3, 1);
    p->setColumnStretch(5, 2);
    // The patient's box takes three parts of the width and the nurse's box two.
    grid->addWidget(patient, 3);

    auto* nurse = new QGroupBox(QStringLiteral("看護師等"), head);
    auto* n = new QGridLayout(nurse);
    n->addWidget(caption(QStringLiteral("氏名"), nurse), 0, 0);
    n->addWidget(text(3, nurse, 8), 0, 1, 1, 3);
    n->addWidget(caption(QStringLiteral("初回訪問年月日"), nurse), 1, 0);
    auto* first = new controls::ImDate(nurse);
    first->setObjectName(QStringLiteral("imDate1_1"));
    first->setFormat(QStringLiteral("ggge年mm月dd日"));
    imDate1.add(1, first);
    bindDate(first, QStringLiteral("d01"));
    n->addWidget(first, 1, 1, 1, 3);
    // The times continue the date columns: d00 and d01 are the two dates, so imTime1[0] is d02 and
    // imTime1[1] is d03. Index and column number differ by two here.
    for (int i = 0; i < 2; ++i) {
        auto* t = new controls::ImTime(nurse);
        t->setObjectName(QStringLiteral("imTime1_%1").arg(i));
        t->setFormat(QStringLiteral("hh:nn"));
        imTime1.add(i, t);
        bindTime(t, DocumentColumn("d", 2 + i));
    }
    n->addWidget(imTime1[0], 2, 1);
    n->addWidget(caption(QStringLiteral("～"), nurse), 2, 2);
    n->addWidget(imTime1[1], 2, 3);
    grid->addWidget(nurse, 2);
}

QWidget* Form6::buildDiseases()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // One entry places a caption and its text: row is the caption's row, and the text goes into
    // the row below it.
    struct Memo {
        int n;
        const char16_t* label;
        int lines;
        int row;
        int col;
    };
    const Memo memos[] = {
        { 4, u"主たる傷病名", 4, 0, 0 },
        { 5, u"病状・治療状態等", 8, 2, 0 },
        { 6, u"現病歴", 7, 0, 1 },
        { 7, u"既往歴", 7, 2, 1 },
        { 8, u"生活歴", 7, 4, 1 },
    };
    for (const Memo& m : memos) {
        grid->addWidget(
            CaptionWithHint(QString::fromUtf16(m.label), QStringLiteral("(37x%1)").arg(m.lines), page), m.row,
            m.col);
        // Text 5 spans three rows, 3 to 5, so that it ends level with the right column, where text
        // 7 is in row 3, a caption in row 4 and text 8 in row 5. Changing a row in the table means
        // checking this span too.
        grid->addWidget(memo(m.n, page, m.lines), m.row + 1, m.col, m.n == 5 ? 3 : 1, 1);
    }
    // Spare height goes to rows 3 and 5 alone; the texts in row 1 keep the height they ask for.
    grid->setRowStretch(3, 1);
    grid->setRowStretch(5, 1);
    // The first and the last field in reading order, left column before right. This builder runs
    // first, so they become entry 0 of both lists.
    tabFirst_ << imMemo1[4];
    tabLast_ << imMemo1[8];
    return page;
}

QWidget* Form6::buildFamily()
{
    auto* page = new QWidget;
    auto* top = new QVBoxLayout(page);
    auto* family = new QGroupBox(QStringLiteral("家族構成"), page);
    auto* grid = new QGridLayout(family);
    const char16_t* heads[] = { u"氏名", u"年齢", u"続柄", u"職業", u"特記すべき事項" };
    for (int c = 0; c < 5; ++c)
        grid->addWidget(caption(QString::fromUtf16(heads[c]), family), 0, c);
    for (int r = 0; r < 6; ++r) {
        // Each family row uses four text columns in a row. Row 0 has t09 to t12 and row 5 has t29
        // to t32, which ends just before the memo t33. The age is not part of this series and sits
        // in n00 to n05.
        const int first = 9 + r * 4;
        grid->addWidget(text(first, family, 8), r + 1, 0);
        auto* age = new controls::ImNumber(family);
        age->setObjectName(QStringLiteral("imNumber1_%1").arg(r));
        age->setRange(Currency::fromInt(0), Currency::fromInt(999));
        age->setAlignment(Qt::AlignRight);
        age->setFixedWidth(56);
        imNumber1.add(r, age);
        // The label counts rows from 1 while the index counts from 0, so n00 is called row 1.
        bindNumber(age, DocumentColumn("n", r), QStringLiteral("家族構成 %1 行目の年齢").arg(r + 1));
        grid->addWidget(age, r + 1, 1);
        grid->addWidget(text(first + 1, family, 5), r + 1, 2);
        grid->addWidget(text(first + 2, family, 7), r + 1, 3);
        grid->addWidget(text(first + 3, family, 20), r + 1, 4);
    }
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(4, 4);
    top->addWidget(family);
    auto* below = new QGridLayout;
    // Here the number of lines is written twice, once in the hint and once in the call of memo(),
    // and both have to be changed together.
    below->addWidget(CaptionWithHint(QStringLiteral("主な介護者"), QStringLiteral("(37x3)"), page), 0, 0);
    below->addWidget(memo(33, page, 3), 1, 0);
    below->addWidget(CaptionWithHint(QStringLiteral("住環境"), QStringLiteral("(37x4)"), page), 0, 1);
    below->addWidget(memo(34, page, 4), 1, 1);
    top->addLayout(below, 1);
    tabFirst_ << imText1[9];
    tabLast_ << imMemo1[34];
    return page;
}

QWidget* Form6::buildRequest()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(
        CaptionWithHint(QStringLiteral("利用者・家族の依頼目的"), QStringLiteral("(37x6)"), page), 0, 0);
    grid->addWidget(memo(35, page, 6), 1, 0);

    auto* adl = new QGroupBox(QStringLiteral("ＡＤＬの状況"), page);
    auto* a = new QGridLayout(adl);
    // The position in this list decides the column. 食事 is second and so belongs to o20, whereas
    // Form5 has 排泄 in that place, so the two lists are not interchangeable.
    const char16_t* acts[] = { u"移動", u"食事", u"排泄", u"入浴", u"着替", u"整容", u"意思疎通" };
    const char16_t* degrees[] = { u"自立", u"一部介助", u"全面介助", u"その他" };
    for (int d = 0; d < 4; ++d)
        a->addWidget(caption(QString::fromUtf16(degrees[d]), adl), d + 1, 0);
    // Activities run across and degrees down. The button index is g * 4 + d: for 排泄 (g = 2) and
    // その他 (d = 3) it is Option1[11], stored as code 4 in o30. The buttons have no text of their
    // own; the captions at the left and on top name them.
    for (int g = 0; g < 7; ++g) {
        auto* head = caption(QString::fromUtf16(acts[g]), adl);
        head->setAlignment(Qt::AlignCenter);
        a->addWidget(head, 0, g + 1);
        // Each activity's buttons share a parent, so that they exclude each other.
        auto* group = new QWidget(adl);
        auto* col = new QVBoxLayout(group);
        col->setContentsMargins(0, 0, 0, 0);
        QList<controls::VbOptionButton*> buttons;
        for (int d = 0; d < 4; ++d) {
            auto* b = new controls::VbOptionButton(group);
            const int index = g * 4 + d;
            b->setObjectName(QStringLiteral("Option1_%1").arg(index));
            Option1.add(index, b);
            buttons << b;
            col->addWidget(b, 0, Qt::AlignHCenter);
        }
        // The group covers rows 1 to 4, beside the four degree captions. Adding a degree means
        // enlarging this span.
        a->addWidget(group, 1, g + 1, 4, 1);
        bindOptions(DocumentColumn("o", (g + 1) * 10), buttons, { 1, 2, 3, 4 }, 0);
    }
    grid->addWidget(adl, 2, 0, 2, 1);

    auto* doctor = new QGroupBox(QStringLiteral("主治医等"), page);
    auto* d = new QGridLayout(doctor);
    const char16_t* heads[] = { u"氏名", u"医療機関", u"所在地", u"電話番号" };
    // Gives t36 to t39; the next number, 40, is the memo for emergencies below.
    for (int i = 0; i < 4; ++i) {
        d->addWidget(caption(QString::fromUtf16(heads[i]), doctor), i, 0);
        d->addWidget(text(36 + i, doctor, 20), i, 1);
    }
    grid->addWidget(doctor, 0, 1, 2, 1);
    grid->addWidget(
        CaptionWithHint(QStringLiteral("緊急時の連絡方法"), QStringLiteral("(46x8)"), page), 2, 1);
    grid->addWidget(memo(40, page, 8), 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    tabFirst_ << imMemo1[35];
    tabLast_ << imMemo1[40];
    return page;
}

QWidget* Form6::buildAgencies()
{
    auto* page = new QWidget;
    auto* top = new QVBoxLayout(page);
    auto* agencies = new QGroupBox(QStringLiteral("関係機関"), page);
    auto* grid = new QGridLayout(agencies);
    const char16_t* heads[] = { u"連絡先", u"担当者", u"備考" };
    for (int c = 0; c < 3; ++c)
        grid->addWidget(caption(QString::fromUtf16(heads[c]), agencies), 0, c);
    // Three columns per agency: row 3, column 2 gives 41 + 9 + 2 = 52, the last before the memo
    // t53. The contact person in the middle asks for less width than its neighbours.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(text(41 + r * 3 + c, agencies, c == 1 ? 8 : 16), r + 1, c);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 3);
    top->addWidget(agencies);
    top->addWidget(
        CaptionWithHint(QStringLiteral("保険・福祉サービス等の利用状況"), QStringLiteral("(46x6)"), page));
    top->addWidget(memo(53, page, 6), 1);
    tabFirst_ << imText1[41];
    tabLast_ << imMemo1[53];
    return page;
}

std::unique_ptr<DocumentDesign> Form6::createPrintDesign(dao::Database& db)
{
    auto design = std::make_unique<rptF6>();
    // Hands over the key and no screen content, unlike Form5, which adds the care level from its
    // buttons.
    design->PRF06Exec(db, key());
    return design;
}

bool Form6::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::FocusIn) {
        // The position in tabFirst_ is the tab's number; the last fields of the tabs give -1 here
        // and leave the tab as it is.
        const int tab = tabFirst_.indexOf(w);
        if (tab >= 0)
            SSTab1->setCurrentIndex(tab);
    } else if (w && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int last = tabLast_.indexOf(w);
        const int first = tabFirst_.indexOf(w);
        // Plain Tab in imMemo1[8], entry 0 of tabLast_, goes to tab 1 and imText1[9]. On the last
        // tab the bound fails and the key takes its normal course, as does Tab with a modifier.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && last >= 0
            && last + 1 < tabFirst_.size()) {
            // The page is switched first because a field on a hidden page cannot take the focus at
            // once. Returning true keeps the key from also being handled by the field that is
            // left.
            SSTab1->setCurrentIndex(last + 1);
            tabFirst_[last + 1]->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Backtab arrives with Shift held, so modifiers are not tested here. The first tab has no
        // predecessor, hence first > 0. The target is a last field, for which focus alone does not
        // change the tab, so the switch has to be made here.
        if (key->key() == Qt::Key_Backtab && first > 0) {
            SSTab1->setCurrentIndex(first - 1);
            tabLast_[first - 1]->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return DocumentEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_Form6.cpp"
