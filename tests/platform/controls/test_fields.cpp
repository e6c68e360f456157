/*
 * Drives the date, number, text and time fields as a user would, with key clicks and input method
 * events, and checks the value, the text shown, the signals and the focus that result. The fixture
 * puts three fields in one window and fixes today's date; its type() helper fills a field and
 * leaves it with Tab, since a typed entry is read when the focus goes. Typed dates run as a table
 * of cases, each starting from the same known date. The date and time pattern functions are tested
 * at the end without a window.
 */
#include "platform/controls/DateFormat.h"
#include "platform/controls/ImDate.h"
#include "platform/controls/ImNumber.h"
#include "platform/controls/ImText.h"
#include "platform/controls/ImTime.h"
#include "platform/controls/InputMethod.h"
#include "platform/controls/Navigation.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/platform/controls/TestKeys.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::controls;

namespace {

// A window with three fields in tab order, and today fixed at 2021-03-01
// (令和3年).
class FieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Today is fixed before the fields exist, so F3 and the calendar of an empty field give
        // 2021-03-01 on whatever day the tests run.
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(10, 0)));
        auto* layout = new QVBoxLayout(&window);
        // The layout hands each field to the window as a child, so the window deletes them and the
        // pointers below own nothing. The order of these lines is also the tab order that the
        // navigation test relies on.
        layout->addWidget(date = new ImDate);
        layout->addWidget(number = new ImNumber);
        layout->addWidget(text = new ImText);
        window.show();
        window.activateWindow();
        // Qt gives the keyboard focus only within an active window, so the focus checks would fail
        // without this wait. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Types into a field as a user does and leaves it with Tab.
    void type(QWidget* field, const QString& keys)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // select what is there
        // Typing replaces the selected text, but with no keys to type nothing would replace it, so
        // Delete empties the field.
        if (keys.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        tvn::test::typeText(field, keys);
        // Leaving the field makes it read its text, so callers can check the value as soon as
        // type() returns.
        QTest::keyClick(field, Qt::Key_Tab);
    }

    QWidget window;
    ImDate* date = nullptr;
    ImNumber* number = nullptr;
    ImText* text = nullptr;
};

// One typed entry: the pattern the field shows dates in, the keys typed, and the date that must
// come out.
struct DateCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* typed;
    QDate expected; // invalid: refused
};

class TypedDates : public FieldTest, public ::testing::WithParamInterface<DateCase> { };

TEST_P(TypedDates, AreRead)
{
    date->setFormat(QString::fromUtf16(GetParam().pattern));
    // This start date does two jobs. A refused entry must leave it in place, and it lies in
    // Heisei, so "2/5/1" typed without an era is read as Heisei 2, which is 1990.
    date->setDate(QDate(2000, 1, 1));
    type(date, QString::fromUtf16(GetParam().typed));
    // An invalid expected date stands for a refusal, so the value to find is the start date.
    const QDate want = GetParam().expected.isValid() ? GetParam().expected : QDate(2000, 1, 1);
    EXPECT_EQ(date->date(), want);
}

// Era years add to the year before the era began: R2 is 2018 + 2 = 2020, S1 is 1925 + 1 = 1926,
// and H32 is 1988 + 32 = 2020 although Heisei ended in year 31. A pattern without a day gives the
// first of the month. With a yyyy pattern no era is shown to count in, so "2/5/1" is refused. The
// case names become part of the test names, so each must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(ImDate, TypedDates,
    ::testing::Values(DateCase { "EraLetter", u"gee/mm/dd", u"R2/5/1", QDate(2020, 5, 1) },
        DateCase { "EraName", u"gee/mm/dd", u"令和2年5月1日", QDate(2020, 5, 1) },
        DateCase { "FullWidthInput", u"gee/mm/dd", u"Ｒ２／５／１", QDate(2020, 5, 1) },
        DateCase { "SixDigitsAfterLetter", u"gee/mm/dd", u"h020501", QDate(1990, 5, 1) },
        DateCase { "WithoutEraCountsInTheEraShown", u"gee/mm/dd", u"2/5/1", QDate(1990, 5, 1) },
        DateCase { "Western", u"gee/mm/dd", u"2020-05-01", QDate(2020, 5, 1) },
        DateCase { "EightDigits", u"yyyy/mm/dd", u"20190430", QDate(2019, 4, 30) },
        DateCase { "HeiseiGoesOnAfterItsEnd", u"gee/mm/dd", u"H32/1/1", QDate(2020, 1, 1) },
        DateCase { "ShowaFirstYear", u"gee/mm/dd", u"S1/12/25", QDate(1926, 12, 25) },
        DateCase { "MonthField", u"gge年mm月", u"令2/5", QDate(2020, 5, 1) },
        DateCase { "NoSuchDay", u"gee/mm/dd", u"R2/2/30", QDate() },
        DateCase { "UnknownEra", u"gee/mm/dd", u"X2/5/1", QDate() },
        DateCase { "WesternYearInEraOnly", u"yyyy/mm/dd", u"2/5/1", QDate() }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldTest, DateShowsEraWhenLeftAndKeysF2F3F4)
{
    QSignalSpy changed(date, &ImDate::changed);
    type(date, QStringLiteral("r2/5/1"));
    EXPECT_EQ(date->text(), QStringLiteral("令和 02年05月01日"));
    // With the focus the field changes from the long era text to a short form for editing; the
    // date itself is the same.
    date->setFocus();
    EXPECT_EQ(date->text(), QStringLiteral("R02/05/01"));

    // F3 puts in today's date and F2 empties the field. Together with the typed date that makes
    // three changes; the second F2 finds nothing to clear and must not report a fourth.
    QTest::keyClick(date, Qt::Key_F3);
    EXPECT_EQ(date->date(), QDate(2021, 3, 1));
    QTest::keyClick(date, Qt::Key_F2);
    EXPECT_FALSE(date->date());
    QTest::keyClick(date, Qt::Key_F2); // already empty
    EXPECT_EQ(changed.size(), 3);

    QTest::keyClick(date, Qt::Key_F4);
    QCalendarWidget* cal = date->calendar();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate(), QDate(2021, 3, 1)); // today for an empty field
    cal->setSelectedDate(QDate(2021, 3, 15));
    // The key goes to the child of the calendar that has the focus, if there is one, because that
    // is the widget a real key press would reach.
    QTest::keyClick(cal->focusWidget() ? cal->focusWidget() : cal, Qt::Key_Return);
    EXPECT_EQ(date->date(), QDate(2021, 3, 15));
    // The calendar may go only once the event loop has run, so the test waits in steps of 10 ms,
    // for about a second at most, and stops early when calendar() returns null.
    for (int i = 0; i < 100 && date->calendar(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(date->calendar(), nullptr);
}

TEST_F(FieldTest, DateRangeAndProgramSets)
{
    date->setRange(QDate(2018, 4, 1), QDate(2030, 12, 31));
    QSignalSpy changed(date, &ImDate::changed);
    EXPECT_TRUE(date->setDate(QDate(2020, 1, 1)));
    // Setting the date already held succeeds but reports nothing, and a date outside the range
    // returns false and reports nothing, which leaves one signal for three calls.
    EXPECT_TRUE(date->setDate(QDate(2020, 1, 1)));
    EXPECT_FALSE(date->setDate(QDate(2017, 1, 1)));
    EXPECT_EQ(changed.size(), 1);
    // H29 is 2017, a real date but earlier than 2018-04-01, so the entry is dropped and the date
    // set by the program stays.
    type(date, QStringLiteral("H29/1/1")); // before the range: refused
    EXPECT_EQ(date->date(), QDate(2020, 1, 1));
}

TEST_F(FieldTest, NumbersWithPlacesRangeAndSeparators)
{
    number->setDecimals(2);
    number->setRange(Currency(), Currency::fromInt(99999));
    number->setThousandsSeparator(true);
    // Separators are accepted while typing and do not count in the value; on leaving, the text is
    // filled up to two places, so 12345.6 shows as "12,345.60".
    type(number, QStringLiteral("12,345.6"));
    EXPECT_EQ(number->value(), Currency::parse(u"12345.6"));
    EXPECT_EQ(number->text(), QStringLiteral("12,345.60"));
    type(number, QStringLiteral("100000"));
    EXPECT_EQ(number->value(), Currency::parse(u"12345.6")); // out of range: the value stays
    // Only the minus key is turned away, and the 5 after it still goes in, so the result is 5 and
    // not the former 12345.6.
    type(number, QStringLiteral("-5")); // the sign is refused below a minimum of 0
    EXPECT_EQ(number->value(), Currency::fromInt(5));
    type(number, QString());
    // An emptied field is null, which differs from zero, though intValue() returns 0 for it.
    EXPECT_TRUE(number->isNull());
    EXPECT_EQ(number->intValue(), 0);
    EXPECT_FALSE(number->setValue(Currency::parse(u"1.234"))); // more places than kept
}

TEST_F(FieldTest, MonthSpinWrapsAndReports)
{
    number->setRange(Currency::fromInt(1), Currency::fromInt(12));
    number->setSpin(Currency::fromInt(1), true);
    number->setValue(11);
    QSignalSpy stepped(number, &ImNumber::stepped);
    number->setFocus();
    // From 11 the first Up gives 12 and the second passes the maximum and comes round to 1. The
    // second argument of stepped tells whether the step wrapped: false, then true. Down from 1
    // wraps the other way to 12.
    QTest::keyClick(number, Qt::Key_Up);
    QTest::keyClick(number, Qt::Key_Up);
    EXPECT_EQ(number->intValue(), 1);
    ASSERT_EQ(stepped.size(), 2);
    EXPECT_FALSE(stepped[0][1].toBool());
    EXPECT_TRUE(stepped[1][1].toBool());
    QTest::keyClick(number, Qt::Key_Down);
    EXPECT_EQ(number->intValue(), 12);
}

TEST_F(FieldTest, TextLimitInShiftJisBytes)
{
    text->setMaxBytes(6);
    type(text, QStringLiteral("ab"));
    text->setFocus();
    // The cursor goes to the end with nothing selected, so the kana are added after "ab" and do
    // not replace it.
    text->end(false);
    tvn::test::typeText(text, QStringLiteral("あい")); // 2 + 4 bytes
    EXPECT_EQ(text->text(), QStringLiteral("abあい"));
    QTest::keyClicks(text, QStringLiteral("c")); // no room
    EXPECT_EQ(text->text(), QStringLiteral("abあい"));

    // Text converted by the input method is cut to what fits.
    text->setText(QStringLiteral("abcd"));
    text->end(false);
    // "abcd" takes 4 of the 6 bytes, which leaves room for one kanji of 2 bytes: the first goes in
    // and the second is dropped, never half a character.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("漢字"));
    QApplication::sendEvent(text, &commit);
    EXPECT_EQ(text->text(), QStringLiteral("abcd漢"));

    text->setText(QStringLiteral("①②③④")); // set by the program: cut at the limit
    EXPECT_EQ(text->text(), QStringLiteral("①②③"));
}

// A character CP932 lacks is refused however it comes in, and named in one
// box; a text that already held it stays editable.
TEST_F(FieldTest, StoredTextsRefuseWhatCp932CannotHold)
{
    win::ScriptedMessages messages;
    const QString emoji = QString::fromUtf8("😀");
    const QString refused = outsideCp932Message(emoji);
    EXPECT_EQ(refused,
        QString::fromUtf8(
            "「😀」は帳票や請求データに使えない文字（シフトJISにない文字）のため入力できません。"));
    auto* multi = new ImTextMulti(&window);
    auto* plain = new QLineEdit(&window);
    // An ordinary QLineEdit gets the same refusal through this function, without being one of the
    // project's own fields.
    refuseOutsideCp932(plain);
    window.layout()->addWidget(multi);
    window.layout()->addWidget(plain);
    // The clipboard pairs a good character with the bad one. If only the emoji were dropped, 田
    // would appear in the field, so the checks below show that the whole paste is refused.
    QApplication::clipboard()->setText(QStringLiteral("田") + emoji);
    const auto commit = [](QWidget* w, const QString& s) {
        QInputMethodEvent e;
        e.setCommitString(s);
        QApplication::sendEvent(w, &e);
    };
    const auto paste = [](QWidget* w) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    };

    // A limit of 0 means no limit, since 山川 fits under it. The refusal has to work the same with
    // and without a byte limit.
    for (int limit : { 0, 20 }) {
        SCOPED_TRACE(limit);
        text->setMaxBytes(limit);
        text->setText(QStringLiteral("山"));
        text->end(false);
        commit(text, emoji);
        paste(text);
        text->insert(QStringLiteral("川") + emoji);
        EXPECT_EQ(text->text(), QStringLiteral("山"))
            << "nothing of a refused edit comes in, not even as \"?\"";
        text->insert(QStringLiteral("川"));
        EXPECT_EQ(text->text(), QStringLiteral("山川"));
    }
    multi->setText(QStringLiteral("山"));
    multi->moveCursor(QTextCursor::End);
    commit(multi, emoji);
    paste(multi);
    EXPECT_EQ(multi->text(), QStringLiteral("山"));
    plain->setText(QStringLiteral("山"));
    plain->end(false);
    commit(plain, emoji);
    paste(plain);
    plain->insert(emoji);
    EXPECT_EQ(plain->text(), QStringLiteral("山"));
    EXPECT_TRUE(messages.asked().isEmpty()) << "told once the edit is over";
    // The message is not shown during the edit itself but later from the event loop, so asked() is
    // still empty above and is filled only after events have run.
    QApplication::processEvents();
    ASSERT_FALSE(messages.prompts().isEmpty());
    for (const QString& p : messages.prompts())
        EXPECT_EQ(p, refused);
    EXPECT_EQ(messages.asked()[0].icon(), win::vbExclamation);

    // A stored text that holds it already can still be edited around it.
    plain->setText(QStringLiteral("山") + emoji);
    plain->end(false);
    plain->insert(QStringLiteral("川"));
    EXPECT_EQ(plain->text(), QStringLiteral("山") + emoji + QStringLiteral("川"));
    // The loop above left the limit at 20; it is lifted before the emoji is stored by the program,
    // which setText allows.
    text->setMaxBytes(0);
    text->setText(emoji);
    text->end(false);
    commit(text, QString::fromUtf8("€"));
    EXPECT_EQ(text->text(), emoji) << "another such character is still refused";
}

TEST_F(FieldTest, TextReportsTheReadingOfConvertedText)
{
    QSignalSpy reading(text, &ImText::readingReported);
    text->setFocus();
    // Sends one step of a composition: the text still being composed, or the final text when
    // commitText is given.
    auto send = [&](const QString& preedit, const QString& commitText) {
        QInputMethodEvent e(preedit, {});
        if (!commitText.isEmpty())
            e.setCommitString(commitText);
        QApplication::sendEvent(text, &e);
    };
    send(QStringLiteral("や"), {});
    send(QStringLiteral("やまだ"), {});
    // The kana as they stood before the conversion to kanji are the reading. It is reported once,
    // at the commit, as やまだ and not as the earlier や.
    send(QStringLiteral("山田"), {}); // converted
    send({}, QStringLiteral("山田"));
    ASSERT_EQ(reading.size(), 1);
    EXPECT_EQ(reading[0][0].toString(), QStringLiteral("やまだ"));
    EXPECT_EQ(text->text(), QStringLiteral("山田"));
}

TEST_F(FieldTest, TimeField)
{
    auto* time = new ImTime(&window);
    window.layout()->addWidget(time);
    time->show();
    time->setFormat(QStringLiteral("hh時nn分"));
    // The pairs run in order on one field, and the third depends on the second: 25:00 is no time
    // of day, so 9:45 from the entry before must remain.
    for (const auto& [typed, want] :
        { std::pair { u"930", QTime(9, 30) }, std::pair { u"9時45分", QTime(9, 45) },
            std::pair { u"25:00", QTime(9, 45) }, std::pair { u"18:05", QTime(18, 5) } }) {
        type(time, QString::fromUtf16(typed));
        EXPECT_EQ(time->time(), want) << QString::fromUtf16(typed).toStdString();
    }
    EXPECT_EQ(time->text(), QStringLiteral("18時05分"));
    time->setFocus();
    QTest::keyClick(time, Qt::Key_F2);
    EXPECT_TRUE(time->isNull());
}

TEST_F(FieldTest, EnterAndArrowsMoveBetweenFields)
{
    // Return and Right move on, Shift+Return and Left move back. The arrows are shared with the
    // cursor, so they leave a field only when the cursor can go no further that way.
    for (InputField* f : std::initializer_list<InputField*> { date, number, text }) {
        f->setEnterNavigation();
        f->setNextKeys({ QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Right) });
        f->setPreviousKeys(
            { QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), QKeyCombination(Qt::Key_Left) });
    }
    date->setFocus();
    QTest::keyClicks(date, QStringLiteral("R3/3/3"));
    QTest::keyClick(date, Qt::Key_Return);
    EXPECT_TRUE(number->hasFocus());
    EXPECT_EQ(date->date(), QDate(2021, 3, 3)); // read on the way out
    QTest::keyClick(number, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(date->hasFocus());

    text->setFocus();
    text->setText(QStringLiteral("ab"));
    text->setCursorPosition(1);
    QTest::keyClick(text, Qt::Key_Left); // inside the text the cursor moves
    EXPECT_TRUE(text->hasFocus());
    QTest::keyClick(text, Qt::Key_Left); // at the start the focus moves back
    EXPECT_TRUE(number->hasFocus());

    // Any control: the combo of a panel moves on with Enter.
    auto* combo = new QComboBox(&window);
    window.layout()->addWidget(combo);
    combo->show();
    // A combo box is not an InputField, so it gets the Enter key through this installer and not
    // through setEnterNavigation().
    FieldNavigator::installEnter(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->hasFocus());
}

TEST_F(FieldTest, CaptionStaysOutsideTheValue)
{
    number->setCaption(QStringLiteral("限度管理基準額"));
    number->setValue(12000);
    EXPECT_EQ(number->text(), QStringLiteral("12000"));
    // The caption has its room in the left text margin, apart from text(). The width of its first
    // two characters is only a lower bound, so the test does not depend on the exact layout.
    EXPECT_GT(number->textMargins().left(), number->fontMetrics().horizontalAdvance(QStringLiteral("限度")));
    EXPECT_EQ(number->caption(), QStringLiteral("限度管理基準額"));
}

TEST_F(FieldTest, InputMethodModeClosesAndOpens)
{
    EXPECT_EQ(imeMode(text), ImeMode::Open);
    EXPECT_TRUE(text->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(imeMode(number), ImeMode::Closed); // numbers take Latin keys
    number->setReadOnly(true);
    number->setReadOnly(false); // QLineEdit would take the input method again
    EXPECT_FALSE(number->testAttribute(Qt::WA_InputMethodEnabled));
    text->setImeMode(ImeMode::Closed);
    EXPECT_FALSE(text->testAttribute(Qt::WA_InputMethodEnabled));
    // Closing the input method also asks for Latin input through the hints, and opening it has to
    // take that hint away again.
    EXPECT_TRUE(text->inputMethodHints() & Qt::ImhLatinOnly);
    text->setImeMode(ImeMode::Open);
    EXPECT_TRUE(text->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(text->inputMethodHints() & Qt::ImhLatinOnly);
}

TEST(DateFormat, Patterns)
{
    // This is the first day of Reiwa, and the day before it is still Heisei 31, so the era must be
    // chosen by the full date and not by the year.
    const QDate d(2019, 5, 1);
    EXPECT_EQ(formatDate(d, u"ggg e年m月d日"), QStringLiteral("令和 1年5月1日"));
    EXPECT_EQ(formatDate(d, u"gge年mm月"), QStringLiteral("令1年05月"));
    EXPECT_EQ(formatDate(QDate(2019, 4, 30), u"G EE/MM/DD"), QStringLiteral("H 31/04/30"));
    EXPECT_EQ(formatDate(d, u"yyyy/mm/dd"), QStringLiteral("2019/05/01"));
    // Minutes are written nn because mm means the month, and the 00 is copied as it stands.
    EXPECT_EQ(formatTime(QTime(9, 5), u"hh:nn:00"), QStringLiteral("09:05:00"));
    EXPECT_FALSE(patternHasDay(u"gge年mm月"));
    EXPECT_TRUE(patternHasEra(u"g ee/mm/dd"));
    EXPECT_FALSE(patternHasEra(u"yyyy/mm/dd"));
}

} // namespace
