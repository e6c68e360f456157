/*
 * Edits one row of f05 through controls that the build methods create and tie to columns by
 * number. The constructor builds the head, the frame and then the three tabs, and afterwards wires
 * up what needs finished controls. When a row opens, ownFill keeps the patient and ownLoading
 * looks up that patient's care level for the document's date and ticks the matching button. That
 * level has no column, so printing takes it from the buttons through fncSelectedCareLevel. One
 * event filter brings the right tab forward as focus moves and lets Esc clear the option buttons.
 */
#include "documents/Form5.h"

#include "common/WindowUi.h"
#include "documents/MakeData.h"
#include "documents/frmSelectJouhouteikyousaki.h"
#include "documents/rptF5.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tvn::documents {

namespace {

// The care-level codes of the buttons Option1(18) .. Option1(26).
const char* const kCareCodes[] = { "01", "11", "12", "13", "21", "22", "23", "24", "25" };

// Caption hint shared by the five free texts; it is display text and does not limit the input.
const QString kTwoLines = QStringLiteral("(45x2)");
} // namespace

// The order matters: buildHead creates the birth date that setAgeSource needs, and the tab
// builders create the fields that get the event filter. Addressing those array entries earlier
// would find no control.
Form5::Form5(QWidget* parent)
    : DocumentEditor(QStringLiteral("Form5"), QStringLiteral("訪問看護の情報提供書"), parent)
{
    auto* head = new QWidget(this);
    buildHead(head);
    layOutFrame(head);

    SSTab1->addTab(buildDoctorAndAdl(), QStringLiteral("主治医・要介護認定状況・ADL"));
    SSTab1->addTab(buildIllness(), QStringLiteral("病状・障害等の状態"));
    SSTab1->addTab(buildServices(), QStringLiteral("保健福祉サービス・特記事項"));

    setAgeSource(imDate1[1]);
    // The first field of each tab shows its tab.
    for (QWidget* w : std::initializer_list<QWidget*> { imText1[8], imMemo1[15], imMemo1[12] })
        w->installEventFilter(this);
    resize(1180, 660);
}

Form5::~Form5() = default;

// The number n serves twice, as the column number and as the index in imText1, so n = 8 means
// column t08 and imText1[8]. Texts and memos draw on one number series, which leaves gaps in both
// arrays: 11 is a memo and has no entry in imText1.
controls::ImText* Form5::text(int n, QWidget* parent, int minChars)
{
    controls::ImText* t = newTextField(n, DocumentColumn("t", n), parent, minChars);
    imText1.add(n, t);
    return t;
}

controls::ImTextMulti* Form5::memo(int n, QWidget* parent)
{
    controls::ImTextMulti* m = newMemoField(n, DocumentColumn("t", n), parent);
    // The column is Text(255): 255 characters of two bytes each at most, so
    // that a stored text is never cut.
    m->setMaxBytes(510);
    // Sizes come from the font's metrics and not from fixed pixels, so they follow the screen
    // font. Three line heights plus 10 pixels leave room around two lines of text, and the width
    // of 46 full-width characters is one more than the 45 of the hint.
    m->setMinimumHeight(m->fontMetrics().lineSpacing() * 3 + 10);
    m->setMinimumWidth(m->fontMetrics().horizontalAdvance(QStringLiteral("あ")) * 46);
    imMemo1.add(n, m);
    return m;
}

// Unlike text() and memo(), the column name is passed in; n is the index in imDate1.
controls::ImDate* Form5::date(int n, const QString& column, QWidget* parent)
{
    controls::ImDate* d = newDateField(n, column, parent);
    imDate1.add(n, d);
    return d;
}

void Form5::buildHead(QWidget* head)
{
    auto* v = new QVBoxLayout(head);
    v->setContentsMargins(0, 0, 0, 0);

    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("実施日"), head));
    first->addWidget(date(0, QStringLiteral("d00"), head));
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("情報"), head));
    auto* kind = new controls::VbComboBox(head);
    kind->setObjectName(QStringLiteral("Combo1_0"));
    kind->addItem(QStringLiteral("訪問看護"));
    Combo1.add(0, kind);
    bindList(kind, QStringLiteral("b00"), -1);
    first->addWidget(kind);
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("情報提供先"), head));
    first->addWidget(text(14, head, 16), 1);
    cmdJouhouTeikyousaki = new QPushButton(QStringLiteral("検索"), head);
    cmdJouhouTeikyousaki->setObjectName(QStringLiteral("cmdJouhouTeikyousaki"));
    // In a dialog, an auto-default button can be pressed by Enter from another field. Turning this
    // off keeps Enter in a text from opening the search.
    cmdJouhouTeikyousaki->setAutoDefault(false);
    connect(cmdJouhouTeikyousaki, &QPushButton::clicked, this, &Form5::cmdJouhouTeikyousaki_Click);
    first->addWidget(cmdJouhouTeikyousaki);
    v->addLayout(first);

    auto* station = new QGroupBox(QStringLiteral("訪問看護ステーション"), head);
    auto* s = new QGridLayout(station);
    s->addWidget(new QLabel(QStringLiteral("所在地"), station), 0, 0);
    s->addWidget(text(0, station, 20), 0, 1);
    s->addWidget(new QLabel(QStringLiteral("電話番号"), station), 0, 2);
    s->addWidget(text(2, station, 8), 0, 3);
    s->addWidget(new QLabel(QStringLiteral("名称"), station), 1, 0);
    s->addWidget(text(1, station), 1, 1);
    s->addWidget(new QLabel(QStringLiteral("管理者"), station), 1, 2);
    s->addWidget(text(3, station), 1, 3);
    s->setColumnStretch(1, 3);
    s->setColumnStretch(3, 1);
    v->addWidget(station);

    auto* patient = new QGroupBox(QStringLiteral("利用者"), head);
    auto* p = new QGridLayout(patient);
    p->addWidget(new QLabel(QStringLiteral("氏名"), patient), 0, 0);
    p->addWidget(text(4, patient, 10), 0, 1);
    p->addWidget(new QLabel(QStringLiteral("性別"), patient), 0, 2);
    auto* sex = new controls::VbComboBox(patient);
    sex->setObjectName(QStringLiteral("Combo1_1"));
    // The blank first entry stands for a sex not given. ownFill falls back to it when b01 is
    // negative, so it has to stay at index 0.
    sex->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
    Combo1.add(1, sex);
    bindList(sex, QStringLiteral("b01"), -1);
    p->addWidget(sex, 0, 3);
    p->addWidget(new QLabel(QStringLiteral("生年月日"), patient), 0, 4);
    p->addWidget(date(1, QStringLiteral("d01"), patient), 0, 5);
    // LabelT is inherited and not created here. Adding it to this grid makes the group box its
    // parent, next to the birth date that the constructor names as the age source.
    p->addWidget(LabelT, 0, 6);
    p->addWidget(new QLabel(QStringLiteral("職業"), patient), 0, 7);
    p->addWidget(text(5, patient, 8), 0, 8);
    p->addWidget(new QLabel(QStringLiteral("住所"), patient), 1, 0);
    p->addWidget(text(6, patient), 1, 1, 1, 5);
    p->addWidget(new QLabel(QStringLiteral("電話番号"), patient), 1, 6, 1, 2, Qt::AlignRight);
    p->addWidget(text(7, patient), 1, 8);
    p->setColumnStretch(1, 2);
    p->setColumnStretch(5, 1);
    p->setColumnStretch(8, 1);
    v->addWidget(patient);
}

// The page is created without a parent and is owned by nobody until the constructor hands it to
// the tab control.
QWidget* Form5::buildDoctorAndAdl()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    auto* doctor = new QGroupBox(QStringLiteral("主治医"), page);
    auto* d = new QGridLayout(doctor);
    d->addWidget(new QLabel(QStringLiteral("氏名"), doctor), 0, 0);
    d->addWidget(text(8, doctor, 10), 0, 1);
    d->addWidget(new QLabel(QStringLiteral("住所"), doctor), 0, 2);
    d->addWidget(text(9, doctor, 20), 0, 3);
    d->addWidget(new QLabel(QStringLiteral("主傷病名"), doctor), 1, 0);
    d->addWidget(text(10, doctor), 1, 1, 1, 3);
    d->setColumnStretch(1, 1);
    d->setColumnStretch(3, 2);
    grid->addWidget(doctor, 0, 0, 1, 2);

    auto* adl = new QGroupBox(QStringLiteral("日常生活活動（ADL)の状況"), page);
    auto* a = new QGridLayout(adl);
    const char16_t* acts[] = { u"移動", u"排泄", u"着替", u"食事", u"入浴", u"整容" };
    const char16_t* degrees[] = { u"自立", u"一部介助", u"全面介助" };
    // Group g and degree i give the button index g * 3 + i. For 着替 (g = 2) and 一部介助 (i = 1) that
    // is Option1[7], stored as code 2 in column o30. Reordering acts would therefore move answers
    // to other columns.
    for (int g = 0; g < 6; ++g) {
        a->addWidget(new QLabel(QString::fromUtf16(acts[g]), adl), g, 0);
        // Each activity's buttons share a parent, so that they exclude each other.
        auto* group = new QWidget(adl);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        QList<controls::VbOptionButton*> buttons;
        for (int i = 0; i < 3; ++i) {
            auto* b = new controls::VbOptionButton(QString::fromUtf16(degrees[i]), group);
            const int index = g * 3 + i;
            b->setObjectName(QStringLiteral("Option1_%1").arg(index));
            Option1.add(index, b);
            buttons << b;
            row->addWidget(b);
        }
        row->addStretch(1);
        a->addWidget(group, g, 1);
        // Codes pair with buttons by position, so the list must stay in the order of degrees. The
        // columns step by ten, from o10 for the first activity to o60 for the sixth.
        bindOptions(DocumentColumn("o", (g + 1) * 10), buttons, { 1, 2, 3 }, 0);
    }
    grid->addWidget(adl, 1, 0);

    auto* care = new QGroupBox(QStringLiteral("要介護認定の状況"), page);
    auto* c = new QGridLayout(care);
    const char16_t* levels[] = { u"自立", u"経過的要介護", u"要支援１", u"要支援２", u"要介護１", u"要介護２",
        u"要介護３", u"要介護４", u"要介護５" };
    // levels and kCareCodes run in parallel and must keep the same order. At i = 4 the button is
    // Option1[22], labelled 要介護１, and its code is "21". All nine have the group box as parent, so
    // ticking one releases the others.
    for (int i = 0; i < 9; ++i) {
        auto* b = new controls::VbOptionButton(QString::fromUtf16(levels[i]), care);
        const int index = kCareLevelFirst + i;
        b->setObjectName(QStringLiteral("Option1_%1").arg(index));
        Option1.add(index, b);
        track(b);
        // ownLoading raises the flag while it sets the buttons, so showing the patient's level on
        // opening does not count as an edit, while a click by the user does.
        connect(b, &controls::VbOptionButton::click, this, [this] {
            if (!settingCareLevel_)
                markChanged();
        });
        // 自立 and 経過的要介護 on the first line, then the support levels,
        // then the care levels.
        const int row = i < 2 ? 0 : i < 4 ? 1 : 2;
        // Each line starts again at column 0: i = 3 lands in row 1, column 1, and i = 8 in row 2,
        // column 4.
        const int col = i < 2 ? i : i < 4 ? i - 2 : i - 4;
        c->addWidget(b, row, col);
    }
    // Row 3 is empty and takes the spare height, which keeps the three lines of buttons together
    // at the top.
    c->setRowStretch(3, 1);
    grid->addWidget(care, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Runs after both loops so that it reaches the ADL and the care-level buttons alike; Esc then
    // works from any of the 27.
    for (int i = 0; i < Option1.count(); ++i)
        Option1[i]->installEventFilter(this);
    return page;
}

QWidget* Form5::buildIllness()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(CaptionWithHint(QStringLiteral("病状・障害等の状態"), kTwoLines, page), 0, 0);
    grid->addWidget(memo(15, page), 1, 0);

    auto* visits = new QHBoxLayout;
    visits->addWidget(new QLabel(QStringLiteral("１月当たりの訪問日数"), page));
    // The days come first on screen but carry index 1, and the visits follow with index 0. Index
    // and column go by i, not by position, so imNumber1[1] is n01.
    for (int i : { 1, 0 }) {
        auto* n = new controls::ImNumber(page);
        n->setObjectName(QStringLiteral("imNumber1_%1").arg(i));
        // Days of a month (n01) and visits (n00), as the form's boxes hold them.
        n->setRange(Currency::fromInt(0), Currency::fromInt(i == 1 ? 31 : 999));
        n->setAlignment(Qt::AlignRight);
        n->setFixedWidth(56);
        imNumber1.add(i, n);
        bindNumber(n, DocumentColumn("n", i),
            i == 1 ? QStringLiteral("１月当たりの訪問日数（日）")
                   : QStringLiteral("１月当たりの訪問日数（回）"));
        visits->addWidget(n);
        visits->addWidget(new QLabel(i == 1 ? QStringLiteral("日") : QStringLiteral("回"), page));
    }
    visits->addStretch(1);
    grid->addLayout(visits, 2, 0);
    grid->addWidget(CaptionWithHint(QStringLiteral("家族等及び主な介護者に係る情報"), kTwoLines, page), 0, 1);
    grid->addWidget(memo(16, page), 1, 1);
    grid->addWidget(CaptionWithHint(QStringLiteral("看護の内容"), kTwoLines, page), 3, 0);
    grid->addWidget(memo(11, page), 4, 0);
    grid->setRowStretch(1, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// imMemo1[12] is the field whose focus brings this tab forward, so it should stay the first one on
// the page.
QWidget* Form5::buildServices()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(
        CaptionWithHint(QStringLiteral("必要と考えられる保健福祉サービス"), kTwoLines, page), 0, 0);
    grid->addWidget(memo(12, page), 1, 0);
    grid->addWidget(CaptionWithHint(QStringLiteral("その他特記すべき留意事項"), kTwoLines, page), 0, 1);
    grid->addWidget(memo(13, page), 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Takes the first ticked button and returns the code at the same position: Option1[20] is i = 2
// and gives "12".
QString Form5::fncSelectedCareLevel() const
{
    for (int i = 0; i < 9; ++i)
        if (Option1[kCareLevelFirst + i]->value())
            return QString::fromLatin1(kCareCodes[i]);
    return QStringLiteral("00");
}

void Form5::ownFill(const DocumentRow& row)
{
    // Kept for ownLoading, which needs the patient to look up the care level.
    patId_ = qint32(row.value(QStringLiteral("pat_id")).toInt());
    // A negative list value shows the first entry (a value past the list
    // shows none, as the frame fills it).
    for (int i = 0; i < 2; ++i)
        if (row.value(DocumentColumn("b", i)).toDouble() < 0)
            Combo1[i]->setListIndex(0);
}

void Form5::ownClear()
{
    // The negative number makes ownLoading skip the database lookup, so an editor without a row
    // shows no care level.
    patId_ = -1;
    // Clears just the care-level buttons here, because they have no column through which the frame
    // could reset them.
    for (int i = kCareLevelFirst; i < kCareLevelFirst + 9; ++i)
        Option1[i]->setValue(false);
}

// Sets the care-level buttons anew for the opened row. It relies on patId_ from ownFill and on the
// document date already being in imDate1[0].
void Form5::ownLoading()
{
    const bool noTransitional = month() >= kNoTransitionalLevel;
    // Unticked before it is hidden, since fncSelectedCareLevel does not look at visibility and
    // would still report a hidden tick.
    if (noTransitional)
        Option1[kCareLevelFirst + 1]->setValue(false);
    Option1[kCareLevelFirst + 1]->setVisible(!noTransitional);

    // The patient's care level on the document's date.
    QString code;
    // Without a patient or a date, code stays empty. A failed lookup ends the same way after its
    // message, so the document still opens, with no level ticked.
    if (patId_ >= 0 && imDate1[0]->date()) {
        try {
            code = NursStatOfDay(database(), patId_, *imDate1[0]->date());
        } catch (const std::exception& e) {
            DefaultPointer();
            db::ShowDbFault(db::DbFaultOf(e), QStringLiteral("メッセージ"));
        }
    }
    // From that month on the button for "11" is hidden, so the level is shown as "12" instead:
    // Option1[20] is ticked and not Option1[19].
    if (code == u"11" && noTransitional)
        code = QStringLiteral("12");
    settingCareLevel_ = true;
    // Each button is set on or off, which also removes the tick of the row shown before. An empty
    // or unknown code matches none, and fncSelectedCareLevel then returns "00".
    for (int i = 0; i < 9; ++i)
        Option1[kCareLevelFirst + i]->setValue(code == QLatin1String(kCareCodes[i]));
    settingCareLevel_ = false;
}

void Form5::cmdJouhouTeikyousaki_Click()
{
    // The dialog starts from the current recipient. Any result but 1 leaves the field alone, and
    // picking the same text again returns before the document is marked as changed.
    frmSelectJouhouteikyousaki dialog(this);
    if (dialog.ShowDialog(imText1[14]->text()) != 1)
        return;
    const QString picked = dialog.GetText();
    if (picked == imText1[14]->text())
        return;
    imText1[14]->setText(picked);
    // The pick is an edit: closing asks before it is thrown away.
    markChanged();
}

void Form5::clearOptions()
{
    // Collected before each button is switched off, because afterwards nothing tells whether a
    // stored answer was lost. With only Option1[22] ticked, changed stays false.
    bool changed = false;
    for (int i = 0; i < Option1.count(); ++i) {
        // A ticked ADL button is a column; the care level only prints.
        changed = changed || (i < kCareLevelFirst && Option1[i]->value());
        Option1[i]->setValue(false);
    }
    if (changed)
        markChanged();
}

std::unique_ptr<DocumentDesign> Form5::createPrintDesign(dao::Database& db)
{
    auto design = std::make_unique<rptF5>();
    // The care level goes along as its own argument because the row does not hold it. A button
    // ticked by hand after opening is therefore what gets printed.
    design->PRF05Exec(db, key(), fncSelectedCareLevel());
    return design;
}

bool Form5::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // The tab follows the focus, and the event then goes on to the base class so that normal focus
    // handling still takes place.
    if (w && event->type() == QEvent::FocusIn) {
        if (w == imText1[8])
            SSTab1->setCurrentIndex(0);
        else if (w == imMemo1[15])
            SSTab1->setCurrentIndex(1);
        else if (w == imMemo1[12])
            SSTab1->setCurrentIndex(2);
    } else if (w && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && qobject_cast<controls::VbOptionButton*>(w)) {
        // Returning true ends the key press here, so Esc on an option button clears the ticks and
        // is not passed on to be handled as Esc for the window.
        clearOptions();
        return true;
    }
    return DocumentEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_Form5.cpp"
