#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::documents {

// The five nursing documents as the chooser numbers them (its ReportType).
enum DocumentType : int {
    kDocInfo = 1, // 訪問看護の情報提供書, f05
    kDocRecord1 = 2, // 訪問看護記録書Ⅰ, f06
    kDocCarePlan = 3, // 訪問看護計画書, f08 with f08sub
    kDocReport = 4, // 訪問看護報告書, f07
    kDocGuidance = 5, // 居宅療養管理指導書, f04b
};

// The document table of a type ("f05" ...); "" for any other number.
QString DocumentTable(int type);
// The document's name ("訪問看護記録書Ⅰ"); "" for any other number.
QString DocumentName(int type);
// The chooser's caption: "「" + name + "」 作成 利用者選択画面".
QString ChooserCaption(int type);

// form_type of the report and the care plan: "1" long-term care, "2"
// medical, "3" and "4" their psychiatric forms.
QString fncMakeFormType(bool kaigo, bool seisinka);
// False for "2" and "4"; every other value (the empty one too) is long-term care.
bool fncIsKaigoForm(const QString& formType);
bool fncIsSeisinkaForm(const QString& formType);

// Age in whole years on aToday of someone born on aBirth: 0 when either is
// missing; a birthday is reached when (month × 100 + day) of aToday is not
// less than that of aBirth (so 29 February counts on 1 March).
int fncFncGetAge(const std::optional<QDate>& aToday, const std::optional<QDate>& aBirth);

// The document month -------------------------------------------------------

inline const QDate kFirstDocumentMonth(2002, 1, 1);
inline const QDate kLastDocumentMonth(2099, 12, 1);

// The month the chooser opens with: today's, not before January 2002.
QDate InitialDocumentMonth(const QDate& today);
// The first day of the month of an era year ("令和", 1, 5), or nullopt for an
// unknown era or a month outside 1 to 12. The year counts on past the era's
// end (平成32年 is 2020).
std::optional<QDate> DocumentMonthFromEra(const QString& eraName, int eraYear, int month);
// One step of the month (+1 or -1) over the turn of the year, kept within
// kFirstDocumentMonth..kLastDocumentMonth.
QDate StepDocumentMonth(const QDate& month, int direction);

} // namespace tvn::documents
