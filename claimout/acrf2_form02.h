#pragma once

#include "common/acrA4_Base.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace tvn::claimout {

// One service line of a statement page.
struct StmtLineRec {
    bool used = false;
    QString svcNm; // the name stored with the line
    QString svcCd;
    qint64 pts = 0; // unit value; 0 prints empty
    qint64 times = 0;
    qint64 svcPts = 0;
    qint64 pubTimes = 0;
    qint64 pubPts = 0;
    QString comment;
};

// One service-type column of a statement page; amounts in whole units or yen.
struct StmtSumRec {
    bool used = false;
    QString svcTypeCd;
    QString svcType; // the type's name
    qint64 svcDays = 0;
    qint64 planPts = 0;
    qint64 wiLmPts = 0;
    qint64 woLmPts = 0;
    qint64 kyufuTani = 0; // benefit units
    qint64 pubPts = 0;
    qint64 unitPrice = 0; // yen per unit times 100 (1072 for 10.72)
    qint64 insClaim = 0;
    qint64 patShare = 0;
    qint64 pubClaim = 0;
    qint64 pubShare = 0;
};

// What one statement page shows besides its header row: up to ten lines,
// up to four service-type columns, the statement's totals (insurance claim,
// patient share, public claim, public share), whether the benefit rates
// print (while the statement's columns are still printing) and whether the
// page continues a statement (no totals then).
struct StatementPage {
    std::array<StmtLineRec, 10> StmtLines;
    std::array<StmtSumRec, 4> StmtSums;
    std::array<qint64, 4> StmtTotals {};
    bool ShowRates = true;
    bool IsContPage = false;
};

// A value that has more characters than the form has boxes for it: the page
// prints it as laid out (a number keeps its last digits) and the caller is
// told.
struct FieldOverflow {
    QString field; // the form's caption of the field
    QString value; // the whole value
    int boxes = 0;
};

// Empty for a null, an empty text or a value of 0; else the value as text.
QString BlankIfZero(const tvn::Value& value);
QString BlankIfZero(qint64 value);
// text right-aligned in width characters: leading spaces fill the width; a
// longer text keeps its last width characters.
QString RightAlign(const QString& text, int width);
// Spreads a value's characters over the boxes of the form, for a fixed-pitch
// font: "" for an empty or blank value; style 0: a space, then the
// characters joined by two spaces (each in the middle of a box three
// characters wide); 1: a space before each character; 2: two spaces before
// each; 3: the characters joined by one space.
QString SpaceChars(const QString& value, int style);
// The era letter, the two-digit era year, the month and the day of a date
// ("R", "02", "06", "01" for 2020-06-01); four empty texts for a value that
// is no date.
QStringList SplitWareki(const tvn::Value& date);
// The postal code in its eight places: "1234567" becomes "123-4567", an
// empty code eight spaces, any other code padded with spaces and cut to 8.
QString ZipCodePlaces(const QString& code);

// Test seam: every statement page fails with this text once its header row
// is filled, as a page whose fields cannot be filled does; nullopt ends it.
void setStatementFillFaultForTests(std::optional<QString> fault);

// The benefit statement page (介護給付費明細書), A4 portrait in the layout of
// the official form: kind 0 is 様式第二 (居宅サービス・地域密着型サービス),
// kind 1 様式第二の二 (介護予防サービス・地域密着型介護予防サービス). One run
// prints one page: the statement's r_nib_header row (the bound record) with
// the lines, columns, rates and totals of the page set by setPage.
//
// One design may run page after page: every run starts from the state a
// newly built design of the same kind has. Each run clears the texts of the
// unbound fields and hides the marks before the record is filled, the bound
// fields take the new record, the labels the events write (the eras) are
// written on every page, the page numbers' visibility follows
// setAllDataCnt, the page header's form number follows the setting on
// every page, and the font adjustment of the run start leaves adjusted
// sizes as they are.
class acrf2_form02 : public tvn::acrA4_Base {
public:
    // Layout in twips.
    static constexpr double kLeftMargin = 567;
    static constexpr double kTopMargin = 500;
    static constexpr double kWidth = 10772;
    static constexpr double kPageHeaderHeight = 950;
    static constexpr double kDetailHeight = 14700;
    static constexpr double kBoxPitch = 270; // a box of three half-width characters
    static constexpr double kLinesTop = 5400; // the service lines' heading, in the detail
    static constexpr double kLineHeight = 300;
    static constexpr double kSumsTop = 8950; // the service-type columns
    static constexpr double kSumLeft = 2400;
    static constexpr double kSumWidth = 6 * kBoxPitch;

    acrf2_form02();

    // Kind 0 or 1: the captions, the care-level and plan-maker marks.
    void SetYosikiType(long aType);
    long yosikiType() const { return kind_; }
    // The page's number within the patient's statements and their count;
    // the page numbers print only when the count is above 1.
    long DataCnt() const { return dataCnt_; }
    void setDataCnt(long n) { dataCnt_ = n; }
    long AllDataCnt() const { return allDataCnt_; }
    void setAllDataCnt(long n);

    // The lines, columns, rates and totals of the page (read while the page
    // is formatted; the caller keeps it alive until then).
    void setPage(const StatementPage* page) { page_ = page; }

    // The values of the last page that had more characters than boxes.
    const std::vector<FieldOverflow>& overflows() const { return overflows_; }

protected:
    void reportStart() override;
    void fetchData(bool& eof) override;

private:
    // A boxed field: its text box, its boxes and the form's caption of it.
    struct Boxed {
        tvn::report::TextBox* box = nullptr;
        int boxes = 0;
        QString caption;
    };
    // The fields and labels a page fills, found by name once when the
    // design is built, so that filling a page looks nothing up.
    struct LineSlots {
        tvn::report::TextBox* svcNm = nullptr;
        const Boxed* svcCd = nullptr;
        const Boxed* pts = nullptr;
        const Boxed* times = nullptr;
        const Boxed* svcPts = nullptr;
        const Boxed* pubTimes = nullptr;
        const Boxed* pubTarg = nullptr;
        tvn::report::TextBox* comment = nullptr;
    };
    struct ColumnSlots {
        const Boxed* svcTypeCd = nullptr;
        tvn::report::TextBox* svcType = nullptr;
        // svc_days, plan_pts, wi_lm_pts, wo_lm_pts, kyufu_tani, pub_pts,
        // unit_price, ins_claim, riyou_futan, pub_claim, pub_share
        std::array<const Boxed*, 11> values {};
    };
    struct DateSlots {
        std::array<const Boxed*, 3> parts {}; // year, month, day
        tvn::report::Label* era = nullptr;
    };
    struct Slots {
        const Boxed* pubFNo = nullptr;
        const Boxed* pubJNo = nullptr;
        tvn::report::Label* ymEra = nullptr;
        const Boxed* ym01 = nullptr;
        const Boxed* ym02 = nullptr;
        const Boxed* insrNo = nullptr;
        const Boxed* insdNo = nullptr;
        std::array<const Boxed*, 3> birthday {};
        DateSlots termStart, termEnd, startDate, stopDate;
        const Boxed* pvdNo = nullptr;
        std::array<tvn::report::TextBox*, 7> zip {};
        const Boxed* plannerNo = nullptr;
        std::array<tvn::report::Label*, 10> stopReasons {}; // by the reason's digit
        std::array<LineSlots, 10> lines;
        std::array<ColumnSlots, 4> columns;
        const Boxed* insRate = nullptr;
        const Boxed* pubRate = nullptr;
        std::array<const Boxed*, 4> totals {};
        tvn::report::TextBox* allDataCnt = nullptr;
        tvn::report::TextBox* dataCnt = nullptr;
    };

    void buildHeader();
    void buildDetail();
    void formatDetail();
    void fillHeaderRow();
    void fillLines();
    void fillColumns();
    void placeMark(tvn::report::Shape* mark, double top, double left);
    tvn::report::TextBox* boxedField(tvn::report::Section* s, const QString& name, const QString& caption,
        double x, double y, int boxes, int style, double height = 270);
    tvn::report::TextBox* field(const QString& name) const;
    // The boxed field of that name; it must exist.
    const Boxed* boxed(const QString& name) const;
    void resolveSlots();
    void fillDate(const DateSlots& date, const tvn::Value& value, const tvn::Value& month);
    // Sets a boxed field: the text spread in its style; a text longer than
    // the field's boxes is noted.
    void setBoxed(const Boxed* field, const QString& text, int style = 0);
    // A number right-aligned in the field's boxes (empty when 0), spread in
    // style 0.
    void setNumber(const Boxed* field, qint64 value);
    void setNumberText(const Boxed* field, const QString& text);

    long kind_ = 0;
    long dataCnt_ = 1;
    long allDataCnt_ = 1;
    const StatementPage* page_ = nullptr;
    std::vector<FieldOverflow> overflows_;
    QHash<QString, tvn::report::TextBox*> fields_;
    std::map<QString, Boxed> boxed_; // every boxed field by name (nodes stay put)
    Slots slots_;

    tvn::report::Shape* markBirthEra_ = nullptr;
    tvn::report::Shape* markSex_ = nullptr;
    tvn::report::Shape* markNursStat_ = nullptr;
    tvn::report::Shape* markPlanner_ = nullptr;
    tvn::report::Shape* markStopReason_ = nullptr;
};

} // namespace tvn::claimout
