#pragma once

#include "common/acrA4_Base.h"
#include "documents/DocumentRow.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::documents {

// What the page designs of the nursing documents share.

// A text's distance from the frame around it, in twips.
inline constexpr double kTextPad = 60;

// A text written as a UTF-16 literal (u"訪問看護計画書").
inline QString s16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The designs' Mincho font.
inline report::Font MinchoFont(double size, bool bold = false)
{
    report::Font f { QStringLiteral("ＭＳ 明朝"), size };
    f.bold = bold;
    return f;
}

// The words that head the message of a document print that failed; the
// cause follows on the next line.
inline const QString kDocumentPrintFailed = QStringLiteral("印刷できませんでした");

// A page design of a nursing document (A4 portrait). An error that ends its
// run is kept as its fault, for the screen to tell with the failure, instead
// of going to the engine's display; the first one is kept.
class DocumentDesign : public acrA4_Base {
public:
    const QString& fault() const { return fault_; }

protected:
    explicit DocumentDesign(const QString& name);
    void error(int number, const QString& description, bool& cancelDisplay) override;
    void dataInitialize() override;

private:
    QString fault_;
};

// Runs a document's design into its own pages (the preview's): the pages
// laid out, or -1 when the run failed; *fault then says why.
int RunDocumentDesign(DocumentDesign& design, QString* fault);
// The same into sink: the pages handed on, or -1 (the pages handed on until
// the failure stay with the sink).
int RunDocumentDesign(DocumentDesign& design, report::PageSink& sink, QString* fault);

// Every run of a document design fails with this description while it is
// set (nullopt: none), as a run the engine cannot finish does. For tests.
void setDocumentPrintFaultForTests(std::optional<QString> fault);

// Binds a design to one row of a document table (its record source holds
// that one record, every column by its name).
void BindDocumentRow(report::Report& design, const DocumentRow& row);

// A caption, centred unless told, in the middle of its box.
report::Label* AddCaption(report::Section* s, const QString& name, const QString& text, const QRectF& r,
    double size = 9, Qt::Alignment align = Qt::AlignHCenter);
// A circle the design shows or hides (hidden at first).
report::Shape* AddCircle(report::Section* s, const QString& name, const QRectF& r);
// The circle around the characters from..from+length of a left-aligned
// caption, in its row of top..top+h.
QRectF CircleOverText(const report::Label* caption, int from, int length, double top, double h);

// The birth date: "生年月日　明・大・昭・平" with a circle for each era (m00
// .. m03), then the era year, month and day with 年 月 日, and the age.
struct BirthDateFields {
    QList<report::Shape*> eras;
    report::Label* year = nullptr;
    report::Label* month = nullptr;
    report::Label* day = nullptr;
    report::Label* age = nullptr;
};
// Laid out from x to right in the row top..top+h; the four labels are named
// l<first> .. l<first + 3>.
BirthDateFields AddBirthDate(report::Section* s, double x, double right, double top, double h, int first);
// Shows the date: the circle of its era (明, 大, 昭, 平; none for another),
// its era year, month and day, and the age at today "(  80歳)"; all empty
// without a date.
void ShowBirthDate(const BirthDateFields& f, const Value& birth, const QDate& today);

// The care level: 自立 (lblYoukaigo), 経過的要介護 (not printed), 要支援 １ ２,
// 要介護 １ .. ５, each with its circle (m04 .. m12), by the code of o10
// (0 自立 .. 8 要介護５).
struct CareLevelFields {
    report::Label* jiritsu = nullptr;
    QList<report::Shape*> byCode;
};
CareLevelFields AddCareLevels(report::Section* s, double x, double top, double h);
// The circle of the code; none for nullopt or a code outside 0 .. 8.
void ShowCareLevel(const CareLevelFields& f, std::optional<std::int64_t> code);

// The two author lines of the long-term-care forms from top, each h high:
// "作 成 者 ①" / "②" in the caption column, "氏名：" with the name field
// (t<nameColumns>) and the professions with their circles
// (sakuseishaMaru...), which ShowProfessions shows.
struct AuthorFields {
    QList<report::Shape*> professions; // 看護師, 保健師, 理学療法士, 作業療法士, 言語聴覚士
};
AuthorFields AddAuthors(report::Section* s, double captionWidth, double right, double top, double h,
    const QString& firstName, const QString& secondName, bool boundFields);
// Circles the professions whose character is "2": first 看護師 and 保健師,
// second 理学療法士, 作業療法士 and 言語聴覚士.
void ShowProfessions(const AuthorFields& f, const QString& first, const QString& second);

} // namespace tvn::documents
