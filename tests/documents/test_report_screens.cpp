// The monthly report as the user reaches it: the document chooser, 選択 with
// the editor Form7, its two calendars of day marks in the lists of the
// insurance kind, the marks remembered per kind, 実績再読込, the form types
// and the prints with their marks at their days.

#include "documents/DocumentKinds.h"
#include "documents/Form7.h"
#include "documents/rptF7.h"
#include "tests/documents/ChooserFixture.h"
#include "tests/support/ScreenFit.h"

namespace tvn::documents {
namespace {

using test::date;
using test::text;
using win::ScriptedMessages;
using win::vbNo;
using win::vbYes;

const QString kBlankMonth = QString(31, u'0');

class ReportScreen : public test::FormTypeChooserTest {
protected:
    void openReports(const QDate& month = QDate(2020, 6, 1)) { openAt(kDocReport, month); }
    void report(const char* code, const std::function<void(Form7*)>& drive) { choose<Form7>(code, drive); }
    // A stored report of June 2020.
    void addReport(qint32 pat, const char* formType, const QString& b00, const QString& b01 = kBlankMonth,
        const char* d03 = nullptr)
    {
        exec(QStringLiteral(
                 "INSERT INTO f07 (key_id, pat_id, d02, d03, b00, b01, form_type, d01, t05) VALUES (0, ?, "
                 "?, ?, ?, ?, ?, ?, '経過')"),
            { pat, date("2020-06-01"), d03 ? date(d03) : Value(), b00, b01, text(formType),
                date("2020-06-30") });
        exec(QStringLiteral("UPDATE f07 SET key_id = ID"));
    }
    // The marks a calendar's lists show, as "day:mark" for each marked day.
    static QStringList shown(Form7* e, int calendar)
    {
        QStringList out;
        for (int i = 0; i < 31; ++i) {
            const QString t = (calendar == 0 ? e->Combo1[i] : e->Combo2[i])->currentText();
            const QString mark = t.mid(2).trimmed();
            if (!mark.isEmpty() && mark != QString::number(i + 1))
                out << QStringLiteral("%1:%2").arg(i + 1).arg(mark);
        }
        return out;
    }
    // Chooses a day's mark as the user does: into the list, pick, leave.
    static void pick(Form7* e, int calendar, int day, const QString& mark)
    {
        showTabOf(e, e->Combo1[0]);
        controls::VbComboBox* list = calendar == 0 ? e->Combo1[day - 1] : e->Combo2[day - 1];
        list->setFocus();
        QApplication::processEvents();
        const int index = list->findText(QStringLiteral("%1").arg(day, 2) + mark);
        ASSERT_GE(index, 0) << mark.toStdString();
        list->setCurrentIndex(index);
        leave(e);
    }
    QString stored(qint32 key, const char* columns)
    {
        return row(QStringLiteral("f07"), QString::fromLatin1(columns), key);
    }
};

// The calendars show the marks prepared from the month's results; 医療保険
// blanks them and 介護保険 brings them back; each kind keeps its own marks
// while the report is open.
TEST_F(ReportScreen, EachInsuranceKeepsItsOwnMarks)
{
    addVisit(1, "2020-06-03", "13");
    addVisit(1, "2020-06-10", "00");
    addVisit(1, "2020-06-10", "13");
    addVisit(1, "2020-06-24", "13");
    openReports();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("「訪問看護報告書」 作成 利用者選択画面"));
    ScriptedMessages msgs;
    qint32 key = -1;
    report("0001", [&](Form7* e) {
        key = e->key();
        shot("report_opened");
        const Form7 fresh;
        EXPECT_TRUE(test::FitsA1366x768Screen(fresh, *e));
        EXPECT_EQ(e->windowTitle(), QStringLiteral("訪問看護報告書"));
        EXPECT_TRUE(e->Option2[0]->isChecked());
        EXPECT_EQ(e->imDate1[2]->date(), QDate(2020, 6, 1));
        EXPECT_EQ(shown(e, 0), (QStringList { "3:○", "10:△", "24:○" })) << "B ○, C △ in long-term care";
        EXPECT_EQ(e->Combo1[0]->currentText(), QStringLiteral("   1"));
        EXPECT_EQ(e->Combo1[0]->count(), 12) << "the blank entry and 11 marks";
        EXPECT_FALSE(e->comCom[1]->isEnabled());

        QTest::mouseClick(e->Option2[1], Qt::LeftButton);
        EXPECT_TRUE(shown(e, 0).isEmpty()) << "医療保険 blanks the calendars";
        EXPECT_EQ(e->Combo1[0]->count(), 18) << "the medical list";
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        pick(e, 0, 5, QStringLiteral("◎"));
        pick(e, 1, 2, QStringLiteral("△◎□レ"));
        shot("report_medical");
        QTest::mouseClick(e->Option2[0], Qt::LeftButton);
        EXPECT_EQ(shown(e, 0), (QStringList { "3:○", "10:△", "24:○" })) << "介護保険 brings them back";
        EXPECT_TRUE(shown(e, 1).isEmpty());
        QTest::mouseClick(e->Option2[0], Qt::LeftButton);
        EXPECT_EQ(shown(e, 0), (QStringList { "3:○", "10:△", "24:○" }))
            << "the kind chosen again changes nothing";
        QTest::mouseClick(e->Option2[1], Qt::LeftButton);
        EXPECT_EQ(shown(e, 0), QStringList { "5:◎" }) << "the medical marks were remembered";
        EXPECT_EQ(shown(e, 1), QStringList { "2:△◎□レ" });
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(stored(key, "form_type, b00, b01"),
        QStringLiteral("2 00003") + QString(26, u'0') + u' ' + QStringLiteral("0H") + QString(29, u'0'));
}

// A stored mark reads in the list of the row's kind and is saved back as
// the code of the entry shown; a code the list lacks shows as no mark.
TEST_F(ReportScreen, StoredMarksAreShownAndSavedByTheListsOfTheirKind)
{
    addReport(1, "1", QStringLiteral("AB1bL") + QString(26, u'0'));
    addReport(2, "2", QStringLiteral("a0I9") + QString(27, u'0'), QStringLiteral("0h") + QString(29, u'0'));
    openReports();
    ScriptedMessages msgs;
    struct Case {
        const char* code;
        QStringList left;
        QStringList right;
        QString b00;
        QString b01;
    };
    const Case cases[] = {
        { "0001", { "2:○", "5:△×◇" }, {}, QStringLiteral("0B00L") + QString(26, u'0'), kBlankMonth },
        { "0002", { "1:△◎□", "4:◎□" }, { "2:△◎□レ" }, QStringLiteral("A009") + QString(27, u'0'),
            QStringLiteral("0H") + QString(29, u'0') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        qint32 key = -1;
        report(c.code, [&](Form7* e) {
            key = e->key();
            EXPECT_EQ(shown(e, 0), c.left);
            EXPECT_EQ(shown(e, 1), c.right);
            showTabOf(e, e->imMemo1[5]);
            e->imMemo1[5]->setFocus();
            QApplication::processEvents();
            e->imMemo1[5]->setText(QStringLiteral("経過を書き直した"));
            leave(e);
            msgs.then(vbYes);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        EXPECT_EQ(stored(key, "b00, b01"), c.b00 + u' ' + c.b01);
    }
}

// 実績再読込: the row is prepared again from the month's statement with the
// psychiatric medical form type kept; the unsaved row it replaces goes, and
// the new row goes too when it is closed unchanged. Unsaved edits are given
// up only on Yes.
TEST_F(ReportScreen, ReloadingTheResultsKeepsThePsychiatricFormAndLeavesNoStrayRow)
{
    addReport(2, "4", QStringLiteral("1") + QString(30, u'0'));
    addStatement(2, "2020-06-01", "10A", "新宿区", "保健所");
    const qint32 original = rows(QStringLiteral("f07"), QStringLiteral("key_id")).first().toInt();
    openReports();
    ScriptedMessages msgs;
    qint32 prepared = -1;
    qint32 reloaded = -1;
    report("0002", [&](Form7* e) {
        prepared = e->key();
        EXPECT_EQ(e->fncGetFormType(), QStringLiteral("4"));
        EXPECT_EQ(shown(e, 0), QStringList { "1:○" });
        // An edit, and No: the report stays as it is.
        showTabOf(e, e->imMemo1[5]);
        e->imMemo1[5]->setFocus();
        QApplication::processEvents();
        e->imMemo1[5]->setText(QStringLiteral("書きかけ"));
        leave(e);
        msgs.then(vbNo);
        QTest::mouseClick(e->cmdRecreate, Qt::LeftButton);
        EXPECT_EQ(msgs.prompts().last(),
            QStringLiteral("保存されていない変更があります。\r\n変更を破棄して実績を読み込み直しますか？"));
        EXPECT_EQ(e->key(), prepared);
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("書きかけ"));
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        // Yes: reloaded from the statement, the edit given up.
        msgs.then(vbYes);
        QTest::mouseClick(e->cmdRecreate, Qt::LeftButton);
        reloaded = e->key();
        EXPECT_NE(reloaded, prepared);
        EXPECT_EQ(e->fncGetFormType(), QStringLiteral("4")) << "still psychiatric";
        EXPECT_TRUE(e->chkSeisinka->isChecked());
        EXPECT_EQ(shown(e, 0), (QStringList { "1:○", "3:◎" })) << "the statement's marks 1, 0, A";
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("経過"));
        EXPECT_EQ(e->imText1[13]->text(), QStringLiteral("新宿区 保健所"));
        EXPECT_EQ(e->imDate1[1]->date(), QDate(2020, 7, 9)) << "made today";
        EXPECT_FALSE(e->comCom[1]->isEnabled());
        EXPECT_EQ(stored(prepared, "key_id"), QStringLiteral("none")) << "the unsaved prepared row went";
        EXPECT_EQ(stored(reloaded, "form_type, b00"), QStringLiteral("4 103"));
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(
        rows(QStringLiteral("f07"), QStringLiteral("key_id")), QStringList { QString::number(original) })
        << "the reloaded row closed unchanged goes too";
    EXPECT_EQ(msgs.prompts().size(), 2);

    // A saved report stays when it is reloaded; the new row is kept once saved.
    report("0002", [&](Form7* e) {
        prepared = e->key();
        showTabOf(e, e->imMemo1[5]);
        e->imMemo1[5]->setFocus();
        QApplication::processEvents();
        e->imMemo1[5]->setText(QStringLiteral("保存した経過"));
        leave(e);
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[1], Qt::LeftButton);
        QTest::mouseClick(e->cmdRecreate, Qt::LeftButton);
        reloaded = e->key();
        EXPECT_EQ(e->imMemo1[5]->toPlainText(), QStringLiteral("保存した経過"));
        pick(e, 0, 7, QStringLiteral("○"));
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(stored(prepared, "t05"), QStringLiteral("保存した経過"));
    EXPECT_EQ(stored(reloaded, "form_type, b00"), QStringLiteral("4 1030001") + QString(24, u'0'));
}

// The screen follows the form type: the legend, the captions, the authors
// or the information provision, 自立; the care level and the professions
// are read and written as the user leaves them.
TEST_F(ReportScreen, TheScreenFollowsTheFormType)
{
    addReport(1, "3", kBlankMonth);
    addReport(2, "4", kBlankMonth);
    exec(QStringLiteral("UPDATE f07 SET t15='12'"));
    // 経過的要介護 in the month: the preparation writes its code 1.
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET nurs_stat='11' WHERE pat_id=1"));
    openReports();
    ScriptedMessages msgs;
    qint32 key = -1;
    report("0001", [&](Form7* e) {
        key = e->key();
        EXPECT_TRUE(
            e->lblMaruBatuSankaku->text().startsWith(QStringLiteral("　訪問日を○で囲むこと。理学療法士")));
        EXPECT_EQ(e->Label1[19]->text(), QStringLiteral("看護・リハビリテーションの内容"));
        EXPECT_EQ(e->Label1[3]->text(), QStringLiteral("家庭での介護の状況"));
        showTabOf(e, e->imText1[14]);
        shot("report_authors");
        EXPECT_TRUE(e->imText1[14]->isVisible());
        EXPECT_FALSE(e->imText1[13]->isVisible());
        EXPECT_FALSE(e->Option1[0]->isVisibleTo(e)) << "no 自立 in long-term care";
        EXPECT_FALSE(e->Option1[1]->isVisibleTo(e)) << "no 経過的要介護 from April 2010";
        for (int i = 0; i < 9; ++i)
            EXPECT_FALSE(e->Option1[i]->isChecked()) << "a stored 経過的要介護 shows none";
        EXPECT_FALSE(e->chkSakuseishaShokushu[0]->isChecked());
        EXPECT_TRUE(e->chkSakuseishaShokushu[1]->isChecked()) << "t15 12: 保健士";
        QTest::mouseClick(e->chkSakuseishaShokushu[0], Qt::LeftButton);
        EXPECT_TRUE(e->comCom[1]->isEnabled());
        msgs.then(vbYes);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(stored(key, "form_type, t15, t17, o10"), QStringLiteral("3 22 111 -1"));
    report("0002", [&](Form7* e) {
        EXPECT_TRUE(e->lblMaruBatuSankaku->text().contains(QStringLiteral("精神科特別訪問看護指示書")));
        EXPECT_TRUE(e->lblMaruBatuSankaku->text().contains(QStringLiteral("30分未満")));
        EXPECT_EQ(e->Label1[19]->text(), QStringLiteral("看護の内容"));
        EXPECT_EQ(e->Label1[3]->text(), QStringLiteral("家族等との関係"));
        EXPECT_EQ(e->lblTyuu->text(),
            QStringLiteral("　カレンダーには毎回確定された実績のデータが反映されます。\r\n"
                           "　カレンダー上の編集結果は保存されません。"));
        showTabOf(e, e->imText1[13]);
        shot("report_information");
        EXPECT_TRUE(e->imText1[13]->isVisible());
        EXPECT_FALSE(e->imText1[14]->isVisible());
        EXPECT_TRUE(e->Option1[0]->isVisibleTo(e));
        QTest::mouseClick(e->chkSeisinka, Qt::LeftButton);
        EXPECT_EQ(e->Label1[3]->text(), QStringLiteral("家庭での療養・介護の状況")) << "form type 2";
        EXPECT_TRUE(e->comCom[1]->isEnabled()) << "精神科 alone is a change";
        msgs.then(vbNo);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
    });
    EXPECT_EQ(msgs.prompts(), (QStringList(2, QStringLiteral("データを保存しますか？"))));
}

// The prints of the report in forms "1" and "4": titles, legends, captions,
// and each mark over its day label of its table; the era before each
// month is the era of that month.
TEST_F(ReportScreen, ThePrintsPutEachMarkOnItsDay)
{
    // Long-term care: ○ △ × on days 1 to 3, ◇ on day 31 of April 2019, and
    // ○× on day 9 of May 2019 in the right table.
    exec(QStringLiteral(
             "INSERT INTO f07 (ID, key_id, pat_id, d00, d02, d03, b00, b01, form_type, t15, t17, o10, o20, "
             "t14, t03) VALUES (1, 1, 1, ?, ?, ?, ?, ?, '1', '22', '121', 4, '1', '看護花子', ?)"),
        { date("1940-01-02"), date("2019-04-01"), date("2019-05-20"),
            QStringLiteral("BCD") + QString(27, u'0') + u'G', QStringLiteral("00000000E") + QString(22, u'0'),
            QStringLiteral("とても長い名前の訪問看護ステーション本店と併設の居宅介護支援事業所") });
    // Psychiatric medical: △◎□ on day 5 of the right table, ○レ on day 30.
    exec(QStringLiteral(
             "INSERT INTO f07 (ID, key_id, pat_id, d02, d03, b00, b01, form_type, d04, t13) VALUES (2, 2, 2, "
             "?, ?, ?, ?, '4', ?, '新宿区')"),
        { date("2019-04-01"), date("2019-05-01"), QString(29, u'0') + QStringLiteral("b0"),
            QStringLiteral("0000a") + QString(26, u'0'), date("2019-05-10") });
    openReports(QDate(2019, 4, 1));
    ScriptedMessages msgs;
    struct Case {
        const char* code;
        const char16_t* title;
        const char16_t* legend;
        const char16_t* care;
        const char16_t* home;
        std::vector<std::pair<int, const char16_t*>> marks; // day (32.. the right table), marks
    };
    const Case cases[] = {
        { "0001", u"訪問看護報告書", u"訪問日を○で囲むこと。理学療法士、作業療法士又は言語聴覚士による",
            u"看護・リハビリテーションの内容", u"家庭での介護の状況",
            { { 1, u"○" }, { 2, u"△" }, { 3, u"×" }, { 31, u"◇" }, { 40, u"○×" } } },
        { "0002", u"精神科訪問看護報告書", u"　訪問日を○で囲むこと。精神科特別訪問看護指示書に基づく訪問看護",
            u"看護の内容", u"家族等との関係", { { 30, u"○レ" }, { 36, u"△◎□" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        printed.clear();
        report(c.code, [&](Form7* e) {
            QTest::mouseClick(e->comCom[2], Qt::LeftButton);
            QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        });
        ASSERT_EQ(printed.size(), 1u);
        ASSERT_EQ(printed[0].count(), 1);
        const report::Page& p = printed[0][0];
        EXPECT_FALSE(p.isLandscape());
        for (const char16_t* t : { c.title, c.care, c.home })
            EXPECT_NE(p.findText(QString::fromUtf16(t)), nullptr) << QString::fromUtf16(t).toStdString();
        const QString pdf
            = pdfText(printed[0], QStringLiteral("report_%1.pdf").arg(QLatin1String(c.code))).remove(u'　');
        for (const char16_t* t : { c.title, c.legend, c.care })
            EXPECT_TRUE(pdf.contains(QString(QString::fromUtf16(t)).remove(u'　')))
                << QString::fromUtf16(t).toStdString();
        EXPECT_TRUE(pdf.contains(QStringLiteral("平成31年04月"))) << "April 2019 in 平成";
        EXPECT_TRUE(pdf.contains(QStringLiteral("令和01年05月"))) << "May 2019 in 令和";

        // Every mark: the shapes drawn over one day label, and that label is
        // day n of its table, in column (n - 1) mod 7 and row (n - 1) div 7.
        const report::TextItem* firstDay[2] = { nullptr, nullptr };
        for (const report::TextItem* t : p.texts())
            if (t->text == u"1" && t->rect.top() > 3000 && t->rect.top() < 3500)
                firstDay[firstDay[0] ? 1 : 0] = t;
        ASSERT_TRUE(firstDay[0] && firstDay[1]);
        const auto dayAt = [&](QPointF at, int& table) -> const report::TextItem* {
            for (const report::TextItem* t : p.texts()) {
                bool number = false;
                t->text.toInt(&number);
                if (number && t->rect.contains(at) && t->rect.width() < 600) {
                    table = t->rect.left() >= firstDay[1]->rect.left() ? 1 : 0;
                    return t;
                }
            }
            return nullptr;
        };
        std::map<int, QString> found; // day (32.. right) -> marks
        const auto note = [&](QPointF at, QChar mark) {
            int table = 0;
            const report::TextItem* label = dayAt(at, table);
            ASSERT_NE(label, nullptr) << "a mark away from the days";
            const int n = label->text.toInt();
            EXPECT_NEAR(label->rect.left() - firstDay[table]->rect.left(), ((n - 1) % 7) * 496.0, 1.0);
            EXPECT_NEAR(label->rect.top() - firstDay[table]->rect.top(), ((n - 1) / 7) * 283.5, 1.0);
            if (!found[n + 31 * table].contains(mark))
                found[n + 31 * table] += mark;
        };
        for (const report::ShapeItem* s : p.shapes()) {
            if (s->rect.top() < 3000 || s->rect.bottom() > 5000)
                continue;
            if (s->kind == report::ShapeKind::Ellipse)
                note(s->rect.center(), s->rect.width() < 250 ? QChar(u'◎') : QChar(u'○'));
            else if (s->kind == report::ShapeKind::Rectangle && s->rect.width() < 300)
                note(s->rect.center(), u'□');
        }
        for (const report::LineItem* l : p.lines()) {
            const QLineF& ln = l->line;
            if (ln.length() > 450 || ln.y1() < 3000 || ln.y1() > 5000)
                continue;
            // × crosses its box; △ has a horizontal base; ◇ goes round; レ is short then long.
            const double dx = ln.dx();
            const double dy = ln.dy();
            if (std::abs(std::abs(dx) - 283) < 1 && std::abs(std::abs(dy) - 283) < 1)
                note(ln.center(), u'×');
            else if (std::abs(dy) < 1 && std::abs(std::abs(dx) - 208) < 1)
                note(ln.center() - QPointF(0, 60), u'△');
            else if (std::abs(std::abs(dx) - 182) < 1)
                note(ln.center(), u'◇');
            else if (std::abs(std::abs(dx) - 212) < 1)
                note(ln.center(), u'レ');
        }
        std::map<int, QString> expected;
        for (const auto& [day, marks] : c.marks)
            expected[day] += QString::fromUtf16(marks);
        // ◎ draws two circles: the inner one says ◎, the outer one is its own ○.
        for (auto& [day, marks] : found)
            if (marks.contains(u'◎'))
                marks.remove(u'○');
        for (auto& [day, marks] : expected)
            if (marks.contains(u'◎'))
                marks.remove(u'○');
        for (auto& m : found)
            std::sort(m.second.begin(), m.second.end());
        for (auto& m : expected)
            std::sort(m.second.begin(), m.second.end());
        EXPECT_EQ(found, expected);
    }
    EXPECT_TRUE(msgs.prompts().isEmpty());
}

// The batch print of reports: only the patients with a report of the month.
TEST_F(ReportScreen, OnlyPatientsWithAReportOfTheMonthArePrinted)
{
    addReport(2, "2", QStringLiteral("1") + QString(30, u'0'));
    openReports();
    ScriptedMessages msgs;
    msgs.then(vbYes);
    QTest::mouseClick(w->cmdJob[4], Qt::LeftButton);
    ASSERT_EQ(batchPages.size(), 1u);
    ASSERT_EQ(batchPages[0].count(), 1);
    EXPECT_NE(batchPages[0][0].findText(QStringLiteral("佐藤一郎")), nullptr);
    EXPECT_EQ(count("f07"), 2);
}

} // namespace
} // namespace tvn::documents
