/*
 * Edits one office record: it loads the office into the form, switches controls on and off by the
 * kind of office, checks the input, and saves or deletes it. A caller sets the kind with
 * setSelfFlag, then the number with setPvdNo; both lead to OpenPvdRecord, which shows the record
 * and sets the mode. Register reads the form back with screenRecord, runs the checks and hands the
 * record to SavePvdInTransaction. Loading leaves behind storedNo_, stamp_ and loadedSvc_, which
 * saving compares with, and changed_ tells whether closing would lose an edit.
 */
#include "masters/frmPvdMaster.h"

#include "common/Confirm.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/RowStampUi.h"
#include "masters/Log.h"
#include "masters/MasterScreenUi.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;
using controls::ControlArray;
using controls::VbOptionButton;
using OptArray = ControlArray<VbOptionButton>;
using Codes = std::initializer_list<std::pair<int, const char*>>;

namespace {
// Each list pairs a button's index with the code stored for it, here index + 1: button 1 stands
// for "2". The lists are initializer_lists at namespace scope, so their arrays live as long as the
// program; one returned from a function would dangle.
const Codes kSelfFlg { { 0, "1" }, { 1, "2" }, { 2, "3" } };
const Codes kOneTwo { { 0, "1" }, { 1, "2" } };
const Codes kOneTwoThree { { 0, "1" }, { 1, "2" }, { 2, "3" } };
// Both area lists address the one array optAreaType, so their index ranges must stay apart: 100 to
// 107 here, 0 to 5 for kAreaOld. Index 103 gives "4" as the present class, and index 3 gives "4"
// as the former one.
const Codes kArea { { 100, "1" }, { 101, "2" }, { 102, "3" }, { 103, "4" }, { 104, "5" }, { 105, "6" },
    { 106, "7" }, { 107, "8" } };
const Codes kAreaOld { { 0, "1" }, { 1, "2" }, { 2, "3" }, { 3, "4" }, { 4, "5" }, { 5, "6" } };

// The code of the selected option; "" when none of the codes is selected.
QString codeOf(const OptArray& a, Codes codes)
{
    // The first selected button in list order wins. Buttons outside the list are not looked at,
    // which lets optAreaType be read once with kArea and once with kAreaOld.
    for (const auto& [index, code] : codes)
        if (a.contains(index) && a[index]->value())
            return QString::fromLatin1(code);
    return {};
}

void clearOptions(const OptArray& a, Codes codes)
{
    for (const auto& [index, code] : codes)
        if (a.contains(index))
            a[index]->setValue(false);
}

// Selects the option of the code; another code selects nothing.
void selectCode(const OptArray& a, Codes codes, const QString& c)
{
    // With kOneTwoThree, "3" selects button 2, while "" or "9" matches nothing and clears the
    // listed buttons. A matching index is used without asking contains(), so a list passed here
    // must name existing buttons.
    for (const auto& [index, code] : codes)
        if (c == QLatin1String(code)) {
            a[index]->setValue(true);
            return;
        }
    clearOptions(a, codes);
}

// -1 none, 0 the first option, 1 the second.
int twoWay(const OptArray& a)
{
    return a[1]->value() ? 1 : a[0]->value() ? 0 : -1;
}
void setTwoWay(const OptArray& a, int v)
{
    // v is used directly as the button index, so it may be only -1, 0 or 1, the values twoWay
    // returns.
    if (v < 0)
        clearOptions(a, kOneTwo);
    else
        a[v]->setValue(true);
}

bool noNumberYet(const QString& no)
{
    // A stored "0" counts as no number, just like an empty field.
    return no.isEmpty() || no == u"0";
}

const QString kFieldTip = QStringLiteral("療養費請求書に印刷されます");
} // namespace

frmPvdMaster::frmPvdMaster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPvdMaster"));
    setWindowTitle(QStringLiteral("事業所情報登録・変更"));
    setFont(ScreenFont(9));
    // This has to come first: ClearPvdForm and the lines after it use the controls it creates.
    buildForm();

    // Load: a new office.
    ClearPvdForm();
    // ClearPvdForm leaves the number alone, because OpenPvdRecord also calls it when a given
    // number is not found. It is therefore emptied separately here.
    txtPvdNo->setText(QString());
    optSvc00FeeType[0]->setText(
        QStringLiteral("定額 (") + db::settings().DailyFee.toString().trimmed() + QStringLiteral("円/日)"));
    // Reset after the filling, since the fields are already connected to markChanged and setting
    // defaults must not count as an edit.
    changed_ = false;
    SetMode(1);
}

void frmPvdMaster::buildForm()
{
    // A maxLength of 0 sets no limit in characters, and an empty pattern sets no validator.
    const auto text = [this](const char* name, int maxLength, const QString& pattern = {}) {
        auto* t = new controls::ImText(this);
        t->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            t->setMaxLength(maxLength);
        if (!pattern.isEmpty())
            t->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), t));
        // Every field marks the change, so closing asks before an edit is lost.
        connect(t, &controls::ImText::changed, this, &frmPvdMaster::markChanged);
        return t;
    };
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // A push button in a QDialog is an auto-default button otherwise, and Enter in a text
        // field could then trigger it.
        b->setAutoDefault(false);
        return b;
    };
    // One option group in a box of its own, the buttons side by side.
    const auto group = [](QWidget* parent, const QString& title, OptArray& a, const char* name,
                           std::initializer_list<std::pair<int, QString>> items, QWidget** boxOut = nullptr) {
        // The buttons stand in the order of the items, but each is stored under its own index. The
        // kind of office, for example, is laid out as 1, 0, 2. A second call with the same array
        // adds to it, which is how the two area boxes share optAreaType.
        auto* box = new QGroupBox(title, parent);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(6, 2, 6, 2);
        for (const auto& [index, caption] : items) {
            auto* o = new VbOptionButton(caption, box);
            o->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
            a.add(index, o);
            h->addWidget(o);
        }
        h->addStretch();
        if (boxOut)
            *boxOut = box;
        return box;
    };

    // Top area: the office itself.
    txtPvdNo = text("txtPvdNo", 10, QStringLiteral("[0-9A-Z]*"));
    chkKaigo = new controls::VbCheckBox(QStringLiteral("介護サービス提供"), this);
    chkKaigo->setObjectName(QStringLiteral("chkKaigo"));
    txtPvdNm = text("txtPvdNm", 128);
    txtPvdZipCode = text("txtPvdZipCode", 7, QStringLiteral("[0-9]*"));
    txtPvdAddress = text("txtPvdAddress", 0);
    // The address is limited in bytes instead of characters, hence the 0 passed above.
    txtPvdAddress->setMaxBytes(128);
    // Enter in the postal code and the address moves to the next field.
    txtPvdZipCode->setEnterNavigation();
    txtPvdAddress->setEnterNavigation();
    txtPvdTel = text("txtPvdTel", 20, QStringLiteral("[-0-9()+ ]*"));
    txtPvdFax = text("txtPvdFax", 20, QStringLiteral("[-0-9()+ ]*"));
    vasManNm = new controls::SpreadGrid(this);
    vasManNm->setObjectName(QStringLiteral("vasManNm"));
    vasManNm->setMaxCols(1);
    vasManNm->setMaxRows(0);
    vasManNm->setColumnHeader(1, QStringLiteral("担当者"));
    vasManNm->setColumnFormat(1, controls::CellFormat::text(64));
    vasManNm->setColumnWidthChars(1, 28);
    vasManNm->setFixedHeight(90);
    connect(vasManNm, &controls::SpreadGrid::changed, this, &frmPvdMaster::markChanged);
    cmdMan.add(0, button("cmdMan_0", QStringLiteral("登録")));
    cmdMan.add(1, button("cmdMan_1", QStringLiteral("削除")));
    imTextOwner = text("imTextOwner", 32);
    // Button 1 is the own office; its code is "2". Other methods test optpvdSelfFlg[1] for this,
    // so the indexes must not be renumbered to match the display order.
    QWidget* selfBox = group(this, QStringLiteral("自事業所区分"), optpvdSelfFlg, "optpvdSelfFlg",
        { { 1, QStringLiteral("自事業所") }, { 0, QStringLiteral("介護支援事業所") },
            { 2, QStringLiteral("予防支援事業所") } });
    lblDesigType = new QLabel(QStringLiteral("事業区分"), this);
    QWidget* desigBox = group(this, QString(), optDesigType, "optDesigType",
        { { 0, QStringLiteral("指定") }, { 1, QStringLiteral("基準該当") } });
    lblAreaType = new QLabel(QStringLiteral("地域区分"), this);
    QWidget* areaBox = group(this, QString(), optAreaType, "optAreaType",
        { { 100, QStringLiteral("1級") }, { 101, QStringLiteral("2級") }, { 102, QStringLiteral("3級") },
            { 103, QStringLiteral("4級") }, { 104, QStringLiteral("5級") }, { 105, QStringLiteral("6級") },
            { 106, QStringLiteral("7級") }, { 107, QStringLiteral("その他") } });
    chkSpAreaFlg = new controls::VbCheckBox(QStringLiteral("特別地域"), areaBox);
    chkSpAreaFlg->setObjectName(QStringLiteral("chkSpAreaFlg"));
    // Position 8 is right after the eight class buttons (0 to 7) and before the stretch that
    // group() added last. With another number of buttons this position must change too. The cast
    // holds because group() gives each box a QHBoxLayout.
    static_cast<QHBoxLayout*>(areaBox->layout())->insertWidget(8, chkSpAreaFlg);
    // The former area classes, kept and not shown.
    QWidget* areaOldBox = group(this, QString(), optAreaType, "optAreaType",
        { { 0, QStringLiteral("特別区") }, { 1, QStringLiteral("特甲地") }, { 2, QStringLiteral("甲地") },
            { 3, QStringLiteral("乙地") }, { 4, QStringLiteral("その他") },
            { 5, QStringLiteral("特別地域") } });
    areaOldBox->hide();
    lblPrefNo = new QLabel(QStringLiteral("都道府県番号"), this);
    imTextSvc00PrefNo = text("imTextSvc00PrefNo", 2, QStringLiteral("[0-9]*"));
    imTextSvc00PrefNo->setMaximumWidth(40);
    imTextSvc00StationCd = text("imTextSvc00StationCd", 7, QStringLiteral("[0-9]*"));
    imTextSvc00StationCd->setMaximumWidth(90);

    auto* top = new QGridLayout;
    // row advances with the last widget of each line: the caption uses row, the field beside it
    // row++.
    int row = 0;
    const auto label = [this](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    {
        auto* h = new QHBoxLayout;
        h->addWidget(txtPvdNo);
        h->addWidget(chkKaigo);
        h->addStretch();
        top->addWidget(label(QStringLiteral("事業所番号"), txtPvdNo), row, 0);
        top->addLayout(h, row++, 1);
    }
    top->addWidget(label(QStringLiteral("事業所名"), txtPvdNm), row, 0);
    top->addWidget(txtPvdNm, row++, 1);
    txtPvdZipCode->setMaximumWidth(90);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(txtPvdZipCode);
        h->addStretch();
        top->addWidget(label(QStringLiteral("〒"), txtPvdZipCode), row, 0);
        top->addLayout(h, row++, 1);
    }
    top->addWidget(label(QStringLiteral("所在地"), txtPvdAddress), row, 0);
    top->addWidget(txtPvdAddress, row++, 1);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(txtPvdTel);
        h->addWidget(new QLabel(QStringLiteral("/"), this));
        h->addWidget(txtPvdFax);
        top->addWidget(label(QStringLiteral("電話/FAX"), txtPvdTel), row, 0);
        top->addLayout(h, row++, 1);
    }
    {
        auto* h = new QHBoxLayout;
        h->addWidget(vasManNm, 1);
        auto* v = new QVBoxLayout;
        v->addWidget(cmdMan[0]);
        v->addWidget(cmdMan[1]);
        v->addStretch();
        h->addLayout(v);
        top->addWidget(label(QStringLiteral("担当者"), vasManNm), row, 0, Qt::AlignTop);
        top->addLayout(h, row++, 1);
    }
    top->addWidget(label(QStringLiteral("開設者氏名"), imTextOwner), row, 0);
    top->addWidget(imTextOwner, row++, 1);
    top->addWidget(selfBox, row++, 0, 1, 2);
    top->addWidget(lblDesigType, row, 0);
    top->addWidget(desigBox, row++, 1);
    top->addWidget(lblAreaType, row, 0);
    top->addWidget(areaBox, row++, 1);
    {
        auto* h = new QHBoxLayout;
        h->addWidget(lblPrefNo);
        h->addWidget(imTextSvc00PrefNo);
        h->addSpacing(20);
        h->addWidget(label(QStringLiteral("ステーションコード"), imTextSvc00StationCd));
        h->addWidget(imTextSvc00StationCd);
        h->addStretch();
        top->addLayout(h, row++, 0, 1, 2);
    }
    // A hidden widget takes no room in a layout, so this line does not show.
    top->addWidget(areaOldBox, row++, 0, 1, 2);

    // The frame of the claim's basis: long-term care, medical insurance, bank.
    fraSvc13 = new QGroupBox(this);
    fraSvc13->setObjectName(QStringLiteral("fraSvc13"));
    auto* frame = new QGridLayout(fraSvc13);
    frame->setVerticalSpacing(2);
    const auto heading = [this](const QString& caption) {
        auto* l = new QLabel(caption, fraSvc13);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // f counts the lines of the frame. Where two groups share a line, the left one uses f and the
    // right one f++.
    int f = 0;
    frame->addWidget(heading(QStringLiteral("＜＜介護保険分＞＞")), f++, 0, 1, 2);
    frame->addWidget(
        group(fraSvc13, QStringLiteral("施設等の区分"), optSvc13Est, "optSvc13Est",
            { { 0, QStringLiteral("1.訪問看護ステーション") }, { 1, QStringLiteral("2.病院又は診療所") },
                { 2, QStringLiteral("3.定期巡回・随時対応サービス連携") } }),
        f++, 0, 1, 2);
    // Hidden, but still in the array: a stored code "2" is selected by showRecord and written back
    // by screenRecord, although the user cannot pick it.
    optSvc13Est[1]->hide();
    frame->addWidget(
        group(fraSvc13, QStringLiteral("緊急時訪問看護加算"), optSvc13Emergency, "optSvc13Emergency",
            { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.あり") } }),
        f, 0);
    frame->addWidget(
        group(fraSvc13, QStringLiteral("特別管理体制"), optSvc13SpManagement, "optSvc13SpManagement",
            { { 0, QStringLiteral("1.対応不可") }, { 1, QStringLiteral("2.対応可") } }),
        f++, 1);
    frame->addWidget(
        group(fraSvc13, QStringLiteral("ターミナルケア加算"), optSvc13Terminal, "optSvc13Terminal",
            { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.あり") } }),
        f, 0);
    frame->addWidget(group(fraSvc13, QStringLiteral("サービス提供体制強化加算"), optSvc13TeikyouTaiseiKyouka,
                         "optSvc13TeikyouTaiseiKyouka",
                         { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.あり") } }),
        f++, 1);
    frame->addWidget(group(fraSvc13, QStringLiteral("中山間地域等における小規模事業所加算(地域)"),
                         optSvc13ChuuSankanTiiki, "optSvc13ChuuSankanTiiki",
                         { { 0, QStringLiteral("1.非該当") }, { 1, QStringLiteral("2.該当") } }),
        f, 0);
    frame->addWidget(
        group(fraSvc13, QStringLiteral("中山間地域等における小規模事業所加算(規模)"), optSvc13ChuuSankanKibo,
            "optSvc13ChuuSankanKibo", { { 0, QStringLiteral("1.非該当") }, { 1, QStringLiteral("2.該当") } }),
        f++, 1);
    frame->addWidget(group(fraSvc13, QStringLiteral("看護体制強化加算"), optSvc13KangoTaiseiKyouka,
                         "optSvc13KangoTaiseiKyouka",
                         { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.加算1") },
                             { 2, QStringLiteral("3.加算2") } }),
        f++, 0, 1, 2);
    frame->addWidget(heading(QStringLiteral("＜＜医療保険分＞＞")), f++, 0, 1, 2);
    frame->addWidget(group(fraSvc13, QStringLiteral("24時間連絡体制加算"), optSvc0024hours, "optSvc0024hours",
                         { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.あり") } }),
        f, 0);
    frame->addWidget(group(fraSvc13, QStringLiteral("特別管理加算"), optSvc00Management, "optSvc00Management",
                         { { 0, QStringLiteral("1.なし") }, { 1, QStringLiteral("2.あり") } }),
        f++, 1);
    frame->addWidget(group(fraSvc13, QString(), optSvc00Satellite, "optSvc00Satellite",
                         { { 0, QStringLiteral("1.主たる事業者") }, { 1, QStringLiteral("2.サテライト") } }),
        f++, 0, 1, 2);
    QWidget* feeBox = group(fraSvc13, QStringLiteral("利用料の徴収形式"), optSvc00FeeType, "optSvc00FeeType",
        { { 0, QStringLiteral("定額") }, { 1, QStringLiteral("定率 (1割)") } });
    // Disabled as well as hidden, so CheckPvdOptionGroups does not demand a choice here. The value
    // still travels through ClearPvdForm, showRecord and screenRecord.
    feeBox->setEnabled(false);
    feeBox->hide();
    imTextSvc00ManagerNm = text("imTextSvc00ManagerNm", 20);
    imTextSvc00JigyoushaShimei = text("imTextSvc00JigyoushaShimei", 64);
    {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(10);
        g->addWidget(new QLabel(QStringLiteral("管理者氏名"), fraSvc13), 0, 0);
        g->addWidget(imTextSvc00ManagerNm, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("事業者氏名"), fraSvc13), 1, 0);
        g->addWidget(imTextSvc00JigyoushaShimei, 1, 1);
        // Adding the grid to the frame's layout makes the two fields children of fraSvc13,
        // although text() created them on the dialog. They are therefore disabled and hidden along
        // with the frame.
        frame->addLayout(g, f++, 0, 1, 2);
    }
    frame->addWidget(heading(QStringLiteral("＜＜振込先口座＞＞")), f++, 0, 1, 2);
    imtBankName = text("imtBankName", 50);
    imtBranchName = text("imtBranchName", 50);
    // The column holds 20 characters; a longer text could not be stored.
    imtAccountType = text("imtAccountType", 20);
    imtAccountNumber = text("imtAccountNumber", 10);
    imtAccountName = text("imtAccountName", 50);
    {
        auto* g = new QGridLayout;
        g->setHorizontalSpacing(10);
        const std::pair<const char16_t*, controls::ImText*> bank[]
            = { { u"銀行名", imtBankName }, { u"支店名", imtBranchName }, { u"口座種別", imtAccountType },
                  { u"口座番号", imtAccountNumber }, { u"口座名義", imtAccountName } };
        int b = 0;
        for (const auto& [caption, field] : bank) {
            field->setToolTip(kFieldTip);
            g->addWidget(new QLabel(QString::fromUtf16(caption), fraSvc13), b / 2, (b % 2) * 2);
            g->addWidget(field, b / 2, (b % 2) * 2 + 1);
            ++b;
        }
        frame->addLayout(g, f++, 0, 1, 2);
    }

    // The service boxes and discounts hold values between loading and saving.
    for (int i = 0; i < PvdSvcCount; ++i) {
        auto* c = new controls::VbCheckBox(PvdSvcCaption(i), this);
        c->setObjectName(QStringLiteral("chkSvc_%1").arg(i));
        c->hide();
        chkSvc.add(i, c);
        auto* r = new controls::ImText(this);
        r->setObjectName(QStringLiteral("txtReduce_%1").arg(i));
        r->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), r));
        r->hide();
        txtReduce.add(i, r);
    }

    lblMode = new QLabel(this);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblMode->hide();
    cmdJob.add(0, button("cmdJob_0", QStringLiteral("&DB登録")));
    cmdJob.add(1, button("cmdJob_1", QStringLiteral("削除")));
    cmdJob.add(2, button("cmdJob_2", QStringLiteral("閉じる(&C)")));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 3; ++i)
        buttons->addWidget(cmdJob[i]);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addStretch();
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("請求の基礎となる施設・人員等の区分"), this));
    right->addWidget(fraSvc13);
    right->addStretch();
    columns->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addLayout(buttons);

    // Events.
    connect(chkKaigo, &controls::VbCheckBox::click, this, &frmPvdMaster::applyKaigoRule);
    // The three handlers from here on mark the change and also run a rule, because these choices
    // decide which other controls can be used. The groups in the loop further down have no such
    // effect and only mark the change.
    optpvdSelfFlg.connect(&VbOptionButton::click, this, [this](int) {
        markChanged();
        applySelfKindRule();
    });
    optSvc13Est.connect(&VbOptionButton::click, this, [this](int) {
        markChanged();
        applyEstRule();
    });
    chkSvc.connect(&controls::VbCheckBox::click, this, [this](int i) {
        markChanged();
        applySvcBoxRule(i);
    });
    connect(chkSpAreaFlg, &controls::VbCheckBox::click, this, &frmPvdMaster::markChanged);
    for (OptArray* a : { &optAreaType, &optDesigType, &optSvc13Emergency, &optSvc13SpManagement,
             &optSvc13Terminal, &optSvc13TeikyouTaiseiKyouka, &optSvc13ChuuSankanTiiki,
             &optSvc13ChuuSankanKibo, &optSvc13KangoTaiseiKyouka, &optSvc0024hours, &optSvc00Management,
             &optSvc00FeeType, &optSvc00Satellite })
        a->connect(&VbOptionButton::click, this, [this](int) { markChanged(); });
    // The result of Register can be dropped here, since it closes the screen itself after a save
    // and leaves it open otherwise.
    ConnectJobButtons(
        cmdJob, this, [this] { static_cast<void>(Register()); }, [this] { Delete(); }, [this] { Close(); });
    cmdMan.connect(&QPushButton::clicked, this, [this](int i) { cmdMan_Click(i); });
}

void frmPvdMaster::SetMode(int md)
{
    // Mode 0 allows neither saving nor deleting, 1 is a new office that can only be saved, and 2
    // is a stored one that can also be deleted. Other values are ignored, which also keeps the
    // index into labels in range.
    if (md < 0 || md > 2)
        return;
    static const char16_t* const labels[] = { u"", u"新規", u"修正" };
    lblMode->setText(QString::fromUtf16(labels[md]));
    cmdJob[0]->setEnabled(md != 0);
    cmdJob[1]->setEnabled(md == 2);
    mode_ = md;
}

// Resets the form to the defaults of a new office, except for txtPvdNo, which the callers handle.
// It also enables fraSvc13, so code that disables the frame for a kind of office must run after
// it.
void frmPvdMaster::ClearPvdForm()
{
    for (controls::ImText* t : { txtPvdNm, txtPvdZipCode, txtPvdAddress, txtPvdTel, txtPvdFax, imTextOwner,
             imTextSvc00StationCd, imTextSvc00PrefNo, imTextSvc00ManagerNm, imTextSvc00JigyoushaShimei,
             imtBankName, imtBranchName, imtAccountType, imtAccountNumber, imtAccountName })
        t->setText(QString());
    vasManNm->setMaxRows(0);
    clearOptions(optpvdSelfFlg, { { 0, "1" }, { 1, "2" } });
    clearOptions(optDesigType, kOneTwo);
    clearOptions(optAreaType, kArea);
    clearOptions(optAreaType, kAreaOld);
    clearOptions(optSvc13Est, { { 0, "1" }, { 1, "2" } });
    for (const OptArray* a : { &optSvc13Emergency, &optSvc13SpManagement, &optSvc13Terminal,
             &optSvc13TeikyouTaiseiKyouka, &optSvc13ChuuSankanTiiki, &optSvc13ChuuSankanKibo,
             &optSvc0024hours, &optSvc00Management, &optSvc00Satellite })
        clearOptions(*a, kOneTwo);
    optSvc00FeeType[0]->setValue(true);
    for (int i = 0; i < PvdSvcCount; ++i) {
        chkSvc[i]->setValue(0);
        // Only these four services can be ticked. The rest stay disabled, and screenRecord saves a
        // disabled box as unticked.
        chkSvc[i]->setEnabled(i == SvcHomeNursing || i == SvcHomeMedicalGuidance || i == SvcCarePlanning
            || i == SvcMedicalNursing);
        txtReduce[i]->setText(QStringLiteral("0"));
    }
    fraSvc13->setEnabled(true);
    // With nothing loaded, no service can later count as removed when the office is saved.
    loadedSvc_ = {};
    // Run after the ticks are reset, so each reduction field follows its box and is disabled while
    // the box is unticked.
    for (int i = 0; i < PvdSvcCount; ++i)
        applySvcBoxRule(i);
}

// Fills the form from a loaded record. The number and the kind are not set here: OpenPvdRecord
// sets them before the call.
void frmPvdMaster::showRecord(const PvdRecord& r)
{
    txtPvdNm->setText(r.pvd_nm);
    txtPvdZipCode->setText(r.pvd_zip_code);
    txtPvdAddress->setText(r.pvd_address);
    txtPvdTel->setText(r.pvd_tel);
    txtPvdFax->setText(r.pvd_fax);
    vasManNm->setMaxRows(int(r.staff.size()));
    // The staff list counts from 0 and grid rows from 1, so staff[0] goes to row 1.
    for (int i = 0; i < r.staff.size(); ++i)
        vasManNm->setText(1, i + 1, r.staff[i]);
    imTextSvc00PrefNo->setText(r.pref_no);
    imTextOwner->setText(r.owner_nm);
    // An empty code is skipped, which leaves the group as it is; selectCode would clear it.
    if (!r.designate_type.isEmpty())
        selectCode(optDesigType, kOneTwo, r.designate_type);
    if (!r.area_type.isEmpty())
        selectCode(optAreaType, kArea, r.area_type);
    chkSpAreaFlg->setValue(r.spArea ? 1 : 0);

    for (int i = 0; i < PvdSvcCount; ++i)
        chkSvc[i]->setValue(r.svc[i] ? 1 : 0);
    // Kept as stored, before clearDisabledSvcBoxes unticks boxes at the end. SavePvdInTransaction
    // compares this copy with the services to be saved and asks before one is dropped.
    loadedSvc_ = r.svc;
    for (int i = 0; i < PvdSvcCount; ++i)
        txtReduce[i]->setText(QString::number(r.reduce[i]));

    selectCode(optSvc13Est, kOneTwoThree, r.svc13_est);
    selectCode(optSvc13Emergency, kOneTwo, r.svc13_emergency);
    selectCode(optSvc13SpManagement, kOneTwo, r.svc13_sp_management);
    selectCode(optSvc13Terminal, kOneTwo, r.svc13_terminal);
    selectCode(optSvc13TeikyouTaiseiKyouka, kOneTwo, r.svc13_teikyoutaiseikyouka);
    // These two are held as numbers, -1 for no choice, 0 and 1 for the buttons, and not as code
    // strings.
    setTwoWay(optSvc13ChuuSankanTiiki, r.chuusankanTiiki);
    setTwoWay(optSvc13ChuuSankanKibo, r.chuusankanKibo);
    selectCode(optSvc13KangoTaiseiKyouka, kOneTwoThree, r.svc13_kangotaiseikyouka);
    selectCode(optSvc0024hours, kOneTwo, r.svc00_24h);
    selectCode(optSvc00Management, kOneTwo, r.svc00_serious_disease);
    optSvc00FeeType[r.feeTypeRate ? 1 : 0]->setValue(true);
    imTextSvc00StationCd->setText(r.svc00_station_cd);
    imTextSvc00ManagerNm->setText(r.svc00_manager_nm);
    imTextSvc00JigyoushaShimei->setText(r.jigyoushashimei);
    selectCode(optSvc00Satellite, kOneTwo, r.svc00_satellite);
    imtBankName->setText(r.bankname);
    imtBranchName->setText(r.branchname);
    imtAccountType->setText(r.accounttype);
    imtAccountNumber->setText(r.accountnumber);
    imtAccountName->setText(r.accountname);
    selectCode(optAreaType, kAreaOld, r.area_type_old);
    changed_ = false;
    clearDisabledSvcBoxes();
}

// Reads the form into a new record without changing any control, so Register can call it
// repeatedly. Starting from NewPvdRecord means that a field with no control here keeps the default
// that function gives it.
PvdRecord frmPvdMaster::screenRecord() const
{
    PvdRecord r = NewPvdRecord();
    r.pvd_no = txtPvdNo->text();
    r.pvd_nm = txtPvdNm->text();
    r.pvd_zip_code = txtPvdZipCode->text();
    r.pvd_address = txtPvdAddress->text();
    r.pvd_tel = txtPvdTel->text();
    r.pvd_fax = txtPvdFax->text();
    for (int i = 1; i <= vasManNm->maxRows(); ++i)
        r.staff << vasManNm->text(1, i);
    r.owner_nm = imTextOwner->text();
    r.pvd_self_flg = codeOf(optpvdSelfFlg, kSelfFlg);
    r.designate_type = codeOf(optDesigType, kOneTwo);
    r.area_type = codeOf(optAreaType, kArea);
    // The same button array as the line before, read through the other index range; both classes
    // are saved.
    r.area_type_old = codeOf(optAreaType, kAreaOld);
    r.spArea = chkSpAreaFlg->value() == 1;
    r.pref_no = imTextSvc00PrefNo->text();
    r.kaigo = chkKaigo->value() == 1;
    r.svc13_est = codeOf(optSvc13Est, kOneTwoThree);
    r.svc13_emergency = codeOf(optSvc13Emergency, kOneTwo);
    r.svc13_sp_management = codeOf(optSvc13SpManagement, kOneTwo);
    r.svc13_terminal = codeOf(optSvc13Terminal, kOneTwo);
    r.svc13_teikyoutaiseikyouka = codeOf(optSvc13TeikyouTaiseiKyouka, kOneTwo);
    r.chuusankanTiiki = twoWay(optSvc13ChuuSankanTiiki);
    r.chuusankanKibo = twoWay(optSvc13ChuuSankanKibo);
    r.svc13_kangotaiseikyouka = codeOf(optSvc13KangoTaiseiKyouka, kOneTwoThree);
    r.svc00_24h = codeOf(optSvc0024hours, kOneTwo);
    r.svc00_serious_disease = codeOf(optSvc00Management, kOneTwo);
    r.feeTypeRate = optSvc00FeeType[1]->value();
    r.svc00_station_cd = imTextSvc00StationCd->text();
    r.svc00_manager_nm = imTextSvc00ManagerNm->text();
    r.jigyoushashimei = imTextSvc00JigyoushaShimei->text();
    r.svc00_satellite = codeOf(optSvc00Satellite, kOneTwo);
    r.bankname = imtBankName->text();
    r.branchname = imtBranchName->text();
    r.accounttype = imtAccountType->text();
    r.accountnumber = imtAccountNumber->text();
    r.accountname = imtAccountName->text();
    for (int i = 0; i < PvdSvcCount; ++i) {
        // A disabled box is saved unticked.
        r.svc[i] = chkSvc[i]->isEnabled() && chkSvc[i]->value() == 1;
        // Text that yields no whole number in range is saved as a reduction of 0.
        r.reduce[i] = WholeNumber<int>(Val(txtReduce[i]->text())).value_or(0);
    }
    return r;
}

// Sets the kind of office, and for 2 also loads it, so no setPvdNo is needed then. A false result
// means the own office could not be opened; the screen has then been closed and must not be run.
// Other values load nothing, and -1 and 0 select no button either.
bool frmPvdMaster::setSelfFlag(int sf)
{
    selfFlag_ = sf;
    if (sf == 2) {
        imTextSvc00StationCd->setEnabled(true);
        // Emptied because the own office is found by its kind. OpenPvdRecord also reads this field
        // to decide whether a number exists yet.
        txtPvdNo->setText(QString());
        if (!OpenPvdRecord()) {
            changed_ = false;
            close();
            return false;
        }
        // The number as loaded is remembered, so that Register can tell a renumbering from a plain
        // save once the user has edited the field. It is "" when no own office is stored.
        pvdNo_ = storedNo_.value_or(QString());
        applyKaigoRule();
    }
    // This must follow the load: when no own office is stored, OpenPvdRecord calls ClearPvdForm,
    // which clears the selected kind.
    if (sf == 1 || sf == 2 || sf == 3)
        ShowPvdSelfKind(sf);
    changed_ = false;
    return true;
}

void frmPvdMaster::setPvdNo(const QString& pvdNo)
{
    pvdNo_ = pvdNo;
    // The field has to be set before the load, because OpenPvdRecord takes the number from
    // txtPvdNo and not from pvdNo_.
    txtPvdNo->setText(pvdNo);
    OpenPvdRecord();
    changed_ = false;
}

// The button index is kind - 1, so kind 3 selects button 2. Only the own office (2) keeps a
// station code; for 1 and 3 the field is emptied and locked. Another kind, such as 0 from a blank
// code, touches no control but is still stored in selfFlag_.
void frmPvdMaster::ShowPvdSelfKind(int kind)
{
    if (kind == 2) {
        optpvdSelfFlg[1]->setValue(true);
        imTextSvc00StationCd->setEnabled(true);
    } else if (kind == 1 || kind == 3) {
        optpvdSelfFlg[kind - 1]->setValue(true);
        imTextSvc00StationCd->setEnabled(false);
        imTextSvc00StationCd->setText(QString());
    }
    selfFlag_ = kind;
}

// Loads the office that selfFlag_ and txtPvdNo name, or prepares a new one when none is found. It
// returns false when the database is not opened, when several own offices exist, or when an error
// comes before the form is filled. Callers must set the flag and the number beforehand.
bool frmPvdMaster::OpenPvdRecord()
{
    HourglassPointer();
    // Tells the error handler how far the load got. Once the record and the frame are set, a later
    // error is still shown, but the result is true, because the form is usable.
    bool frameDone = false;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db) {
            DefaultPointer();
            return false;
        }
        std::optional<PvdRecord> rec;
        if (selfFlag_ == 2) {
            // The own office is looked up by kind, so there must be at most one. With two or more
            // there is no telling which to edit, and the load stops with selfError_ set.
            const QStringList own = OwnPvdNos(*db);
            if (own.size() > 1) {
                DefaultPointer();
                MsgBox(QStringLiteral("自事業所が複数存在します。"), vbExclamation);
                selfError_ = true;
                return false;
            }
            selfError_ = false;
            chkKaigo->setEnabled(true);
            chkKaigo->setValue(noNumberYet(txtPvdNo->text()) ? 0 : 1);
            if (!own.isEmpty())
                rec = LoadPvd(*db, own.first(), &stamp_);
        } else {
            const QString no = txtPvdNo->text();
            // An empty number with a flag of 0 or more means a new office, so nothing is read.
            // With -1, used for editing a listed office, the lookup is made even for an empty
            // number.
            if (!(selfFlag_ >= 0 && no.isEmpty()))
                rec = LoadPvd(*db, no, &stamp_);
            chkKaigo->setEnabled(selfFlag_ != 1 && selfFlag_ != 3);
            chkKaigo->setValue(1);
        }
        int mode = 1;
        if (!rec) {
            storedNo_.reset();
            // The stamp and number of an earlier load are dropped, so a new office is not saved
            // against them.
            stamp_ = {};
            ClearPvdForm();
        } else {
            storedNo_ = rec->pvd_no;
            txtPvdNo->setText(rec->pvd_no);
            // This replaces selfFlag_ with the kind stored in the record, and the tests below rely
            // on it. An office opened with -1 whose code is "2" is treated as the own office from
            // here on; one with "3" loses the claim frame.
            ShowPvdSelfKind(WholeNumber<int>(Val(rec->pvd_self_flg)).value_or(0));
            mode = 2;
            showRecord(*rec);
            if (selfFlag_ == 2) {
                chkKaigo->setEnabled(true);
                // For the own office the tick mirrors whether it has a number: "" or "0" leaves it
                // off, anything else sets it.
                chkKaigo->setValue(noNumberYet(rec->pvd_no) ? 0 : 1);
                // Both rules read controls that ShowPvdSelfKind and showRecord have just set, so
                // they cannot run earlier.
                applyKaigoRule();
                applySelfKindRule();
            } else {
                chkKaigo->setEnabled(false);
                chkKaigo->setValue(1);
            }
        }
        // Offices of kinds 1 and 3 have no claim settings. This comes after ClearPvdForm, which
        // would enable the frame again.
        if (selfFlag_ == 1 || selfFlag_ == 3) {
            fraSvc13->setEnabled(false);
            fraSvc13->hide();
        }
        frameDone = true;
        SetMode(mode);
        for (int i = 0; i < PvdSvcCount; ++i)
            applySvcBoxRule(i);
        DefaultPointer();
        return true;
    } catch (const std::exception& e) {
        // The pointer is put back before the message, so the hourglass does not stay over the box.
        DefaultPointer();
        MsgBox(QString::fromUtf8(e.what()));
        return frameDone;
    }
}

// Switches the form between an office with long-term care service and one without. Without it the
// number and the care settings are locked, and the prefecture number appears in their place.
void frmPvdMaster::applyKaigoRule()
{
    const bool t = chkKaigo->value() == 1;
    txtPvdNo->setEnabled(t);
    // Base is set by hand so that a locked number field takes the colour of the dialog's buttons;
    // both colours come from the dialog's own palette.
    QPalette p = txtPvdNo->palette();
    p.setColor(QPalette::Base, t ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    txtPvdNo->setPalette(p);
    // optSvc13Est[1] and optSvc13KangoTaiseiKyouka[2] are left out here. They are switched only
    // through their boxes, which are handled below.
    for (VbOptionButton* o :
        { optSvc13Est[0], optSvc13Est[2], optSvc13KangoTaiseiKyouka[0], optSvc13KangoTaiseiKyouka[1] })
        o->setEnabled(t);
    for (const OptArray* a :
        { &optSvc00Satellite, &optSvc13Emergency, &optSvc13SpManagement, &optSvc13Terminal,
            &optSvc13TeikyouTaiseiKyouka, &optSvc13ChuuSankanTiiki, &optSvc13ChuuSankanKibo, &optDesigType })
        for (int i : a->indexes())
            (*a)[i]->setEnabled(t);
    // indexes() covers the present and the former classes, so the hidden former buttons are
    // switched too.
    for (int i : optAreaType.indexes())
        optAreaType[i]->setEnabled(t);
    for (QWidget* w : { static_cast<QWidget*>(optSvc13Est[0]->parentWidget()),
             optSvc13KangoTaiseiKyouka[0]->parentWidget(), optSvc00Satellite[0]->parentWidget(),
             optSvc13Emergency[0]->parentWidget(), optSvc13SpManagement[0]->parentWidget(),
             optSvc13Terminal[0]->parentWidget(), optSvc13TeikyouTaiseiKyouka[0]->parentWidget(),
             optSvc13ChuuSankanTiiki[0]->parentWidget(), optSvc13ChuuSankanKibo[0]->parentWidget(),
             static_cast<QWidget*>(lblDesigType), static_cast<QWidget*>(lblAreaType) })
        w->setEnabled(t);
    lblPrefNo->setVisible(!t);
    imTextSvc00PrefNo->setVisible(!t);
    // Runs last, because the loop above has just enabled both satellite buttons and this rule may
    // have to lock them again. When t is false it is skipped, since it could enable them once
    // more.
    if (t)
        applyEstRule();
}

// Fixes the side an office is on. With the own office selected the two support kinds are locked,
// otherwise the own office is, so a click can only change between the support kinds. The two
// service ticks are set from the kind and override what showRecord put there.
void frmPvdMaster::applySelfKindRule()
{
    const bool own = optpvdSelfFlg[1]->value();
    chkSvc[SvcHomeNursing]->setValue(own ? 1 : 0);
    chkSvc[SvcHomeMedicalGuidance]->setValue(own ? 1 : 0);
    optpvdSelfFlg[1]->setEnabled(own);
    optpvdSelfFlg[0]->setEnabled(!own);
    optpvdSelfFlg[2]->setEnabled(!own);
}

void frmPvdMaster::applyEstRule()
{
    // The choice between main office and satellite is open only to an own office that is a
    // visiting nursing station (button 0).
    const bool station = optSvc13Est[0]->value() && optpvdSelfFlg[1]->value();
    optSvc00Satellite[0]->setEnabled(station);
    optSvc00Satellite[1]->setEnabled(station);
}

void frmPvdMaster::applySvcBoxRule(int box)
{
    // A reduction can be entered only for a ticked service; its text is kept when the box is
    // unticked.
    txtReduce[box]->setEnabled(chkSvc[box]->value() == 1);
    // Medical nursing has no choice of its own and takes over the tick of home nursing.
    if (box == SvcHomeNursing)
        chkSvc[SvcMedicalNursing]->setValue(chkSvc[SvcHomeNursing]->value());
}

void frmPvdMaster::clearDisabledSvcBoxes()
{
    for (int i = 0; i < PvdSvcCount; ++i)
        if (!chkSvc[i]->isEnabled())
            chkSvc[i]->setValue(0);
}

// Returns false when a usable option group has no choice. It also changes the form: without
// long-term care service it fills in defaults for two groups the user cannot reach, so Register
// must read the record again afterwards.
bool frmPvdMaster::CheckPvdOptionGroups()
{
    if (chkKaigo->value() != 1) {
        if (codeOf(optDesigType, kOneTwo).isEmpty())
            optDesigType[0]->setValue(true);
        // Button 4 belongs to the former classes and is saved as "5" in area_type_old.
        if (codeOf(optAreaType, kAreaOld).isEmpty())
            optAreaType[4]->setValue(true);
    }
    // A group needs a choice when one of its buttons can be chosen: enabled
    // with every box around it (isEnabled() sees the parents).
    for (const OptArray* a : { &optpvdSelfFlg, &optDesigType, &optAreaType, &optSvc13Est, &optSvc13Emergency,
             &optSvc13SpManagement, &optSvc13Terminal, &optSvc13TeikyouTaiseiKyouka, &optSvc13ChuuSankanTiiki,
             &optSvc13ChuuSankanKibo, &optSvc13KangoTaiseiKyouka, &optSvc0024hours, &optSvc00Management,
             &optSvc00FeeType, &optSvc00Satellite }) {
        // Only enabled buttons count, both for needing a choice and for having one. If both
        // satellite buttons are locked, counting stays false and the group passes; if they are
        // open and neither is selected, the check fails.
        bool counting = false, chosen = false;
        for (int i : a->indexes()) {
            if (!(*a)[i]->isEnabled())
                continue;
            counting = true;
            chosen = chosen || (*a)[i]->value();
        }
        if (counting && !chosen)
            return false;
    }
    return true;
}

void frmPvdMaster::focusField(PvdField field)
{
    QWidget* w = nullptr;
    switch (field) {
    case PvdField::No:
        w = txtPvdNo;
        break;
    case PvdField::Nm:
        w = txtPvdNm;
        break;
    case PvdField::SelfFlg:
        w = optpvdSelfFlg[0];
        break;
    case PvdField::DesigType:
        w = optDesigType[0];
        break;
    case PvdField::AreaType:
        w = optAreaType[100];
        break;
    case PvdField::PrefNo:
        w = imTextSvc00PrefNo;
        break;
    case PvdField::StationCd:
        w = imTextSvc00StationCd;
        break;
    case PvdField::JigyoushaShimei:
        w = imTextSvc00JigyoushaShimei;
        break;
    case PvdField::ManagerNm:
        w = imTextSvc00ManagerNm;
        break;
    case PvdField::None:
        break;
    }
    // A field that is locked or hidden for this kind of office is passed over, and the focus stays
    // where it is.
    if (w && w->isEnabled() && w->isVisible())
        w->setFocus();
}

// Takes the save through its steps: input errors, a question about blank items, the option groups,
// the final confirmation, then the database. Each step can stop it with false, leaving the form
// open with its contents. True means the office is stored and the screen closed.
bool frmPvdMaster::Register()
{
    const PvdCheck input = CheckPvdInput(screenRecord());
    // The prompt and the verdict are separate: a message may be shown and the save still go on,
    // because only ok decides.
    if (!input.prompt.isEmpty())
        MsgBox(input.prompt, input.style, input.title);
    focusField(input.focus);
    if (!input.ok)
        return false;
    // The two flags pass on whether the station code and the claim frame can be filled in at all
    // for this office.
    const PvdCheck blank
        = WarnBlankPvdItems(screenRecord(), imTextSvc00StationCd->isEnabled(), fraSvc13->isEnabled());
    if (!blank.prompt.isEmpty() && MsgBox(blank.prompt, blank.style, blank.title) != vbYes) {
        focusField(blank.focus);
        return false;
    }
    if (!CheckPvdOptionGroups()) {
        MsgBox(QStringLiteral("選択されていない項目があります"), vbExclamation, QStringLiteral("未選択項目"));
        return false;
    }
    const PvdRecord r = screenRecord(); // with the defaults the group check chose
    // Besides the wording, the answer holds renumber, which decides below whether the office is
    // saved under a new number.
    const PvdSaveQuestion q = PvdSaveQuestionFor(mode_, pvdNo_, selfFlag_, r.pvd_no);
    if (MsgBox(q.prompt, vbQuestion | vbYesNo, QStringLiteral("確認")) != vbYes)
        return false;
    if (!SavePvdInTransaction(r, q.renumber))
        return false;
    // Cleared before close(), because closeEvent acts on changed_; Close() also tests it after
    // calling this.
    changed_ = false;
    close();
    return true;
}

// Stores the record and returns true only when that succeeded. The callback returns false for each
// refusal and notes in changed or reloadNo what is to follow. Any reload runs after
// RunOnMainDatabase has returned, since it opens the database itself and refills the form.
bool frmPvdMaster::SavePvdInTransaction(const PvdRecord& r, bool renumber)
{
    bool changed = false;
    std::optional<QString> reloadNo;
    const bool saved = RunOnMainDatabase([&](dao::Database& db) {
        // The kind of database is found out anew at each save and kept in a shared flag; with 0
        // this screen refuses to write.
        db::UserFacTypeFlag = IsCareManagementDatabase(db) ? 0 : 1;
        if (db::UserFacTypeFlag == 0) {
            DefaultPointer();
            MsgBox(QStringLiteral("このプログラムでは、居宅介護支援事業者向けのデータベースの事業所マスタを操"
                                  "作することはできません。")
                    + QStringLiteral("\r\n")
                    + QStringLiteral("事業所情報の登録・修正はQuillmarkで行ってください。"),
                vbCritical);
            return false;
        }
        // This touches the form only. r was read earlier and already has the disabled boxes
        // unticked.
        clearDisabledSvcBoxes();
        const QString removed = RemovedServicesQuestion(loadedSvc_, r.svc);
        if (!removed.isEmpty()) {
            DefaultPointer();
            if (MsgBox(removed, vbExclamation | vbYesNo, QStringLiteral("サービス削除確認")) != vbYes)
                return false;
        }
        // A renumbering starts from pvdNo_, the number at loading. A plain save passes storedNo_
        // in mode 2 and nothing in mode 1, which marks the office as new. Both get stamp_ from the
        // load, and a record altered since then comes back as Changed.
        const PvdSaveResult result = renumber ? SavePvdWithNewNumber(db, r, pvdNo_, stamp_)
                                              : SavePvd(db, r, mode_ == 2 ? storedNo_ : std::nullopt, stamp_);
        const QString taken
            = QStringLiteral("事業所番号 ") + r.pvd_no + QStringLiteral(" は既に登録されています");
        // A stored office that is given a number already in use is only refused. The offer to load
        // the other office is for new entries, where mode_ is 1.
        if (result == PvdSaveResult::NumberTaken && mode_ != 1) {
            DefaultPointer();
            MsgBox(taken, vbCritical, QStringLiteral("事業所番号"));
            return false;
        }
        if (result == PvdSaveResult::NumberTaken) {
            // A new office whose number is stored (by another PC, maybe
            // meanwhile): the stored office is offered.
            DefaultPointer();
            if (MsgBox(taken
                        + QStringLiteral("\r\n\r\n登録されている内容を読み込みますか？\r\n"
                                         "（「いいえ」を選ぶと、画面の内容はそのまま残ります）"),
                    vbExclamation | vbYesNo, QStringLiteral("事業所番号"))
                == vbYes)
                reloadNo = r.pvd_no;
            // False even after a yes: nothing was saved, and the form is refilled only after the
            // callback has ended. Register therefore leaves the screen open.
            return false;
        }
        changed = result == PvdSaveResult::Changed;
        return !changed;
    });
    if (changed) {
        DefaultPointer();
        if (db::AskReloadAfterRefusedSave(db::StampCheck::Changed))
            ReloadStoredOffice(storedNo_.value_or(txtPvdNo->text()));
    }
    if (reloadNo)
        ReloadStoredOffice(*reloadNo);
    return saved;
}

void frmPvdMaster::ReloadStoredOffice(const QString& pvdNo)
{
    if (selfFlag_ == 2) {
        // The own office as stored now, under whatever number it has.
        setSelfFlag(2);
        return;
    }
    // Loads through the usual path, so the stamp, mode and stored number are renewed and the
    // user's edits are replaced.
    setPvdNo(pvdNo);
}

void frmPvdMaster::Delete()
{
    if (mode_ == 1) {
        MsgBox(QStringLiteral("新規登録時は削除できません。"), vbCritical, QStringLiteral("エラー"));
        return;
    }
    // The second button, No, is the default, so a stray Enter does not delete.
    if (MsgBox(QStringLiteral("事業所データを削除しますか？"), vbQuestion | vbYesNo | vbDefaultButton2,
            QStringLiteral("確認"))
        != vbYes)
        return;
    // The office shown is the one deleted, whatever the number field holds now.
    const QString no = storedNo_.value_or(txtPvdNo->text());
    const bool deleted = RunOnMainDatabase([&no](dao::Database& db) {
        const PvdUse use = IsPvdInUse(db, no);
        // When the use of the office cannot be determined, nothing is deleted; an unknown result
        // is not taken for "not in use".
        if (use.failed()) {
            DefaultPointer();
            MsgBox(QStringLiteral("事業所の利用状況を確認できなかったため、削除を中止しました。\r\n")
                    + use.fault,
                vbCritical, QStringLiteral("事業所削除"));
            return false;
        }
        if (use.inUse) {
            DefaultPointer();
            if (MsgBox(QStringLiteral("この事業所を利用している利用者がいます。\r\n本当に削除しますか？"),
                    vbQuestion | vbYesNo, QStringLiteral("事業所削除"))
                != vbYes)
                return false;
        }
        DeletePvd(db, no);
        return true;
    });
    if (deleted)
        close();
}

// Index 0 adds a row for a name, and 1 removes the active one after asking.
void frmPvdMaster::cmdMan_Click(int index)
{
    // filled is the last row that holds a name, so blank rows at the end are reused, but gaps are
    // kept. For "A", "", "B", "" it is 3 and the new name goes into row 4.
    int filled = 0;
    for (int i = 1; i <= vasManNm->maxRows(); ++i)
        if (!vasManNm->text(1, i).isEmpty())
            filled = i;
    if (index == 0) {
        vasManNm->setMaxRows(filled + 1);
        vasManNm->setActiveCell(1, filled + 1);
        vasManNm->setFocus();
        // The model counts from 0, so its row filled is the grid's row filled + 1, the one just
        // made active.
        vasManNm->edit(vasManNm->model()->index(filled, 0));
        return;
    }
    const int row = vasManNm->activeRow();
    if (vasManNm->maxRows() == 0 || row < 1)
        return;
    const QString name = vasManNm->text(1, row);
    if (MsgBox(QStringLiteral("担当者 ") + name + QStringLiteral(" を削除してよろしいですか？"),
            vbQuestion | vbYesNo, QStringLiteral("担当者削除"))
        != vbYes)
        return;
    vasManNm->deleteRows(row);
    markChanged();
    // Counted again after the deletion to cut blank rows off the end: "A", "B", "" without row 2
    // leaves "A", "", which is trimmed to one row.
    int rows = 0;
    for (int i = 1; i <= vasManNm->maxRows(); ++i)
        if (!vasManNm->text(1, i).isEmpty())
            rows = i;
    vasManNm->setMaxRows(rows);
}

// Serves the close button. Cancel stays, Yes closes only through a successful Register, and No
// falls through to drop the edits.
void frmPvdMaster::Close()
{
    if (changed_) {
        switch (ConfirmSave()) {
        case vbCancel:
            return;
        case vbYes:
            if (!Register() || changed_)
                return;
            return; // the save closed the screen
        default:
            break;
        }
    }
    // With the mark cleared, closeEvent finds no edits left to deal with.
    changed_ = false;
    close();
}

void frmPvdMaster::closeEvent(QCloseEvent* e)
{
    // A finished save and the close button arrive with changed_ already false. QDialog::closeEvent
    // is not called here, because it would call reject(), which leads back to close().
    AcceptCloseDiscardingChanges(e, changed_);
}

void frmPvdMaster::reject()
{
    // Escape goes the way of the close box, with its question.
    close();
}

} // namespace tvn::masters

#include "moc_frmPvdMaster.cpp"
