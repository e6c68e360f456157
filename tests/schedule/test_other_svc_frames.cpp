#include "schedule/OtherSvcFramesUi.h"
#include "schedule/ScheduleMasters.h"
#include "schedule/ServiceData.h"
#include "tests/schedule/ScreenFixture.h"

#include <vector>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// One office besides the nursing station offers every other service kind,
// so choosing a kind chooses the office at once.
class OtherSvcFrames : public ScheduleScreens {
protected:
    void SetUp() override
    {
        ScheduleScreens::SetUp();
        addOffice(kCareOffice, QStringLiteral("あおば介護サービス"),
            { QStringLiteral("svc11_flg"), QStringLiteral("svc12_flg"), QStringLiteral("svc14_flg"),
                QStringLiteral("svc15_flg"), QStringLiteral("svc16_flg"), QStringLiteral("svc21_flg") });
    }

    // The patient's screen in plan mode, weekly view (その他 and
    // 主な日常生活上の活動 are offered in plan mode only).
    frmSc_Main* openPlan()
    {
        const qint32 pat
            = addPatient(QStringLiteral("100"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ"));
        addCareLevel(pat, QStringLiteral("23"), QDate(2018, 4, 1));
        auto* w = new frmSc_Main;
        w->setPatient(pat, QStringLiteral("100"), QStringLiteral("山田 花子"), 2019, 4);
        w->SetupScMain(kModePlan);
        w->show();
        if (w->MonthBase->isVisible())
            QTest::mouseClick(w->ChgViewCmd, Qt::LeftButton);
        return w;
    }

    static QStringList rowTexts(const RowTextFrame& f)
    {
        QStringList out;
        for (int k = 1; k <= 10; ++k)
            out << f.txtSvcDetail[f.frameNo() * 100 + k]->text();
        return out;
    }

    // Typed into a row as the input method hands it over, over its text.
    static void typeRow(RowTextFrame& f, int row, const QString& text)
    {
        QLineEdit* box = f.txtSvcDetail[f.frameNo() * 100 + row];
        box->selectAll();
        typeJapanese(box, text);
    }

    const QString kCareOffice = QStringLiteral("1110000001");
};

// How one kind is entered: the time fields chosen first, the clicks, what
// the panel then shows, the slots stored (dtl01 .. dtl08) and the times kept.
struct FrameCase {
    const char16_t* kind;
    int day; // lvwDay(day) of April 2019
    const char16_t* start; // chosen in Svstart
    const char16_t* end; // chosen in Svend
    bool freshPasses; // whether the panel as cleared may be placed
    std::vector<int> opts; // clicked, in order
    std::vector<int> chks;
    int timeCls; // entry chosen in TimeCls, -1 none
    const char16_t* shown; // ShownChoices after the clicks
    const char16_t* dtl;
    const char16_t* storedStart;
    const char16_t* storedEnd;
};

} // namespace

// Each frame on the schedule screen: a fresh panel that lacks a choice is
// refused with the panel message, the clicks go through the panel's rules
// (the duration options and TimeCls move the end time), the placed item
// holds the slots the kind stores (the care-level code among them for the
// day and short-stay services), and after the month is confirmed and opened
// again, selecting each item shows its panel as it was entered.
TEST_F(OtherSvcFrames, EachFrameStoresItsSlotsAndShowsThemAgain)
{
    const std::vector<FrameCase> cases = {
        { u"訪問リハ", 1, u"10:00", u"11:00", true, {}, {}, -1, u"", u"|||||||", u"10:00", u"11:00" },
        // 特別入浴介助加算 disables 入浴介助加算, so the click on it does nothing.
        { u"通所リハ", 2, u"9:00", u"10:00", false, { 502, 506, 510 }, { 501, 503, 502, 504 }, -1,
            u"o502 o506 o510 c501 c503 c504", u"2|3|2|3|1|2|2|23", u"9:00", u"15:00" },
        // 深夜 moves the start to 22:00; the fifth TimeCls entry (2 to 2.5 hours) ends at 0:30.
        { u"訪問介護", 3, u"9:00", u"10:00", false, { 702, 707, 711 }, { 701 }, 4, u"o702 o704 o707 o711",
            u"2|1|5|1|2|4||", u"22:00", u"0:30" },
        { u"訪問入浴介護", 4, u"14:00", u"15:00", true, { 802 }, { 801 }, -1, u"o802 c801", u"2|2||||||",
            u"14:00", u"15:00" },
        { u"通所介護", 5, u"9:00", u"10:00", false, { 904, 907, 911 }, { 903 }, -1, u"o904 o907 o911 c903",
            u"4|3|23|1|1|3|2|1", u"9:00", u"15:00" },
        // 短期入所生活介護 keeps no times.
        { u"短期入所生活介護", 8, u"9:00", u"10:00", false, { 1002, 1004, 1010, 1007 }, { 1001, 1002 }, -1,
            u"o1002 o1004 o1007 o1010 c1001 c1002", u"2|2|23|2|2|2||2", u"", u"" },
    };

    frmSc_Main* w = openMonthly();
    ASSERT_TRUE(w);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.kind).toStdString());
        const QString kind = QString::fromUtf16(c.kind);
        pick(*w, kind);
        SvcDetailFrame* f = w->svcDetailFrames[FindSvcFrame(kind)];
        ASSERT_TRUE(f);
        ASSERT_EQ(w->detailStack->currentWidget(), f);
        EXPECT_EQ(w->fraSvcDetail->title(), SvcFrameCaption(f->frameNo()));
        EXPECT_EQ(w->cboPvd->currentData().toString(), kCareOffice);
        EXPECT_TRUE(w->cboPvd->isEnabled());
        w->Svstart->setCurrentIndex(w->Svstart->findText(QString::fromUtf16(c.start)));
        w->Svend->setCurrentIndex(w->Svend->findText(QString::fromUtf16(c.end)));

        if (!c.freshPasses) {
            messages.then(win::vbOK);
            dragHandle(w->SetDayIcon, w->lvwDay[c.day]);
            EXPECT_EQ(messages.prompts().value(messages.prompts().size() - 1), kSvcDetailIncomplete);
            EXPECT_TRUE(w->state().days[c.day].items.isEmpty());
        }

        for (int opt : c.opts)
            QTest::mouseClick(f->optSvcDetail[opt], Qt::LeftButton);
        for (int box : c.chks)
            QTest::mouseClick(f->chkSvcDetail[box], Qt::LeftButton);
        if (c.timeCls >= 0) {
            w->fraSvcDetail7->TimeCls->setCurrentIndex(c.timeCls);
            emit w->fraSvcDetail7->TimeCls->activated(c.timeCls);
        }
        EXPECT_EQ(ShownChoices(*f), QString::fromUtf16(c.shown));
        shot(qPrintable(QStringLiteral("frame%1").arg(f->frameNo())));

        dragHandle(w->SetDayIcon, w->lvwDay[c.day]);
        ASSERT_EQ(w->state().days[c.day].items.size(), 1);
        const ScheduleItem stored = w->state().days[c.day].items[0];
        EXPECT_EQ(stored.text, GetSvcShortName(kind));
        EXPECT_EQ(dtlRow(stored, 8), QString::fromUtf16(c.dtl));
        EXPECT_EQ(stored.sub[kSubStartTime], QString::fromUtf16(c.storedStart));
        EXPECT_EQ(stored.sub[kSubEndTime], QString::fromUtf16(c.storedEnd));
        EXPECT_EQ(stored.sub[kSubPvdNo], kCareOffice);
    }

    w = confirmAndReopen(w);
    ASSERT_TRUE(w);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), qint64(cases.size()));
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.kind).toStdString());
        pressItem(w->lvwDay[c.day], 0);
        SvcDetailFrame* f = w->svcDetailFrames[FindSvcFrame(QString::fromUtf16(c.kind))];
        ASSERT_EQ(w->detailStack->currentWidget(), f);
        EXPECT_EQ(ShownChoices(*f), QString::fromUtf16(c.shown));
        EXPECT_EQ(w->cboPvd->currentData().toString(), kCareOffice);
        EXPECT_EQ(w->Svstart->currentText(), QString::fromUtf16(c.storedStart));
        EXPECT_EQ(w->Svend->currentText(), QString::fromUtf16(c.storedEnd));
        if (c.timeCls >= 0) {
            EXPECT_EQ(w->fraSvcDetail7->TimeCls->currentIndex(), c.timeCls);
        }
        // 設定 writes the loaded panel back unchanged.
        QTest::mouseClick(w->SetDaySche, Qt::LeftButton);
        EXPECT_EQ(dtlRow(w->state().days[c.day].items[0], 8), QString::fromUtf16(c.dtl));
    }
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    messages.then(win::vbNo);
    w->close();
}

// その他 and 主な日常生活上の活動 in the weekly plan: no office; the rows
// start with the master's texts; a text that would not come back from its
// stored pair is refused with the message and the row keeps its text; the
// daily activities go into the 日常 column only; "マスタに登録" stores the
// activity texts; the confirmed plan shows the rows again.
TEST_F(OtherSvcFrames, TheRowFramesStoreTheChosenRowAndTheTexts)
{
    frmSc_Main* w = openPlan();
    ASSERT_TRUE(w->WeekBase->isVisible());

    pick(*w, QStringLiteral("その他"));
    RowTextFrame* other = w->fraSvcDetail12;
    ASSERT_EQ(w->detailStack->currentWidget(), other);
    EXPECT_FALSE(w->cboPvd->isEnabled());
    EXPECT_FALSE(w->Label2_0->isEnabled());
    EXPECT_EQ(w->cboPvd->count(), 0);
    const QStringList otherMaster = LoadOthMaster();
    EXPECT_EQ(rowTexts(*other), otherMaster);
    EXPECT_EQ(ShownChoices(*other), QString());
    EXPECT_TRUE(w->DateChk[0]->isEnabled());
    EXPECT_FALSE(w->DateChk[kDailyActivityDay]->isEnabled());
    EXPECT_TRUE(w->PasteOtrData->isEnabled());

    // No row chosen: refused.
    w->Svstart2->setCurrentIndex(w->Svstart2->findText(QStringLiteral("10:00")));
    w->DateChk[0]->setChecked(true);
    messages.then(win::vbOK);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { kSvcDetailIncomplete });
    EXPECT_TRUE(w->state().weekly.week[1].isEmpty());

    QTest::mouseClick(other->optSvcDetail[1203], Qt::LeftButton);
    QTest::mouseClick(other->optSvcDetail[1205], Qt::LeftButton);
    EXPECT_EQ(ShownChoices(*other), QStringLiteral("o1205")) << "one row at a time";
    typeRow(*other, 3, QStringLiteral("通院の付き添い"));
    for (auto [row, typed] : { std::pair { 4, u"見守り!!!夜間" }, { 3, u"散歩!" }, { 6, u"!!!" } }) {
        messages.then(win::vbOK);
        typeRow(*other, row, QString::fromUtf16(typed));
        EXPECT_EQ(messages.prompts().last(), kRowTextRefused) << row;
        EXPECT_EQ(messages.asked().last().style, win::vbExclamation);
    }
    QStringList texts = otherMaster;
    texts[2] = QStringLiteral("通院の付き添い");
    EXPECT_EQ(rowTexts(*other), texts) << "the refused rows keep their texts";
    EXPECT_EQ(other->state.texts[3].text, otherMaster[3]);
    shot("frame12");
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    ASSERT_EQ(w->state().weekly.week[1].size(), 1);
    const ScheduleItem storedOther = w->state().weekly.week[1][0];
    EXPECT_EQ(storedOther.text, QStringLiteral("他"));
    EXPECT_EQ(DtlValue(storedOther, 1), QStringLiteral("5"));
    EXPECT_EQ(DtlValue(storedOther, 2), otherMaster[0] + QStringLiteral("!!!") + otherMaster[1]);
    EXPECT_EQ(DtlValue(storedOther, 3), QStringLiteral("通院の付き添い!!!") + otherMaster[3]);
    EXPECT_TRUE(storedOther.sub[kSubPvdNo].isEmpty());

    pick(*w, QStringLiteral("主な日常生活上の活動"));
    RowTextFrame* daily = w->fraSvcDetail13;
    ASSERT_EQ(w->detailStack->currentWidget(), daily);
    EXPECT_FALSE(w->cboPvd->isEnabled());
    EXPECT_EQ(rowTexts(*daily), LoadActvMaster());
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(w->DateChk[d]->isEnabled(), d == kDailyActivityDay) << d;
    EXPECT_FALSE(w->PasteOtrData->isEnabled());
    ASSERT_TRUE(daily->RegActMst);
    EXPECT_FALSE(other->RegActMst);

    typeRow(*daily, 10, QStringLiteral("体操"));
    QTest::mouseClick(daily->RegActMst, Qt::LeftButton);
    QStringList activities = LoadActvMaster();
    EXPECT_EQ(activities.value(9), QStringLiteral("体操"));
    EXPECT_EQ(rowTexts(*daily), activities);
    QTest::mouseClick(daily->optSvcDetail[1302], Qt::LeftButton);
    w->DateChk[kDailyActivityDay]->setChecked(true);
    shot("frame13");
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    const int dailyList = kFirstDailyList + PasteBand(QStringLiteral("10:00"));
    ASSERT_EQ(w->state().weekly.week[dailyList].size(), 1);
    EXPECT_EQ(DtlValue(w->state().weekly.week[dailyList][0], 1), QStringLiteral("2"));
    EXPECT_EQ(DtlValue(w->state().weekly.week[dailyList][0], 6), activities[8] + QStringLiteral("!!!体操"));

    // Another kind gives the office and the weekdays back.
    pick(*w, QStringLiteral("訪問看護(介護保険)"));
    EXPECT_TRUE(w->cboPvd->isEnabled());
    EXPECT_TRUE(w->Label2_0->isEnabled());
    EXPECT_TRUE(w->DateChk[0]->isEnabled());
    EXPECT_FALSE(w->DateChk[kDailyActivityDay]->isEnabled());
    EXPECT_TRUE(w->PasteOtrData->isEnabled());

    // The placed items show their rows and texts again, not the master's.
    pressItem(w->lvwWeek[1], 0);
    ASSERT_EQ(w->detailStack->currentWidget(), other);
    EXPECT_EQ(ShownChoices(*other), QStringLiteral("o1205"));
    EXPECT_EQ(rowTexts(*other), texts);
    pressItem(w->lvwWeek[dailyList], 0);
    ASSERT_EQ(w->detailStack->currentWidget(), daily);
    EXPECT_EQ(ShownChoices(*daily), QStringLiteral("o1302"));
    EXPECT_EQ(rowTexts(*daily), activities);

    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts().last(), QStringLiteral("予定確定しました"));
    EXPECT_EQ(column(QStringLiteral("SELECT dtl01 & '|' & dtl03 & '|' & pvd_no FROM t_weekly_svc_plan "
                                    "WHERE svc_type_cd='99' AND view_index=1")),
        QStringList { QStringLiteral("5|通院の付き添い!!!") + otherMaster[3] + u'|' });
    EXPECT_EQ(
        column(QStringLiteral("SELECT dtl01 & '|' & dtl06 FROM t_weekly_svc_plan WHERE svc_type_cd='XX'")),
        QStringList { QStringLiteral("2|") + activities[8] + QStringLiteral("!!!体操") });
    EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u'|').toStdString();
    w->close();
}

// A preset master without its row leaves the rows empty; the screen goes on.
TEST_F(OtherSvcFrames, AMissingPresetRowLeavesTheRowsEmpty)
{
    conn().Execute(QStringLiteral("DELETE FROM m_oth_master"));
    frmSc_Main* w = openPlan();
    pick(*w, QStringLiteral("その他"));
    EXPECT_EQ(rowTexts(*w->fraSvcDetail12), QStringList(10, QString()));
    EXPECT_TRUE(messages.prompts().isEmpty());
    w->close();
}

// Texts as long as the rows take still fit their pair's slot: the month is
// confirmed and the texts come back whole.
TEST_F(OtherSvcFrames, TheLongestRowTextsFitTheirSlot)
{
    frmSc_Main* w = openPlan();
    pick(*w, QStringLiteral("その他"));
    RowTextFrame* f = w->fraSvcDetail12;
    QTest::mouseClick(f->optSvcDetail[1201], Qt::LeftButton);
    typeRow(*f, 1, QString(200, u'通'));
    typeRow(*f, 2, QString(200, u'院'));
    const QString first(kRowTextMaxLength, u'通');
    const QString second(kRowTextMaxLength, u'院');
    EXPECT_EQ(rowTexts(*f).mid(0, 2), QStringList({ first, second }));
    w->DateChk[0]->setChecked(true);
    QTest::mouseClick(w->PasteWeekData, Qt::LeftButton);
    messages.then(win::vbOK);
    QTest::mouseClick(w->regSc_Main, Qt::LeftButton);
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("予定確定しました") });
    EXPECT_EQ(column(QStringLiteral("SELECT dtl02 FROM t_weekly_svc_plan WHERE svc_type_cd='99'")),
        QStringList { first + QStringLiteral("!!!") + second });
    w->close();
}
