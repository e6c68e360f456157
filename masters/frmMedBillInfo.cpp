/*
 * Edits a copy of the master's statement data in a modal dialog and gives it back when the user
 * applies it. buildForm creates the controls and ties their change signals to fieldChanged;
 * setInfo fills them and keeps the source in base_, and info reads them back on top of a copy of
 * base_. Apply is the way back to the master, after a check of the periods. While setInfo fills
 * the fields, filling_ keeps their signals from counting as edits; changed_ drives the apply
 * button and is passed on when the dialog closes.
 */
#include "masters/frmMedBillInfo.h"

#include "common/Confirm.h"
#include "masters/MasterScreenUi.h"
#include "masters/MedBillInfo.h"
#include "masters/frmMedSijisho.h"
#include "masters/frmPatMaster.h"
#include "masters/frmSippeiJoutaiCd.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {

const QString kMedBillDateFormat = QStringLiteral("gg ee/mm/dd");
const QString kCtrlEnterNote = QStringLiteral("※改行を入力するにはCtrl+Enterを押してください。");

// The option of `codes` whose code equals value (index = position), none
// when no code does.
void selectMedBillOption(controls::ControlArray<controls::VbOptionButton>& opts, int first,
    const QStringList& codes, const QString& value)
{
    // Each option gets an explicit true or false, so a choice from an earlier fill is overwritten
    // too. With first 0 and the codes "1", "2", "3", the value "3" turns on option 2.
    for (int i = 0; i < codes.size(); ++i)
        opts[first + i]->setValue(codes[i] == value);
}

// The reverse of selectMedBillOption: the first listed option that is on gives its code. Options
// beyond the list are not looked at, so a caller can leave one out to have it give the default.
QString chosenMedBillCode(const controls::ControlArray<controls::VbOptionButton>& opts, int first,
    const QStringList& codes, const QString& none = {})
{
    for (int i = 0; i < codes.size(); ++i)
        if (opts[first + i]->value())
            return codes[i];
    return none;
}

} // namespace

frmMedBillInfo::frmMedBillInfo(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMedBillInfo"));
    setWindowTitle(QStringLiteral("訪問看護療養費明細書情報登録"));
    setFont(ScreenFont(10));
    buildForm();
    // This needs cmdJob[0], so it must follow buildForm. The apply button starts disabled and
    // waits for the first edit.
    setChanged(false);
}

void frmMedBillInfo::buildForm()
{
    // The index offset lets two rows of options share one control array: optKijunKokuji2_1 takes
    // indexes 0 and 1 from one call and 2 to 5 from the next. The caption order decides the index,
    // and setInfo and info rely on it.
    const auto optionGroup = [this](controls::ControlArray<controls::VbOptionButton>& opts, const char* name,
                                 int first, const QStringList& captions) {
        auto* box = new QWidget(this);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < captions.size(); ++i) {
            auto* o = new controls::VbOptionButton(captions[i], box);
            o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(first + i));
            opts.add(first + i, o);
            h->addWidget(o);
        }
        h->addStretch();
        return box;
    };
    const auto text = [this](const char* name, int maxWidth = 0) {
        auto* t = new controls::ImText(this);
        t->setObjectName(QLatin1String(name));
        if (maxWidth)
            t->setMaximumWidth(maxWidth);
        return t;
    };
    const auto date = [this](const QString& name) {
        auto* d = new controls::ImDate(this);
        d->setObjectName(name);
        d->setFormat(kMedBillDateFormat);
        d->setMinimumWidth(150);
        return d;
    };

    // Left: the conditions.
    auto* left = new QGridLayout;
    // Counts grid rows: a label is placed at r and its field at r++, so both share a row. A row
    // inserted in between must keep that pairing.
    int r = 0;
    left->addWidget(new QLabel(QStringLiteral("職務上の事由"), this), r, 0);
    left->addWidget(optionGroup(optShokumu, "optShokumu", 0,
                        { QStringLiteral("1.職上"), QStringLiteral("2.下３"), QStringLiteral("3.通災"),
                            QStringLiteral("なし") }),
        r++, 1);
    left->addWidget(new QLabel(QStringLiteral("特地加算の有無"), this), r, 0);
    imTextHowLong = text("imTextHowLong", 200);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(
            optionGroup(optSpArea, "optSpArea", 0, { QStringLiteral("1.無"), QStringLiteral("2.有") }));
        h->addWidget(new QLabel(QStringLiteral("訪問に要する時間:"), this));
        h->addWidget(imTextHowLong);
        left->addLayout(h, r++, 1);
    }
    left->addWidget(new QLabel(QStringLiteral("心身の状態"), this), r, 0, Qt::AlignTop);
    imTextBodySoul = new controls::ImTextMulti(this);
    imTextBodySoul->setObjectName(QStringLiteral("imTextBodySoul"));
    imTextBodySoul->setFixedHeight(80);
    {
        auto* v = new QVBoxLayout;
        v->addWidget(imTextBodySoul);
        v->addWidget(new QLabel(kCtrlEnterNote, this));
        left->addLayout(v, r++, 1);
    }
    left->addWidget(new QLabel(QStringLiteral("主たる傷病名"), this), r, 0, Qt::AlignTop);
    {
        auto* g = new QGridLayout;
        for (int i = 0; i < 4; ++i) {
            // The temporary byte array lives until the end of this statement, which is long enough
            // because text turns the name into a string before it returns.
            auto* t = text(QStringLiteral("imTextDisease_%1").arg(i).toLatin1().constData());
            imTextDisease.add(i, t);
            g->addWidget(new QLabel(i == 0 ? QString() : QString::number(i), this), i, 0);
            g->addWidget(t, i, 1);
        }
        left->addLayout(g, r++, 1);
    }
    left->addWidget(new QLabel(QStringLiteral("厚生大臣の定める疾病"), this), r, 0);
    left->addWidget(optionGroup(optSpDisease, "optSpDisease", 0,
                        { QStringLiteral("1.非該当"), QStringLiteral("2.該当") }),
        r++, 1);
    left->addWidget(new QLabel(QStringLiteral("基準告示第2の1に規定する疾病等の有無"), this), r++, 0, 1, 2);
    left->addWidget(optionGroup(optKijunKokuji2_1, "optKijunKokuji2_1", 0,
                        { QStringLiteral("1.有"), QStringLiteral("2.無") }),
        r++, 1);
    // The second row of the same array, options 2 to 5; setInfo and info address them as 2 + i.
    left->addWidget(optionGroup(optKijunKokuji2_1, "optKijunKokuji2_1", 2,
                        { QStringLiteral("1.別表7"), QStringLiteral("2.別表8"), QStringLiteral("3.無"),
                            QStringLiteral("4.別表7及び8") }),
        r++, 1);
    txtSippeiJoutaiCds = new QLineEdit(this);
    txtSippeiJoutaiCds->setObjectName(QStringLiteral("txtSippeiJoutaiCds"));
    // The codes come from the pick dialog or from setInfo, not from typing. As a plain QLineEdit
    // this box is not covered by the InputField loops below, so pickCodes marks the change itself.
    txtSippeiJoutaiCds->setReadOnly(true);
    cmdSippeiJoutaiCd = new QPushButton(QStringLiteral("疾病・状態等のコード設定"), this);
    cmdSippeiJoutaiCd->setObjectName(QStringLiteral("cmdSippeiJoutaiCd"));
    // A push button in a QDialog is auto-default, so Enter could press it; here Enter is meant to
    // move between fields.
    cmdSippeiJoutaiCd->setAutoDefault(false);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(cmdSippeiJoutaiCd);
        h->addWidget(txtSippeiJoutaiCds);
        left->addLayout(h, r++, 1);
    }
    left->setRowStretch(r, 1);

    // Right: doctor, visits and the instruction periods.
    auto* right = new QGridLayout;
    r = 0;
    imTextFacility = text("imTextFacility");
    imTextDoctor = text("imTextDoctor");
    right->addWidget(new QLabel(QStringLiteral("主治医の属する医療機関の名称"), this), r++, 0, 1, 2);
    right->addWidget(imTextFacility, r++, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("主治医の氏名:"), this), r, 0);
    right->addWidget(imTextDoctor, r++, 1);
    imDateVisitS = date(QStringLiteral("imDateVisitS"));
    imDateVisitE = date(QStringLiteral("imDateVisitE"));
    imTimeVisitE = new controls::ImTime(this);
    imTimeVisitE->setObjectName(QStringLiteral("imTimeVisitE"));
    imTimeVisitE->setFormat(QStringLiteral("hh時nn分"));
    right->addWidget(new QLabel(QStringLiteral("訪問開始年月日:"), this), r, 0);
    right->addWidget(imDateVisitS, r++, 1, Qt::AlignLeft);
    right->addWidget(new QLabel(QStringLiteral("訪問終了年月日:"), this), r, 0);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(imDateVisitE);
        h->addWidget(imTimeVisitE);
        h->addStretch();
        right->addLayout(h, r++, 1);
    }
    // The date fields must exist before buildInstructionFrame is called, because it looks them up
    // by index to place them. The layouts there give them the group box as their parent.
    for (int i = 0; i < 4; ++i)
        imDateCommand.add(i, date(QStringLiteral("imDateCommand_%1").arg(i)));
    for (int i = 0; i < 8; ++i)
        imDateSpCommand.add(i, date(QStringLiteral("imDateSpCommand_%1").arg(i)));
    right->addWidget(buildInstructionFrame(0), r++, 0, 1, 2);
    right->addWidget(buildInstructionFrame(1), r++, 0, 1, 2);
    right->setRowStretch(r, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("利用者氏名"), this));
    lblPatNm = new QLabel(this);
    lblPatNm->setObjectName(QStringLiteral("lblPatNm"));
    lblPatNm->setMinimumWidth(200);
    top->addWidget(lblPatNm);
    top->addStretch();

    auto* bottom = new QHBoxLayout;
    // The index, not the place on the screen, decides what a button does in the click handler
    // below, so this one carries 2 although it comes first.
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 2, QStringLiteral("指示書履歴編集")));
    bottom->addStretch();
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 0, QStringLiteral("設定(&A)")));
    bottom->addWidget(AddArrayButton(cmdJob, this, "cmdJob", 1, QStringLiteral("閉じる(&C)")));

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addSpacing(12);
    body->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body);
    all->addLayout(bottom);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves to the next input field, Shift+Enter back; a line break
    // of the multi-line field is typed with Ctrl+Enter.
    for (controls::InputField* f : findChildren<controls::InputField*>())
        f->setEnterNavigation();
    imTextBodySoul->setEnterNavigation();

    // findChildren finds just the fields that exist at this moment, so a new input field has to be
    // created above this loop to be able to enable the apply button.
    for (controls::InputField* f : findChildren<controls::InputField*>())
        connect(f, &controls::InputField::changed, this, &frmMedBillInfo::fieldChanged);
    connect(imTextBodySoul, &controls::ImTextMulti::changed, this, &frmMedBillInfo::fieldChanged);
    for (auto* opts : { &optShokumu, &optSpArea, &optSpDisease, &optKijunKokuji2_1 })
        opts->connect(&controls::VbOptionButton::click, this, [this](int) { fieldChanged(); });
    // The special periods also decide whether the explanations are lit. This runs in addition to
    // fieldChanged and is not held back by filling_, so during a fill it may see half-filled
    // fields; the call at the end of setInfo settles the labels.
    imDateSpCommand.connect(&controls::ImDate::changed, this, [this](int) { updateExplain(); });
    cmdTerm.connect(&QPushButton::clicked, this, [this](int i) { cmdTerm_Click(i); });
    connect(cmdSippeiJoutaiCd, &QPushButton::clicked, this, &frmMedBillInfo::pickCodes);
    // Button 2 opens the instruction history, which loads and saves its own rows in the database;
    // the fields here and changed_ are not touched by it.
    cmdJob.connect(&QPushButton::clicked, this, [this](int i) {
        if (i == 0)
            static_cast<void>(Apply()); // tells the user itself
        else if (i == 1)
            close();
        else
            frmMedSijisho::OpenForm(patId_, this);
    });
}

QWidget* frmMedBillInfo::buildInstructionFrame(int frame)
{
    auto* fra = new QGroupBox(frame == 0 ? QStringLiteral("指示書") : QStringLiteral("精神科指示書"), this);
    fra->setObjectName(QStringLiteral("fraCommand_%1").arg(frame));
    auto* g = new QGridLayout(fra);
    // The stretch must stay the last item, since the special period rows insert their buttons just
    // before it. The label gets its parent once the row is added to the frame's grid.
    const auto pair = [](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(new QLabel(QStringLiteral("～")));
        h->addWidget(b);
        h->addStretch();
        return h;
    };
    // Packs frame and button into one index that cmdTerm_Click takes apart again: frame 1 with k 6
    // gives 16. k has to stay below 10.
    const auto button = [this, fra, frame](int k, const QString& caption) {
        return AddArrayButton(cmdTerm, fra, "cmdTerm", 10 * frame + k, caption);
    };
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("指示書有効期間:"), fra), r, 0);
    // Frame 0 takes the dates 0 and 1, frame 1 the dates 2 and 3.
    g->addLayout(pair(imDateCommand[2 * frame], imDateCommand[2 * frame + 1]), r++, 1);
    {
        auto* h = new QHBoxLayout;
        for (int k = 0; k < 6; ++k) {
            QPushButton* b = button(k, QStringLiteral("&%1").arg(k + 1));
            b->setFixedWidth(36);
            h->addWidget(b);
        }
        h->addWidget(new QLabel(QStringLiteral("ヶ月"), fra));
        h->addStretch();
        g->addLayout(h, r++, 1);
    }
    // Each frame has two special periods of two dates and two buttons. For frame 1 and p 1 these
    // are the dates 6 and 7 and the buttons 18 and 19.
    for (int p = 0; p < 2; ++p) {
        g->addWidget(new QLabel(p == 0 ? QStringLiteral("特別指示書:") : QString(), fra), r, 0);
        QHBoxLayout* h = pair(imDateSpCommand[4 * frame + 2 * p], imDateSpCommand[4 * frame + 2 * p + 1]);
        // A new row has four items, so this button goes in at position 3, before the stretch. The
        // count is then five, and the next button lands at 4, right after this one.
        h->insertWidget(h->count() - 1, button(6 + 2 * p, QStringLiteral("2週間")));
        h->insertWidget(h->count() - 1, button(7 + 2 * p, QStringLiteral("クリア")));
        g->addLayout(h, r++, 1);
    }
    auto* explain
        = new QLabel(QStringLiteral("特別指示書期間中に行う訪問看護は医療保険の対象となります。サービス入"
                                    "力時は訪問看護(医)を選んでください。"),
            fra);
    explain->setObjectName(QStringLiteral("lblExplain_%1").arg(frame));
    explain->setWordWrap(true);
    // updateExplain only enables or disables the label; this style turns that into blue or gray
    // text.
    explain->setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:disabled { color: gray; }"));
    lblExplain.add(frame, explain);
    g->addWidget(explain, r++, 0, 1, 2);
    return fra;
}

void frmMedBillInfo::OpenForm(frmPatMaster& master)
{
    frmMedBillInfo dlg(&master);
    dlg.master_ = &master;
    dlg.patId_ = qint32(master.PatID());
    dlg.setInfo(master.MedStatement());
    // The result of exec is not needed: what Apply accepted is already in the master, and closing
    // without it leaves the master's data as they were.
    dlg.exec();
}

void frmMedBillInfo::setInfo(const MedStatementInfo& s)
{
    {
        // The inner block limits the flag to the filling itself. The rollback restores the
        // previous value at the closing brace, also when an exception leaves the block.
        QScopedValueRollback filling(filling_, true);
        selectMedBillOption(optShokumu, 0,
            { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QString() }, s.shokumu);
        selectMedBillOption(optSpArea, 0, { QStringLiteral("1"), QStringLiteral("2") }, s.med_sp_area);
        imTextHowLong->setText(s.med_how_long);
        imTextBodySoul->setText(s.bodysoul);
        for (int i = 0; i < 4; ++i)
            imTextDisease[i]->setText(s.disease[i]);
        selectMedBillOption(optSpDisease, 0, { QStringLiteral("1"), QStringLiteral("2") }, s.sp_disease);
        // The stored number counts from 1: a kijunPresence of 2 turns on option 1, and 0 turns on
        // neither.
        for (int i = 0; i < 2; ++i)
            optKijunKokuji2_1[i]->setValue(s.kijunPresence == i + 1);
        // The table options start at index 2, so a kijunTable of 3 turns on option 4.
        for (int i = 0; i < 4; ++i)
            optKijunKokuji2_1[2 + i]->setValue(s.kijunTable == i + 1);
        for (int i = 0; i < 4; ++i)
            imDateCommand[i]->setDate(s.command[i]);
        for (int i = 0; i < 8; ++i)
            imDateSpCommand[i]->setDate(s.spCommand[i]);
        imDateVisitS->setDate(s.visit_start);
        imDateVisitE->setDate(s.visitEndDate);
        imTimeVisitE->setTime(s.visitEndTime);
        imTextFacility->setText(s.facility_nm);
        imTextDoctor->setText(s.doctor_nm);
        txtSippeiJoutaiCds->setText(s.kijunkokuji2_1_cd);
    }
    // This must come before updateExplain, which calls info, and info starts from base_.
    base_ = s;
    updateExplain();
    setChanged(false);
}

MedStatementInfo frmMedBillInfo::info() const
{
    // Starting from the data last filled in or applied keeps every member that has no field here;
    // a fresh record would lose them on Apply.
    MedStatementInfo s = base_;
    // The fourth option is not in this list, so choosing it returns the default, just as when no
    // option is on.
    s.shokumu
        = chosenMedBillCode(optShokumu, 0, { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
    s.med_sp_area = chosenMedBillCode(optSpArea, 0, { QStringLiteral("1"), QStringLiteral("2") });
    s.med_how_long = imTextHowLong->text();
    s.bodysoul = imTextBodySoul->text();
    for (int i = 0; i < 4; ++i)
        s.disease[i] = imTextDisease[i]->text();
    s.sp_disease = chosenMedBillCode(optSpDisease, 0, { QStringLiteral("1"), QStringLiteral("2") });
    // If neither option is on, the number from base_ stays, unlike the code strings above, which
    // fall back to the default. The table options below work the same way.
    for (int i = 0; i < 2; ++i)
        if (optKijunKokuji2_1[i]->value())
            s.kijunPresence = i + 1;
    for (int i = 0; i < 4; ++i)
        if (optKijunKokuji2_1[2 + i]->value())
            s.kijunTable = i + 1;
    for (int i = 0; i < 4; ++i)
        s.command[i] = imDateCommand[i]->date();
    for (int i = 0; i < 8; ++i)
        s.spCommand[i] = imDateSpCommand[i]->date();
    s.visit_start = imDateVisitS->date();
    s.visitEndDate = imDateVisitE->date();
    s.visitEndTime = imTimeVisitE->time();
    s.facility_nm = imTextFacility->text();
    s.doctor_nm = imTextDoctor->text();
    s.kijunkokuji2_1_cd = txtSippeiJoutaiCds->text();
    return s;
}

void frmMedBillInfo::setChanged(bool on)
{
    // The flag and the apply button change together here, so set changed_ through this method and
    // not directly.
    changed_ = on;
    cmdJob[0]->setEnabled(on);
}

void frmMedBillInfo::fieldChanged()
{
    if (!filling_)
        setChanged(true);
}

void frmMedBillInfo::updateExplain()
{
    // Reads the fields and not base_, so the labels follow dates that have not been applied yet.
    const MedStatementInfo s = info();
    for (int frame = 0; frame < 2; ++frame)
        lblExplain[frame]->setEnabled(HasSpecialPeriod(s, frame));
}

void frmMedBillInfo::cmdTerm_Click(int index)
{
    // Undoes the packing of buildInstructionFrame. Index 17 gives frame 1 and k 7, so p is 0, the
    // dates are 4 and 5, and the odd k clears them; index 18 gives k 8, p 1 and a two-week period
    // in the dates 6 and 7.
    const int frame = index / 10;
    const int k = index % 10;
    controls::ImDate* from = nullptr;
    controls::ImDate* thru = nullptr;
    if (k < 6) {
        from = imDateCommand[2 * frame];
        thru = imDateCommand[2 * frame + 1];
    } else {
        const int p = (k - 6) / 2;
        from = imDateSpCommand[4 * frame + 2 * p];
        thru = imDateSpCommand[4 * frame + 2 * p + 1];
    }
    // The period is worked out on local values, and both fields are written once at the end,
    // whichever button it was.
    std::optional<QDate> start = from->date();
    std::optional<QDate> end = thru->date();
    if (k < 6)
        FillMonthsPeriod(start, end, k + 1);
    else if (k % 2 == 0)
        FillTwoWeeksPeriod(start, end);
    else
        start = end = std::nullopt;
    from->setDate(start);
    thru->setDate(end);
    // Counts as an edit even when the dates come out the same as before.
    setChanged(true);
}

void frmMedBillInfo::pickCodes()
{
    // The pick dialog works on the text box directly and no change signal of that box is
    // connected, so the edit is recorded here when it reports true.
    if (frmSippeiJoutaiCd::SelectCdsWithTextBox(this, txtSippeiJoutaiCds))
        setChanged(true);
}

bool frmMedBillInfo::Apply()
{
    const MedStatementInfo s = info();
    // An empty text means that the periods passed. Otherwise nothing is written, and the edits
    // stay in the fields with the apply button still enabled.
    const QString refusal = CheckMedBillPeriods(s);
    if (!refusal.isEmpty()) {
        MsgBox(refusal, vbExclamation, appTitle());
        return false;
    }
    // master_ is set by OpenForm; a dialog made without it just takes the data over into base_.
    if (master_)
        master_->setMedStatement(s);
    // The applied data become the new starting point for info. The dialog stays open, and the
    // apply button waits for the next edit.
    base_ = s;
    setChanged(false);
    return true;
}

void frmMedBillInfo::closeEvent(QCloseEvent* e)
{
    // After a successful Apply the flag is false again. QDialog's own closeEvent is not called, as
    // it would call reject, which leads back to close.
    AcceptCloseDiscardingChanges(e, changed_);
}

void frmMedBillInfo::reject()
{
    // Escape goes the way of the close box, with its question.
    close();
}

} // namespace tvn::masters

#include "moc_frmMedBillInfo.cpp"
