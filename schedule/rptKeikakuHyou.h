#pragma once

#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "schedule/WeeklyPlanSheet.h"

#include <QString>

namespace tvn::schedule {

// The weekly plan sheet "週間サービス計画表" (form "第３表", A4 landscape), one
// page per row of r_wsp_header: the weekly items of r_wsp_week drawn as time
// bars in a chart of the days (月 .. 日, 主な日常生活上の活動) by the hours from
// 4:00 to 4:00 of the next morning, and below it the services of
// r_wsp_notweek that are not tied to weekdays.
class rptKeikakuHyou : public acrA4_Base_Yoko {
public:
    // db: the connection of the caller's session, whose work tables print;
    // it stays open while the report runs.
    explicit rptKeikakuHyou(dao::Database& db);

    // The page set-up: landscape A4, margins top 720, left 1440, right 960,
    // bottom 0, and the data source. Always true.
    bool PR02Exec();

    // Heights and positions of the design, in twips of its sections.
    static constexpr double kHeaderHeight = 900; // GroupHeader1
    static constexpr double kHeadRow = 330; // column heads above linTop
    static constexpr double kAxisHeight = 8504; // linTop to linEnd: the 24 hours
    static constexpr double kLin1X = 900; // left of the first column; the time labels stand left of it
    static constexpr double kDayWidth = 1488;
    static constexpr double kActivityWidth = 2480;
    static constexpr double kLeftMargin = 1440;
    static constexpr double kTopMargin = 720;

    // The chart in page twips, from the design's lines lin1 .. lin9, linTop
    // and linEnd.
    WeekSheetChart chart() const;

    // The work tables the run could not read, in the order met (each its
    // message in a plain box titled "メッセージ"): the page goes on without
    // them, and the screen shows these after the run.
    const db::DbFaults& faults() const { return faults_; }

protected:
    // Errors other than a missing printer driver end the run without the
    // engine's box: PrintWeeklyPlanSheet tells the user.
    void error(int number, const QString& description, bool& cancelDisplay) override;
    void reportStart() override;
    void reportEnd() override;

private:
    void formatDetail();
    void drawWeekItems();
    void fillOtherServices();
    QList<tvn::Value> planIdParam();

    dao::Database& db_;
    db::DbFaults faults_;
    tvn::report::TextBox* txtID_ = nullptr;
    tvn::report::TextBox* txtIn1_ = nullptr;
};

} // namespace tvn::schedule
