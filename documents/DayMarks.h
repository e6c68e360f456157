#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::documents {

// The report's day marks (f07.b00 and b01): 31 characters, character n for
// day n of the month, each one base-62 digit, the code of the mark chosen
// for the day. The same code means different marks in the two insurance
// kinds of a report (its form type: "1", "3" long-term care, "2", "4"
// medical).
//
//   code  long-term care   medical
//   0     no mark          no mark
//   1..9  -                ○ △ ◎ ◇ △◎ △◇ ○□ △□ ◎□
//   10    -                △◎□
//   11..17 ○ △ × ○× △× ◇ ○◇   ○レ △レ ◎レ △◎レ △□レ ◎□レ △◎□レ
//   18..21 △◇ ×◇ ○×◇ △×◇    -

// The marks a day's list offers, in the order of the list, and the code of
// the first mark less one: medical 17 marks from code 1 (offset 0),
// long-term care 11 marks from code 11 (offset 10).
struct DayMarkList {
    QStringList marks;
    int offset = 0;
};
const DayMarkList& DayMarkListOf(bool medical);

// The texts of a day's list entries: the blank entry ("   1" for day 1: two
// blanks and the day in two places) and a mark's entry (" 1○").
QString BlankDayEntry(int day);
QString MarkDayEntry(int day, const QString& mark);

// Which entry a stored character selects in a day's list of the kind: 0 the
// blank entry, a mark's code, or -1 to leave the list as it is (a code the
// list has no entry for). Medical lists read the character in upper case;
// long-term-care lists take the codes 11 to 21 and show any other as blank
// (10 leaves the list).
int DayMarkEntryCode(QChar c, bool medical);

// The day-mark string of 31 codes (missing days 0).
QString DayMarkString(const QList<int>& codes);

// The mark a stored character prints in a report of the kind, as its single
// marks in one text ("△◎□"); "" for none. The medical design draws the
// long-term-care kind's codes 11 to 15 only; the long-term-care design all
// of its kind.
QString PrintedDayMark(QChar c, bool medicalKind, bool medicalDesign);

} // namespace tvn::documents
