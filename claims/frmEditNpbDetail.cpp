/*
 * Composes one statement line in a modal dialog, with a one-row grid that is both the preview and
 * the source of the result. The input fields write their values into that row as they change, and
 * add() builds the line from the row's cells, not from the fields. A successful search comes
 * first: it fills name, code and units, works out the totals and enables the add button. Editing
 * the code afterwards empties those cells again until the next search. A caller reads line() only
 * when DataAvailable() is true, which a line reaches by passing the checks in add(), from the
 * button or from the question asked on closing.
 */
#include "claims/frmEditNpbDetail.h"

#include "claims/NpbDetail.h"
#include "common/Confirm.h"
#include "common/WindowUi.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvn::claims {

using controls::ImNumber;
using controls::ImText;

namespace {
// Enter in the explanation box moves on instead of breaking the line.
class EnterMovesOn : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key, so the text box never sees Enter; other events pass through
    // unchanged. The cast to QWidget holds because the filter is installed on the explanation box
    // only.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                static_cast<QWidget*>(o)->nextInFocusChain()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return false;
    }
};

ImNumber* numberField(QWidget* parent, const char* name, const NumberBox& box)
{
    auto* f = new ImNumber(parent);
    f->setObjectName(QLatin1String(name));
    f->setDecimals(box.decimals);
    f->setRange(box.min, box.max);
    return f;
}
} // namespace

// The widgets get their first values before the signals are connected, so building the dialog does
// not count as a change by the user.
frmEditNpbDetail::frmEditNpbDetail(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditNpbDetail"));
    setWindowTitle(QStringLiteral("介護給付費明細情報編集画面"));
    setFont(ScreenFont(10));
    setModal(true);

    imSvcCd = new ImText(this);
    imSvcCd->setObjectName(QStringLiteral("imSvcCd"));
    imSvcCd->setMaxBytes(6);
    cmdSearch = new QPushButton(QStringLiteral("検索(&S)"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Without this, and the same
    // call on the other two buttons, Enter in the code field would press a button as well as start
    // the search.
    cmdSearch->setAutoDefault(false);
    imSvcNm = new ImText(this);
    imSvcNm->setObjectName(QStringLiteral("imSvcNm"));
    imSvcNm->setReadOnly(true);
    imPts = numberField(this, "imPts", LinePtsBox());
    imRate = numberField(this, "imRate", NumberBox::whole(0, 100));
    imRate->setMaximumWidth(60);
    imPtsDiscounted = numberField(this, "imPtsDiscounted", LinePtsBox());
    imPtsDiscounted->setReadOnly(true);
    imTimes = numberField(this, "imTimes", LineTimesBox());
    imSvcPts = numberField(this, "imSvcPts", LineUnitsBox());
    imComment = new ImText(this);
    imComment->setObjectName(QStringLiteral("imComment"));
    txtExplain = new QPlainTextEdit(this);
    txtExplain->setObjectName(QStringLiteral("txtExplain"));
    txtExplain->setReadOnly(true);
    txtExplain->setFixedHeight(QFontMetrics(font()).lineSpacing() * 5 + 12);
    txtExplain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The filter is a child of the box it watches, so it is destroyed together with it.
    txtExplain->installEventFilter(new EnterMovesOn(txtExplain));
    cmdAdd = new QPushButton(QStringLiteral("追加(&A)"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setAutoDefault(false);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);

    vasDtl = new controls::SpreadGrid(this);
    vasDtl->setObjectName(QStringLiteral("vasDtl"));
    vasDtl->setMaxCols(8);
    vasDtl->setMaxRows(1);
    const QStringList heads { QStringLiteral("サービス内容"), QStringLiteral("サービスコード"),
        QStringLiteral("単位数"), QStringLiteral("回数"), QStringLiteral("サービス単位数"),
        QStringLiteral("公費回数"), QStringLiteral("公費対象単位数"), QStringLiteral("摘要") };
    const double widths[] = { 17, 12, 6, 5, 12, 8, 12, 14 };
    // Grid columns count from 1 and the two lists from 0: column 5 takes heads[4], サービス単位数, and
    // widths[4], 12 characters.
    for (int c = 1; c <= 8; ++c) {
        vasDtl->setColumnHeader(c, heads[c - 1]);
        vasDtl->setColumnWidthChars(c, widths[c - 1]);
    }
    vasDtl->setProtected(true);
    for (int c = 1; c <= 8; ++c)
        vasDtl->setColumnLocked(c, true);
    vasDtl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vasDtl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Just high enough for the header, one row and the frame at top and bottom, since both scroll
    // bars are switched off.
    vasDtl->setFixedHeight(vasDtl->horizontalHeader()->sizeHint().height()
        + vasDtl->verticalHeader()->defaultSectionSize() + 2 * vasDtl->frameWidth() + 2);

    auto* form = new QGridLayout;
    int row = 0;
    auto label = [&](const QString& text, int r, int c) { form->addWidget(new QLabel(text, this), r, c); };
    label(QStringLiteral("サービスコード"), row, 0);
    form->addWidget(imSvcCd, row, 1);
    form->addWidget(cmdSearch, row, 2);
    ++row;
    label(QStringLiteral("サービス名称"), row, 0);
    form->addWidget(imSvcNm, row, 1, 1, 5);
    ++row;
    label(QStringLiteral("単位数"), row, 0);
    form->addWidget(imPts, row, 1);
    auto* rateBox = new QHBoxLayout;
    rateBox->addWidget(imRate);
    rateBox->addWidget(new QLabel(QStringLiteral("(%)"), this));
    form->addLayout(rateBox, row, 2);
    label(QStringLiteral("割引後単位数"), row, 3);
    form->addWidget(imPtsDiscounted, row, 4);
    ++row;
    label(QStringLiteral("回数"), row, 0);
    form->addWidget(imTimes, row, 1);
    label(QStringLiteral("サービス単位数"), row, 3);
    form->addWidget(imSvcPts, row, 4);
    ++row;
    label(QStringLiteral("摘要"), row, 0);
    form->addWidget(imComment, row, 1, 1, 5);
    form->setColumnStretch(5, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdCancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(txtExplain);
    top->addWidget(vasDtl);
    top->addLayout(buttons);
    resize(840, 360);

    // Loading: times 1, the explanation, the other fields empty.
    filling_ = true;
    txtExplain->setPlainText(DetailExplanation());
    imTimes->setValue(1);
    // Written by hand because the handler that copies the times into the preview is not connected
    // yet.
    setPreview(4, QStringLiteral("1"));
    filling_ = false;
    changed_ = false;

    connect(imSvcCd, &ImText::changed, this, [this] {
        if (!filling_)
            changed_ = true;
    });
    // A code typed but not searched yet leaves no line to add: the line of
    // an earlier search is not added under it, by 追加 or by the question
    // on closing.
    connect(imSvcCd, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for typing, not for setText, so setSvcCd does not trigger this. A blank
        // typed after the searched code changes nothing, as the text is trimmed. Deleting a
        // character empties column 2, so typing it back does not restore the line; the code must
        // be searched again.
        if (text.trimmed() != vasDtl->text(2, 1))
            clearPreview();
    });
    cmdAdd->setEnabled(false);
    connect(imSvcCd, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(cmdSearch, &QPushButton::clicked, this, [this] { search(); });
    for (ImNumber* f : { imPts, imRate })
        connect(f, &ImNumber::changed, this, [this] {
            if (filling_)
                return;
            changed_ = true;
            RecalcPoints();
        });
    connect(imTimes, &ImNumber::changed, this, [this] {
        if (filling_)
            return;
        changed_ = true;
        setPreview(4, imTimes->isNull() ? QString() : QString::number(imTimes->intValue()));
        RecalcPoints();
    });
    // A total typed by hand goes into the line as it is, and stands until a change of units, rate
    // or times works out a new one.
    connect(imSvcPts, &ImNumber::changed, this,
        [this] { setPreview(5, imSvcPts->isNull() ? QString() : QString::number(imSvcPts->intValue())); });
    connect(imComment, &ImText::changed, this, [this] {
        const QString upper = imComment->text().toUpper();
        // Text already in upper case is not set again, which keeps this handler from triggering
        // itself endlessly.
        if (upper != imComment->text())
            imComment->setText(upper);
        if (filling_)
            return;
        changed_ = true;
        setPreview(8, imComment->text());
    });
    connect(cmdAdd, &QPushButton::clicked, this, [this] {
        // When a check fails the dialog stays open with the entries in place.
        if (add())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Whatever is written here is what add() will read, so each column number must match the one used
// there.
void frmEditNpbDetail::setPreview(int col, const QString& text)
{
    vasDtl->setText(col, 1, text);
}

// Only the cells are emptied; the number fields keep their values, and the disabled button stops
// an incomplete line from being added.
void frmEditNpbDetail::clearPreview()
{
    // The times and the remark stay: they are the user's, not the code's.
    for (int c : { 1, 2, 3, 5 })
        setPreview(c, QString());
    imSvcNm->setText(QString());
    cmdAdd->setEnabled(false);
}

// Column 3 carries the units after the discount, not those typed. Zero is shown as empty, and
// add() turns the empty cell back into 0; 500 is shown and read as "500".
void frmEditNpbDetail::setPtsDiscounted(qint64 v)
{
    imPtsDiscounted->setValue(v ? std::optional<Currency>(Currency::fromInt(v)) : std::nullopt);
    setPreview(3, v ? QString::number(v) : QString());
}

void frmEditNpbDetail::setSvcPts(qint64 v)
{
    imSvcPts->setValue(v ? std::optional<Currency>(Currency::fromInt(v)) : std::nullopt);
    setPreview(5, v ? QString::number(v) : QString());
}

void frmEditNpbDetail::setSvcCd(const QString& code)
{
    imSvcCd->setText(code);
    setPreview(2, code);
    search();
}

void frmEditNpbDetail::setSvcNm(const QString& name)
{
    imSvcNm->setText(name);
    setPreview(1, name);
}

// The discounted units are refreshed first, whatever becomes of the total. The total is replaced
// only when RecalcTotal returns one without overflow; otherwise the figure already there stays.
void frmEditNpbDetail::RecalcPoints()
{
    const qint64 p = imPts->intValue(), n = imTimes->intValue(), r = imRate->intValue();
    setPtsDiscounted(DiscountedPts(p, r));
    bool overflow = false;
    const auto total = RecalcTotal(p, n, r, &overflow);
    if (overflow)
        win::MsgBox(QStringLiteral("サービス単位数がオーバーフローするため自動計算できません。\n単位数、回数"
                                   "を確認してください。"),
            win::vbCritical);
    else if (total)
        setSvcPts(*total);
}

void frmEditNpbDetail::search()
{
    const QString code = imSvcCd->text().trimmed();
    const CodeSearch found = SearchSvcCd(code);
    if (found.result != CodeSearch::Found) {
        // A code of another type, or one nobody knows, leaves no line to
        // add: the preview of an earlier code is not added in its place.
        if (found.result == CodeSearch::NotFound)
            win::MsgBox(QStringLiteral("該当するサービスコードが見つかりません"), win::vbCritical);
        clearPreview();
        imSvcCd->setFocus();
        return;
    }
    cmdAdd->setEnabled(true);
    setSvcNm(found.name);
    setPreview(2, code);
    imPts->setValue(found.pts);
    // Called directly because clearPreview() empties the cells but leaves imPts alone: searching
    // the same code again may set the same units, and columns 3 and 5 must still be refilled.
    RecalcPoints();
    imPts->setFocus();
}

bool frmEditNpbDetail::add()
{
    // Reset first, so a failed attempt cannot leave the flag of an earlier success standing. line_
    // is replaced only after the checks pass.
    dataAvailable_ = false;
    NpbNewLine l;
    l.svcNm = vasDtl->text(1, 1);
    l.svcCd = vasDtl->text(2, 1);
    // toInt() gives 0 for an empty cell, so CheckNewLine sees missing units, times or total as 0.
    l.pts = vasDtl->text(3, 1).toInt();
    l.times = vasDtl->text(4, 1).toInt();
    l.svcPts = vasDtl->text(5, 1).toInt();
    l.comment = vasDtl->text(8, 1);
    const QString fault = CheckNewLine(l);
    if (!fault.isEmpty()) {
        win::MsgBox(fault, win::vbCritical);
        return false;
    }
    line_ = l;
    dataAvailable_ = true;
    changed_ = false;
    return true;
}

// Escape, the cancel button and the window's close box all end here. With unsaved entries, Cancel
// keeps the dialog open and No discards them. Yes runs the same checks as the add button and
// closes as accepted only if they pass; otherwise the dialog stays open for correction.
void frmEditNpbDetail::reject()
{
    if (!dataAvailable_ && changed_) {
        const int answer = ConfirmSave(QStringLiteral("入力中のサービス明細情報を追加しますか？"));
        if (answer == win::vbCancel)
            return;
        if (answer == win::vbYes) {
            if (add())
                QDialog::accept();
            return;
        }
    }
    QDialog::reject();
}

void frmEditNpbDetail::closeEvent(QCloseEvent* e)
{
    // The event itself never closes the window; reject() decides, so the question cannot be
    // bypassed.
    e->ignore();
    reject();
}

} // namespace tvn::claims

#include "moc_frmEditNpbDetail.cpp"
