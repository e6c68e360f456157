#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "schedule/MonthSave.h"
#include "schedule/ScheduleTables.h"
#include "schedule/frmSc_Main.h"
#include "schedule/frmSelectPat4CP.h"
#include "schedule/frmSetCnslFee.h"
#include "schedule/frmSetSpTrtFee.h"
#include "tests/schedule/ScreenFixture.h"
#include "tests/support/NoFaults.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

const QString kShortStay = QStringLiteral("短期入所療養介護");
const QString kAllFacilities = QStringLiteral("1370000001");
const QString kRoukenOnly = QStringLiteral("1370000002");
const QString kTwoFacilities = QStringLiteral("1370000003");

// The short-stay medical frame on the schedule screen, in the results of
// April 2019 (day d in lvwDay(d)). Three offices: one with every facility
// kind, one with 介護老人保健施設 only, one with two facility kinds.
class ShortStayMedScreen : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2019, 4, 10), QTime(9, 0)));
        addOffice(kAllFacilities, QStringLiteral("あおば医療センター"),
            { QStringLiteral("svc22_flg"), QStringLiteral("svc23_flg"), QStringLiteral("svc23_rh_flg"),
                QStringLiteral("svc23_rc_flg"), QStringLiteral("svc23_dh_flg"),
                QStringLiteral("svc23_sc_flg"), QStringLiteral("svc23_kk_flg") });
        addOffice(kRoukenOnly, QStringLiteral("さくら老健"), { QStringLiteral("svc22_flg") });
        addOffice(kTwoFacilities, QStringLiteral("みなと病院"),
            { QStringLiteral("svc23_flg"), QStringLiteral("svc23_rh_flg"), QStringLiteral("svc23_sc_flg") });
        pat = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
    }
    void TearDown() override
    {
        delete chooser.data();
        ScheduleTest::TearDown();
    }

    // The month of the patient in the monthly view.
    frmSc_Main* open()
    {
        if (!chooser) {
            chooser = new frmSelectPat4CP;
            chooser->OpenForm(kModeResult);
        }
        chooser->vasList->setActiveCell(1, 1);
        QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
        frmSc_Main* w = chooser->scheduleScreen();
        if (w && w->WeekBase->isVisible())
            QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
        return w;
    }
    // 短期入所療養介護 chosen in the pick list, then the office.
    static ShortStayMedFrame* pickShortStay(frmSc_Main& w, const QString& pvdNo)
    {
        const QList<QListWidgetItem*> found = w.lvwItem->findItems(kShortStay, Qt::MatchExactly);
        if (found.size() != 1)
            return nullptr;
        QTest::mouseClick(
            w.lvwItem->viewport(), Qt::LeftButton, {}, w.lvwItem->visualItemRect(found.first()).center());
        w.cboPvd->setCurrentIndex(w.cboPvd->findData(pvdNo));
        return w.detailStack->currentWidget() == w.fraSvcDetail6 ? w.fraSvcDetail6 : nullptr;
    }
    static void chooseFacility(ShortStayMedFrame& f, const QString& facility)
    {
        const int i = f.FacCmb->findText(facility);
        f.FacCmb->setCurrentIndex(i);
        emit f.FacCmb->activated(i);
    }
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b);
        // On the box or circle: a box stretched by its grid takes no click
        // beyond its caption.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // 短期入所療養介護 with the office and the facility chosen and the options clicked.
    static ShortStayMedFrame* fillPanel(
        frmSc_Main& w, const QString& pvdNo, const QString& facility, std::initializer_list<int> options)
    {
        ShortStayMedFrame* f = pickShortStay(w, pvdNo);
        if (!f)
            return nullptr;
        chooseFacility(*f, facility);
        for (int opt : options)
            click(f->optSvcDetail[opt]);
        return f;
    }
    // The service put together dropped on day d.
    static void placeOnDay(frmSc_Main& w, int day)
    {
        QWidget* from = w.SetDayIcon;
        ScheduleListWidget* target = w.lvwDay[day];
        const QPoint to
            = from->mapFromGlobal(target->viewport()->mapToGlobal(target->viewport()->rect().center()));
        const QPoint start = from->rect().center();
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QTest::mouseMove(from, (start + to) / 2);
        QTest::mouseRelease(from, Qt::LeftButton, {}, to);
    }
    // The first item of day d shown in the panel, as a click on it does.
    static void pressFirstItem(frmSc_Main& w, int day)
    {
        ScheduleListWidget* list = w.lvwDay[day];
        const QPoint p = list->visualItemRect(list->topLevelItem(0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, p);
    }
    // Presses opener and runs act on the modal dialog of type D it opens.
    template <class D> static void withDialog(QPushButton* opener, const std::function<void(D&)>& act)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            act(*d);
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(opener, Qt::LeftButton);
        EXPECT_TRUE(seen) << "no dialog";
    }
    frmSc_Main* confirmAndReopen(frmSc_Main* w)
    {
        messages.then(win::vbOK);
        QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
        w->close();
        return open();
    }

    qint32 pat = 0;
    QPointer<frmSelectPat4CP> chooser;
    ScriptedMessages messages;
};

} // namespace

// The facility kinds of the office chosen fill FacCmb: the only one is
// chosen at once with its sub-frame; of several none is, and the empty
// sub-frame stays until one is chosen. Choosing the kind again empties it.
TEST_F(ShortStayMedScreen, TheOfficesFacilityKindsFillTheCombo)
{
    frmSc_Main* w = open();
    ASSERT_TRUE(w);
    const struct {
        const char* name;
        QString pvdNo;
        QStringList facilities;
        int shown;
    } cases[] = {
        { "one facility", kRoukenOnly, { q(u"介護老人保健施設") }, 1 },
        { "two facilities", kTwoFacilities, { q(u"療養型病床群を有する病院"), q(u"基準適合診療所") }, 0 },
        { "every facility", kAllFacilities, ShortStayFacilities(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortStayMedFrame* f = pickShortStay(*w, c.pvdNo);
        ASSERT_TRUE(f);
        EXPECT_EQ(w->fraSvcDetail->title(), QStringLiteral("短期入所療養介護 内容詳細"));
        QStringList listed;
        for (int i = 0; i < f->FacCmb->count(); ++i)
            listed << f->FacCmb->itemText(i);
        EXPECT_EQ(listed, c.facilities);
        EXPECT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[c.shown]);
        EXPECT_EQ(f->FacCmb->currentIndex(), c.shown == 0 ? -1 : 0);
        EXPECT_EQ(f->ShortStayFrame[c.shown]->title(), c.shown == 0 ? QString() : c.facilities[0]);
    }

    // No facility chosen: nothing can be placed.
    messages.then(win::vbOK);
    placeOnDay(*w, 2);
    EXPECT_EQ(messages.prompts(), QStringList { kSvcDetailIncomplete });
    EXPECT_TRUE(w->state().days[2].items.isEmpty());

    ShortStayMedFrame* f = w->fraSvcDetail6;
    chooseFacility(*f, q(u"老人性痴呆疾患病棟"));
    EXPECT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[4]);
    EXPECT_EQ(f->state.frame, 4);
    pickShortStay(*w, kTwoFacilities);
    EXPECT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[0]);
    EXPECT_EQ(f->FacCmb->findText(q(u"老人性痴呆疾患病棟")), -1);
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
}

// Each sub-frame: its option groups (a click selects one option of its group
// and leaves the other groups), its boxes and its fee button; the check
// refuses a sub-frame with a group unchosen; the item placed holds the
// table's slots, is confirmed with its service type (22 for
// 介護老人保健施設, 23 for the others) and is shown again after reopening.
TEST_F(ShortStayMedScreen, EachSubFrameStoresItsGroupsAndLoadsThemBack)
{
    const struct {
        int frame;
        std::vector<std::vector<int>> groups; // option indexes of each group
        std::vector<int> boxes;
        std::vector<int> picks; // the option of each group finally chosen
        QString dtl; // dtl01 .. dtl09 of the item placed
    } cases[] = {
        { 1, { { 601, 602 }, { 603, 604, 605 } }, { 601, 602, 603, 604, 605 }, { 602, 605 },
            q(u"介護老人保健施設|2|23|3|2|2|2|2|2") },
        { 2,
            { { 611, 612, 613, 614 }, { 615, 616, 617 }, { 618, 619, 620, 621, 622, 623 },
                { 624, 625, 626, 627 }, { 628, 629 } },
            { 611 }, { 613, 616, 622, 625, 629 }, q(u"療養型病床群を有する病院|3|23|2|5|2|2|2|") },
        { 3, { { 631, 632 }, { 633, 634, 635 }, { 636, 637, 638 } }, { 631 }, { 632, 633, 638 },
            q(u"療養型病床群を有する診療所|2|23|1|3|||2|") },
        { 4, { { 641, 642, 643, 644 }, { 645, 646, 647 } }, { 641 }, { 644, 647 },
            q(u"老人性痴呆疾患病棟|4|23|3||||2|") },
        { 5, { { 651, 652, 653 } }, { 651 }, { 653 }, q(u"基準適合診療所|23|3|||||2|") },
        { 6, { { 661, 662, 663, 664 }, { 665, 666, 667 }, { 668, 669, 670, 671, 672, 673 } }, { 661 },
            { 661, 666, 673 }, q(u"介護力強化病院|1|23|2|6|||2|") },
    };

    frmSc_Main* w = open();
    ASSERT_TRUE(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        ShortStayMedFrame* f = pickShortStay(*w, kAllFacilities);
        ASSERT_TRUE(f);
        chooseFacility(*f, ShortStayFacilities()[c.frame - 1]);
        QWidget* sub = f->ShortStayFrame[c.frame];
        ASSERT_EQ(f->ShortStayStack->currentWidget(), sub);
        // The controls of the sub-frame are its own.
        for (const auto& group : c.groups)
            for (int opt : group)
                EXPECT_TRUE(sub->isAncestorOf(f->optSvcDetail[opt])) << opt;
        EXPECT_EQ(f->ViewSvcDetail.contains(c.frame), c.frame != 5);
        EXPECT_EQ(f->SrvDetail.contains(c.frame), c.frame != 5);

        for (std::size_t g = 0; g < c.groups.size(); ++g) {
            // Until the last group is chosen the panel fails its check.
            messages.then(win::vbOK);
            placeOnDay(*w, c.frame);
            EXPECT_EQ(messages.prompts().value(messages.prompts().size() - 1), kSvcDetailIncomplete) << g;
            EXPECT_TRUE(w->state().days[c.frame].items.isEmpty());
            for (int opt : c.groups[g]) {
                click(f->optSvcDetail[opt]);
                for (std::size_t h = 0; h < c.groups.size(); ++h)
                    for (int other : c.groups[h])
                        EXPECT_EQ(f->optSvcDetail[other]->isChecked(),
                            other == opt || (h < g && other == c.picks[h]))
                            << "after " << opt << ": " << other;
            }
            click(f->optSvcDetail[c.picks[g]]);
        }
        for (int box : c.boxes)
            click(f->chkSvcDetail[box]);
        placeOnDay(*w, c.frame);
        ASSERT_EQ(w->state().days[c.frame].items.size(), 1);
        EXPECT_EQ(dtlRow(w->state().days[c.frame].items[0], 9), c.dtl);
    }

    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    QStringList types = column(QStringLiteral("SELECT svc_type_cd & ':' & dtl01 FROM t_svc_result"));
    types.sort();
    EXPECT_EQ(types,
        QStringList({ q(u"22:介護老人保健施設"), q(u"23:介護力強化病院"), q(u"23:基準適合診療所"),
            q(u"23:療養型病床群を有する病院"), q(u"23:療養型病床群を有する診療所"),
            q(u"23:老人性痴呆疾患病棟") }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        pressFirstItem(*w, c.frame);
        ShortStayMedFrame* f = w->fraSvcDetail6;
        ASSERT_EQ(w->detailStack->currentWidget(), f);
        EXPECT_EQ(w->cboPvd->currentData().toString(), kAllFacilities);
        EXPECT_EQ(f->FacCmb->currentText(), ShortStayFacilities()[c.frame - 1]);
        EXPECT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[c.frame]);
        QStringList expected;
        for (int opt : c.picks)
            expected << QStringLiteral("o%1").arg(opt);
        for (int box : c.boxes)
            expected << QStringLiteral("c%1").arg(box);
        EXPECT_EQ(ShownChoices(*f), expected.join(u' '));
    }
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    w->close();
}

// An item of a facility kind its office no longer offers is shown as that
// facility, with the screen saying so, and is stored again unchanged.
TEST_F(ShortStayMedScreen, AFacilityTheOfficeNoLongerOffersIsKeptAndSaid)
{
    frmSc_Main* w = open();
    ASSERT_TRUE(w);
    ShortStayMedFrame* f = fillPanel(*w, kAllFacilities, q(u"介護力強化病院"), { 662, 667, 670 });
    ASSERT_TRUE(f);
    placeOnDay(*w, 8);
    ASSERT_EQ(w->state().days[8].items.size(), 1);
    const QString stored = dtlRow(w->state().days[8].items[0], 9);
    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    conn().Execute(QStringLiteral("UPDATE m_pvd SET svc23_kk_flg='1' WHERE pvd_no=?"), dao::dbFailOnError,
        { kAllFacilities });

    messages.then(win::vbOK);
    pressFirstItem(*w, 8);
    f = w->fraSvcDetail6;
    EXPECT_EQ(messages.prompts().mid(1), QStringList { FacilityNotOfferedMessage(q(u"介護力強化病院")) });
    EXPECT_EQ(f->FacCmb->currentText(), q(u"介護力強化病院"));
    EXPECT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[6]);
    EXPECT_EQ(ShownChoices(*f), QStringLiteral("o662 o667 o670"));
    click(w->SetDaySche);
    EXPECT_EQ(dtlRow(w->state().days[8].items[0], 9), stored);
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// 特定診療費 of a hospital: the dialog ticks boxes 2 and 13 with 部位 3;
// 設定 shows "設定あり" and the item placed holds the setting text, which
// the dialog loads again; 取り消し leaves the sub-frame as it was.
TEST_F(ShortStayMedScreen, TheFeeDialogSavesIntoTheSubFrameAndTheItem)
{
    frmSc_Main* w = open();
    ASSERT_TRUE(w);
    ShortStayMedFrame* f
        = fillPanel(*w, kTwoFacilities, q(u"療養型病床群を有する病院"), { 611, 615, 618, 624, 628 });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeNotSet);

    withDialog<frmSetCnslFee>(f->ViewSvcDetail[2], [](frmSetCnslFee& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("特定診療費の設定"));
        EXPECT_EQ(d.chkSrvDetail.count(), 33);
        EXPECT_EQ(d.chkSrvDetail[33]->text(), QStringLiteral("痴呆性老人入院精神療法"));
        EXPECT_FALSE(d.Xnum->isEnabled());
        EXPECT_EQ(d.Xnum->count(), 50);
        click(d.chkSrvDetail[2]);
        click(d.chkSrvDetail[13]);
        EXPECT_TRUE(d.Xnum->isEnabled());
        EXPECT_EQ(d.Xnum->currentText(), QStringLiteral("1"));
        d.Xnum->setCurrentIndex(2);
        emit d.Xnum->activated(2);
        click(d.SetSvcDetail);
        EXPECT_FALSE(d.isVisible());
    });
    // One digit per box of the 33, "1" for those ticked.
    const auto digits = [](std::initializer_list<int> ticked) {
        QString out(33, u'0');
        for (int n : ticked)
            out[n - 1] = u'1';
        return out;
    };
    const QString setting = QStringLiteral("2!") + digits({ 2, 13 });
    EXPECT_EQ(f->state.srvDetailStr[2], setting);
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeSet);

    // Cancelled: what was ticked meanwhile is forgotten.
    withDialog<frmSetCnslFee>(f->ViewSvcDetail[2], [](frmSetCnslFee& d) {
        EXPECT_TRUE(d.chkSrvDetail[2]->isChecked());
        EXPECT_EQ(d.Xnum->currentText(), QStringLiteral("3"));
        click(d.chkSrvDetail[2]);
        click(d.chkSrvDetail[13]);
        click(d.CancellSvcDetail);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(f->state.srvDetailStr[2], setting);
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeSet);

    placeOnDay(*w, 3);
    ASSERT_EQ(w->state().days[3].items.size(), 1);
    EXPECT_EQ(DtlValue(w->state().days[3].items[0], 9), setting);
    pickShortStay(*w, kTwoFacilities);
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeNotSet) << "a fresh panel";
    pressFirstItem(*w, 3);
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeSet);
    withDialog<frmSetCnslFee>(f->ViewSvcDetail[2], [](frmSetCnslFee& d) {
        for (int n = 1; n <= 33; ++n)
            EXPECT_EQ(d.chkSrvDetail[n]->isChecked(), n == 2 || n == 13) << n;
        EXPECT_EQ(d.Xnum->currentText(), QStringLiteral("3"));
        // Box 13 alone is still a setting.
        click(d.chkSrvDetail[2]);
        click(d.SetSvcDetail);
    });
    EXPECT_EQ(f->state.srvDetailStr[2], QStringLiteral("2!") + digits({ 13 }));
    EXPECT_EQ(f->SrvDetail[2]->text(), kFeeSet);
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// Setting texts of stored items load into the dialogs: one written when the
// dialog had fewer boxes leaves the rest unticked; all zeros is "設定なし".
// 感染対策指導管理 is not offered to the clinic; 特定治療費 of
// 介護老人保健施設 has five boxes and no 部位, and its setting is no slot
// (dtl09 keeps 30日超).
TEST_F(ShortStayMedScreen, FeeDialogsLoadStoredSettingsPerSubFrame)
{
    const QString zeros33 = QStringLiteral("-1!") + QString(33, u'0');
    const struct {
        int frame;
        QString dtl09;
        QString label;
        std::vector<int> ticked;
        int xnum; // -1 none
        bool box1;
    } cases[] = {
        { 2, QStringLiteral("4!1000000000001"), kFeeSet, { 1, 13 }, 4, true },
        { 3, zeros33, kFeeNotSet, {}, -1, false },
        { 4, QString(), kFeeNotSet, {}, -1, true },
        { 6, QStringLiteral("-1!0000000000000000000000000000001"), kFeeSet, { 31 }, -1, true },
    };
    // Case row r on day 11 + r.
    MonthDays days = calendar(2019, 4, 1);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        ScheduleItem item = itemWithDtl(QStringLiteral("短療"),
            ShortStayFacilities()[cases[row].frame - 1] + QStringLiteral("|1|23|1|1|1|1|1|")
                + cases[row].dtl09);
        item.sub[kSubPvdNo] = kAllFacilities;
        days[11 + row].items << item;
    }
    ASSERT_EQ(
        ReplaceMonthlyPlan({ pat, 2019, 4, kModeResult }, days, WeeklyPlan {}, tvn::test::NoFaults()), 0);

    frmSc_Main* w = open();
    ASSERT_TRUE(w);
    ShortStayMedFrame* f = w->fraSvcDetail6;
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.frame);
        pressFirstItem(*w, 11 + row);
        ASSERT_EQ(f->ShortStayStack->currentWidget(), f->ShortStayFrame[c.frame]);
        EXPECT_EQ(f->SrvDetail[c.frame]->text(), c.label);
        withDialog<frmSetCnslFee>(f->ViewSvcDetail[c.frame], [&](frmSetCnslFee& d) {
            EXPECT_EQ(d.chkSrvDetail[1]->isEnabled(), c.box1);
            for (int n = 1; n <= 33; ++n)
                EXPECT_EQ(d.chkSrvDetail[n]->isChecked(), std::ranges::count(c.ticked, n) == 1) << n;
            EXPECT_EQ(d.Xnum->currentIndex(), c.xnum);
            click(d.SetSvcDetail);
        });
        EXPECT_EQ(f->SrvDetail[c.frame]->text(), c.label) << "saved as loaded";
    }

    // 介護老人保健施設: 特定治療費 shows its label, dtl09 stays the 30日超 flag.
    ShortStayMedFrame* g = fillPanel(*w, kRoukenOnly, q(u"介護老人保健施設"), { 601, 603 });
    ASSERT_TRUE(g);
    click(g->chkSvcDetail[605]);
    withDialog<frmSetSpTrtFee>(g->ViewSvcDetail[1], [](frmSetSpTrtFee& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("特定治療費の設定"));
        EXPECT_EQ(d.chkSrvDetail.count(), 5);
        EXPECT_EQ(d.chkSrvDetail[5]->text(), QStringLiteral("放射線治療"));
        EXPECT_EQ(d.findChild<QComboBox*>(), nullptr);
        click(d.chkSrvDetail[3]);
        click(d.SetSvcDetail);
    });
    EXPECT_EQ(g->SrvDetail[1]->text(), kFeeSet);
    EXPECT_EQ(g->state.srvDetailStr[1], QStringLiteral("-1!00100"));
    placeOnDay(*w, 9);
    ASSERT_EQ(w->state().days[9].items.size(), 1);
    EXPECT_EQ(DtlValue(w->state().days[9].items[0], 9), QStringLiteral("2"));
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}
