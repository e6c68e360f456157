/*
 * Translates between the day-mark codes a report stores, one base-62 digit per day, and the marks
 * shown in its lists and on paper. Both directions rest on DayMarkListOf: a mark's code is its
 * index in the list plus the list's offset plus one. Reordering a list would thus change the
 * meaning of stored reports.
 */
#include "documents/DayMarks.h"

#include "common/DbHelpers.h"

namespace tvn::documents {

namespace {
constexpr int kMarkDays = 31;
constexpr int kKaigoFirst = 11; // ○ of the long-term-care list
constexpr int kKaigoLast = 21; // △×◇
constexpr int kKaigoPrintedByMedicalDesign = 15; // △×
} // namespace

const DayMarkList& DayMarkListOf(bool medical)
{
    static const DayMarkList kMedical {
        { QStringLiteral("○"), QStringLiteral("△"), QStringLiteral("◎"), QStringLiteral("◇"),
            QStringLiteral("△◎"), QStringLiteral("△◇"), QStringLiteral("○□"), QStringLiteral("△□"),
            QStringLiteral("◎□"), QStringLiteral("△◎□"), QStringLiteral("○レ"), QStringLiteral("△レ"),
            QStringLiteral("◎レ"), QStringLiteral("△◎レ"), QStringLiteral("△□レ"), QStringLiteral("◎□レ"),
            QStringLiteral("△◎□レ") },
        0
    };
    // The offset is 10, so code 11 is index 0 (○) and code 21 is index 10 (△×◇).
    static const DayMarkList kKaigo { { QStringLiteral("○"), QStringLiteral("△"), QStringLiteral("×"),
                                          QStringLiteral("○×"), QStringLiteral("△×"), QStringLiteral("◇"),
                                          QStringLiteral("○◇"), QStringLiteral("△◇"), QStringLiteral("×◇"),
                                          QStringLiteral("○×◇"), QStringLiteral("△×◇") },
        kKaigoFirst - 1 };
    return medical ? kMedical : kKaigo;
}

QString BlankDayEntry(int day)
{
    return QStringLiteral("  ") + QStringLiteral("%1").arg(day, 2);
}

QString MarkDayEntry(int day, const QString& mark)
{
    return QStringLiteral("%1").arg(day, 2) + mark;
}

int DayMarkEntryCode(QChar c, bool medical)
{
    if (medical) {
        const int code = DecodeB62Digit(QString(c.toUpper()));
        if (code == 0)
            return 0;
        // With 17 marks, 17 is returned as it is and 18 gives -1.
        return code <= int(DayMarkListOf(true).marks.size()) ? code : -1;
    }
    const int code = DecodeB62Digit(QString(c));
    if (code < kKaigoFirst - 1 || code > kKaigoLast)
        return 0;
    // Codes 9 and 22 have already gone out as blank; of the rest, only 10 gives -1.
    return code == kKaigoFirst - 1 ? -1 : code;
}

QString DayMarkString(const QList<int>& codes)
{
    QString s;
    // Runs over the days, not the codes: a short list is filled up with 0 and codes past the 31st
    // are dropped.
    for (int i = 0; i < kMarkDays; ++i)
        s += EncodeB62Digit(i < codes.size() ? codes[i] : 0);
    return s;
}

QString PrintedDayMark(QChar c, bool medicalKind, bool medicalDesign)
{
    if (medicalKind) {
        const int code = DecodeB62Digit(QString(c.toUpper()));
        const QStringList& marks = DayMarkListOf(true).marks;
        return code >= 1 && code <= int(marks.size()) ? marks[code - 1] : QString();
    }
    const int code = DecodeB62Digit(QString(c));
    const int last = medicalDesign ? kKaigoPrintedByMedicalDesign : kKaigoLast;
    // Code 15 prints index 4 (△×) in both designs; code 16 (◇) prints only in the long-term-care
    // design.
    return code >= kKaigoFirst && code <= last ? DayMarkListOf(false).marks[code - kKaigoFirst] : QString();
}

} // namespace tvn::documents
