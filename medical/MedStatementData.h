#pragma once

#include "common/NumberInput.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tvn::medical {

// The fields of the medical statement editor (訪問看護療養費明細書), each bound
// by a number: below 10000 the print_work01 column "f" + the number with at
// least two digits (5 is f05, 3001 is f3001), from 10000 on the med_meisai
// item of that id (statement code x 100 + sub-item, the half code 390.5
// numbering its sub-items from 50). The editor builds its fields from this
// table, and loads and stores through it; the statement print uses the same
// numbers.

enum class MedFieldKind {
    Text, // one line of text
    MultiLine, // text of several lines
    Number,
    Date,
    Time,
    Hidden, // loaded and stored, never shown
};

// Where a field stands: the header above the pages, one of the five pages,
// or the amounts area below them.
enum MedFieldPlace {
    kMedHeader = -1,
    kMedPageBasics = 0, // "&1 基本情報等"
    kMedPageKihon = 1, // "&2 基本療養費"
    kMedPageSeishin = 2, // "&3 精神科基本療養費"
    kMedPageKanri = 3, // "&4 管理療養費等"
    kMedPageCalendar = 4, // "&5 カレンダー等"
    kMedAmounts = 5,
};

struct MedField {
    int number = 0;
    MedFieldKind kind = MedFieldKind::Text;
    int place = kMedHeader;
    // The label before the field; for an item the label of its line on the
    // line's first field, "" on the others.
    QString label;
    // The text after the field ("円×", "日", "円").
    QString unit;
    // For an item: the statement code x 10 of its line (1100, 3905 for the
    // half code); 0 for a column.
    int line = 0;
};

// The key of a field's text in MedStatementValues::fields: the binding
// number, negated for a time field (which shares its column with a date).
inline int MedFieldKey(const MedField& f)
{
    return f.kind == MedFieldKind::Time ? -f.number : f.number;
}

// The pages' captions in order.
const QStringList& MedStatementPageCaptions();
// Every field, in the order the screen shows them (page by page, line by
// line).
const QList<MedField>& MedStatementFields();
// The field of a binding number; nullptr when no field has it.
const MedField* FindMedField(int number);
inline bool IsMedItemBinding(int number)
{
    return number >= 10000;
}
// The column a number below 10000 names ("f05", "f3001").
QString MedColumnName(int number);
// The item fields' sub-item less the half offset (0 amount, 1 price, 2 count,
// 3 second count, 10 and 20 public-expense parts).
int MedItemPart(int itemId);

// The option groups, check boxes and day boxes. Captions are the screen's.
const QStringList& MedEndStateCaptions(); // f93: positions 1 to 5
const QStringList& MedKijunCaptions(); // kijunkokuji2_1: 1 to 4 (stored as 10 to 40)
const QStringList& MedPlaceDeadCaptions(); // placedead: 1 to 5
const QStringList& MedTokkiCaptions(); // tokki1 to tokki10
bool MedTokkiHasDetail(int code); // codes 1, 2, 4, 7, 8, 9, 10
const QStringList& MedF05Captions(); // "1 社" 1, "1 国" 2, "2 公費" 3
const QStringList& MedF06Captions(); // "3 後期" 1, "4 退職" 2
const QStringList& MedF07Captions(); // "1 単独" 1 ... "3 3併" 3
const QStringList& MedF08Captions(); // "2 本人" 1 ... "0 高7" 5

// One entry of a day box: the mark shown and the calendar-mark index it
// stands for (0 for the blank entry and the separator).
struct MedDayEntry {
    QString text;
    int index = 0;
};
// The 58 entries of the display form of the marks, every "レ" removed.
const QList<MedDayEntry>& MedDayEntries();
// The entry a day code chooses: the first whose index is the code's; -1
// when none is.
int MedDayEntryOfCode(const QString& code);

// Everything the editor shows of one statement. The option groups and boxes
// hold the position chosen (from 1; 0 none).
struct MedStatementValues {
    qint32 id = 0;
    qint32 patId = 0;
    QString pvdNo;
    QDate month; // f02
    QString patientKana; // pat_knm of the patient master
    // Text, number, date, time and hidden fields by binding number, as shown.
    QMap<int, QString> fields;
    std::array<QString, 4> diseases; // the pieces of f26
    int endState = 0; // f93
    int kijun = 0; // kijunkokuji2_1
    QString kijunCodes; // kijunkokuji2_1_cd
    int placeDead = 0;
    QString placeDeadText;
    std::array<bool, 10> tokki {};
    std::array<QString, 10> tokkiDetail;
    // The insurance-kind options: f05 (1 社, 2 国, 3 公費), f06 (1 後期, 2 退職),
    // f07, f08; f112 (1 割, 2 円) and f113 (1 免除, 2 支払猶予).
    int optF05 = 0, optF06 = 0, optF07 = 0, optF08 = 0, optF112 = 0, optF113 = 0;
    std::array<int, 31> dayEntries {}; // the entry chosen in each day box
    int sex = 0; // f19; shown only

    QString field(int number) const { return fields.value(number); }
};

// The month's era year and month as the header shows them.
int MedStatementEraYear(const QDate& month);

// Field texts: numbers without grouping (22200, 12.5), dates as "gggee/mm/dd",
// times as "hh:mm".
QString MedNumberText(const Currency& value);
QString MedDateText(const QDate& date);
// A field's number; 0 for an empty text, nullopt for one that is no number.
std::optional<Currency> MedNumberOf(const QString& text);
// A date field's date (any era or Western form); an invalid date for an empty
// text or one that is no date.
QDate MedDateOf(const QString& text);

// Sets the options from the stored codes of f05 to f08, f112 and f113; a code
// without an option clears the group and its hidden field becomes "0".
void ChooseCodedOptions(MedStatementValues& v);
// Writes the codes of the chosen insurance-kind options into the hidden
// fields of f05 and f06: 後期 gives 4 and 1, else 退職 2 and 2, else f06 0 and
// f05 1 (社), 2 (国), 3 (公費) or 0.
void PutInsuranceKindCodes(MedStatementValues& v);

// The stored texts of the options, boxes and check boxes.
QString KijunCode(int option); // "10" to "40", "" for none
int KijunOptionOf(const QString& stored); // by the tens; 0 for none
QString PlaceDeadText(int option, const QString& freeText);
void ReadPlaceDead(const QString& stored, int& option, QString& freeText);
QString TokkiText(int code, bool ticked, const QString& detail); // code 1 to 10
void ReadTokki(int code, const QString& stored, bool& ticked, QString& detail);
QString DayMarksText(const std::array<int, 31>& entries); // f94
std::array<int, 31> DayEntriesOf(const QString& f94);
QString JoinDiseaseText(const std::array<QString, 4>& pieces);
std::array<QString, 4> SplitDiseaseText(const QString& f26);

// Recomputes after a change of field `number`: a price or count gives its
// line's amount, an amount the claim (f88 with "2 公費" and "1 単独", else
// f84), a public-expense part its claim (f88, f90); an emptied 減額 clears
// the 割/円 and 免除/支払猶予 choices. Answers the fields whose text changed.
QList<int> RecalcMedStatement(MedStatementValues& v, int number);

// What a load found.
enum class MedLoadResult { Loaded, NotFound, Failed };

// Loads statement id into v.
MedLoadResult LoadMedStatement(dao::Database& db, qint32 id, MedStatementValues& v, db::DbFault& fault);

// The first statement of a month and insurer number ("" when none).
std::optional<qint32> FindMedStatementByMonth(
    dao::Database& db, const QDate& month, const QString& insurerNo, db::DbFault& fault);

// The receipt lines that take over a statement's counts: statement code and
// fee item index.
struct ReceiptVisitLine {
    int code;
    int feeItem;
};
const QList<ReceiptVisitLine>& ReceiptVisitLines();

// A count or amount of the statement that its box cannot hold: the field
// (its key in MedStatementValues::fields) and what the user is told.
struct MedInputFault {
    int key = 0;
    QString message;
};
// The name a number field is called by in a message ("110 (11) 看護師等 日数",
// "保険 請求").
QString MedFieldName(const MedField& f);
// What a number field holds: prices, counts (days, times), amounts in yen.
NumberBox MedFieldBox(const MedField& f);
// The first number field, in the order the screen shows them (header, pages,
// amounts), whose text is no number or outside what its box holds.
std::optional<MedInputFault> CheckMedStatementInput(const MedStatementValues& v);

// Stores the statement shown (all or nothing): the row's columns, its items
// (one row per non-zero item field) and the receipt's visit lines. The
// insurance-kind codes are put into their fields first. A number field that
// CheckMedStatementInput refuses is the fault, and nothing is written.
db::DbFault SaveMedStatement(dao::Database& db, MedStatementValues& v);

// The receipt of the statement (the one linked to it, else the one holding
// its month) takes over the counts of the visit lines at the patient's
// prices (raised in a special area); nothing changes when the month has no
// such receipt. Answers whether a receipt was updated.
db::DbFault UpdateReceiptVisitLines(dao::Database& db, const MedStatementValues& v, bool* updated = nullptr);

} // namespace tvn::medical
