#pragma once

#include <QString>
#include <QStringList>

namespace tvn::medical {

// The calendar marks of the medical statement: one mark per visit day, made
// of ○ (visit) or △ (special instruction), ◎ or ◇ (two, three or more
// visits), □ (long visit), ▽ (several staff) and レ (under 30 minutes), in
// that order. A mark is numbered by its place in the mark list (0 to 56) and
// stored as one base-62 day code ("0"-"9", "A"-"Z", "a"-"z"); code "0" is no
// mark.

// Number of marks of the mark list (index 0 to 56).
inline constexpr int kCalendarMarkCount = 57;

// The code/mark pairs, code first: the plain form (57 pairs in index order)
// or the display form (the pairs 0 to 28, the separator "0" /
// "---以下30分未満---", then the pairs 29 to 56 without their "レ").
const QStringList& CalendarMarkPairs(bool withSeparator);
// Element j of the list is pair element 2j + offset (0: codes, 1: marks).
QStringList GetCalendarMarkListPart(const QStringList& pairs, int offset);
// The 57 marks of the plain form.
QStringList GetCalendarMarks();
// The 58 marks of the display form; position 29 is the separator and
// position k from 30 on is mark index k - 1.
QStringList GetCalendarMarksWithSep();
// The codes at the same positions as GetCalendarMarksWithSep.
QStringList GetCalendarMarkCodesWithSep();

// Index 0 to 61 to its code; "" for any other index.
QString CalendarMarkIndexToCode(int index);
// Code to index: a text from "0" to "9" (by character code, over the whole
// text) gives its leading digits' value, one from "A" to "Z" or "a" to "z"
// the value of its first character; anything else 0.
int CalendarMarkCodeToIndex(const QString& code);
// The index of a mark text, whatever the order of its symbols; 0 for no
// mark (a text of only □, ▽, レ or blanks is no mark).
int GetCalendarMarkIndex(const QString& mark);
// Whether the mark has exactly the given △, □, ▽ and レ and matches the
// kind: 1 any non-empty mark, 2 one with ◎, 3 one with ◇, else only "".
bool MatchCalendarMark(
    const QString& mark, int kind, bool withTriangle, bool withSquare, bool withDown, bool withCheck);

// One mark as flags, for drawing.
class clsHoumonKangoCalendarMark {
public:
    bool bNoMark = false;
    bool bTokubetuSijisho = false; // △
    int iFukusuukai = 1; // 1, 2 (◎) or 3 (◇)
    bool bChoujikan = false; // □
    bool bFukusuumei = false; // ▽

    // Sets the flags from a mark text; ○ and レ are not kept.
    void SetMarkList(const QString& aMarkList);
    void SetMarkIndex(int aIndex);
    // A day code; an invalid one reads as no mark (see
    // GetMarkListFromIndexAsString).
    void SetMarkIndexAsString(const QString& aIndex);
    // The mark composed from the flags ("" for no mark).
    QString GetMarkList();
    int GetIndex() const { return 0; }
    QString GetMarkListIndexStringFromIndex(int aIndex) const;
    // Code to the index as decimal text; "" for a code that is no digit or letter.
    QString GetMarkListIndexFromIndexString(const QString& aIndex) const;
    QString GetMarkListFromIndex(int aIndex);
    // The mark of a code. A code beyond the mark list ("v" to "z") gives ""
    // and leaves the warning in `warning` (cleared otherwise; its two lines
    // joined by CR LF): the statement print shows it and prints the day
    // without a mark.
    QString GetMarkListFromIndexAsString(const QString& aIndex);

    // What the last call met that the user is to be told; "" when nothing.
    QString warning;

private:
    QString mark_;
};

} // namespace tvn::medical
