/*
 * Builds the editor for one f04b row on top of DocumentEditor and adds what the frame's column
 * bindings do not cover. Most fields are bound to a column as they are made. The visit days and
 * the check boxes are not: the days are kept as comma lists in two hidden text fields, the boxes
 * as characters of c10. A load needs ownClear before the controls are filled and ownLoading after
 * it, with filling_ holding back the dependent controls in between. Later, clicks lead to
 * subSetDependentControls, and leaving a field leads to eventFilter, which rebuilds the day lists
 * and copies the doctor's name.
 */
#include "documents/Form4b.h"

#include "common/WindowUi.h"
#include "documents/rptF4b.h"
#include "platform/types/Value.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tvn::documents {

namespace {
// The option groups whose sub-options follow one of their buttons: the
// group, the button (code) that enables the sub-options, the sub-group.
struct SubOptions {
    int group;
    int code;
    int sub;
};
// { 10, 1, 11 } reads: the first button of group 10 opens group 11. Codes count from 1, so the
// button's place in its list is the code less 1.
const SubOptions kSubOptions[] = { { 4, 2, 5 }, { 7, 2, 8 }, { 10, 1, 11 } };

// The headings of the tab controls: the chosen tab's colour, the others'
// (VB's &HFF8080 and &HFFC0C0 for the outer tabs, &HFF80FF and &HFFC0FF for
// the inner ones, as RGB).
QString tabStyle(const char* chosen, const char* other)
{
    return QStringLiteral("QTabBar::tab { background: %2; padding: 4px 12px; } "
                          "QTabBar::tab:selected { background: %1; font-weight: bold; }")
        .arg(QLatin1String(chosen), QLatin1String(other));
}
} // namespace

Form4b::Form4b(QWidget* parent)
    : DocumentEditor(QStringLiteral("Form4b"), QStringLiteral("在宅療養生活のポイント"), parent)
{
    // options() indexes Option by n - 1 without growing it, so the eleven lists must exist before
    // the first page is built.
    for (int n = 1; n <= 11; ++n)
        Option << QList<controls::VbOptionButton*>();
    layOutFrame(buildHead());

    SSTab1->addTab(buildPatientSheet(), QStringLiteral("在宅療養生活のポイント"));
    SSTab1->addTab(buildCareManagerSheet(), QStringLiteral("居宅療養管理指導書"));
    SSTab1->tabBar()->setStyleSheet(tabStyle("#8080ff", "#c0c0ff"));
    // SSTab2 is null until buildCareManagerSheet has made it, so this has to follow the second
    // addTab.
    SSTab2->tabBar()->setStyleSheet(tabStyle("#ff80ff", "#ffc0ff"));
    // The guidance document shows no age.
    LabelT->hide();

    // The filters go on last, once the pages have filled dayFields_, imText1 and the option
    // groups. Qt keeps one entry for the same filter on a widget, so installing it again does not
    // make the handler run twice.
    for (QWidget* w : dayFields_)
        w->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*> { imText1[2], imText1[5], imText1[7] })
        w->installEventFilter(this);
    for (int n : { 4, 9 })
        for (controls::VbOptionButton* b : group(n))
            b->installEventFilter(this);
    resize(1250, 680);
}

Form4b::~Form4b() = default;

controls::ImText* Form4b::text(int n, const QString& column, QWidget* parent, int minChars)
{
    controls::ImText* t = newTextField(n, column, parent, minChars);
    imText1.add(n, t);
    return t;
}

controls::ImTextMulti* Form4b::memo(int n, const QString& column, QWidget* parent, int minChars, int lines)
{
    controls::ImTextMulti* m = newMemoField(n, column, parent);
    // Sized by the font: minChars widths of a full-width character and lines line heights, plus 16
    // and 10 pixels.
    m->setMinimumWidth(m->fontMetrics().horizontalAdvance(QStringLiteral("あ")) * minChars + 16);
    m->setMinimumHeight(m->fontMetrics().lineSpacing() * lines + 10);
    imMemo1.add(n, m);
    return m;
}

// Makes a number field from 0 to max but ties it to no column. The caller must bind it or, as for
// the visit days, track it and carry its value into the row by other means.
controls::ImNumber* Form4b::number(int n, QWidget* parent, int max, int decimals)
{
    auto* f = new controls::ImNumber(parent);
    f->setObjectName(QStringLiteral("imNumber1_%1").arg(n));
    f->setDecimals(decimals);
    f->setRange(Currency::fromInt(0), Currency::fromInt(max));
    f->setAlignment(Qt::AlignRight);
    f->setFixedWidth(decimals > 0 ? 60 : 44);
    imNumber1.add(n, f);
    return f;
}

// n gives both the place in Option and the column: n * 10 padded to three digits makes group 1
// o010 and group 11 o110. Buttons get the codes 1, 2, ... in caption order, so reordering captions
// changes what stored codes mean.
QWidget* Form4b::options(int n, const QStringList& captions, QWidget* parent, bool vertical)
{
    auto* w = new QWidget(parent);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    QList<int> codes;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new controls::VbOptionButton(captions[i], w);
        b->setObjectName(QStringLiteral("Option_o%1_%2").arg(n * 10, 3, 10, QLatin1Char('0')).arg(i + 1));
        Option[n - 1] << b;
        codes << i + 1;
        if (vertical)
            grid->addWidget(b, i, 0);
        else
            grid->addWidget(b, 0, i);
        connect(b, &controls::VbOptionButton::click, this, [this] { subSetDependentControls(); });
    }
    // Vertical groups stretch column 1, where the care manager's sheet puts the side fields;
    // horizontal ones stretch the empty column after the last button, which keeps the buttons to
    // the left.
    if (vertical)
        grid->setColumnStretch(1, 1);
    else
        grid->setColumnStretch(captions.size(), 1);
    bindOptions(QStringLiteral("o%1").arg(n * 10, 3, 10, QLatin1Char('0')), Option[n - 1], codes, 0);
    return w;
}

QPushButton* Form4b::clearButton(int sub, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("クリア"), parent);
    b->setObjectName(QStringLiteral("cmdClear_o%1").arg(sub * 10, 3, 10, QLatin1Char('0')));
    b->setAutoDefault(false);
    cmdClear << b;
    // The group is looked up at the click, not here: the arguments of withSub may be evaluated in
    // any order, so this button can exist before the buttons of group sub.
    connect(b, &QPushButton::clicked, this, [this, sub] {
        bool wasOn = false;
        for (controls::VbOptionButton* o : group(sub)) {
            // Read before the button goes off, so that clearing a group without a choice does not
            // mark the row as changed here.
            wasOn = wasOn || o->value();
            o->setValue(false);
        }
        if (wasOn)
            markChanged();
    });
    return b;
}

QWidget* Form4b::buildHead()
{
    auto* head = new QWidget(this);
    auto* grid = new QGridLayout(head);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    // The head's dates take 0 to 2 of imDate1; the two sheets add 3 and 4 themselves. The width is
    // measured on a date with two-digit year, month and day.
    const auto dateField = [&](int n, const char* column) {
        auto* d = new controls::ImDate(head);
        d->setObjectName(QStringLiteral("imDate1_%1").arg(n));
        d->setFormat(QStringLiteral("ggge年mm月dd日"));
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("令和10年10月10日")) + 24);
        imDate1.add(n, d);
        bindDate(d, QString::fromLatin1(column));
        return d;
    };

    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("利用者"), head));
    first->addWidget(text(0, QStringLiteral("t08"), head, 10), 2);
    first->addSpacing(8);
    first->addWidget(new QLabel(QStringLiteral("性別"), head));
    auto* sex = new controls::VbComboBox(head);
    sex->setObjectName(QStringLiteral("Combo1_1"));
    sex->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
    Combo1.add(1, sex);
    bindList(sex, QStringLiteral("b00"));
    first->addWidget(sex);
    first->addSpacing(8);
    first->addWidget(new QLabel(QStringLiteral("生年月日"), head));
    first->addWidget(dateField(0, "d02"));
    grid->addLayout(first, 0, 0, 1, 2);

    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("主傷病名"), head));
    second->addWidget(text(1, QStringLiteral("t09"), head, 20), 2);
    second->addSpacing(8);
    second->addWidget(new QLabel(QStringLiteral("発症年月日"), head));
    second->addWidget(dateField(1, "d03"));
    grid->addLayout(second, 1, 0, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("要介護認定"), head), 2, 0);
    auto* care = new QHBoxLayout;
    care->addWidget(options(1,
        { QStringLiteral("要支援"), QStringLiteral("要介護１"), QStringLiteral("２"), QStringLiteral("３"),
            QStringLiteral("４"), QStringLiteral("５") },
        head));
    care->addSpacing(16);
    care->addWidget(new QLabel(QStringLiteral("認定期間"), head));
    care->addWidget(dateField(2, "d04"));
    care->addWidget(new QLabel(QStringLiteral("まで"), head));
    care->addStretch(1);
    grid->addLayout(care, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("障害老人日常生活自立度"), head), 3, 0);
    grid->addWidget(options(2,
                        { QStringLiteral("正常"), QStringLiteral("Ｊ１"), QStringLiteral("Ｊ２"),
                            QStringLiteral("Ａ１"), QStringLiteral("Ａ２"), QStringLiteral("Ｂ１"),
                            QStringLiteral("Ｂ２"), QStringLiteral("Ｃ１"), QStringLiteral("Ｃ２") },
                        head),
        3, 1);
    grid->addWidget(new QLabel(QStringLiteral("痴呆性老人日常生活自立度"), head), 4, 0);
    grid->addWidget(
        options(3,
            { QStringLiteral("正常"), QStringLiteral("Ⅰ"), QStringLiteral("Ⅱａ"), QStringLiteral("Ⅱｂ"),
                QStringLiteral("Ⅲａ"), QStringLiteral("Ⅲｂ"), QStringLiteral("Ⅳ"), QStringLiteral("Ｍ") },
            head),
        4, 1);
    grid->setColumnStretch(1, 1);

    // The hidden fields: the day lists and a number without a meaning.
    text(18, QStringLiteral("t01"), head)->hide();
    // Both lists are bound like visible fields, so t01 and t19 load and save with the row;
    // subSetVisitDays and rebuildDayLists carry them to and from the number fields the user sees.
    text(19, QStringLiteral("t19"), head)->hide();
    // Whatever it holds is written back as it was read.
    auto* n00 = number(0, head, 999999999, 4);
    // number() starts its range at 0; it is widened before the binding so that a negative n00 fits
    // too.
    n00->setRange(Currency::fromInt(-999999999), Currency::fromInt(999999999));
    bindNumber(n00, QStringLiteral("n00"), QStringLiteral("n00"));
    n00->hide();
    return head;
}

QWidget* Form4b::buildPatientSheet()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* doctor = new QHBoxLayout;
    doctor->addWidget(new QLabel(QStringLiteral("あなたの主治医は、私、"), page));
    doctor->addWidget(text(2, QStringLiteral("t00"), page, 12));
    doctor->addWidget(new QLabel(QStringLiteral("です。"), page));
    doctor->addStretch(1);
    doctor->addWidget(new QLabel(QStringLiteral("作成年月"), page));
    auto* d00 = new controls::ImDate(page);
    d00->setObjectName(QStringLiteral("imDate1_3"));
    d00->setFormat(QStringLiteral("ggge年mm月"));
    d00->setMinimumWidth(d00->fontMetrics().horizontalAdvance(QStringLiteral("令和10年10月")) + 24);
    imDate1.add(3, d00);
    bindDate(d00, QStringLiteral("d00"));
    doctor->addWidget(d00);
    v->addLayout(doctor);

    // The visit days: six fields a row, the list they make is stored.
    const auto dayRow = [&](const QString& caption, int first) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(caption, page);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("来月の訪問予定")) + 8);
        row->addWidget(label);
        for (int i = first; i < first + 6; ++i) {
            controls::ImNumber* f = number(i, page, 31);
            // Tracked, not bound: no column belongs to a single day, and the six fields reach the
            // row through the hidden list fields 18 and 19.
            track(f);
            dayFields_ << f;
            row->addWidget(f);
        }
        row->addWidget(new QLabel(QStringLiteral("日"), page));
        row->addStretch(1);
        v->addLayout(row);
    };
    // This month comes first on the page although its fields have the higher numbers, 11 to 16.
    dayRow(QStringLiteral("今月の訪問日"), 11);
    dayRow(QStringLiteral("来月の訪問予定"), 5);

    auto* advice = new QHBoxLayout;
    advice->addWidget(new QLabel(QStringLiteral("("), page));
    controls::ImNumber* n01 = number(1, page, 12);
    bindNumber(n01, QStringLiteral("n01"), QStringLiteral("月のアドバイス"));
    advice->addWidget(n01);
    advice->addWidget(new QLabel(QStringLiteral(")　月のアドバイス"), page));
    advice->addStretch(1);
    advice->addWidget(new QLabel(QStringLiteral("(48x19)"), page));
    v->addLayout(advice);
    // 48 characters by 8 lines is the minimum; stretch factor 1 hands the memo the page's spare
    // height.
    v->addWidget(memo(3, QStringLiteral("t02"), page, 48, 8), 1);

    auto* clinic = new QGridLayout;
    clinic->addWidget(new QLabel(QStringLiteral("医療機関名"), page), 0, 0);
    clinic->addWidget(text(4, QStringLiteral("t03"), page, 16), 0, 1);
    clinic->addWidget(new QLabel(QStringLiteral("担当医師名"), page), 0, 2);
    // The doctor's name again: this field and field 2 (t00) are copied to each other in
    // eventFilter when the focus leaves one of them.
    clinic->addWidget(text(5, QStringLiteral("t04"), page, 10), 0, 3);
    clinic->addWidget(new QLabel(QStringLiteral("連　絡　先"), page), 1, 0);
    clinic->addWidget(text(6, QStringLiteral("t05"), page), 1, 1, 1, 3);
    clinic->setColumnStretch(1, 2);
    clinic->setColumnStretch(3, 1);
    v->addLayout(clinic);
    return page;
}

// Memo index and column number are one apart: 9 goes with t10, 15 with t16. The choices arrive
// without a parent and are taken over by the box, which gets its own parent when the caller adds
// it to a layout.
QWidget* Form4b::buildSection(const QString& title, const QList<QWidget*>& choices, int memoIndex)
{
    auto* box = new QGroupBox(title);
    auto* v = new QVBoxLayout(box);
    v->setSpacing(2);
    for (QWidget* c : choices) {
        c->setParent(box);
        v->addWidget(c);
    }
    v->addStretch(1);
    v->addWidget(CaptionWithHint(QStringLiteral("その他留意点"), QStringLiteral("(20x5)"), box));
    v->addWidget(memo(memoIndex, DocumentColumn("t", memoIndex + 1), box, 20, 5));
    return box;
}

QWidget* Form4b::buildCareManagerSheet()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    auto* manager = new QHBoxLayout;
    manager->addWidget(new QLabel(QStringLiteral("介護支援専門員"), page));
    manager->addWidget(text(7, QStringLiteral("t06"), page, 10));
    manager->addWidget(new QLabel(QStringLiteral("殿"), page));
    manager->addSpacing(12);
    manager->addWidget(new QLabel(QStringLiteral("事業所名"), page));
    manager->addWidget(text(8, QStringLiteral("t07"), page, 16), 1);
    manager->addSpacing(12);
    manager->addWidget(new QLabel(QStringLiteral("作成年月"), page));
    auto* d01 = new controls::ImDate(page);
    d01->setObjectName(QStringLiteral("imDate1_4"));
    d01->setFormat(QStringLiteral("ggge年mm月dd日"));
    d01->setMinimumWidth(d01->fontMetrics().horizontalAdvance(QStringLiteral("令和10年10月10日")) + 24);
    imDate1.add(4, d01);
    bindDate(d01, QStringLiteral("d01"));
    manager->addWidget(d01);
    v->addLayout(manager);

    // A main group with its sub-options beside the button that enables them.
    const auto withSub = [&](int n, const QStringList& captions, int row, QWidget* sub, QPushButton* clear) {
        QWidget* main = options(n, captions, nullptr, true);
        // The cast relies on options() building a QGridLayout. Its vertical buttons fill column 0,
        // which leaves column 1 for the sub-options and the clear button.
        auto* grid = static_cast<QGridLayout*>(main->layout());
        auto* side = new QWidget(main);
        auto* h = new QHBoxLayout(side);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("("), side));
        sub->setParent(side);
        h->addWidget(sub);
        h->addWidget(new QLabel(QStringLiteral(")"), side));
        h->addStretch(1);
        // row must be the enabling button's code in kSubOptions less 1: code 2 of groups 4 and 7
        // is row 1, code 1 of group 10 is row 0.
        grid->addWidget(side, row, 1);
        if (clear) {
            clear->setParent(main);
            // The clear button shares the last caption's row; with three captions that is row 2,
            // below the sub-options in row 0 or 1.
            grid->addWidget(clear, captions.size() - 1, 1, Qt::AlignRight);
        }
        return main;
    };

    SSTab2 = new QTabWidget(page);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    auto* first = new QWidget;
    auto* h1 = new QHBoxLayout(first);
    h1->addWidget(buildSection(QStringLiteral("＜病状の変化＞"),
        { withSub(4, { QStringLiteral("安定"), QStringLiteral("不安定"), QStringLiteral("特になし") }, 1,
            options(5, { QStringLiteral("改善"), QStringLiteral("悪化") }, nullptr),
            clearButton(5, nullptr)) },
        9));
    h1->addWidget(buildSection(QStringLiteral("＜移動＞"),
        { options(6,
            { QStringLiteral("常時介助が必要"), QStringLiteral("見守りが必要"), QStringLiteral("特になし") },
            nullptr, true) },
        10));
    h1->addWidget(buildSection(QStringLiteral("＜入浴＞"),
        { withSub(7,
            { QStringLiteral("入浴困難"), QStringLiteral("介助あれば可能"), QStringLiteral("特になし") }, 1,
            options(8, { QStringLiteral("改善"), QStringLiteral("悪化") }, nullptr),
            clearButton(8, nullptr)) },
        11));
    SSTab2->addTab(first, QStringLiteral("病状の変化・移動・入浴"));

    auto* second = new QWidget;
    auto* h2 = new QHBoxLayout(second);
    auto* trouble = new QWidget;
    auto* th = new QHBoxLayout(trouble);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(text(12, QStringLiteral("t13"), trouble, 8));
    // Group 9 has a text field at its side instead of sub-options, so it uses neither withSub nor
    // kSubOptions. The text sits in row 1 beside 問題行動がある, the button that subSetDependentControls
    // tests as group(9)[1]; both must change together if the captions move.
    h2->addWidget(buildSection(QStringLiteral("＜精神の状態＞"), { [&] {
        QWidget* main = options(9,
            { QStringLiteral("痴呆症状がある"), QStringLiteral("問題行動がある"),
                QStringLiteral("特になし") },
            nullptr, true);
        auto* side = new QWidget(main);
        auto* h = new QHBoxLayout(side);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("(→"), side));
        trouble->setParent(side);
        h->addWidget(trouble, 1);
        h->addWidget(new QLabel(QStringLiteral(")"), side));
        static_cast<QGridLayout*>(main->layout())->addWidget(side, 1, 1);
        return main;
    }() },
        13));
    h2->addWidget(buildSection(QStringLiteral("＜摂食＞"),
        { withSub(10,
            { QStringLiteral("嚥下不能"), QStringLiteral("見守りが必要"), QStringLiteral("特になし") }, 0,
            options(
                11, { QStringLiteral("IVH"), QStringLiteral("胃ろう"), QStringLiteral("鼻腔栄養") }, nullptr),
            clearButton(11, nullptr)) },
        14));
    auto* cautions = new QWidget;
    auto* cg = new QGridLayout(cautions);
    cg->setContentsMargins(0, 0, 0, 0);
    cg->setVerticalSpacing(2);
    const char16_t* checks[] = { u"血圧不安定", u"糖尿病", u"発熱" };
    // Box i stands for character i of c10. The boxes are tracked, not bound, since ownFill and
    // ownSave split and join that one column.
    for (int i = 0; i < 3; ++i) {
        auto* c = new controls::VbCheckBox(QString::fromUtf16(checks[i]), cautions);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        Check1.add(i, c);
        track(c);
        connect(c, &controls::VbCheckBox::click, this, [this] { subSetDependentControls(); });
        cg->addWidget(c, i, 0);
    }
    auto* pressure = new QHBoxLayout;
    pressure->addWidget(new QLabel(QStringLiteral("(血圧H"), cautions));
    controls::ImNumber* n02 = number(2, cautions, 300);
    bindNumber(n02, QStringLiteral("n02"), QStringLiteral("血圧H"));
    pressure->addWidget(n02);
    pressure->addWidget(new QLabel(QStringLiteral("/L"), cautions));
    controls::ImNumber* n03 = number(3, cautions, 300);
    bindNumber(n03, QStringLiteral("n03"), QStringLiteral("血圧L"));
    pressure->addWidget(n03);
    pressure->addWidget(new QLabel(QStringLiteral(")"), cautions));
    pressure->addStretch(1);
    // Rows 0 and 2 put the measurements beside the boxes that enable them, 血圧不安定 and 発熱; 糖尿病 in
    // row 1 has none.
    cg->addLayout(pressure, 0, 1);
    auto* fever = new QHBoxLayout;
    fever->addWidget(new QLabel(QStringLiteral("(体温"), cautions));
    controls::ImNumber* n04 = number(4, cautions, 45, 1);
    bindNumber(n04, QStringLiteral("n04"), QStringLiteral("体温"));
    fever->addWidget(n04);
    fever->addWidget(new QLabel(QStringLiteral("℃)"), cautions));
    fever->addStretch(1);
    cg->addLayout(fever, 2, 1);
    h2->addWidget(buildSection(QStringLiteral("＜その他注意点＞"), { cautions }, 15));
    SSTab2->addTab(second, QStringLiteral("精神の状態・摂食・その他注意点"));
    v->addWidget(SSTab2, 1);

    auto* orders = new QGridLayout;
    orders->addWidget(CaptionWithHint(QStringLiteral("定時処方内容"), QStringLiteral("(51x5)"), page), 0, 0);
    orders->addWidget(memo(16, QStringLiteral("t17"), page, 30, 5), 1, 0);
    orders->addWidget(
        CaptionWithHint(QStringLiteral("利用者への指示内容"), QStringLiteral("(51x5)"), page), 0, 1);
    orders->addWidget(memo(17, QStringLiteral("t18"), page, 30, 5), 1, 1);
    v->addLayout(orders);
    return page;
}

void Form4b::ownFill(const DocumentRow& row)
{
    const Value c10 = row.value(QStringLiteral("c10"));
    c10_ = c10.isNull() ? QString() : c10.toString();
    // mid() past the end gives an empty string, so a short or Null c10 leaves the remaining boxes
    // off: 01 checks the second box alone.
    for (int i = 0; i < 3; ++i)
        Check1[i]->setValue(c10_.mid(i, 1) == u"1" ? 1 : 0);
}

void Form4b::ownSave(DocumentValues& values)
{
    // Each box sets its own position; a shorter text is first padded with
    // "0" at its end, so the boxes before it keep what they set.
    QString c10 = c10_;
    // From an empty c10 with just 発熱 checked the text grows 0, 00, 001. From 11011 with no box
    // checked it becomes 00011: the characters after the third are kept.
    for (int i = 0; i < 3; ++i) {
        if (c10.size() < i + 1)
            c10 = c10.leftJustified(i + 1, u'0');
        c10[i] = Check1[i]->value() == 1 ? u'1' : u'0';
    }
    values.append({ QStringLiteral("c10"), c10 });
    c10_ = c10;
}

void Form4b::ownClear()
{
    // The controls are filled next: the choices are settled once the whole
    // row is in, whatever order the groups are filled in.
    filling_ = true;
    c10_.clear();
    for (int i = 0; i < 3; ++i)
        Check1[i]->setValue(0);
    // subSetVisitDays skips an empty list and sets no more fields than the list has items, so
    // without this the days of the row shown before would stay.
    for (QWidget* w : dayFields_)
        static_cast<controls::ImNumber*>(w)->clear();
}

void Form4b::ownLoading()
{
    // Order matters: subSetDependentControls returns at once while filling_ is set, and
    // subSetVisitDays needs the hidden lists, which have been filled by now.
    filling_ = false;
    subSetVisitDays();
    subSetDependentControls();
    SSTab2->setCurrentIndex(0);
}

void Form4b::subSetVisitDays()
{
    // t01 (next month's plan) into fields 5 .. 10, t19 (this month) into 11 .. 16.
    const std::pair<int, int> lists[] = { { 18, 5 }, { 19, 11 } };
    for (const auto& [list, first] : lists) {
        const QString text = imText1[list]->text();
        if (text.isEmpty())
            continue;
        const QStringList items = text.split(u',');
        // At most six items are taken: 3,10,24 in t01 fills fields 5, 6 and 7 and leaves 8 to 10
        // as they are. An item that yields no whole number becomes 0, which rebuildDayLists leaves
        // out.
        for (int i = 0; i < items.size() && i < 6; ++i)
            imNumber1[first + i]->setValue(WholeNumber<std::int64_t>(Val(items[i])).value_or(0));
    }
}

// Both lists are written again whichever day field was left. Fields with the value 0 drop out, so
// 3, 0, 24 becomes 3,24 and the days close up when the row is next opened; order and duplicates
// stay as typed.
void Form4b::rebuildDayLists()
{
    const std::pair<int, int> lists[] = { { 18, 5 }, { 19, 11 } };
    for (const auto& [list, first] : lists) {
        QStringList days;
        for (int i = first; i < first + 6; ++i)
            if (imNumber1[i]->intValue() != 0)
                days << QString::number(imNumber1[i]->intValue());
        imText1[list]->setText(days.join(u','));
    }
}

// Turning a text or number field off empties it too, so it keeps no value without its choice;
// turning it on again does not bring the old value back.
void Form4b::setDependent(QWidget* w, bool enabled)
{
    if (!enabled) {
        if (auto* t = qobject_cast<controls::ImText*>(w))
            t->setText(QString());
        else if (auto* n = qobject_cast<controls::ImNumber*>(w))
            n->clear();
    }
    w->setEnabled(enabled);
}

// Brings the dependent controls in line with the present choices in one pass, so it does not
// matter which button or box was clicked. Called from ownLoading it also empties loaded values
// whose choice is off: with a c10 of 000, a stored blood pressure is cleared from its fields.
void Form4b::subSetDependentControls()
{
    if (filling_)
        return;
    for (const SubOptions& s : kSubOptions) {
        const bool on = group(s.group)[s.code - 1]->value();
        for (controls::VbOptionButton* b : group(s.sub)) {
            if (!on)
                b->setValue(false);
            b->setEnabled(on);
        }
    }
    setDependent(imText1[12], group(9)[1]->value()); // 問題行動がある
    const bool pressure = Check1[0]->value() == 1;
    setDependent(imNumber1[2], pressure);
    setDependent(imNumber1[3], pressure);
    setDependent(imNumber1[4], Check1[2]->value() == 1); // 発熱
}

bool Form4b::inGroup(int n, const QWidget* w) const
{
    // group() returns a reference to the stored list, so both iterators belong to the same one.
    return std::any_of(group(n).begin(), group(n).end(), [w](const QWidget* b) { return b == w; });
}

std::unique_ptr<DocumentDesign> Form4b::createPrintDesign(dao::Database& db)
{
    // The design is given the database and the key, nothing from the controls; the caller owns it.
    auto design = std::make_unique<rptF4b>();
    design->PRF04bExec(db, key());
    return design;
}

// FocusIn turns the outer or inner tab to the page of the focused widget and then goes on to the
// frame. FocusOut has already passed through the frame when it returns, so it hands back that
// answer instead of calling the frame twice.
bool Form4b::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && event->type() == QEvent::FocusIn) {
        if (w == imText1[2])
            SSTab1->setCurrentIndex(0);
        else if (w == imText1[7])
            SSTab1->setCurrentIndex(1);
        else if (inGroup(4, w))
            SSTab2->setCurrentIndex(0);
        else if (inGroup(9, w))
            SSTab2->setCurrentIndex(1);
    } else if (w && event->type() == QEvent::FocusOut) {
        // The frame compares the value first; then the field's own work.
        const bool handled = DocumentEditor::eventFilter(watched, event);
        // A save reads the hidden lists, not the day fields, so they are rebuilt as soon as a day
        // field is left. The doctor's name goes both ways between fields 2 and 5: the one left
        // last overwrites the other.
        if (dayFields_.contains(w))
            rebuildDayLists();
        else if (w == imText1[2])
            imText1[5]->setText(imText1[2]->text());
        else if (w == imText1[5])
            imText1[2]->setText(imText1[5]->text());
        return handled;
    }
    return DocumentEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_Form4b.cpp"
