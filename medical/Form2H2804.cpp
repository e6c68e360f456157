/*
 * Shows one medical statement for editing, saving and printing, in a window whose fields are
 * generated from the MedStatementFields table. A load fills v_ and showValues copies it to the
 * widgets; collectValues brings the edits back before a recalculation or a save. The enabled state
 * of cmdSave is the record of unsaved changes: markChanged sets it and SaveStatement tests it. The
 * handlers depend on loaded_, isReady_ and isLoading_, which keep building and filling the screen
 * from counting as edits. The database session is opened by the first LoadData.
 */
#include "medical/Form2H2804.h"

#include "common/WindowUi.h"
#include "common/acrA4_Base.h"
#include "masters/frmSippeiJoutaiCd.h"
#include "medical/MedStatementEditor.h"
#include "medical/rptMeisaiH2804.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/Era.h"
#include "platform/win/MsgBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tvn::medical {

namespace {

const QString kTitle = QStringLiteral("メッセージ");

QLabel* label(const QString& text, QWidget* parent = nullptr)
{
    auto* l = new QLabel(text, parent);
    return l;
}

} // namespace

Form2H2804::Form2H2804(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("訪問看護療養費明細書"));
    // The preview stays open beside the editor; it keeps its own copy of
    // the pages.
    showPages = [this](acrA4_Base& pages) { report::showPreview(pages, this, false); };
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(4);
    buildHeader(top);
    SSTab1 = new QTabWidget(this);
    for (int p = 0; p < MedStatementPageCaptions().size(); ++p) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* page = new QWidget;
        scroll->setWidget(page);
        if (p == kMedPageBasics)
            buildBasicsPage(page);
        else if (p == kMedPageCalendar)
            buildCalendarPage(page);
        else
            buildItemPage(page, p);
        // Records the page of each widget so that eventFilter can bring that page to the front. It
        // has to follow the build call, since widgets added later would be missing. Header and
        // amount fields lie outside the tabs and get no entry.
        for (QWidget* w : page->findChildren<QWidget*>())
            pageOf_.insert(w, p);
        SSTab1->addTab(scroll, MedStatementPageCaptions()[p]);
    }
    top->addWidget(SSTab1, 1);
    buildAmounts(top);
    resize(1280, 680);

    // Screen start: cleared and disabled until a statement is loaded.
    ClearStatementScreen();
    // v_ has no month loaded yet, so this call also decides the first visibility of the 基本 fields.
    SetStatementEditable(false);
    SSTab1->setCurrentIndex(0);
    isReady_ = true;
}

Form2H2804::~Form2H2804() = default;

// Makes the input for one table field and registers it, multi-line ones in memos_ by field number
// and the rest in edits_ by MedFieldKey. Clearing, filling and collecting all go through these two
// maps, so a field needs no code of its own there. The widget has no parent until the caller adds
// it to a layout.
QWidget* Form2H2804::makeField(const MedField& f)
{
    if (f.kind == MedFieldKind::MultiLine) {
        auto* m = new QPlainTextEdit;
        m->setFixedHeight(48);
        memos_.insert(f.number, m);
        m->installEventFilter(this);
        return m;
    }
    auto* e = new QLineEdit;
    const int key = MedFieldKey(f);
    edits_.insert(key, e);
    e->installEventFilter(this);
    switch (f.kind) {
    case MedFieldKind::Number:
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(IsMedItemBinding(f.number) ? 72 : 80);
        // textEdited fires for typing but not for setText, so the results that numberEdited writes
        // into other number fields do not start another recalculation.
        connect(e, &QLineEdit::textEdited, this, [this, key] { numberEdited(key); });
        break;
    case MedFieldKind::Date:
        e->setFixedWidth(110);
        break;
    case MedFieldKind::Time:
        e->setFixedWidth(56);
        break;
    default:
        break;
    }
    return e;
}

// Makes a row of radio buttons of which none may be chosen. Ids start at 1, the position of the
// caption plus one, which leaves 0 free to mean no choice in chosen() and choose().
QButtonGroup* Form2H2804::makeOptions(const QStringList& captions, QBoxLayout* row)
{
    auto* g = new QButtonGroup(this);
    g->setExclusive(false); // so that none may be chosen; exclusivity kept by hand
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i]);
        g->addButton(b, i + 1);
        row->addWidget(b);
    }
    // In a non-exclusive group a click on the chosen button would turn it off, so the clicked one
    // is checked again after the others are cleared. Handlers that callers connect later run after
    // this one and see the settled state.
    connect(g, &QButtonGroup::idClicked, this, [g](int id) {
        for (QAbstractButton* b : g->buttons())
            if (g->id(b) != id)
                b->setChecked(false);
        if (QAbstractButton* b = g->button(id))
            b->setChecked(true);
    });
    return g;
}

void Form2H2804::buildHeader(QVBoxLayout* top)
{
    auto* row = new QHBoxLayout;
    lblEra = label(QStringLiteral("令和"));
    row->addWidget(lblEra);
    txtEraYear = new QLineEdit;
    txtEraYear->setFixedWidth(36);
    txtEraYear->setAlignment(Qt::AlignRight);
    row->addWidget(txtEraYear);
    row->addWidget(label(QStringLiteral("年")));
    txtMonth = new QLineEdit;
    txtMonth->setFixedWidth(30);
    txtMonth->setAlignment(Qt::AlignRight);
    row->addWidget(txtMonth);
    row->addWidget(label(QStringLiteral("月分")));
    comLoad = new QPushButton(QStringLiteral("読み込み実行"));
    comLoad->hide();
    connect(comLoad, &QPushButton::clicked, this, [this] { comLoad_Click(); });
    row->addWidget(comLoad);
    row->addSpacing(12);
    // Insurance kind, 単独/併用 and person class.
    optF05 = makeOptions(MedF05Captions(), row);
    row->addSpacing(6);
    optF06 = makeOptions(MedF06Captions(), row);
    auto* cmdClr = new QPushButton;
    cmdClr->setFixedWidth(16);
    row->addWidget(cmdClr);
    row->addSpacing(6);
    optF07 = makeOptions(MedF07Captions(), row);
    row->addSpacing(6);
    optF08 = makeOptions(MedF08Captions(), row);
    row->addStretch(1);
    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"));
    cmdSave = new QPushButton(QStringLiteral("保　存(&S)"));
    cmdPrint = new QPushButton(QStringLiteral("印　刷(&P)"));
    // Save starts disabled because nothing has changed yet; this state is what SaveStatement goes
    // by.
    cmdSave->setEnabled(false);
    cmdPrint->setEnabled(false);
    cmdPrint->hide();
    row->addWidget(cmdClose);
    row->addWidget(cmdSave);
    row->addWidget(cmdPrint);
    top->addLayout(row);
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    for (QButtonGroup* g : { optF05, optF06, optF07, optF08 })
        connect(g, &QButtonGroup::idClicked, this, [this] {
            if (isReady_)
                markChanged();
        });
    // Non-exclusive buttons have no way back to no choice by clicking, hence a clear button.
    // setChecked does not emit idClicked, so the change has to be marked here.
    connect(cmdClr, &QPushButton::clicked, this, [this] {
        for (QAbstractButton* b : optF06->buttons())
            b->setChecked(false);
        markChanged();
    });

    // The header fields, four to a row.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    int n = 0;
    // Each field takes two grid columns, label and input. The sixth field (n = 5) goes to row 1,
    // columns 2 and 3.
    for (const MedField& f : MedStatementFields()) {
        if (f.place != kMedHeader || f.kind == MedFieldKind::Hidden)
            continue;
        QWidget* w = makeField(f);
        grid->addWidget(label(f.label), n / 4, (n % 4) * 2);
        grid->addWidget(w, n / 4, (n % 4) * 2 + 1);
        ++n;
        // The sex box is no table field and is placed in the slot after field 18.
        // ClearStatementScreen uses it unconditionally, so field 18 must stay a visible header
        // field.
        if (f.number == 18) {
            cboSex = new QComboBox;
            cboSex->addItems({ QString(), QStringLiteral("男"), QStringLiteral("女") });
            grid->addWidget(label(QStringLiteral("性別")), n / 4, (n % 4) * 2);
            grid->addWidget(cboSex, n / 4, (n % 4) * 2 + 1);
            ++n;
        }
    }
    top->addLayout(grid);
}

// Lays the page out in table order, with `line` as the row being filled. The order of the table is
// therefore the order on screen, and a field that continues a row belongs to whichever field
// stands before it.
void Form2H2804::buildBasicsPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int r = 0;
    grid->addWidget(label(QStringLiteral("主たる傷病名")), r, 0);
    for (int i = 0; i < 4; ++i) {
        txtDisease[size_t(i)] = new QLineEdit;
        txtDisease[size_t(i)]->installEventFilter(this);
        auto* line = new QHBoxLayout;
        line->addWidget(label(i < 3 ? QString::number(i + 1) : QString()));
        line->addWidget(txtDisease[size_t(i)], 1);
        grid->addLayout(line, r++, 1, 1, 5);
    }
    // The column fields of the page, a label and its fields to a row; the
    // pairs of instruction periods side by side.
    QHBoxLayout* line = nullptr;
    // Stretches are added only after the loop, because a row may still receive fields, and a
    // stretch must come last to keep them to the left.
    QList<QHBoxLayout*> shortLines;
    for (const MedField& f : MedStatementFields()) {
        if (f.place != kMedPageBasics || f.kind == MedFieldKind::Hidden)
            continue;
        // A label opens a new row, except on time fields and on 74 and 75, which continue the
        // current one, as do fields without a label. The first visible field of the page must open
        // a row, since `line` is null until then.
        if (!f.label.isEmpty() && !(f.kind == MedFieldKind::Time) && !(f.number == 74 || f.number == 75)) {
            line = new QHBoxLayout;
            grid->addWidget(label(f.label), r, 0);
            // Lines of short fields keep to the left; text lines take the width.
            const bool text = f.kind == MedFieldKind::Text || f.kind == MedFieldKind::MultiLine;
            grid->addLayout(line, r++, 1, 1, 5);
            if (!text)
                shortLines << line;
        } else if (!f.label.isEmpty()) {
            line->addWidget(label(f.label));
        }
        // Runs before the field's own input is added, so the options and the clear button stand to
        // the left of the free text.
        if (f.number == 76) {
            // 訪問終了の状況: the options, their clear button and the free text.
            optIn = makeOptions(MedEndStateCaptions(), line);
            auto* clr = new QPushButton(QStringLiteral("クリア"));
            line->addWidget(clr);
            connect(clr, &QPushButton::clicked, this, [this] {
                // Save is enabled only if the button really cleared a choice.
                bool any = false;
                for (QAbstractButton* b : optIn->buttons()) {
                    any |= b->isChecked();
                    b->setChecked(false);
                }
                if (any)
                    markChanged();
            });
            connect(optIn, &QButtonGroup::idClicked, this, [this] { markChanged(); });
        }
        line->addWidget(
            makeField(f), f.kind == MedFieldKind::Text || f.kind == MedFieldKind::MultiLine ? 1 : 0);
        if (!f.unit.isEmpty())
            line->addWidget(label(f.unit));
        if (f.number == 138 || f.number == 136 || f.number == 130 || f.number == 126 || f.number == 124
            || f.number == 134 || f.number == 28 || f.number == 30 || f.number == 128 || f.number == 132)
            line->addSpacing(16);
        // These rows have no table fields of their own and hang on field 77. The groups and boxes
        // made here are used unconditionally by ClearStatementScreen, showValues and
        // collectValues, so field 77 must remain visible on this page.
        if (f.number == 77) {
            // 基準告示第2の1, the disease codes and the place of death follow.
            auto* k = new QHBoxLayout;
            grid->addWidget(label(QStringLiteral("基準告示第2の1に規定する疾病等の有無")), r, 0);
            grid->addLayout(k, r++, 1, 1, 5);
            optKijun = makeOptions(MedKijunCaptions(), k);
            connect(optKijun, &QButtonGroup::idClicked, this, [this] {
                if (!isLoading_)
                    markChanged();
            });
            k->addStretch(1);
            auto* c = new QHBoxLayout;
            grid->addWidget(label(QStringLiteral("疾病・状態等のコード設定")), r, 0);
            grid->addLayout(c, r++, 1, 1, 5);
            cmdSippeiJoutai = new QPushButton(QStringLiteral("設定"));
            txtSippeiJoutaiCds = new QLineEdit;
            // Typing is barred because the codes are set through the selection dialog.
            // collectValues reads them back from this box, which makes its text the value itself.
            txtSippeiJoutaiCds->setReadOnly(true);
            c->addWidget(cmdSippeiJoutai);
            c->addWidget(txtSippeiJoutaiCds, 1);
            connect(cmdSippeiJoutai, &QPushButton::clicked, this, [this] {
                if (masters::frmSippeiJoutaiCd::SelectCdsWithTextBox(this, txtSippeiJoutaiCds))
                    markChanged();
            });
            auto* p = new QHBoxLayout;
            grid->addWidget(label(QStringLiteral("死亡場所")), r, 0);
            grid->addLayout(p, r++, 1, 1, 5);
            optPlaceDead = makeOptions(MedPlaceDeadCaptions(), p);
            connect(optPlaceDead, &QButtonGroup::idClicked, this, [this] { markChanged(); });
            txtPlaceDead = new QLineEdit;
            p->addWidget(txtPlaceDead, 1);
            // This box has no event filter, so its changes are marked on typing instead of on
            // leaving the field.
            connect(txtPlaceDead, &QLineEdit::textEdited, this, [this] { markChanged(); });
            auto* clr = new QPushButton(QStringLiteral("クリア"));
            p->addWidget(clr);
            connect(clr, &QPushButton::clicked, this, [this] {
                bool any = !txtPlaceDead->text().isEmpty();
                for (QAbstractButton* b : optPlaceDead->buttons()) {
                    any |= b->isChecked();
                    b->setChecked(false);
                }
                txtPlaceDead->clear();
                if (any)
                    markChanged();
            });
        }
    }
    for (QHBoxLayout* l : shortLines)
        l->addStretch(1);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(r, 1);
}

void Form2H2804::buildItemPage(QWidget* page, int place)
{
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(2);
    // Columns: label, price, count, second count, amount, public expense 1
    // and 2, each followed by its unit.
    auto columnOf = [](int part) {
        // Maps the part of a field to its input column; the unit goes into the column to the
        // right. The results 1, 3, 5, 7, 9 and 11 must match the heading positions 1 + i * 2
        // below.
        switch (part) {
        case 1:
            return 1;
        case 2:
            return 3;
        case 3:
            return 5;
        case 0:
            return 7;
        case 10:
            return 9;
        default:
            return 11;
        }
    };
    const QStringList heads { QStringLiteral("単価"), QStringLiteral("回数"), QString(),
        QStringLiteral("金額"), QStringLiteral("公費①"), QStringLiteral("公費②") };
    for (int i = 0; i < heads.size(); ++i)
        grid->addWidget(label(heads[i]), 0, 1 + i * 2);
    int row = 0;
    int line = -1;
    for (const MedField& f : MedStatementFields()) {
        if (f.place != place || !IsMedItemBinding(f.number))
            continue;
        // A change of line number opens a new row, so the fields of one item line must be adjacent
        // in the table. Its first field supplies the row label.
        if (f.line != line) {
            line = f.line;
            ++row;
            // Line numbers hold one decimal digit: 125 is shown as 12.5 and 30 as 3.
            const QString code = line % 10 ? QStringLiteral("%1.%2").arg(line / 10).arg(line % 10)
                                           : QString::number(line / 10);
            grid->addWidget(label(code + QStringLiteral("　") + f.label), row, 0);
        }
        const int col = columnOf(MedItemPart(f.number));
        grid->addWidget(makeField(f), row, col);
        grid->addWidget(label(f.unit), row, col + 1);
    }
    grid->setColumnStretch(13, 1);
    grid->setRowStretch(row + 1, 1);
}

void Form2H2804::buildCalendarPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int r = 0;
    grid->addWidget(label(QStringLiteral("訪問日")), r, 0, Qt::AlignTop);
    auto* days = new QGridLayout;
    // Days are laid out seven to a row, with the number above its box: day 10 (d = 9) has its
    // label in row 2 and its box in row 3, both in column 2.
    for (int d = 0; d < 31; ++d) {
        auto* box = new QComboBox;
        // A day's value is the position in this list: showValues and collectValues go by the box's
        // current index, not by the item data. Reordering MedDayEntries would change what
        // v_.dayEntries means.
        for (const MedDayEntry& e : MedDayEntries())
            box->addItem(e.text, e.index);
        box->setMinimumWidth(70);
        box->view()->setMinimumWidth(100);
        cboDay[size_t(d)] = box;
        days->addWidget(label(QString::number(d + 1)), (d / 7) * 2, d % 7, Qt::AlignBottom);
        days->addWidget(box, (d / 7) * 2 + 1, d % 7);
        // activated fires only for a choice by the user, so setting the box from code does not
        // mark a change.
        connect(box, &QComboBox::activated, this, [this] {
            if (isReady_)
                markChanged();
        });
    }
    grid->addLayout(days, r++, 1, 1, 3);
    for (const MedField& f : MedStatementFields()) {
        if (f.place != kMedPageCalendar || f.kind == MedFieldKind::Hidden)
            continue;
        grid->addWidget(label(f.label), r, 0);
        grid->addWidget(makeField(f), r++, 1, 1, 3);
        // The code boxes hang on field 83, which must stay visible on this page because chkTokki
        // is used unconditionally elsewhere.
        if (f.number == 83) {
            grid->addWidget(label(QStringLiteral("特記事項コード")), r, 0, Qt::AlignTop);
            auto* codes = new QGridLayout;
            for (int k = 0; k < 10; ++k) {
                chkTokki[size_t(k)] = new QCheckBox(MedTokkiCaptions()[k]);
                codes->addWidget(chkTokki[size_t(k)], k / 2, (k % 2) * 2);
                connect(chkTokki[size_t(k)], &QCheckBox::clicked, this, [this] { markChanged(); });
                // MedTokkiHasDetail counts from 1 while k counts from 0. Codes without a detail
                // keep a null txtTokki entry, which every loop over the array tests for.
                if (MedTokkiHasDetail(k + 1)) {
                    txtTokki[size_t(k)] = new QLineEdit;
                    codes->addWidget(txtTokki[size_t(k)], k / 2, (k % 2) * 2 + 1);
                    txtTokki[size_t(k)]->installEventFilter(this);
                }
            }
            grid->addLayout(codes, r++, 1, 1, 3);
        }
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(r, 1);
}

void Form2H2804::buildAmounts(QVBoxLayout* top)
{
    auto* grid = new QGridLayout;
    grid->addWidget(label(QStringLiteral("合計")), 0, 0, 3, 1);
    int row = 0;
    QHBoxLayout* line = nullptr;
    QList<QHBoxLayout*> shortLines;
    for (const MedField& f : MedStatementFields()) {
        if (f.place != kMedAmounts || f.kind == MedFieldKind::Hidden)
            continue;
        // Fields 84, 88, 90 and 92 open a row and the others follow on it, so one of the four must
        // come first. Only the row of 92 gets no closing stretch.
        if (f.number == 84 || f.number == 88 || f.number == 90 || f.number == 92) {
            line = new QHBoxLayout;
            grid->addLayout(line, row++, 1);
            if (f.number != 92)
                shortLines << line;
        }
        QLabel* l = f.label.isEmpty() ? nullptr : label(f.label);
        if (l)
            line->addWidget(l);
        QWidget* w = makeField(f);
        line->addWidget(w, f.kind == MedFieldKind::MultiLine ? 1 : 0);
        QLabel* u = f.unit.isEmpty() ? nullptr : label(f.unit);
        if (u)
            line->addWidget(u);
        // The inputs of 86 and 87 are remembered with their labels and units, so that
        // SetStatementEditable can show or hide them as one.
        if (f.number == 86 || f.number == 87) {
            kihonWidgets_ << w;
            if (l)
                kihonWidgets_ << l;
            if (u)
                kihonWidgets_ << u;
        }
        // The unit choice sits directly after the reduction amount, with id 1 for 割 and 2 for 円.
        // The event filter is put on the buttons for the Esc key.
        if (f.number == 111) {
            optF112 = makeOptions({ QStringLiteral("割"), QStringLiteral("円") }, line);
            for (QAbstractButton* b : optF112->buttons())
                b->installEventFilter(this);
            connect(optF112, &QButtonGroup::idClicked, this, [this] {
                if (isReady_)
                    markChanged();
            });
        }
        // The exemption choice follows field 89 and reacts to Esc in the same way, with id 1 for
        // 免除 and 2 for 支払猶予.
        if (f.number == 89) {
            optF113 = makeOptions({ QStringLiteral("免除"), QStringLiteral("支払猶予") }, line);
            for (QAbstractButton* b : optF113->buttons())
                b->installEventFilter(this);
            connect(optF113, &QButtonGroup::idClicked, this, [this] {
                if (isReady_)
                    markChanged();
            });
        }
    }
    for (QHBoxLayout* l : shortLines)
        l->addStretch(1);
    top->addLayout(grid);
}

// Watches the generated inputs and the two option groups of the amounts. Text fields have no
// change signal of their own for Save: their text is remembered on entry and compared on leaving,
// so a value typed and then restored does not count as a change.
bool Form2H2804::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (auto* b = qobject_cast<QAbstractButton*>(o); b && e->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && isReady_) {
        // Esc takes back the 割/円 or 免除/支払猶予 choice.
        b->setChecked(false);
        // setChecked emits no idClicked, so the change is marked by hand. Returning true keeps the
        // key from reaching the button.
        markChanged();
        return true;
    }
    if (w && e->type() == QEvent::FocusIn) {
        // A field on a page not shown brings its page to the front.
        const auto page = pageOf_.constFind(w);
        if (page != pageOf_.cend() && SSTab1->currentIndex() != *page)
            SSTab1->setCurrentIndex(*page);
        QPalette p = w->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 192));
        w->setPalette(p);
        if (auto* le = qobject_cast<QLineEdit*>(w))
            focusText_ = le->text();
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            focusText_ = pe->toPlainText();
    } else if (w && e->type() == QEvent::FocusOut) {
        w->setPalette(QPalette());
        QString now;
        if (auto* le = qobject_cast<QLineEdit*>(w))
            now = le->text();
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            now = pe->toPlainText();
        // The insurer number is a search key and is not saved.
        if (now != focusText_ && w != edits_.value(15))
            markChanged();
    }
    return QWidget::eventFilter(o, e);
}

void Form2H2804::markChanged()
{
    // Without a loaded statement there is nothing to save, so input on the emptied screen, such as
    // search keys, leaves Save disabled.
    if (loaded_)
        cmdSave->setEnabled(true);
}

void Form2H2804::numberEdited(int key)
{
    if (isLoading_ || !loaded_)
        return;
    // RecalcMedStatement works on v_, so v_ must first hold what is on screen, including edits to
    // other fields that have not been collected yet.
    collectValues();
    v_.fields[key] = edits_.value(key)->text();
    const QList<int> changed = RecalcMedStatement(v_, key);
    // Only the values reported as changed are written back. A changed key may have no input on
    // screen, hence the null test.
    for (int k : changed) {
        if (QLineEdit* e = edits_.value(k))
            e->setText(v_.field(k));
    }
    // An emptied reduction has cleared its unit and exemption.
    if (key == 111 && v_.optF112 == 0 && v_.optF113 == 0)
        for (QButtonGroup* g : { optF112, optF113 })
            for (QAbstractButton* b : g->buttons())
                b->setChecked(false);
    // An edit that alters no other value is still caught by eventFilter when the field loses
    // focus.
    if (!changed.isEmpty())
        markChanged();
}

// Empties the widgets only; v_ keeps the last statement until the next load replaces it. The
// option groups, check boxes and combo boxes must all exist by now, so the constructor calls this
// after building the pages.
void Form2H2804::ClearStatementScreen()
{
    for (QLineEdit* e : edits_)
        e->clear();
    for (QPlainTextEdit* m : memos_)
        m->clear();
    for (QLineEdit* e : txtDisease)
        e->clear();
    for (QComboBox* b : cboDay)
        b->setCurrentIndex(0);
    cboSex->setCurrentIndex(0);
    for (QButtonGroup* g :
        { optIn, optKijun, optPlaceDead, optF05, optF06, optF07, optF08, optF112, optF113 })
        for (QAbstractButton* b : g->buttons())
            b->setChecked(false);
    for (int k = 0; k < 10; ++k) {
        chkTokki[size_t(k)]->setChecked(false);
        if (txtTokki[size_t(k)])
            txtTokki[size_t(k)]->clear();
    }
    txtPlaceDead->clear();
    txtSippeiJoutaiCds->clear();
}

// Reads v_.month as well as the argument, so v_ must be up to date before the call; loadById
// assigns it first.
void Form2H2804::SetStatementEditable(bool on)
{
    for (QLineEdit* e : edits_)
        e->setEnabled(on);
    for (QPlainTextEdit* m : memos_)
        m->setEnabled(on);
    for (QLineEdit* e : txtDisease)
        e->setEnabled(on);
    for (QComboBox* b : cboDay)
        b->setEnabled(on);
    cboSex->setEnabled(on);
    for (QButtonGroup* g : { optIn, optF05, optF06, optF07, optF08, optF112, optF113 })
        for (QAbstractButton* b : g->buttons())
            b->setEnabled(on);
    // The search keys stay editable for the month search.
    txtEraYear->setEnabled(true);
    txtMonth->setEnabled(true);
    // Field 15 was disabled with the other inputs just above and is opened again here, so this has
    // to follow that loop.
    if (QLineEdit* insurer = edits_.value(15))
        insurer->setEnabled(true);
    // The 基本 fields belong to the months before April 2004.
    const bool kihon = v_.month.isValid() && v_.month < QDate(2004, 4, 1);
    // Runs after the loop over edits_ so that its enabled state wins. March 2004 shows these
    // fields; April 2004, or no valid month, hides them.
    for (QWidget* w : kihonWidgets_) {
        w->setVisible(kihon);
        w->setEnabled(kihon);
    }
}

namespace {

// Ids start at 1, so an id of 0 clears the whole group. No idClicked is emitted, and nothing is
// marked as changed.
void choose(QButtonGroup* g, int id)
{
    for (QAbstractButton* b : g->buttons())
        b->setChecked(g->id(b) == id);
}

// Returns 0 when no button is checked, the same value that choose() takes to clear a group.
int chosen(const QButtonGroup* g)
{
    for (QAbstractButton* b : g->buttons())
        if (b->isChecked())
            return g->id(b);
    return 0;
}

} // namespace

void Form2H2804::showValues()
{
    // The two flags mute the handlers that test them while the widgets are filled. Both are set
    // back at the end whatever they were before, so a caller must not count on isLoading_ still
    // being true afterwards.
    isLoading_ = true;
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        it.value()->setText(v_.field(it.key()));
    for (auto it = memos_.cbegin(); it != memos_.cend(); ++it)
        it.value()->setPlainText(v_.field(it.key()));
    for (int i = 0; i < 4; ++i)
        txtDisease[size_t(i)]->setText(v_.diseases[size_t(i)]);
    // A statement without a valid month leaves the era, year and month blank.
    const Era* era = eraOf(v_.month);
    lblEra->setText(era ? era->name : QString());
    txtEraYear->setText(v_.month.isValid() ? QString::number(MedStatementEraYear(v_.month)) : QString());
    txtMonth->setText(v_.month.isValid() ? QString::number(v_.month.month()) : QString());
    choose(optIn, v_.endState);
    isReady_ = false;
    // Any stored value other than 0 to 2 is shown as the blank entry.
    cboSex->setCurrentIndex(v_.sex >= 0 && v_.sex <= 2 ? v_.sex : 0);
    for (int d = 0; d < 31; ++d) {
        QComboBox* box = cboDay[size_t(d)];
        box->setCurrentIndex(v_.dayEntries[size_t(d)]);
    }
    choose(optKijun, v_.kijun);
    txtSippeiJoutaiCds->setText(v_.kijunCodes);
    choose(optPlaceDead, v_.placeDead);
    txtPlaceDead->setText(v_.placeDeadText);
    for (int k = 0; k < 10; ++k) {
        chkTokki[size_t(k)]->setChecked(v_.tokki[size_t(k)]);
        if (txtTokki[size_t(k)])
            txtTokki[size_t(k)]->setText(v_.tokkiDetail[size_t(k)]);
    }
    choose(optF05, v_.optF05);
    choose(optF06, v_.optF06);
    choose(optF07, v_.optF07);
    choose(optF08, v_.optF08);
    choose(optF112, v_.optF112);
    choose(optF113, v_.optF113);
    isReady_ = true;
    isLoading_ = false;
}

// Copies the inputs into v_ and leaves the rest as loaded. v_.month in particular is not taken
// from the year and month boxes, which only serve the search.
void Form2H2804::collectValues()
{
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it)
        v_.fields[it.key()] = it.value()->text();
    for (auto it = memos_.cbegin(); it != memos_.cend(); ++it)
        v_.fields[it.key()] = it.value()->toPlainText();
    for (int i = 0; i < 4; ++i)
        v_.diseases[size_t(i)] = txtDisease[size_t(i)]->text();
    v_.endState = chosen(optIn);
    // A box without a selection reports -1, which would be no valid position when shown again, so
    // it is stored as 0, the first entry.
    for (int d = 0; d < 31; ++d)
        v_.dayEntries[size_t(d)] = std::max(0, cboDay[size_t(d)]->currentIndex());
    v_.kijun = chosen(optKijun);
    v_.kijunCodes = txtSippeiJoutaiCds->text();
    v_.placeDead = chosen(optPlaceDead);
    v_.placeDeadText = txtPlaceDead->text();
    for (int k = 0; k < 10; ++k) {
        v_.tokki[size_t(k)] = chkTokki[size_t(k)]->isChecked();
        // Codes without a detail box get empty text.
        v_.tokkiDetail[size_t(k)] = txtTokki[size_t(k)] ? txtTokki[size_t(k)]->text() : QString();
    }
    v_.optF05 = chosen(optF05);
    v_.optF06 = chosen(optF06);
    v_.optF07 = chosen(optF07);
    v_.optF08 = chosen(optF08);
    v_.optF112 = chosen(optF112);
    v_.optF113 = chosen(optF113);
}

// Reads into a local copy first, so a statement that is missing or fails to load leaves the one on
// screen, its edits and v_ as they were.
bool Form2H2804::loadById(qint32 id)
{
    db::DbFault fault;
    MedStatementValues v;
    // The lambda limits the wait cursor to the read; it is gone before a message box appears.
    const MedLoadResult r = [&] {
        WaitCursor wait;
        return LoadMedStatement(session_->db(), id, v, fault);
    }();
    if (r == MedLoadResult::NotFound) {
        win::MsgBox(
            QStringLiteral("データが見つかりませんでした。\n明細書番号：%1").arg(id), win::vbOKOnly, kTitle);
        return false;
    }
    if (r == MedLoadResult::Failed) {
        db::ShowDbFault(fault);
        return false;
    }
    // The order matters: showValues and SetStatementEditable both read v_, and the Save button is
    // disabled last so that a freshly shown statement counts as unchanged.
    v_ = std::move(v);
    loaded_ = true;
    showValues();
    SetStatementEditable(true);
    // The caption doubles as the mode of the button, because comLoad_Click compares this exact
    // text to decide between clearing and searching.
    comLoad->setText(QStringLiteral("新規読み込み"));
    cmdPrint->setEnabled(true);
    cmdSave->setEnabled(false);
    return true;
}

bool Form2H2804::LoadData(qint32 id)
{
    isLoading_ = true;
    if (!session_) {
        // The session is tried in a local variable and kept only when it is usable, so a non-null
        // session_ means an open connection. A failed attempt is repeated by the next call, and a
        // good one serves all later loads.
        auto session = std::make_unique<db::DbSession>(db::DbSession::Main());
        if (!session->ok()) {
            // Said plainly rather than closing as if loaded.
            db::ShowDbFault(session->fault());
            isLoading_ = false;
            return false;
        }
        session_ = std::move(session);
    }
    const bool ok = loadById(id);
    isLoading_ = false;
    if (ok)
        txtEraYear->setFocus();
    return ok;
}

// Answers vbYes when the statement is saved or there was nothing to save, vbNo when the user
// declines, and vbCancel when the user cancels, the input is refused or the write fails. Callers
// take vbCancel as the sign to stop with the edits still on screen.
int Form2H2804::SaveStatement(bool ask)
{
    // A disabled Save button means no unsaved changes, so no question is asked.
    if (!cmdSave->isEnabled() || !session_)
        return win::vbYes;
    if (ask) {
        const int answer = win::MsgBox(
            QStringLiteral("データを保存しますか？"), win::vbYesNoCancel | win::vbQuestion, kTitle);
        if (answer == win::vbNo)
            return win::vbNo;
        if (answer != win::vbYes)
            return win::vbCancel;
    }
    // Collected before the check, so that the check and the write see the same values.
    collectValues();
    if (const auto input = CheckMedStatementInput(v_)) {
        // Nothing is written; the field is shown for correcting.
        win::MsgBox(input->message, win::vbExclamation, kTitle);
        // The refused value may have no line edit, in which case only the message is shown.
        // Setting the focus also brings the field's page forward through eventFilter.
        if (QLineEdit* f = edits_.value(input->key)) {
            f->setFocus();
            f->selectAll();
        }
        return win::vbCancel;
    }
    db::DbFault fault;
    {
        WaitCursor wait;
        fault = SaveMedStatement(session_->db(), v_);
    }
    if (fault.isFault()) {
        // Nothing was written; the edits stay on screen to be saved again.
        db::ShowDbFault(fault);
        return win::vbCancel;
    }
    // Reached only after a write without a fault; until then the statement stays marked as
    // changed.
    cmdSave->setEnabled(false);
    return win::vbYes;
}

void Form2H2804::cmdSave_Click()
{
    const int answer = SaveStatement(true);
    // No means giving up the edits, so the stored statement is read again. If that fails, the
    // edits remain and Save stays enabled.
    if (answer == win::vbNo && loaded_) {
        // Back to the statement as stored: the one open, by its id.
        if (loadById(v_.id))
            cmdSave->setEnabled(false);
    }
}

void Form2H2804::cmdPrint_Click()
{
    if (!loaded_ || !session_)
        return;
    // The print reads the statement as stored: what was changed is saved
    // first. A failed save has been shown and keeps its edits; nothing is
    // printed then.
    if (SaveStatement(false) == win::vbCancel)
        return;
    cmdSave->setEnabled(false);
    acrA4_Base container;
    container.run();
    // Removes what the container's own run produced, so that it holds only the pages
    // RunMeisaiReports adds.
    container.pages().clear();
    MeisaiPrintNotes notes;
    int result = 0;
    {
        WaitCursor wait;
        result = RunMeisaiReports(session_->db(), container, { v_.id }, &notes);
    }
    if (result < 0) {
        win::MsgBox(QStringLiteral("明細書を印刷できませんでした。\n") + notes.fault,
            win::vbOKOnly | win::vbCritical, kTitle);
        return;
    }
    // Zero pages is not a fault: either no statement was found, or it was passed over for its
    // month, in which case notes.tooOld lists it for the message.
    if (result == 0) {
        const QString text = notes.tooOld.isEmpty()
            ? QStringLiteral("印刷する明細書が見つかりませんでした。")
            : QStringLiteral("平成28年4月より前の月の明細書は印刷できません。\n") + notes.tooOld.join(u'\n');
        win::MsgBox(text, win::vbOKOnly | win::vbExclamation, kTitle);
        return;
    }
    container.documentName = QStringLiteral("訪問看護療養費明細書");
    // Set only now because the page count is not known until the reports have run; the range
    // covers all pages.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    // The container is destroyed when this method returns, so whatever showPages is set to must
    // copy the pages or be done with them by then.
    showPages(container);
}

// Works in two steps on one button. With a statement open it offers to save, empties the screen
// and waits for search keys; the next click searches by month and insurer number.
void Form2H2804::comLoad_Click()
{
    if (!session_)
        return;
    if (comLoad->text() == u"新規読み込み") {
        // Yes and No both go on. After No the edits are simply cleared away with the screen.
        if (SaveStatement(true) == win::vbCancel)
            return;
        const QString year = txtEraYear->text();
        const QString month = txtMonth->text();
        ClearStatementScreen();
        // From here markChanged has no effect, so typing search keys cannot enable Save for the
        // statement just put away.
        loaded_ = false;
        SetStatementEditable(false);
        txtEraYear->setText(year);
        txtMonth->setText(month);
        comLoad->setText(QStringLiteral("読み込み実行"));
        cmdSave->setEnabled(false);
        cmdPrint->setEnabled(false);
        if (QLineEdit* insurer = edits_.value(15))
            insurer->setFocus();
        return;
    }
    const QString insurer = edits_.value(15)->text();
    // The era comes from the label, not from an input. 令和 with year 6 and month 4 asks for 1 April
    // 2024; text that is no number counts as 0.
    const Era* era = findEra(lblEra->text());
    const std::optional<QDate> date
        = era ? fromEra(*era, txtEraYear->text().toInt(), txtMonth->text().toInt(), 1) : std::nullopt;
    // An unknown era also ends here, so era can be used without a test in the message further
    // down.
    if (!date) {
        win::MsgBox(QStringLiteral("日付が不正です。\n日付:%1%2年%3月分")
                        .arg(lblEra->text(), txtEraYear->text(), txtMonth->text()),
            win::vbOKOnly, kTitle);
        return;
    }
    db::DbFault fault;
    const std::optional<qint32> id = FindMedStatementByMonth(session_->db(), *date, insurer, fault);
    // The fault is tested before the id, because a failed search must not be reported as a
    // statement that does not exist.
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        return;
    }
    if (!id) {
        win::MsgBox(QStringLiteral("データが見つかりませんでした。\n%1 保険者番号：%2")
                        .arg(QStringLiteral("%1%2年%3月分")
                                 .arg(era->name)
                                 .arg(eraYear(*date), 2, 10, QLatin1Char('0'))
                                 .arg(date->month(), 2, 10, QLatin1Char('0')),
                            insurer),
            win::vbOKOnly, kTitle);
        return;
    }
    loadById(*id);
}

void Form2H2804::closeEvent(QCloseEvent* e)
{
    // Refused input and a failed write answer vbCancel as well, so the window stays open with the
    // edits instead of losing them.
    const int answer = SaveStatement(true);
    if (answer == win::vbCancel) {
        e->ignore();
        return;
    }
    // After No the edits are still marked; clearing the mark keeps a further close from asking
    // again.
    cmdSave->setEnabled(false);
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
}

void OpenMedStatementEditor(QWidget* chooser, qint32 statementId)
{
    auto* w = new Form2H2804;
    // The window has no parent and no one keeps the pointer, so it has to delete itself when
    // closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setFormToReturn(chooser);
    w->show();
    // The editor stays open when the statement could not be read: empty and
    // disabled, closing back to the chooser.
    w->LoadData(statementId);
}

} // namespace tvn::medical

#include "moc_Form2H2804.cpp"
