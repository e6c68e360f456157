/*
 * Prints a patient list, one line per queued patient, on a fixed layout in twips that the
 * constructor builds once. A run begins in reportStart, which fixes the date, the page set-up and
 * the query. fetchData then adds the looked-up values to the current row, formatDetail turns dates
 * into an age and a mark, and afterDetail draws the rule under the line. The height of the printed
 * lines gathers in used_, which pageStart resets and pageEnd reads to rule the rest of the page.
 */
#include "masters/rptInsd.h"

#include "common/DbHelpers.h"
#include "common/ReportHelpersPrint.h"
#include "masters/NursStatLookups.h"
#include "masters/PatList.h"
#include "platform/report/RecordSourceDao.h"
#include "platform/report/Units.h"
#include "platform/types/DateTime.h"

#include <algorithm>
#include <cmath>

namespace tvn::masters {

using namespace tvn::report;

namespace {
// The header's 921 is the 354 of the title plus the 567 of the column headings. The table width
// equals kRuleX[10], the right edge, so the two must change together.
constexpr double kHeaderHeight = 921;
constexpr double kLineHeight = 360;
constexpr double kFooterHeight = 360;
constexpr double kTableWidth = 15165;

Font insdFont(double size, bool bold = false)
{
    Font f { QStringLiteral("ＭＳ Ｐゴシック"), size };
    f.bold = bold;
    return f;
}
} // namespace

// The handlers set here run later, when a header or a line is formatted or printed. Box names
// matter, because Field4 and Field6 are fetched again by name below.
rptInsd::rptInsd(dao::Database& db)
    : db_(db)
{
    documentName = QStringLiteral("利用者一覧票");

    Section* ph = addPageHeader(kHeaderHeight);
    lblTitle_ = ph->addLabel(
        QStringLiteral("lblTitle"), QStringLiteral("利用者一覧表"), { 0, 0, 14669, 354 }, insdFont(16, true));
    lblTitle_->alignment = Qt::AlignHCenter;
    lblDate_ = ph->addTextBox(QStringLiteral("lblDate"), {}, { 13323, 71, 1842, 283 }, insdFont(10));
    lblDate_->outputFormat = QStringLiteral("gggee年mm月dd日");
    lblDate_->alignment = Qt::AlignRight;
    struct Head {
        const char* name;
        const char16_t* text;
        QRectF rect;
    };
    // 要介護状態 is half as high as the others because it spans two sub-headings: 992 + 993 = 1985, its
    // own width. Both start at 638, where linNursStat is drawn.
    const Head heads[] = {
        { "Label1", u"利用者ＩＤ", { 0, 354, 1630, 567 } },
        { "Label14", u"　被保険者　　　番号　　", { 1630, 354, 1134, 567 } },
        { "Label2", u"氏名", { 2764, 354, 1488, 567 } },
        { "Label3", u"性別", { 4252, 354, 425, 567 } },
        { "Label4", u"年齢", { 4677, 354, 425, 567 } },
        { "Label5", u"要介護状態", { 5102, 354, 1985, 284 } },
        { "Label10", u"区分(現在)", { 5102, 638, 992, 283 } },
        { "Label12", u"有効期限", { 6094, 638, 993, 283 } },
        { "Label7", u"住所", { 7087, 354, 2976, 567 } },
        { "Label8", u"電話番号", { 10063, 354, 1417, 567 } },
        { "Label13", u"居宅事業所名", { 11480, 354, 2551, 567 } },
        { "Label9", u"その他", { 14102, 354, 1063, 567 } },
    };
    for (const Head& h : heads) {
        Label* l = ph->addLabel(QString::fromLatin1(h.name), QString::fromUtf16(h.text), h.rect, insdFont(9));
        l->alignment = Qt::AlignHCenter;
        l->verticalAlignment = VAlign::Middle;
    }
    ph->addLine(QStringLiteral("linTop"), 0, 354, kTableWidth, 354, 2);
    ph->addLine(QStringLiteral("linHead"), 0, 921, kTableWidth, 921);
    ph->addLine(QStringLiteral("linNursStat"), 5102, 638, 7087, 638);
    // Index 10 (15165) is the right edge and index 11 (2764) lies out of left-to-right order, so
    // the outer, thicker rules are 0 and 10. The rule at index 5 (6094) starts at 638 so that it
    // does not cut through the 要介護状態 heading.
    for (int i = 0; i < 12; ++i) {
        const double x = kRuleX[i];
        const double weight = (i == 0 || i == 10) ? 2 : 1;
        ph->addLine(QStringLiteral("linV%1").arg(i + 1), x, i == 5 ? 638 : 354, x, 921, weight);
    }

    Section* d = addDetail(kLineHeight);
    struct Cell {
        const char* name;
        const char* field;
        double left;
        double width;
        Qt::Alignment alignment;
    };
    const Cell cells[] = {
        { "Field1", "pat_cd", 71, 1559, Qt::AlignLeft },
        { "Field2", "pat_nm", 2835, 1417, Qt::AlignLeft },
        { "Field3", "df_pat_sex", 4252, 425, Qt::AlignHCenter },
        { "Field4", "pat_birthday", 3614, 425, Qt::AlignLeft },
        { "Field5", "df_nurs_stat", 5102, 992, Qt::AlignHCenter },
        { "Field6", "valid_thru", 6094, 993, Qt::AlignHCenter },
        { "Field7", "pat_address", 7157, 2835, Qt::AlignLeft },
        { "Field8", "pat_tel", 10134, 1346, Qt::AlignLeft },
        { "Field9", "planner_nm", 11551, 2480, Qt::AlignLeft },
    };
    // These boxes can grow with their text, so they are gathered in grow_ for afterDetail to
    // measure. Field10 and the two labels stay out and do not count towards the line height.
    for (const Cell& c : cells) {
        TextBox* t = d->addTextBox(QString::fromLatin1(c.name), QString::fromLatin1(c.field),
            { c.left, 71, c.width, 283 }, insdFont(9));
        t->alignment = c.alignment;
        t->canGrow = true;
        grow_ << t;
    }
    // Field4 is a hidden carrier: formatDetail reads the birthday from it to work out the age that
    // lblAge_ shows.
    field4_ = d->find<TextBox>(QStringLiteral("Field4"));
    field4_->outputFormat = QStringLiteral("gggee年mm月dd日");
    field4_->visible = false;
    field6_ = d->find<TextBox>(QStringLiteral("Field6"));
    field6_->outputFormat = QStringLiteral("gee/mm/dd");
    TextBox* insdNo = d->addTextBox(
        QStringLiteral("Field10"), QStringLiteral("insd_no"), { 1701, 71, 1063, 212 }, insdFont(7));
    insdNo->wordWrap = false;
    lblAge_ = d->addLabel(QStringLiteral("lblAge"), {}, { 4677, 71, 425, 283 }, insdFont(9));
    lblAge_->alignment = Qt::AlignHCenter;
    lblHosi_ = d->addLabel(QStringLiteral("lblHosi"), {}, { 14173, 71, 355, 283 }, insdFont(9));
    lblHosi_->alignment = Qt::AlignHCenter;
    d->onFormat = [this] { formatDetail(); };
    d->onAfterPrint = [this] { afterDetail(); };

    Section* pf = addPageFooter(kFooterHeight);
    pf->addLine(QStringLiteral("linFoot"), 0, 0, kTableWidth, 0, 2);
    // today_ is read when the header is formatted and not here, because reportStart sets it only
    // when a run begins. The title given at build time is replaced at the same moment.
    ph->onFormat = [this] {
        lblTitle_->text = QStringLiteral("利用者一覧");
        lblDate_->setValue(DateTime::fromDate(today_));
    };
}

rptInsd::~rptInsd() = default;

// A missing printer driver only leaves a mark for reportStart to act on. Any other error is kept
// in failure_. Both cancel the display of the error.
void rptInsd::error(int number, const QString& description, bool& cancelDisplay)
{
    if (number == kErrNoPrinterDriver) {
        printerErrorMark_ = QStringLiteral("ドライバーがないよ");
    } else {
        printerErrorMark_.clear();
        failure_ = description;
    }
    cancelDisplay = true;
}

void rptInsd::reportStart()
{
    failure_.clear();
    // Taken once per run, so that the printed date, the ages, the care levels and the end marks
    // agree even if the run passes midnight.
    today_ = Clock::now().date();
    AdjustReportFontSize(*this);
    // The mark set by error() is used up here, so a later run asks for the printer's A4 again
    // unless the error is reported anew.
    if (!printerErrorMark_.isEmpty()) {
        // No printer driver: lay the pages out on A4 landscape all the same.
        printer().deviceName.clear();
        printer().orientation = OrientLandscape;
        printer().paperSize = PaperUser;
        printer().paperWidth = kA4Height;
        printer().paperHeight = kA4Width;
        printerErrorMark_.clear();
    } else {
        printer().orientation = OrientLandscape;
        printer().paperSize = PaperA4;
    }
    pageSettings() = PageSettings { 720, 1440, 660, 720 };

    // The inner join prints only queued patients, and a patient queued twice gets two lines. If
    // the query fails, no source stays attached and the error goes on as a ReportError.
    try {
        // The caller's connection, not owned by the source.
        setRecordSource(std::make_shared<DaoRecordSource>(dao::DatabasePtr(dao::DatabasePtr(), &db_),
            QStringLiteral("SELECT m_insd.* FROM m_insd INNER JOIN w_print_queue ON "
                           "m_insd.pat_id=w_print_queue.pat_id")));
    } catch (const dao::Error& e) {
        setRecordSource(nullptr);
        throw ReportError(e.number(), e.description());
    }
}

void rptInsd::dataInitialize()
{
    // These fields are not columns of the query, so they must exist before fetchData sets them.
    // df_pat_sex and df_nurs_stat feed Field3 and Field5; no box of the layout is bound to the
    // other three.
    for (const char* f : { "df_pat_sex", "df_nurs_stat", "ns", "vf", "vt" })
        fields().add(QString::fromLatin1(f));
}

void rptInsd::fetchData(bool& eof)
{
    // Past the last row there is no patient to look up.
    if (eof)
        return;
    CurrentCareLevel level;
    try {
        level = CurrentCareLevelOf(db_, qint32(fields().value(QStringLiteral("pat_id")).toInt()), today_);
    } catch (const dao::Error& e) {
        throw ReportError(e.number(), e.description());
    }
    fields().setValue(QStringLiteral("ns"), level.nursStat);
    fields().setValue(QStringLiteral("vf"), level.validFrom);
    fields().setValue(QStringLiteral("vt"), level.validThru);
    fields().setValue(QStringLiteral("df_pat_sex"), PatSexName(fields().value(QStringLiteral("pat_sex"))));
    fields().setValue(QStringLiteral("df_nurs_stat"), NursStatCodeToName(level.nursStat));
    // The printed validity is the end of that care-level row, not the
    // patient row's own column.
    fields().setValue(QStringLiteral("valid_thru"), level.validThru);
}

void rptInsd::formatDetail()
{
    // Without an age the label is set to empty text; otherwise it would still show the age of the
    // line before. The mark uses valid_thru as fetchData has replaced it.
    const std::optional<int> age = AgeOn(DbValueToDate(field4_->value), today_);
    lblAge_->text = age ? QString::number(*age) : QString();
    lblHosi_->text = CareLevelEndMark(DbValueToDate(fields().value(QStringLiteral("valid_thru"))), today_);
}

void rptInsd::afterDetail()
{
    double tallest = 0;
    // The tallest box decides the line. A box printed at its design height of 283 gives 283 + 77 =
    // 360, exactly kLineHeight, the pitch pageEnd uses.
    for (const TextBox* t : grow_)
        tallest = std::max(tallest, t->printedHeight());
    used_ += tallest + 77;
    // The rule under the line, in the pitch the empty part is ruled in.
    const double left = pageSettings().leftMargin;
    const double y = pageSettings().topMargin + kHeaderHeight + used_;
    canvas().lineWeight = 1;
    canvas().lineStyle = LineStyle::Solid;
    canvas().drawLine(left + kRuleX[0], y, left + kRuleX[10], y);
}

void rptInsd::pageStart()
{
    used_ = 0;
}

void rptInsd::pageEnd()
{
    const PageSettings& m = pageSettings();
    const double available = kPageHeight - m.topMargin - m.bottomMargin - kHeaderHeight - kFooterHeight;
    const double free = available - used_;
    Canvas& c = canvas();
    c.lineStyle = LineStyle::Solid;
    // Only whole pitches are ruled, and a page that is full or over gets none. With 1000 twips
    // free, n is 2 and 280 are left over.
    const int n = free > 0 ? int(std::floor(free / kLineHeight)) : 0;
    c.lineWeight = n == 1 ? 2 : 1;
    // Starts at the lower end of the body less the remainder and works upwards. In the example the
    // rules lie 280 and 640 above that end, so the upper one is 360 below the last printed rule.
    // kLineHeight is subtracted here for the footer, which has the same height.
    double y = kPageHeight - m.bottomMargin - kLineHeight - std::fmod(free, kLineHeight);
    for (int i = 0; i < n; ++i, y -= kLineHeight)
        c.drawLine(kRuleX[0] + m.leftMargin, y, kRuleX[10] + m.leftMargin, y);
    // The vertical rules run through printed and empty lines alike, at the heading's positions and
    // weights.
    for (int i = 0; i < 12; ++i) {
        c.lineWeight = (i == 0 || i == 10) ? 2 : 1;
        const double x = kRuleX[i] + m.leftMargin;
        c.drawLine(x, m.topMargin + kHeaderHeight, x, m.topMargin + kHeaderHeight + available);
    }
}

void rptInsd::reportEnd()
{
    setRecordSource(nullptr);
}

} // namespace tvn::masters
