/*
 * Prints the weekly service plan as a landscape A4 sheet with a 24-hour chart of the seven
 * weekdays and a box for services outside the weekly pattern. The constructor places the fixed
 * lines and labels; the header records come from r_wsp_header, and for each detail section
 * formatDetail reads the plan's entries with two further queries. Weekly entries are drawn
 * straight onto the canvas, using positions that chart() takes from the placed lines. A failed
 * query is collected in faults_ and does not stop the report.
 */
#include "schedule/rptKeikakuHyou.h"

#include "common/ReportHelpersPrint.h"
#include "platform/report/RecordSourceDao.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"

namespace tvn::schedule {

using namespace tvn::report;

namespace {
// From top to bottom the detail section holds the row of day names, the 24-hour axis, a gap of 100
// and then the box.
constexpr double kBoxTop = rptKeikakuHyou::kHeadRow + rptKeikakuHyou::kAxisHeight + 100;
constexpr double kBoxHeight = 900;
constexpr double kTimeLabelLeft = 380; // the times of day stand left of it, the hour labels right
constexpr double kChartRight
    = rptKeikakuHyou::kLin1X + 7 * rptKeikakuHyou::kDayWidth + rptKeikakuHyou::kActivityWidth;

Font sheetFont(double size, bool bold = false)
{
    Font f { QStringLiteral("ＭＳ Ｐゴシック"), size };
    f.bold = bold;
    return f;
}

// The axis starts at 4:00, so the argument is hours after 4:00 and not the time of day. 12:00 is
// passed as 8 and lies a third of the way down.
double hourY(double hoursFromStart)
{
    return rptKeikakuHyou::kHeadRow + rptKeikakuHyou::kAxisHeight / 24 * hoursFromStart;
}

Label* centred(Section* s, const QString& name, const QString& text, const QRectF& rect, const Font& font)
{
    Label* l = s->addLabel(name, text, rect, font);
    l->alignment = Qt::AlignHCenter;
    l->verticalAlignment = VAlign::Middle;
    return l;
}

// Logs the technical cause and returns a fault with the text for the user. Nothing is displayed
// here; the callers append the fault to faults_.
db::DbFault accessError(const char16_t* text, const std::exception& e)
{
    qCWarning(lcSchedule) << "weekly plan sheet:" << e.what();
    return { 0, QString::fromUtf16(text), win::vbOKOnly, QStringLiteral("メッセージ") };
}
} // namespace

rptKeikakuHyou::rptKeikakuHyou(dao::Database& db)
    : db_(db)
{
    documentName = QStringLiteral("週間サービス計画表");

    // Grouping by svc_plan_id gives each plan its own header.
    Section* gh
        = addGroupHeader(QStringLiteral("GroupHeader1"), QStringLiteral("svc_plan_id"), kHeaderHeight);
    gh->addLabel(QStringLiteral("Label46"), QStringLiteral("第３表"), { 0, 0, 1200, 300 }, sheetFont(10));
    centred(gh, QStringLiteral("Label42"), QStringLiteral("週間サービス計画表"), { 0, 0, kChartRight, 420 },
        sheetFont(16, true));
    const double line = 500;
    gh->addLabel(
        QStringLiteral("Label43"), QStringLiteral("利用者名"), { 0, line, 1000, 300 }, sheetFont(11));
    gh->addTextBox(
        QStringLiteral("Field6"), QStringLiteral("pat_nm"), { 1000, line, 2800, 300 }, sheetFont(11));
    gh->addLabel(QStringLiteral("Label44"), QStringLiteral("殿"), { 3800, line, 300, 300 }, sheetFont(11));
    gh->addLine(QStringLiteral("Line106"), 1000, line + 310, 4100, line + 310);
    gh->addLabel(
        QStringLiteral("Label45"), QStringLiteral("ＩＤ："), { 4250, line, 850, 300 }, sheetFont(11));
    gh->addTextBox(
        QStringLiteral("Field7"), QStringLiteral("pat_cd"), { 5100, line, 2000, 300 }, sheetFont(11));
    TextBox* ym = gh->addTextBox(
        QStringLiteral("Field5"), QStringLiteral("YM"), { 7400, line, 2600, 300 }, sheetFont(11));
    ym->outputFormat = QStringLiteral("ggg ee年mm月");
    TextBox* letter = gh->addTextBox(QStringLiteral("Field8"), QStringLiteral("temp_flg"),
        { kChartRight - 600, line, 600, 300 }, sheetFont(11, true));
    letter->alignment = Qt::AlignRight;
    // Invisible on paper, but its data field names the column from which planIdParam takes the key
    // for both detail queries.
    txtID_
        = gh->addTextBox(QStringLiteral("txtID"), QStringLiteral("svc_plan_id"), { 10400, line, 400, 300 });
    txtID_->visible = false;

    // The height is fixed, as the bars are worked out from the positions of the lines.
    Section* d = addDetail(kBoxTop + kBoxHeight + 60);
    d->canGrow = false;
    const char16_t* days[] = { u"月", u"火", u"水", u"木", u"金", u"土", u"日" };
    for (int i = 0; i < 7; ++i)
        centred(d, QStringLiteral("Label%1").arg(i + 1), QString::fromUtf16(days[i]),
            { kLin1X + i * kDayWidth, 0, kDayWidth, kHeadRow }, sheetFont(10));
    centred(d, QStringLiteral("Label8"), QStringLiteral("主な日常生活上の活動"),
        { kLin1X + 7 * kDayWidth, 0, kActivityWidth, kHeadRow }, sheetFont(10));
    for (int n = 1; n <= 9; ++n) {
        const double x = n <= 8 ? kLin1X + (n - 1) * kDayWidth : kChartRight;
        const bool outer = n == 1 || n == 9;
        d->addLine(QStringLiteral("lin%1").arg(n), x, 0, x, kHeadRow + kAxisHeight, outer ? 2 : 1);
    }
    d->addLine(QStringLiteral("linHead"), 0, 0, kChartRight, 0, 2);
    d->addLine(QStringLiteral("linTop"), 0, kHeadRow, kChartRight, kHeadRow, 2);
    d->addLine(QStringLiteral("linEnd"), 0, kHeadRow + kAxisHeight, kChartRight, kHeadRow + kAxisHeight, 2);
    d->addLine(QStringLiteral("linLeft"), 0, 0, 0, kHeadRow + kAxisHeight, 2);
    // Hour lines: dotted every hour, solid at the borders of the times of day.
    const int borders[] = { 2, 4, 8, 14, 18 }; // 6:00, 8:00, 12:00, 18:00, 22:00
    // The lines leave the time labels between the times of day and lin1 free.
    for (int h = 1; h < 24; ++h) {
        const bool border = std::find(std::begin(borders), std::end(borders), h) != std::end(borders);
        Line* l = d->addLine(QStringLiteral("linHour%1").arg(h), kLin1X, hourY(h), kChartRight, hourY(h));
        l->style = border ? LineStyle::Solid : LineStyle::Dot;
        // A second, short piece continues the border through the column with the names of the
        // times of day.
        if (border)
            d->addLine(QStringLiteral("linDayTime%1").arg(h), 0, hourY(h), kTimeLabelLeft, hourY(h));
    }
    for (int k = 0; k <= 12; ++k) {
        // Taking 1 off before the modulo and adding it afterwards makes midnight 24 and not 0: k =
        // 10 gives 23 % 24 + 1 = 24, and k = 11 gives 25 % 24 + 1 = 2.
        const int hour = (4 + 2 * k - 1) % 24 + 1; // 4, 6, .. 24, 2, 4
        // Labels are 220 high and centred on their hour line by the 110. The first hangs below the
        // top line and the last stands above the bottom line, so neither leaves the axis.
        const double y = k == 0 ? hourY(0) : k == 12 ? hourY(24) - 220 : hourY(2 * k) - 110;
        Label* l = d->addLabel(QStringLiteral("Label%1").arg(11 + k), QStringLiteral("%1:00").arg(hour),
            { kTimeLabelLeft, y, kLin1X - kTimeLabelLeft - 20, 220 }, sheetFont(8));
        l->alignment = Qt::AlignRight;
    }
    struct Period {
        const char16_t* name;
        double from, to; // hours from 4:00
    };
    // The periods join without gaps from 0 to 24. 深夜 appears twice because the axis begins at
    // 4:00, in the middle of it.
    const Period periods[] = { { u"深夜", 0, 2 }, { u"早朝", 2, 4 }, { u"午前", 4, 8 }, { u"午後", 8, 14 },
        { u"夜間", 14, 18 }, { u"深夜", 18, 24 } };
    int label = 25;
    for (const Period& p : periods) {
        const double mid = (hourY(p.from) + hourY(p.to)) / 2;
        const QString name = QString::fromUtf16(p.name);
        // Each name has two characters, set one above the other around the middle of the period.
        // The six names use the labels Label25 to Label36.
        for (int c = 0; c < 2; ++c)
            centred(d, QStringLiteral("Label%1").arg(label++), name.mid(c, 1),
                { 40, mid - 230 + c * 230, 300, 230 }, sheetFont(9));
    }
    d->addShape(QStringLiteral("shpBox"), ShapeKind::Rectangle, { 0, kBoxTop, kChartRight, kBoxHeight });
    d->addLine(QStringLiteral("linBox"), 1300, kBoxTop, 1300, kBoxTop + kBoxHeight);
    centred(d, QStringLiteral("Label9"), QStringLiteral("週単位以外"), { 0, kBoxTop + 200, 1300, 250 },
        sheetFont(9));
    centred(d, QStringLiteral("Label10"), QStringLiteral("のサービス"), { 0, kBoxTop + 450, 1300, 250 },
        sheetFont(9));
    txtIn1_ = d->addTextBox(QStringLiteral("txtIn1"), {},
        { 1400, kBoxTop + 60, kChartRight - 1500, kBoxHeight - 120 }, sheetFont(9));
    // Runs for every detail section, when the current record already tells which plan is being
    // printed.
    d->onFormat = [this] { formatDetail(); };

    PR02Exec();
}

bool rptKeikakuHyou::PR02Exec()
{
    printer().orientation = OrientLandscape;
    printer().paperSize = PaperA4;
    // The bars are placed from the top and left margins: chart() depends on them.
    pageSettings() = PageSettings { kLeftMargin, kTopMargin, 960, 0 };
    return true;
}

// The flag is set after the base class has run, so its choice is overridden and the report shows
// no error message of its own. A missing printer driver is not logged here.
void rptKeikakuHyou::error(int number, const QString& description, bool& cancelDisplay)
{
    acrA4_Base_Yoko::error(number, description, cancelDisplay);
    if (number != kErrNoPrinterDriver)
        qCWarning(lcSchedule) << "weekly plan sheet:" << number << description;
    cancelDisplay = true;
}

// Faults of an earlier run are dropped first. The record source only borrows the connection, so
// the database given to the constructor must outlive the run. A database error clears the source
// and is passed on as a ReportError with the same number and text.
void rptKeikakuHyou::reportStart()
{
    acrA4_Base_Yoko::reportStart();
    faults_.clear();
    try {
        setRecordSource(
            // The caller's connection, not owned by the source.
            std::make_shared<DaoRecordSource>(
                dao::DatabasePtr(dao::DatabasePtr(), &db_), QStringLiteral("SELECT * FROM r_wsp_header")));
    } catch (const dao::Error& e) {
        setRecordSource(nullptr);
        throw ReportError(e.number(), e.description());
    }
}

void rptKeikakuHyou::reportEnd()
{
    setRecordSource(nullptr);
}

// Adds the margins and the header height to positions inside the section, giving coordinates on
// the page. This holds while the detail stands directly below the group header at the top of the
// page. Column indices run from 1 to 9, like the line names.
WeekSheetChart rptKeikakuHyou::chart() const
{
    const Section* d = detail();
    const double sectionTop = kTopMargin + kHeaderHeight;
    WeekSheetChart c;
    for (int n = 1; n <= 9; ++n)
        c.columnX[std::size_t(n)] = d->find<Line>(QStringLiteral("lin%1").arg(n))->x1 + kLeftMargin;
    c.top = d->find<Line>(QStringLiteral("linTop"))->y1 + sectionTop;
    c.bottom = d->find<Line>(QStringLiteral("linEnd"))->y1 + sectionTop;
    return c;
}

// Supplies the value for the single ? in each of the two detail queries, taken from the current
// header record.
QList<tvn::Value> rptKeikakuHyou::planIdParam()
{
    return { fields().value(txtID_->dataField) };
}

void rptKeikakuHyou::formatDetail()
{
    drawWeekItems();
    fillOtherServices();
}

// All rows are read before anything is drawn, so a failure halfway leaves the chart empty and not
// half filled.
void rptKeikakuHyou::drawWeekItems()
{
    QList<WeekSheetRow> rows;
    try {
        dao::RecordsetPtr rs = db_.OpenRecordset(
            QStringLiteral(
                "SELECT day_of_week, s_time, e_time, svc_con FROM r_wsp_week WHERE svc_plan_id = ? "
                "ORDER BY ID"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, planIdParam());
        for (; !rs->Eof(); rs->MoveNext()) {
            WeekSheetRow row;
            // A day that WholeNumber does not accept becomes column 0, which is none of the
            // columns 1 to 9. Missing times are left unset, and of those present only the time of
            // day is kept.
            row.column = WholeNumber<int>(rs->value(0).toDouble()).value_or(0);
            if (const std::optional<DateTime> t = rs->value(1).toDate())
                row.start = t->time();
            if (const std::optional<DateTime> t = rs->value(2).toDate())
                row.end = t->time();
            row.text = rs->value(3).toString();
            rows << row;
        }
    } catch (const std::exception& e) {
        faults_.push_back(accessError(u"計画データ アクセクエラー。", e));
        return;
    }
    if (rows.isEmpty())
        return;

    Canvas& c = canvas();
    c.font = sheetFont(9);
    c.lineWeight = 1;
    c.lineStyle = LineStyle::Solid;
    // Without a fill the grid lines stay visible through the bars.
    c.fillColor.reset();
    for (const WeekSheetBar& b : PlaceWeekItems(rows, chart())) {
        // An entry may have no bar and still gets its text. A bar has short ticks at its top and
        // bottom edges.
        if (b.hasBar) {
            c.drawRect(b.bar.left(), b.bar.top(), b.bar.width(), b.bar.height());
            c.drawLine(b.tickLeft, b.bar.top(), b.tickRight, b.bar.top());
            c.drawLine(b.tickLeft, b.bar.bottom(), b.tickRight, b.bar.bottom());
        }
        c.drawText(b.text, b.textBox);
    }
}

void rptKeikakuHyou::fillOtherServices()
{
    // Cleared before the query, so that a failed read leaves the box empty and not with the text
    // of the plan before.
    txtIn1_->text.clear();
    QStringList lines;
    try {
        dao::RecordsetPtr rs = db_.OpenRecordset(
            QStringLiteral("SELECT svc_con FROM r_wsp_notweek WHERE svc_plan_id = ? ORDER BY ID"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, planIdParam());
        for (; !rs->Eof(); rs->MoveNext())
            lines << rs->value(0).toString();
    } catch (const std::exception& e) {
        faults_.push_back(accessError(u"週単位以外のサービス アクセクエラー。", e));
        return;
    }
    txtIn1_->text = OtherServicesText(lines);
    // A long list shrinks to fit the box rather than losing its last lines.
    txtIn1_->fontValue.size = 9;
    // The size was set back to 9 just above because the same text box serves every plan, and a
    // long list may have shrunk it for the one before.
    FitFontToWidth(*this, *txtIn1_, 9);
}

} // namespace tvn::schedule
