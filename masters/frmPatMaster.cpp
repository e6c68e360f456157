/*
 * Builds and runs the dialog that edits one patient: basic data, care insurance with its history
 * of care levels, and medical insurance with its history. Loading goes from the database into a
 * PatRecord and on to the fields; saving gathers the fields into a PatRecord again, checks it and
 * writes it against the row stamp taken at load time. patId_, loaded_, stamp_ and patChanged_
 * carry the state between these paths. The sub-screens and the closing paths look at loaded_ and
 * patChanged_ first, so each load or save has to leave them in step with the database.
 */
#include "masters/frmPatMaster.h"

#include "common/CareLevelIndex.h"
#include "common/Confirm.h"
#include "db/MainDatabase.h"
#include "db/RowStampUi.h"
#include "masters/Log.h"
#include "masters/MasterScreenUi.h"
#include "masters/NursStatLookups.h"
#include "masters/frmInputValidThru.h"
#include "masters/frmInsdPubExpMaster.h"
#include "masters/frmMedBillInfo.h"
#include "masters/frmNursHist.h"
#include "masters/frmPatMasterParts.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;
using namespace patmaster;
using controls::ControlArray;
using controls::VbOptionButton;

namespace {
const QString kPatCaptionEdit = QStringLiteral("利用者情報修正");
const QString kPatCaptionNew = QStringLiteral("利用者情報新規登録");
// The birthday field starts with the era format; ClearPatientForm goes back to it, and the
// chkSeireki handler switches between the two.
const QString kBirthdayEra = QStringLiteral("gg ee/mm/dd");
const QString kBirthdayWestern = QStringLiteral("yyyy/mm/dd");

// The position in this list is the option index: optSex[0] stands for "1" and optSex[1] for "2".
// showPatient and screenRecord both pass this list, so its order must match the captions given in
// buildForm.
const QStringList kSexCodes { QStringLiteral("1"), QStringLiteral("2") };

// Grid columns count from 1, and column 1 is hidden and gets no header, so header i lands in
// column i + 2. With the eight care-level headers the grid has nine columns, and headers[0] is the
// caption of column 2. Any code that addresses a column must allow for this shift.
controls::SpreadGrid* historyGrid(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* g = new controls::SpreadGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setMaxCols(int(headers.size()) + 1);
    g->setMaxRows(0);
    g->setColumnHidden(1, true);
    for (int i = 0; i < headers.size(); ++i) {
        g->setColumnHeader(i + 2, headers[i]);
        g->setColumnLocked(i + 2, true);
    }
    g->setProtected(true);
    g->setSelectionMode(controls::SpreadGrid::SelectionMode::SingleRow);
    return g;
}
} // namespace

// The widgets must exist before connectHandlers dereferences them, and the handlers are already
// live when the form is cleared, which is why ClearPatientForm guards itself and resets the change
// flags at its end. WA_DeleteOnClose makes the dialog free itself once a close is accepted, so it
// has to be created on the heap.
frmPatMaster::frmPatMaster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPatMaster"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kPatCaptionEdit);
    setFont(ScreenFont(9));
    setMouseTracking(true);
    buildForm();
    connectHandlers();

    // Load: an empty screen, the planner list of all kinds, no patient.
    ClearPatientForm();
    LoadPlannerList(true);
    patId_ = -1;
    DefaultPointer();
}

// Creates the widgets first and then lays them out group by group. The row counter r in each group
// is raised by the last widget of a row (r++), so a widget added to a row must go before that one.
void frmPatMaster::buildForm()
{
    // A maxLength of zero or less leaves the control's own limit in place.
    const auto text = [this](const char* name, int maxLength) {
        auto* t = new controls::ImText(this);
        t->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            t->setMaxLength(maxLength);
        return t;
    };
    const auto date = [this](const char* name) {
        auto* d = new controls::ImDate(this);
        d->setObjectName(QLatin1String(name));
        d->setFormat(QStringLiteral("gg ee/mm/dd"));
        return d;
    };
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them. Enter has its own meaning in several fields here, see
    // eventFilter.
    const auto button = [this](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    // The index given to the array is the position of the caption, and the click handlers receive
    // the same index. Reordering the captions therefore changes what a stored choice maps to.
    const auto options = [this](PatOptArray& a, const char* name, const QStringList& captions) {
        auto* box = new QWidget(this);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < captions.size(); ++i) {
            auto* o = new VbOptionButton(captions[i], box);
            o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            a.add(i, o);
            h->addWidget(o);
        }
        h->addStretch();
        return box;
    };
    const auto label = [this](const QString& caption, QWidget* buddy = nullptr) {
        auto* l = new QLabel(caption, this);
        if (buddy)
            l->setBuddy(buddy);
        return l;
    };
    // The layout is made without a parent; the addLayout call that receives it takes ownership.
    const auto row = [](std::initializer_list<QWidget*> widgets, bool stretch = true) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets)
            h->addWidget(w);
        if (stretch)
            h->addStretch();
        return h;
    };

    // 基本情報
    auto* fraBasic = new QGroupBox(QStringLiteral("基本情報"), this);
    imTextPatCd = text("imTextPatCd", 20);
    imTextPatNm = text("imTextPatNm", 64);
    imTextPatKnm = text("imTextPatKnm", 64);
    QWidget* sexBox = options(optSex, "optSex", { QStringLiteral("男"), QStringLiteral("女") });
    imDatePatBirthday = date("imDatePatBirthday");
    chkSeireki = new controls::VbCheckBox(QStringLiteral("西暦"), this);
    chkSeireki->setObjectName(QStringLiteral("chkSeireki"));
    txtZipCode = text("txtZipCode", 8);
    txtZipCode->setMaximumWidth(100);
    imTextPatAddress = text("imTextPatAddress", 255);
    imTextPatTel = text("imTextPatTel", 20);
    chkHiddenPat = new controls::VbCheckBox(QStringLiteral("一覧には表示しない"), this);
    chkHiddenPat->setObjectName(QStringLiteral("chkHiddenPat"));
    {
        auto* g = new QGridLayout(fraBasic);
        int r = 0;
        g->addWidget(label(QStringLiteral("利用者コード"), imTextPatCd), r, 0);
        g->addLayout(row({ imTextPatCd, chkHiddenPat }), r++, 1);
        g->addWidget(label(QStringLiteral("氏名"), imTextPatNm), r, 0);
        g->addWidget(imTextPatNm, r++, 1);
        g->addWidget(label(QStringLiteral("ふりがな"), imTextPatKnm), r, 0);
        g->addWidget(imTextPatKnm, r++, 1);
        g->addWidget(label(QStringLiteral("性別")), r, 0);
        g->addWidget(sexBox, r++, 1);
        g->addWidget(label(QStringLiteral("生年月日"), imDatePatBirthday), r, 0);
        g->addLayout(row({ imDatePatBirthday, chkSeireki }), r++, 1);
        g->addWidget(label(QStringLiteral("〒"), txtZipCode), r, 0);
        g->addLayout(row({ txtZipCode }), r++, 1);
        g->addWidget(label(QStringLiteral("住所"), imTextPatAddress), r, 0);
        g->addWidget(imTextPatAddress, r++, 1);
        g->addWidget(label(QStringLiteral("電話"), imTextPatTel), r, 0);
        g->addLayout(row({ imTextPatTel }), r++, 1);
        g->setRowStretch(r, 1);
    }

    // 介護保険
    auto* fraKaigo = new QGroupBox(QStringLiteral("介護保険"), this);
    imTextInsrNo = text("imTextInsrNo", 8);
    imTextInsrNo->setMaximumWidth(100);
    imTextInsrNm = text("imTextInsrNm", 64);
    imTextInsdNo = text("imTextInsdNo", 10);
    imTextInsdNo->setMaximumWidth(120);
    imNumLiteInsRate = new controls::ImNumLite(this);
    imNumLiteInsRate->setObjectName(QStringLiteral("imNumLiteInsRate"));
    // The rate is a percentage from 0 to 100. Zero is allowed but leads to a notice when the field
    // is left and to a question before saving.
    imNumLiteInsRate->setRange(Currency::fromInt(0), Currency::fromInt(100));
    imNumLiteInsRate->setMaximumWidth(50);
    imDateNursStat = date("imDateNursStat");
    imDateValidThru = date("imDateValidThru");
    chkSinseichuu = new controls::VbCheckBox(QStringLiteral("申請中"), this);
    chkSinseichuu->setObjectName(QStringLiteral("chkSinseichuu"));
    cboSinseiKubun = new controls::VbComboBox(this);
    cboSinseiKubun->setObjectName(QStringLiteral("cboSinseiKubun"));
    cboSinseiKubun->addItems({ QStringLiteral("新規"), QStringLiteral("更新"), QStringLiteral("変更") });
    cboNursStat = new controls::VbComboBox(this);
    cboNursStat->setObjectName(QStringLiteral("cboNursStat"));
    // The list index is turned into a code and the code into a name, so the order of the list is
    // set by IndexToNursStat for 0 to 8. The entry at index 1 is then given its own wording; only
    // the text changes, the index keeps its code.
    for (int i = 0; i <= 8; ++i)
        cboNursStat->addItem(NursStatCodeToName(IndexToNursStat(i)));
    cboNursStat->setItemText(1, QStringLiteral("経過的要介護"));
    // Nothing is chosen until a row is shown or the user chooses.
    cboSinseiKubun->setListIndex(-1);
    // Adding items to an empty combo box can select the first one, so the index is taken back to
    // -1 after filling.
    cboNursStat->setListIndex(-1);
    for (int i = 0; i < 3; ++i)
        cmdNSHist.add(i,
            button(QStringLiteral("cmdNSHist_%1").arg(i),
                QStringList { QStringLiteral("追加"), QStringLiteral("更新"), QStringLiteral("削除") }[i]));
    vasNSHist = historyGrid(this, "vasNSHist",
        { QStringLiteral("申請区分"), QStringLiteral("要介護度"), QStringLiteral("開始日"),
            QStringLiteral("終了日"), QStringLiteral("作成者"), QStringLiteral("事業所番号"),
            QStringLiteral("事業所名"), QStringLiteral("率") });
    // Widths are given for columns 2 to 9, which are the eight headers above in the same order;
    // column 1 is the hidden one.
    for (const auto& [col, chars] : { std::pair { 2, 6.0 }, { 3, 9.0 }, { 4, 9.5 }, { 5, 9.5 }, { 6, 6.0 },
             { 7, 10.0 }, { 8, 21.0 }, { 9, 4.0 } })
        vasNSHist->setColumnWidthChars(col, chars);
    vasNSHist->setMinimumHeight(120);
    QWidget* plannerBox = options(optPlanner, "optPlanner",
        { QStringLiteral("居宅支援"), QStringLiteral("被保険者"), QStringLiteral("予防支援") });
    cmdPlannerClear = button(QStringLiteral("cmdPlannerClear"), QString());
    cmdPlannerClear->setFixedSize(18, 18);
    // The option row holds three buttons at positions 0 to 2 and a stretch at 3. Inserting at 3
    // puts the clear button right after the last option and pushes the stretch to the end. Adding
    // a planner option means changing this number.
    static_cast<QHBoxLayout*>(plannerBox->layout())->insertWidget(3, cmdPlannerClear);
    cboPlannerNm = new controls::VbComboBox(this);
    cboPlannerNm->setObjectName(QStringLiteral("cboPlannerNm"));
    cboPlannerNm->setMinimumWidth(260);
    // The hidden twin of cboPlannerNm: the two lists are kept parallel, and the entry at the same
    // index belongs to the same planner. Filling or sorting one without the other would pair a
    // name with a wrong number.
    cboPlannerNo = new controls::VbComboBox(this);
    cboPlannerNo->setObjectName(QStringLiteral("cboPlannerNo"));
    cboPlannerNo->hide();
    {
        auto* g = new QGridLayout(fraKaigo);
        int r = 0;
        g->addWidget(label(QStringLiteral("保険者番号"), imTextInsrNo), r, 0);
        g->addLayout(row({ imTextInsrNo, label(QStringLiteral("保険者名"), imTextInsrNm) }, false), r, 1);
        g->addWidget(imTextInsrNm, r++, 2, 1, 3);
        g->addWidget(label(QStringLiteral("被保険者番号"), imTextInsdNo), r, 0);
        g->addLayout(row({ imTextInsdNo, label(QStringLiteral("給付率"), imNumLiteInsRate), imNumLiteInsRate,
                         label(QStringLiteral("%")) }),
            r++, 1, 1, 4);
        g->addWidget(label(QStringLiteral("開始日"), imDateNursStat), r, 0);
        g->addLayout(row({ imDateNursStat, label(QStringLiteral("終了日"), imDateValidThru), imDateValidThru,
                         chkSinseichuu }),
            r++, 1, 1, 4);
        g->addWidget(label(QStringLiteral("申請区分"), cboSinseiKubun), r, 0);
        g->addLayout(row({ cboSinseiKubun, label(QStringLiteral("要介護状態"), cboNursStat), cboNursStat,
                         cmdNSHist[0], cmdNSHist[1], cmdNSHist[2] }),
            r++, 1, 1, 4);
        g->addWidget(vasNSHist, r++, 0, 1, 5);
        g->addWidget(label(QStringLiteral("居宅サービス計画作成者")), r, 0, 1, 2);
        g->addWidget(plannerBox, r++, 2, 1, 3);
        g->addWidget(label(QStringLiteral("事業所名"), cboPlannerNm), r, 0);
        g->addWidget(cboPlannerNm, r++, 1, 1, 4);
        g->setColumnStretch(4, 1);
    }

    // 医療保険
    auto* fraMed = new QGroupBox(QStringLiteral("医療保険"), this);
    imTextMedInsrNo = text("imTextMedInsrNo", 10);
    imTextMedInsrNo->setMaximumWidth(110);
    imTextMedInsrNm = text("imTextMedInsrNm", 32);
    imTextMedInsdNo = text("imTextMedInsdNo", 20);
    imDateMedValidThru = date("imDateMedValidThru");
    // A plain label used as a tip, because it has to stay up while the date field has the focus.
    // eventFilter and mouseMoveEvent decide when it is shown and hidden.
    txtToolTip = new QLabel(
        QStringLiteral("有効期限(有効期間終了日)が決まっている場合はそ\nの終了日を入力します。\n決まって"
                       "いない場合は空欄にします。\n※[F2]キーを押すと空欄になります。"),
        this);
    txtToolTip->setObjectName(QStringLiteral("txtToolTip"));
    txtToolTip->setFrameShape(QFrame::Box);
    txtToolTip->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; padding: 3px; }"));
    txtToolTip->setTextInteractionFlags(Qt::NoTextInteraction);
    txtToolTip->hide();
    QWidget* typeBox = options(optInsType, "optInsType",
        { QStringLiteral("社保"), QStringLiteral("国保"), QStringLiteral("公費単独"), QStringLiteral("後期"),
            QStringLiteral("退職者") });
    QWidget* selfBox = options(optInsSelfFlg, "optInsSelfFlg",
        { QStringLiteral("本人"), QStringLiteral("家族"), QStringLiteral("6歳"), QStringLiteral("高齢一"),
            QStringLiteral("高齢7") });
    cboMedInsRate = new controls::VbComboBox(this);
    cboMedInsRate->setObjectName(QStringLiteral("cboMedInsRate"));
    cboMedInsRate->setEditable(true);
    cboMedInsRate->addItems(
        { QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("7") });
    // Wide enough for a stored share that is no share (-0.4, 10.5), shown
    // whole.
    cboMedInsRate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The minimum length sets the width of the box, not a limit on the text. Five characters hold
    // "10.5" and "-0.4" completely.
    cboMedInsRate->setMinimumContentsLength(5);
    imNumLiteKougakuRyouyouhi = new controls::ImNumLite(this);
    imNumLiteKougakuRyouyouhi->setObjectName(QStringLiteral("imNumLiteKougakuRyouyouhi"));
    imNumLiteKougakuRyouyouhi->setRange(Currency::fromInt(0), Currency::fromInt(99999999));
    imNumLiteKougakuRyouyouhi->setThousandsSeparator(true);
    imNumLiteKougakuRyouyouhi->setMaximumWidth(110);
    for (int i = 0; i < 3; ++i)
        cmdMedHist.add(i,
            button(QStringLiteral("cmdMedHist_%1").arg(i),
                QStringList { QStringLiteral("追加"), QStringLiteral("更新"), QStringLiteral("削除") }[i]));
    cmdMedBillInfo = button(QStringLiteral("cmdMedBillInfo"), QStringLiteral("療養費明細情報(&M)"));
    vasMedHist = historyGrid(this, "vasMedHist",
        { QStringLiteral("保険者番号"), QStringLiteral("記号・番号"), QStringLiteral("有効期限"),
            QStringLiteral("給付割合") });
    for (const auto& [col, chars] : { std::pair { 2, 10.0 }, { 3, 18.0 }, { 4, 10.0 }, { 5, 7.0 } })
        vasMedHist->setColumnWidthChars(col, chars);
    vasMedHist->setMinimumHeight(110);
    {
        auto* g = new QGridLayout(fraMed);
        int r = 0;
        g->addWidget(label(QStringLiteral("保険者番号"), imTextMedInsrNo), r, 0);
        g->addLayout(
            row({ imTextMedInsrNo, label(QStringLiteral("保険者名"), imTextMedInsrNm) }, false), r, 1);
        g->addWidget(imTextMedInsrNm, r++, 2);
        g->addWidget(label(QStringLiteral("記号・番号"), imTextMedInsdNo), r, 0);
        g->addWidget(imTextMedInsdNo, r, 1);
        g->addLayout(
            row({ label(QStringLiteral("有効期限"), imDateMedValidThru), imDateMedValidThru }), r++, 2);
        g->addWidget(label(QStringLiteral("保険種類:")), r, 0);
        g->addWidget(typeBox, r++, 1, 1, 2);
        g->addWidget(label(QStringLiteral("本人/家族")), r, 0);
        g->addWidget(selfBox, r++, 1, 1, 2);
        g->addWidget(label(QStringLiteral("給付割合:"), cboMedInsRate), r, 0);
        g->addLayout(row({ cboMedInsRate, label(QStringLiteral("割")),
                         label(QStringLiteral("高額療養費限度額"), imNumLiteKougakuRyouyouhi),
                         imNumLiteKougakuRyouyouhi, label(QStringLiteral("円")) }),
            r++, 1, 1, 2);
        g->addLayout(row({ cmdMedHist[0], cmdMedHist[1], cmdMedHist[2], cmdMedBillInfo }), r++, 0, 1, 3);
        // r has been raised past the last row here, so it equals the number of rows: six rows, 0
        // to 5, and the grid spans them all beside the fields.
        g->addWidget(vasMedHist, 0, 3, r, 1);
        g->setColumnStretch(2, 1);
        g->setColumnStretch(3, 1);
        // The tip shares cells with the grid in column 3 and covers part of it while visible. That
        // is why it is raised when shown and hidden as soon as the mouse or the focus moves on.
        g->addWidget(txtToolTip, 1, 3, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    }

    cmdPubExp = button(QStringLiteral("cmdPubExp"), QStringLiteral("公費情報登録変更"));
    // The indexes 0, 1 and 2 match the register, delete and close callbacks handed to
    // ConnectJobButtons; the three must stay in the same order.
    AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("&DB登録"));
    AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("削除"));
    AddArrayButton(cmdJob, this, "cmdJob", 2, QStringLiteral("閉じる(&C)"));
    // No button of the system deletes a patient here: the chooser does.
    cmdJob[1]->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(fraBasic, 4);
    top->addWidget(fraKaigo, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPubExp);
    buttons->addStretch();
    buttons->addWidget(cmdJob[0]);
    buttons->addWidget(cmdJob[1]);
    buttons->addWidget(cmdJob[2]);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(fraMed);
    v->addLayout(buttons);
    resize(1160, 720);
}

// QLineEdit::textEdited fires for user input only, so the text fields need no guard. The date,
// option and check box signals are guarded with loadingPatient_, because loading and clearing set
// those controls from code. A new patient field has to follow one of the two ways, or showing a
// patient would already mark it as changed.
void frmPatMaster::connectHandlers()
{
    // Typing marks the patient as changed; the postal code only sets the
    // flag. Programmatic fills never count.
    for (QLineEdit* t : { static_cast<QLineEdit*>(imTextPatCd), static_cast<QLineEdit*>(imTextPatNm),
             static_cast<QLineEdit*>(imTextPatKnm), static_cast<QLineEdit*>(imTextPatAddress),
             static_cast<QLineEdit*>(imTextPatTel), static_cast<QLineEdit*>(imTextInsrNm),
             static_cast<QLineEdit*>(imTextInsdNo) })
        connect(t, &QLineEdit::textEdited, this, &frmPatMaster::markPatientChanged);
    // Close looks at patChanged_ and so asks about an edited postal code as well, though the
    // register button is not enabled by it.
    connect(txtZipCode, &QLineEdit::textEdited, this, [this] { patChanged_ = true; });
    optSex.connect(&VbOptionButton::click, this, [this](int) {
        if (!loadingPatient_)
            markPatientChanged();
    });
    connect(imDatePatBirthday, &controls::InputField::changed, this, [this] {
        if (!loadingPatient_)
            markPatientChanged();
    });
    connect(chkHiddenPat, &controls::VbCheckBox::click, this, [this] {
        if (!loadingPatient_)
            markPatientChanged();
    });
    connect(chkSeireki, &controls::VbCheckBox::click, this,
        [this] { imDatePatBirthday->setFormat(chkSeireki->value() == 1 ? kBirthdayWestern : kBirthdayEra); });
    // The reading arrives piece by piece as the name is composed, so each piece is added to what
    // is there. Setting it from code raises no textEdited; the typing in the name field is what
    // marks the patient as changed.
    connect(imTextPatNm, &controls::ImText::readingReported, this,
        [this](const QString& reading) { imTextPatKnm->setText(imTextPatKnm->text() + reading); });
    // Letters typed into the insured number become capitals.
    connect(imTextInsdNo, &QLineEdit::textEdited, this, [this](const QString& s) {
        const QString upper = s.toUpper();
        if (upper != s) {
            // setText moves the cursor to the end, so the position is kept and put back; otherwise
            // a letter typed in the middle of the number would throw the user to its end.
            // Upper-casing by setText raises no second textEdited, so the handler does not call
            // itself.
            const int pos = imTextInsdNo->cursorPosition();
            imTextInsdNo->setText(upper);
            imTextInsdNo->setCursorPosition(pos);
        }
    });

    // Care-level row.
    const auto nsChange = [this] { MarkCareLevelRowChanged(true); };
    // These handlers carry no loadingPatient_ guard. ClearPatientForm therefore calls
    // MarkCareLevelRowChanged(false) after it has emptied the fields, to undo any mark left by its
    // own changes.
    connect(imDateNursStat, &controls::InputField::changed, this, nsChange);
    connect(imDateValidThru, &controls::InputField::changed, this, nsChange);
    connect(cboNursStat, &controls::VbComboBox::click, this, nsChange);
    connect(cboSinseiKubun, &controls::VbComboBox::click, this, &frmPatMaster::cboSinseiKubun_Click);
    connect(chkSinseichuu, &controls::VbCheckBox::click, this, nsChange);
    connect(imNumLiteInsRate, &controls::InputField::changed, this, nsChange);
    connect(imTextInsrNo, &QLineEdit::textEdited, this, nsChange);
    optPlanner.connect(&VbOptionButton::click, this, [this](int i) { optPlanner_Click(i); });
    connect(cboPlannerNm, &controls::VbComboBox::click, this, [this] {
        // While the planner list is being refilled, its index passes through values nobody chose;
        // acting on them would mark the row as changed and move the number list along.
        if (fillingPlanners_)
            return;
        cboPlannerNo->setListIndex(cboPlannerNm->listIndex());
        MarkCareLevelRowChanged(true);
    });
    connect(cmdPlannerClear, &QPushButton::clicked, this, &frmPatMaster::clearPlanner);
    cmdNSHist.connect(&QPushButton::clicked, this, [this](int i) { cmdNSHist_Click(i); });
    // A click shows its row directly, and leaveCell covers moves to another row by other means.
    // Moves between columns of one row, and moves to no row (newRow of 0 or less), are ignored so
    // that the fields are not filled again.
    connect(vasNSHist, &controls::SpreadGrid::cellClicked, this, [this](int, int r) { ShowCareLevelRow(r); });
    connect(vasNSHist, &controls::SpreadGrid::leaveCell, this, [this](int, int r, int, int newRow) {
        if (newRow > 0 && newRow != r)
            ShowCareLevelRow(newRow);
    });

    // Medical row.
    const auto medChange = [this] { MarkMedInsRowChanged(true); };
    for (QLineEdit* t : { static_cast<QLineEdit*>(imTextMedInsrNo), static_cast<QLineEdit*>(imTextMedInsrNm),
             static_cast<QLineEdit*>(imTextMedInsdNo) })
        connect(t, &QLineEdit::textEdited, this, medChange);
    // The tip lies over the grid beside this field, so it goes away once the user types here.
    connect(imTextMedInsdNo, &QLineEdit::textEdited, txtToolTip, &QWidget::hide);
    connect(imDateMedValidThru, &controls::InputField::changed, this, medChange);
    connect(cboMedInsRate, &controls::VbComboBox::click, this, medChange);
    // The rate box is editable: click reports a choice from the list, textEdited reports typed
    // text. Both are needed to notice each way of changing the rate.
    connect(cboMedInsRate->lineEdit(), &QLineEdit::textEdited, this, medChange);
    // Both option sets share one handler, and the flag tells it which set was clicked: true for
    // the insurance type, false for the person.
    optInsType.connect(&VbOptionButton::click, this, [this](int) { medInsKindChosen(true); });
    optInsSelfFlg.connect(&VbOptionButton::click, this, [this](int) { medInsKindChosen(false); });
    cmdMedHist.connect(&QPushButton::clicked, this, [this](int i) { cmdMedHist_Click(i); });
    connect(cmdMedBillInfo, &QPushButton::clicked, this, &frmPatMaster::OpenMedBillInfo);
    connect(cmdPubExp, &QPushButton::clicked, this, &frmPatMaster::OpenPubExp);
    connect(vasMedHist, &controls::SpreadGrid::cellClicked, this, [this](int, int r) { ShowMedInsRow(r); });
    connect(vasMedHist, &controls::SpreadGrid::leaveCell, this, [this](int, int r, int, int newRow) {
        if (newRow > 0 && newRow != r)
            ShowMedInsRow(newRow);
    });

    // The callbacks follow the button order register, delete, close. Register's result is dropped
    // here because the button has nothing to do after it; Close uses it.
    ConnectJobButtons(
        cmdJob, this, [this] { static_cast<void>(Register()); }, [this] { DeletePatient(); },
        [this] { Close(); });

    // eventFilter sees events of a widget only if the widget is listed here. A new branch there
    // that compares watched with another control needs that control added to this list.
    for (QObject* o : { static_cast<QObject*>(imTextInsrNo), static_cast<QObject*>(imTextMedInsrNo),
             static_cast<QObject*>(optSex[0]), static_cast<QObject*>(optSex[1]),
             static_cast<QObject*>(chkHiddenPat), static_cast<QObject*>(chkSeireki),
             static_cast<QObject*>(cboNursStat), static_cast<QObject*>(imNumLiteInsRate),
             static_cast<QObject*>(imDateValidThru), static_cast<QObject*>(imDateMedValidThru),
             static_cast<QObject*>(cmdMedHist[0]), static_cast<QObject*>(cmdMedHist[1]),
             static_cast<QObject*>(cmdMedHist[2]) })
        o->installEventFilter(this);
    for (int i : optPlanner.indexes())
        optPlanner[i]->installEventFilter(this);
}

// Returning true swallows the event, false lets the control handle it too. Branches that do not
// return fall through to the base class at the end.
bool frmPatMaster::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == imTextInsrNo) {
            // Enter looks up the name for the typed number and goes on to the name field. The key
            // is swallowed, so the control does not act on it as well.
            lookUpInsurer(imTextInsrNo, imTextInsrNm);
            imTextInsrNm->setFocus();
            return true;
        }
        if (enter && watched == imTextMedInsrNo) {
            // Unlike the care insurer above, the key is passed on afterwards, so the control
            // itself still handles Enter and the focus is not moved here.
            lookUpInsurer(imTextMedInsrNo, imTextMedInsrNm);
            return false;
        }
        if (enter
            && (watched == optSex[0] || watched == optSex[1] || watched == chkHiddenPat
                || watched == chkSeireki || watched == cboNursStat)) {
            // Enter moves on like Tab. Swallowing the key keeps the option, check box or combo box
            // from reacting to it.
            focusNextChild();
            return true;
        }
        // Esc, Backspace and "." on a planner option clear the planner.
        for (int i : optPlanner.indexes())
            if (watched == optPlanner[i]
                && (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Backspace
                    || k->key() == Qt::Key_Period)) {
                // Going through click() runs the same handler as the mouse, clearPlanner, and does
                // nothing while the button is disabled.
                cmdPlannerClear->click();
                return true;
            }
    } else if (e->type() == QEvent::FocusIn) {
        if (watched == imDateMedValidThru) {
            // raise() puts the tip above the history grid, which occupies the same layout cells.
            txtToolTip->show();
            txtToolTip->raise();
        } else if (watched == imDateValidThru && imDateValidThru->isNull() && imDateNursStat->date()
            && cboSinseiKubun->listIndex() != 1) {
            // The end date is proposed only when it is empty, a start date exists and the request
            // kind is not list index 1 (更新). With no kind chosen the index is -1, so the proposal
            // is made then as well. An end date already entered is not touched.
            imDateValidThru->setDate(DefaultCareLevelEnd(*imDateNursStat->date()));
        }
    } else if (e->type() == QEvent::FocusOut) {
        // For the rate field, commit() comes first so that the text just typed is what intValue()
        // reads. An empty rate is told apart from 0 by isNull(); only an entered 0 brings up the
        // notice about public expense.
        if (watched == imDateMedValidThru)
            txtToolTip->hide();
        else if (watched == imNumLiteInsRate && imNumLiteInsRate->commit() && !imNumLiteInsRate->isNull()
            && imNumLiteInsRate->intValue() == 0)
            MsgBox(QStringLiteral(
                "公費単独とみなします\r\n公費情報の生保の公費負担者番号・受給者番号を入力してください"));
    } else if (e->type() == QEvent::Enter) {
        // Moving the mouse onto one of the medical history buttons hides the tip, except while the
        // end date still has the focus and the user needs the text.
        for (int i : cmdMedHist.indexes())
            if (watched == cmdMedHist[i] && !imDateMedValidThru->hasFocus())
                txtToolTip->hide();
    }
    return QDialog::eventFilter(watched, e);
}

// Moves arrive here without a pressed button because the constructor turned mouse tracking on.
void frmPatMaster::mouseMoveEvent(QMouseEvent* e)
{
    // The mouse over the screen's background hides the end-date tip, unless
    // the end date is being entered.
    if (!imDateMedValidThru->hasFocus())
        txtToolTip->hide();
    QDialog::mouseMoveEvent(e);
}

void frmPatMaster::markPatientChanged()
{
    setDataChanged(true);
}

// This can raise the change state but not lower it: false is ignored. The load, clear and save
// paths reset patChanged_ and the button themselves, once the screen matches what is stored.
void frmPatMaster::setDataChanged(bool f)
{
    if (!f)
        return;
    patChanged_ = true;
    cmdJob[0]->setEnabled(true);
}

// The statement data is kept in stmt_ and not in a field of this dialog. It reaches the database
// with the next save, through screenRecord, so it has to count as a change.
void frmPatMaster::setMedStatement(const MedStatementInfo& info)
{
    stmt_ = info;
    setDataChanged(true);
}

// Only true has an effect. It resets the identity, stamp and caption but leaves the fields and
// loaded_ alone, which is why Register clears those before calling it for the next patient.
void frmPatMaster::setIsNewPat(bool bNewPat)
{
    if (!bNewPat)
        return;
    patId_ = -1;
    stamp_ = {};
    setWindowTitle(kPatCaptionNew);
    cmdJob[1]->setEnabled(false);
}

// The old identity, stamp and row selections are dropped before anything is read, so a failed load
// cannot leave the screen pointing at the previous patient's row. An id that is not found keeps
// patId_ at -1 and still sets patInfoLoaded_; if the database does not open or the lookup throws,
// patInfoLoaded_ stays false.
void frmPatMaster::setPatID(long id)
{
    patId_ = -1;
    stamp_ = {};
    selNsId_ = selMedId_ = -1;
    nsChanged_ = medChanged_ = false;
    patInfoLoaded_ = false;
    try {
        // One connection for the whole load, so the rows and lists read
        // through it instead of opening the file once per part.
        HeldDatabase held(*this);
        if (!heldDb_)
            return;
        const bool exists = !heldDb_
                                 ->OpenRecordset(QStringLiteral("SELECT pat_id FROM m_insd WHERE pat_id = ?"),
                                     dao::dbOpenSnapshot, dao::dbReadOnly, { qint32(id) })
                                 ->Eof();
        if (exists) {
            // patId_ has to be set first, because ReloadPatient takes the patient to read from it.
            patId_ = qint32(id);
            ReloadPatient();
        }
        patInfoLoaded_ = true;
    } catch (const std::exception& e) {
        DefaultPointer();
        MsgBox(QString::fromUtf8(e.what()), vbCritical, QStringLiteral("PatID"));
    }
}

// Reads the patient in patId_ afresh and replaces whatever is on the screen, unsaved entries
// included. The form is cleared before reading, so after a failure the fields are empty instead of
// showing old data.
void frmPatMaster::ReloadPatient()
{
    HourglassPointer();
    ClearPatientForm();
    try {
        // When setPatID already holds a connection, this one joins it and leaves the closing to
        // the outer holder; called alone, it opens and closes its own.
        HeldDatabase held(*this);
        if (!heldDb_) {
            DefaultPointer();
            return;
        }
        // stamp_ is taken together with the record. SavePatientInTransaction later compares it
        // with the stored row to see whether someone else has written in between.
        const std::optional<PatRecord> r = LoadPat(*heldDb_, patId_, &stamp_);
        loaded_ = r.has_value();
        if (r)
            showPatient(*r);
        LoadCareLevelRows();
        LoadMedInsRows();
        // Reset after the fields and both histories have been filled, since filling them may raise
        // change signals.
        patChanged_ = false;
        cmdJob[0]->setEnabled(false);
        DefaultPointer();
    } catch (const std::exception& e) {
        DefaultPointer();
        MsgBox(QString::fromUtf8(e.what()));
    }
}

// Empties the fields and both history grids without touching patId_, loaded_ or stamp_; callers
// that switch patients set those themselves.
void frmPatMaster::ClearPatientForm()
{
    loadingPatient_ = true;
    for (controls::ImText* t :
        { imTextPatCd, imTextPatNm, imTextPatKnm, txtZipCode, imTextPatAddress, imTextPatTel, imTextInsrNo,
            imTextInsrNm, imTextInsdNo, imTextMedInsrNo, imTextMedInsrNm, imTextMedInsdNo })
        t->setText(QString());
    clearPatOptions(optSex);
    imDatePatBirthday->clear();
    chkHiddenPat->setValue(0);
    imDateNursStat->clear();
    imDateValidThru->clear();
    clearPatOptions(optInsSelfFlg);
    imDateMedValidThru->clear();
    chkSeireki->setValue(0);
    imDatePatBirthday->setFormat(kBirthdayEra);
    clearPatOptions(optPlanner);
    // The handler is called directly because no option is clicked here; index 1 is the 被保険者
    // option.
    optPlanner_Click(1);
    clearPatOptions(optInsType);
    // An editable combo box has a selected index and a text of its own, so both are reset.
    cboMedInsRate->setCurrentIndex(-1);
    cboMedInsRate->setEditText(QString());
    // With no rate remembered, screenRecord does not mistake a rate entered later for the one that
    // was loaded.
    loadedMedInsRate_.reset();
    // A cleared form starts at 90 percent, so a new patient has this rate unless it is changed.
    imNumLiteInsRate->setValue(90);
    // stmt_ is not visible in any field. Left over, it would be saved with the next patient.
    stmt_ = MedStatementInfo {};
    imNumLiteKougakuRyouyouhi->clear();
    vasNSHist->setMaxRows(0);
    vasMedHist->setMaxRows(0);
    // The guard is lifted and the flags are reset last, after every change above has raised its
    // signals.
    loadingPatient_ = false;
    patChanged_ = false;
    cmdJob[0]->setEnabled(false);
    MarkCareLevelRowChanged(false);
    MarkMedInsRowChanged(false);
}

// Fills the fields that belong to the patient row. The rate, the planner and the medical fields
// are not set here, although the record has members for them; ReloadPatient loads the history rows
// right after this call.
void frmPatMaster::showPatient(const PatRecord& r)
{
    loadingPatient_ = true;
    imTextPatCd->setText(r.pat_cd);
    imTextPatNm->setText(r.pat_nm);
    imTextPatKnm->setText(r.pat_knm);
    selectPatOption(optSex, kSexCodes, r.pat_sex);
    imDatePatBirthday->setDate(r.pat_birthday);
    txtZipCode->setText(r.pat_zip_code);
    imTextPatAddress->setText(r.pat_address);
    imTextPatTel->setText(r.pat_tel);
    imTextInsrNo->setText(r.insr_no);
    imTextInsrNm->setText(r.insr_nm);
    imTextInsdNo->setText(r.insd_no);
    // Kept aside so that a save writes the statement data back even if nobody opens its screen.
    stmt_ = r.stmt;
    imNumLiteKougakuRyouyouhi->setValue(r.kougakuryouyouhi);
    chkHiddenPat->setValue(r.hiddenPat ? 1 : 0);
    loadingPatient_ = false;
}

// The counterpart of showPatient, and the one place where the fields become a record for checking
// and saving. A new patient column needs a line in both, or a save would write its default value
// over the stored one.
PatRecord frmPatMaster::screenRecord() const
{
    PatRecord r;
    r.pat_cd = imTextPatCd->text();
    r.pat_nm = imTextPatNm->text();
    r.pat_knm = imTextPatKnm->text();
    r.pat_sex = patOptionCode(optSex, kSexCodes);
    r.pat_birthday = imDatePatBirthday->date();
    r.pat_zip_code = txtZipCode->text();
    r.pat_address = imTextPatAddress->text();
    r.pat_tel = imTextPatTel->text();
    r.hiddenPat = chkHiddenPat->value() == 1;
    r.insr_no = imTextInsrNo->text();
    r.insr_nm = imTextInsrNm->text();
    r.insd_no = imTextInsdNo->text();
    // The care-level and medical parts come from the same functions that read the entry fields of
    // the history rows. The patient row thus takes over what those fields show at the time of
    // saving.
    const CareLevelRow ns = careLevelFields();
    r.ins_rate = ns.ins_rate;
    r.planner = ns.planner;
    r.planner_no = ns.planner_no;
    r.planner_nm = ns.planner_nm;
    const MedInsRow med = medInsFields();
    r.ins_self_flg = med.ins_self_flg;
    r.med_insr_no = med.med_insr_no;
    r.med_insr_nm = med.med_insr_nm;
    r.med_insd_no = med.med_insd_no;
    r.med_valid_thru = med.valid_thru;
    r.med_ins_type = med.med_ins_type;
    r.med_ins_rate = med.med_ins_rate;
    // True while the medical rate still equals the one remembered from loading. With a stored 10.5
    // that nobody touched it is true; after the user chooses 7 it is false.
    r.medInsRateAsLoaded = loadedMedInsRate_ == med.med_ins_rate;
    r.kougakuryouyouhi = imNumLiteKougakuRyouyouhi->value();
    r.stmt = stmt_;
    return r;
}

// The callers run this after each check, passed or not; PatField::None leaves the focus where it
// is.
void frmPatMaster::focusPatField(PatField field)
{
    QWidget* w = nullptr;
    switch (field) {
    case PatField::Nm:
        w = imTextPatNm;
        break;
    case PatField::Knm:
        w = imTextPatKnm;
        break;
    case PatField::Birthday:
        w = imDatePatBirthday;
        break;
    case PatField::InsRate:
        w = imNumLiteInsRate;
        break;
    case PatField::None:
        break;
    }
    if (w)
        w->setFocus();
}

// Checks the fields (the rate question may set the rate to 0); false on
// the first failure, with the focus on the field.
static bool checkPatientFields(
    frmPatMaster& w, qint32 patId, bool withPubExpCheck, PatRecord& r, PatField& focus)
{
    // r is read from the screen once and then passed by reference through the checks, so the
    // caller saves the record that was checked, with any correction to the rate in it.
    r = w.screenRecord();
    const auto check = [&](bool zeroRateAccepted) {
        return db::ShowingDbFaults([&](db::DbFaults& faults) {
            return CheckPatient(
                r, patId, withPubExpCheck, DateTime::today().date(), faults, &focus, zeroRateAccepted);
        });
    };
    // The first run does not accept a zero rate. If it asks about one, Yes runs all checks again
    // with zero accepted, and No counts as a refusal. The second run may still fail for another
    // reason.
    PatCheck checked = check(false);
    if (checked == PatCheck::AskZeroRate)
        checked = MsgBox(ZeroRateQuestion(), vbQuestion | vbYesNo) == vbYes ? check(true) : PatCheck::Refused;
    const bool ok = checked == PatCheck::Passed;
    // The check may have altered the rate in r; the field is brought into line so that screen and
    // saved record agree. Comparing first avoids a needless change signal on the rate field.
    if (r.ins_rate != w.screenRecord().ins_rate)
        w.imNumLiteInsRate->setValue(r.ins_rate);
    return ok;
}

// Works on copies of the id and stamp, and moves them into the members only after the save went
// through. After a failure or a refusal the screen still refers to the old row and can try again.
bool frmPatMaster::SavePatientInTransaction(PatRecord r)
{
    qint32 id = patId_;
    db::RowStamp stamp = stamp_;
    db::StampCheck check = db::StampCheck::Saved;
    const bool saved = RunOnMainDatabase([&](dao::Database& db) {
        // A refusal is not an error for the database call, so the lambda returns true regardless
        // and the outcome travels in check. Both results have to be looked at below.
        check = SavePatIfUnchanged(db, r, id, stamp);
        return true;
    });
    if (!saved)
        return false;
    if (check != db::StampCheck::Saved)
        return refusedSave(check);
    // Without the new stamp, the next save from this screen would take its own earlier write for a
    // change by somebody else.
    stamp_ = stamp;
    // From here on the screen edits the stored patient.
    patId_ = id;
    setWindowTitle(kPatCaptionEdit);
    cmdJob[1]->setEnabled(true);
    return true;
}

// Checks, asks, saves and then closes the dialog. True means the patient was stored; it does not
// mean that the dialog is still open. In first-start mode it stays open with an empty form for the
// next patient.
bool frmPatMaster::Register()
{
    PatRecord r;
    PatField focus = PatField::None;
    // The check gets -1 as the id when no stored patient is loaded, and the real id otherwise.
    const bool ok = checkPatientFields(*this, loaded_ ? patId_ : -1, true, r, focus);
    focusPatField(focus);
    if (!ok)
        return false;
    const QString prompt = QStringLiteral("被保険者データを")
        + (IsNewPat() ? QStringLiteral("追加") : QStringLiteral("更新")) + QStringLiteral("しますか？");
    if (MsgBox(prompt, vbQuestion | vbYesNo, QStringLiteral("確認")) != vbYes)
        return false;
    if (!SavePatientInTransaction(r))
        return false;
    // Must be cleared before close(), because closeEvent would otherwise ask about discarding data
    // that has just been saved.
    patChanged_ = false;
    if (firstBoot_) {
        // The next patient of the first start.
        ClearPatientForm();
        // Clearing the form keeps the identity, so it is dropped here; otherwise the next patient
        // would be written over the one just saved.
        patId_ = -1;
        loaded_ = false;
        selNsId_ = selMedId_ = -1;
        setIsNewPat(true);
        return true;
    }
    close();
    return true;
}

// Sub-screens need a patient id from the database. For a patient not stored yet this offers to
// save first; true means that loaded_ holds and patId_ is usable.
bool frmPatMaster::EnsurePatientSaved()
{
    if (loaded_)
        return true;
    if (MsgBox(QStringLiteral("先に利用者基本情報を登録する必要があります。\r\n登録してよろしいですか？"),
            vbExclamation | vbYesNo, QStringLiteral("基本情報登録確認"))
        != vbYes)
        return false;
    // setDataChanged enables this button, so while it is disabled there is nothing to register and
    // the sub-screen is not opened.
    if (!cmdJob[0]->isEnabled())
        return false;
    PatRecord r;
    PatField focus = PatField::None;
    const bool ok = checkPatientFields(*this, -1, true, r, focus);
    focusPatField(focus);
    if (!ok || !SavePatientInTransaction(r))
        return false;
    patChanged_ = false;
    cmdJob[0]->setEnabled(false);
    // From now on the checks and saves run with the new patId_, and the next sub-screen opens
    // without this question.
    loaded_ = true;
    return true;
}

// Decides between three cases for a loaded patient: unchanged entries return true at once, changed
// entries are saved after a question, and with evenUnchanged set, unchanged entries are checked
// and saved without asking. False means that the sub-screen must not open.
bool frmPatMaster::SaveBeforeSubScreen(const QString& question, bool withPubExpCheck, bool evenUnchanged)
{
    if (!loaded_) {
        MsgBox(
            QStringLiteral("被保険者データが読み込まれていません。"), vbCritical, QStringLiteral("エラー"));
        imTextPatCd->setFocus();
        return false;
    }
    if (patChanged_ || evenUnchanged) {
        if (patChanged_
            && MsgBox(question + QStringLiteral("\r\n登録して良いですか？"), vbQuestion | vbYesNo,
                   QStringLiteral("確認"))
                != vbYes)
            return false;
        PatRecord r;
        PatField focus = PatField::None;
        const bool ok = checkPatientFields(*this, patId_, withPubExpCheck, r, focus);
        focusPatField(focus);
        // A refused save leaves the entries on the screen.
        if (!ok || !SavePatientInTransaction(r))
            return false;
        patChanged_ = false;
        cmdJob[0]->setEnabled(false);
    }
    return true;
}

// A new patient is stored first, then the record is saved again even if unchanged, so the
// sub-screen starts from checked data. The public-expense check is turned off for this save,
// unlike in Register; the screen about to open is where those entries are edited.
void frmPatMaster::OpenPubExp()
{
    if (!EnsurePatientSaved())
        return;
    if (!SaveBeforeSubScreen(
            QStringLiteral("公費情報編集の前に被保険者データを登録する必要があります。"), false, true))
        return;
    // The sub-screen works on the patient of the fields.
    frmInsdPubExpMaster w(patId_, imTextPatCd->text(), imTextPatNm->text(), this);
    // exec() returns when the sub-screen is closed, so the lists are read again after its work is
    // done.
    w.exec();
    // The public-expense screen may have added a medical-insurance row.
    LoadMedInsRows();
    LoadCareLevelRows();
}

// Pending changes of a patient already loaded are not saved before this screen opens, unlike for
// the public-expense screen; only a patient not stored yet is.
void frmPatMaster::OpenMedBillInfo()
{
    if (EnsurePatientSaved())
        frmMedBillInfo::OpenForm(*this);
}

// A patient who is not loaded gets an error message here and no offer to save, since
// EnsurePatientSaved is not called. A loaded patient is saved only when something was changed.
void frmPatMaster::OpenNursHist()
{
    if (!SaveBeforeSubScreen(
            QStringLiteral("要介護状態を変更する前に被保険者データを登録する必要があります。"), true, false))
        return;
    frmNursHist w(patId_, imTextPatCd->text(), imTextPatNm->text(), this);
    // Reloading after a write also fetches a fresh stamp; with the old one, the next save here
    // could be refused because of the history screen's own changes.
    w.exec();
    // The history rewrites the care-level rows and may rewrite the patient
    // row too.
    if (w.written())
        ReloadPatient();
}

// The question has No as its default button, so a hasty Enter deletes nothing. patChanged_ is
// cleared before closing, as there is no patient left whose entries could be kept.
void frmPatMaster::DeletePatient()
{
    if (!loaded_) {
        MsgBox(
            QStringLiteral("被保険者データが読み込まれていません。"), vbCritical, QStringLiteral("エラー"));
        return;
    }
    if (MsgBox(QStringLiteral("被保険者データを削除しますか？"), vbQuestion | vbYesNo | vbDefaultButton2,
            QStringLiteral("確認"))
        != vbYes)
        return;
    const qint32 id = patId_;
    if (!RunOnMainDatabase([id](dao::Database& db) {
            DeletePat(db, id);
            return true;
        }))
        return;
    patChanged_ = false;
    close();
}

// The close button's path, not to be confused with QWidget::close(), which it ends in. Cancel
// stays on the screen, Yes saves through Register, and No drops the entries.
void frmPatMaster::Close()
{
    // A new patient with entries is asked about as a stored one is.
    if (patChanged_) {
        switch (ConfirmSave()) {
        case vbCancel:
            return;
        case vbYes:
            // A check that fails, or a No to Register's own question, keeps the dialog open with
            // its entries.
            if (!Register() || patChanged_)
                return;
            // Register normally closes the dialog itself, and a second close is not wanted. The
            // object can still be asked here, because WA_DeleteOnClose frees it later, from the
            // event loop. In first-start mode the dialog is still visible and is closed below.
            if (!isVisible())
                return; // the save closed the screen
            break;
        default:
            break;
        }
    }
    // The user has already answered, so closeEvent must not ask a second time.
    patChanged_ = false;
    close();
}

// The close box, Escape and close() all arrive here. If the user keeps the changes, the dialog
// stays open and no signal is sent.
void frmPatMaster::closeEvent(QCloseEvent* e)
{
    if (!AcceptCloseDiscardingChanges(e, patChanged_))
        return;
    // The flag limits the signal to one emission, even if a further close event arrives before the
    // object is deleted.
    if (!closedSignalled_) {
        closedSignalled_ = true;
        emit closedToChooser();
    }
}

// Closing from here relies on closeEvent not calling QDialog::closeEvent, whose default is to call
// reject() and so come back to this method.
void frmPatMaster::reject()
{
    // Escape goes the way of the close box, with its question.
    close();
}

// The part that both histories can share: require a selected row, ask with No as the default, and
// run the given deletion. True means that remove ran without an exception; the grid is not
// refreshed here, so that is left to the caller. The history argument is the name used in the
// messages.
bool frmPatMaster::deleteHistoryRow(
    qint32 selectedId, const QString& history, const std::function<void(dao::Database&)>& remove)
{
    // Row ids are -1 while nothing is selected.
    if (selectedId < 0) {
        MsgBox(QStringLiteral("削除する履歴を選択してください。"), vbExclamation);
        return false;
    }
    if (MsgBox(QStringLiteral("選択中の") + history + QStringLiteral("を削除します。\r\nよろしいですか？"),
            vbQuestion | vbYesNo | vbDefaultButton2, QStringLiteral("削除確認"))
        != vbYes)
        return false;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return false;
        remove(*db);
        return true;
    } catch (const std::exception& e) {
        MsgBox(history + QStringLiteral("の削除中にエラーが発生しました。\r\n") + QString::fromUtf8(e.what()),
            vbCritical, QStringLiteral("エラー"));
        return false;
    }
}

// Runs the work on the connection held by a HeldDatabase if there is one, and on one of its own
// otherwise. Either way the caller gets a bool, so exceptions on the held connection are caught
// and reported here instead of ending the outer load.
bool frmPatMaster::onDatabase(const std::function<bool(dao::Database&)>& work)
{
    if (!heldDb_)
        return RunOnMainDatabase(work);
    try {
        return work(*heldDb_);
    } catch (const std::exception& e) {
        DefaultPointer();
        MsgBox(QString::fromUtf8(e.what()));
        return false;
    }
}

// Only the instance that finds no connection opens one and becomes its owner. In setPatID followed
// by ReloadPatient, the outer instance owns it and the inner one leaves it open, so the outer can
// go on using it.
frmPatMaster::HeldDatabase::HeldDatabase(frmPatMaster& screen)
    : screen_(screen)
{
    if (!screen_.heldDb_) {
        screen_.heldDb_ = db::OpenMainDataBase();
        owner_ = true;
    }
}

frmPatMaster::HeldDatabase::~HeldDatabase()
{
    // Runs on early returns and exceptions too, so heldDb_ does not outlive the load that opened
    // it.
    if (owner_)
        screen_.heldDb_.reset();
}

// Returns false even after a reload: the entries were not saved, and the caller must not go on as
// if they were. Reloading replaces the user's entries with the stored ones and brings a current
// stamp, so the next save can go through.
bool frmPatMaster::refusedSave(db::StampCheck check)
{
    DefaultPointer();
    if (db::AskReloadAfterRefusedSave(check))
        ReloadPatient();
    return false;
}

// Serves both insurers. A blank number does nothing, and a number without a match, or a database
// call that fails, leaves the name as it is.
void frmPatMaster::lookUpInsurer(controls::ImText* number, controls::ImText* name)
{
    const QString no = number->text();
    if (no.trimmed().isEmpty())
        return;
    QString found;
    RunOnMainDatabase([&](dao::Database& db) {
        found = LookUpInsurerName(db, no);
        return true;
    });
    if (!found.isEmpty()) {
        // Setting the name from code raises no textEdited, so the change is marked by hand below:
        // the care insurer's name belongs to the patient, the medical insurer's name to the
        // medical row. This matches the connections made for typing in the two fields.
        name->setText(found);
        if (name == imTextInsrNm)
            markPatientChanged();
        else
            MarkMedInsRowChanged(true);
    }
}

} // namespace tvn::masters

#include "moc_frmPatMaster.cpp"
