/*
 * Builds the input fields that several document editors have in common and moves some of their
 * values between screen and document row. A derived editor first calls buildTop, and addAuthors
 * where it shows authors; these fill the control arrays. The methods that fill, save, show or read
 * those controls index the arrays, so they need the controls to exist already. Plain fields are
 * tied to their column by number, while form type and professions are converted here. A click on
 * 精神科 reaches the derived editor through subFormType.
 */
#include "documents/FormTypeEditorUi.h"

#include "documents/DocumentKinds.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace tvn::documents {

namespace {

// One character per box in list order, so the caller's order is the stored format: first box
// ticked and second not gives "21".
QString professionString(const QList<controls::VbCheckBox*>& boxes)
{
    QString s;
    for (const controls::VbCheckBox* b : boxes)
        s += b->value() == 1 ? u'2' : u'1';
    return s;
}
} // namespace

FormTypeEditor::FormTypeEditor(const QString& objectName, const QString& caption, QWidget* parent)
    : DocumentEditor(objectName, caption, parent)
{
}

FormTypeEditor::~FormTypeEditor() = default;

// The number n serves twice, as column number and as index in imText1, which keeps field and
// column paired.
controls::ImText* FormTypeEditor::addText(int n, QWidget* parent, int minChars)
{
    controls::ImText* t = newTextField(n, DocumentColumn("t", n), parent, minChars);
    imText1.add(n, t);
    return t;
}

// Memos share the "t" columns with the one-line texts, so a number used here must not also go to
// addText.
controls::ImTextMulti* FormTypeEditor::addMemo(int n, QWidget* parent)
{
    controls::ImTextMulti* m = newMemoField(n, DocumentColumn("t", n), parent);
    imMemo1.add(n, m);
    return m;
}

controls::ImDate* FormTypeEditor::addDate(int n, QWidget* parent)
{
    controls::ImDate* d = newDateField(n, DocumentColumn("d", n), parent);
    imDate1.add(n, d);
    return d;
}

// Takes texts 0 and 1, dates 0 and 1, and one text from number 2 up per station caption; an
// editor's own fields must use other numbers.
void FormTypeEditor::buildTop(
    QVBoxLayout* top, QWidget* extra, const QStringList& stationCaptions, bool addressee)
{
    auto* kinds = new QWidget(this);
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    const char16_t* kindCaptions[] = { u"介護保険", u"医療保険" };
    for (int i = 0; i < 2; ++i) {
        auto* b = new controls::VbOptionButton(QString::fromUtf16(kindCaptions[i]), kinds);
        b->setObjectName(QStringLiteral("Option2_%1").arg(i));
        Option2.add(i, b);
        track(b);
        kindRow->addWidget(b);
    }
    chkSeisinka = new controls::VbCheckBox(QStringLiteral("精神科"), kinds);
    chkSeisinka->setObjectName(QStringLiteral("chkSeisinka"));
    kindRow->addSpacing(12);
    kindRow->addWidget(chkSeisinka);
    // The extra widget is optional; when given, it is reparented to this row, which then owns it.
    if (extra) {
        extra->setParent(kinds);
        kindRow->addSpacing(24);
        kindRow->addWidget(extra);
    }
    kindRow->addStretch(1);
    top->addWidget(kinds);

    auto* headRow = new QHBoxLayout;
    auto* patient = new QGroupBox(QStringLiteral("患　　者"), this);
    auto* p = new QGridLayout(patient);
    p->addWidget(new QLabel(QStringLiteral("氏名"), patient), 0, 0);
    p->addWidget(addText(0, patient, 10), 0, 1);
    p->addWidget(new QLabel(QStringLiteral("生年月日"), patient), 0, 2);
    p->addWidget(addDate(0, patient), 0, 3);
    p->addWidget(LabelT, 0, 4);
    p->addWidget(new QLabel(QStringLiteral("要介護認定"), patient), 1, 0);
    auto* levels = new QWidget(patient);
    auto* levelRow = new QHBoxLayout(levels);
    levelRow->setContentsMargins(0, 0, 0, 0);
    const char16_t* levelCaptions[] = { u"自立", u"経過的要介護", u"要支援1", u"要支援2", u"要介護1",
        u"要介護2", u"要介護3", u"要介護4", u"要介護5" };
    QList<controls::VbOptionButton*> levelButtons;
    for (int i = 0; i < 9; ++i) {
        auto* b = new controls::VbOptionButton(QString::fromUtf16(levelCaptions[i]), levels);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // Without the filter, eventFilter would not see Esc pressed on a care level button.
        b->installEventFilter(this);
        Option1.add(i, b);
        levelButtons << b;
        levelRow->addWidget(b);
    }
    levelRow->addStretch(1);
    // The codes repeat the button indexes, so Option1[4] stands for code 4, 要介護1.
    bindOptions(QStringLiteral("o10"), levelButtons, { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, -1);
    p->addWidget(levels, 1, 1, 1, 4);
    p->addWidget(new QLabel(QStringLiteral("住所"), patient), 2, 0);
    p->addWidget(addText(1, patient, 20), 2, 1, 1, 4);
    p->setColumnStretch(1, 2);
    p->setColumnStretch(4, 1);
    headRow->addWidget(patient, 3);

    auto* station = new QGroupBox(QStringLiteral("看護師等"), this);
    auto* s = new QGridLayout(station);
    s->addWidget(new QLabel(QStringLiteral("作成年月日"), station), 0, 0);
    s->addWidget(addDate(1, station), 0, 1, 1, 2);
    // Caption i sits in grid row 1 + i beside text 2 + i, below the date: three captions use rows
    // 1 to 3 and t02 to t04.
    for (int i = 0; i < stationCaptions.size(); ++i) {
        s->addWidget(new QLabel(stationCaptions[i], station), 1 + i, 0);
        s->addWidget(addText(2 + i, station, 12), 1 + i, 1);
    }
    // Captions start at row 1, so their count is also the row of the last one; with three, 殿
    // stands beside t04.
    if (addressee)
        s->addWidget(new QLabel(QStringLiteral("殿"), station), int(stationCaptions.size()), 2);
    headRow->addWidget(station, 2);

    headRow->addLayout(frameButtonColumn());
    top->addLayout(headRow);

    connect(chkSeisinka, &controls::VbCheckBox::click, this, [this] {
        markChanged();
        subFormType();
    });
}

// The grid must already belong to a widget, because that widget becomes the parent of the new
// controls. Rows row to row + 2 and columns 0 to 2 are used.
void FormTypeEditor::addAuthors(QGridLayout* g, int row, int firstName, int secondName)
{
    QWidget* parent = g->parentWidget();
    const char16_t* heads[] = { u"作成者", u"作成者①", u"作成者②" };
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromUtf16(heads[i]), parent);
        l->setObjectName(QStringLiteral("lblSakuseisha_%1").arg(i));
        lblSakuseisha.add(i, l);
    }
    const char16_t* jobs[] = { u"看護師", u"保健士", u"理学療法士", u"作業療法士", u"言語聴覚士" };
    for (int i = 0; i < 5; ++i) {
        auto* b = new controls::VbCheckBox(QString::fromUtf16(jobs[i]), parent);
        b->setObjectName(QStringLiteral("chkSakuseishaShokushu_%1").arg(i));
        chkSakuseishaShokushu.add(i, b);
    }
    g->addWidget(lblSakuseisha[0], row, 0);
    for (int a = 0; a < 2; ++a) {
        g->addWidget(lblSakuseisha[1 + a], row + 1 + a, 0);
        g->addWidget(addText(a == 0 ? firstName : secondName, parent), row + 1 + a, 1);
        auto* boxes = new QHBoxLayout;
        // Author 1 gets boxes 0 and 1, author 2 gets boxes 2 to 4; fillProfessions and
        // saveProfessions split them the same way.
        for (int i = a == 0 ? 0 : 2; i < (a == 0 ? 2 : 5); ++i)
            boxes->addWidget(chkSakuseishaShokushu[i]);
        boxes->addStretch(1);
        g->addLayout(boxes, row + 1 + a, 2);
    }
    chkSakuseishaShokushu.connect(&controls::VbCheckBox::click, this, [this](int) { markChanged(); });
}

QWidget* FormTypeEditor::addHygieneNeed(const QString& caption, QWidget* parent)
{
    auto* need = new QWidget(parent);
    auto* row = new QHBoxLayout(need);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(caption, need));
    // 有 is added first to stand on the left, yet both buttons keep their code as index.
    for (int i : { 2, 1 }) {
        auto* b = new controls::VbOptionButton(i == 2 ? QStringLiteral("有") : QStringLiteral("無"), need);
        b->setObjectName(QStringLiteral("optEiseiZairyoHenko1_%1").arg(i));
        optEiseiZairyoHenko1.add(i, b);
        row->addWidget(b);
    }
    row->addStretch(1);
    return need;
}

// Switches only the labels and profession boxes; the two name fields keep their visibility.
void FormTypeEditor::showAuthors(bool visible)
{
    for (int i = 0; i < 3; ++i)
        lblSakuseisha[i]->setVisible(visible);
    for (int i = 0; i < 5; ++i)
        chkSakuseishaShokushu[i]->setVisible(visible);
}

// Only 介護保険 is read, so with neither insurance chosen the result is a medical-insurance type.
QString FormTypeEditor::fncGetFormType() const
{
    return fncMakeFormType(Option2[0]->value(), chkSeisinka->value() == 1);
}

// Boxes 2 to 4 read positions 0 to 2 of the second string: "121" there ticks only box 3. A null or
// short string leaves the boxes it does not reach unticked.
void FormTypeEditor::fillProfessions(const DocumentRow& row, const QString& first, const QString& second)
{
    const QString strings[] = { row.value(first).toString(), row.value(second).toString() };
    for (int i = 0; i < 5; ++i) {
        const QString& s = strings[i < 2 ? 0 : 1];
        const int at = i < 2 ? i : i - 2;
        chkSakuseishaShokushu[i]->setValue(s.size() > at && s[at] == u'2' ? 1 : 0);
    }
}

// The inverse of fillProfessions; the boxes must be listed in the same order, or ticks would move
// to another profession on reloading.
void FormTypeEditor::saveProfessions(
    DocumentValues& values, const QString& first, const QString& second) const
{
    values.append({ first, professionString({ chkSakuseishaShokushu[0], chkSakuseishaShokushu[1] }) });
    values.append({ second,
        professionString({ chkSakuseishaShokushu[2], chkSakuseishaShokushu[3], chkSakuseishaShokushu[4] }) });
}

void FormTypeEditor::fillFormType(const DocumentRow& row)
{
    const QString formType = row.value(QStringLiteral("form_type")).toString();
    chkSeisinka->setValue(fncIsSeisinkaForm(formType) ? 1 : 0);
    Option2[fncIsKaigoForm(formType) ? 0 : 1]->setValue(true);
}

// The choice is cleared as well as hidden, so no invisible level stays selected. A level set after
// this call is not cleared, so call it once the row's values are in. Nothing here shows the button
// again for an earlier month.
void FormTypeEditor::hideTransitionalLevel()
{
    if (month() >= kNoTransitionalLevel) {
        Option1[1]->setVisible(false);
        Option1[1]->setValue(false);
    }
}

// The buttons are recognised by the object names buildTop gives them, so renaming them disables
// Esc. A derived class that overrides this must pass events on to it.
bool FormTypeEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && w && w->objectName().startsWith(QLatin1String("Option1_"))
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc in the care level leaves none chosen.
        for (int j = 0; j < 9; ++j)
            Option1[j]->setValue(false);
        // The key counts as handled and does not travel on to the button or its parents.
        return true;
    }
    return DocumentEditor::eventFilter(watched, event);
}

} // namespace tvn::documents

#include "moc_FormTypeEditorUi.cpp"
