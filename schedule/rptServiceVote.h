#pragma once

#include "common/acrA4_Base_Yoko.h"
#include "db/DbSession.h"
#include "platform/dao/Dao.h"
#include "schedule/SvcUseVoucher.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace tvn::schedule {

// The usage voucher (サービス利用票（兼居宅サービス計画）, kind "U") and the
// provision voucher (サービス提供票, kind "P") of one stored voucher: A4
// landscape, a header with the insured's identity, care level, benefit
// limit and the day-of-month heading, then one row of two lines (予定 over
// 実績) per service line, 14 rows a page, 31 day columns and the totals.
// Below the rows of a page the table goes on as an empty ruled grid in the
// pitch of the rows.
class rptServiceVote : public tvn::acrA4_Base_Yoko {
public:
    // Layout in twips.
    static constexpr double kTopMargin = 850.5;
    static constexpr double kLeftMargin = 1134;
    static constexpr double kHeaderHeight = 3300;
    static constexpr double kRowHeight = 510; // two lines of 255
    static constexpr double kFooterHeight = 600;
    static constexpr int kRowsPerPage = 14;
    static constexpr double kDayLeft = 4366;
    static constexpr double kDayWidth = 317;
    static constexpr double kWidth = 14550;

    rptServiceVote();

    // Prepares the design for one voucher, read on db (the connection of
    // the caller's session): kind "U" or "P", copy marks the usage voucher's
    // copy （控）. False when the voucher's header cannot be read, with the
    // message for its box (title "メッセージ") added to faults; the design
    // then prints nothing.
    bool PRsvcExec(
        dao::Database& db, qint32 generalID, const QString& typSw, bool hikaeSw, db::DbFaults& faults);

    // The x of the vertical rule linT<n> (0 to 36) of a row.
    static double ruleX(int n);

protected:
    void reportStart() override;
    void fetchData(bool& eof) override;
    void pageEnd() override;

private:
    void buildHeader();
    void buildDetail();
    void ClearVoteHeader();
    void placeAuthorizedCircles();
    void FillVoteHeader();
    void FillVoteLimit();
    void SetVoteWeekdays();
    void fillRow(const SvcUseLine& line);
    tvn::report::TextBox* box(const QString& name) const;
    void indexBoxes();

    qint32 id_ = 0;
    QString kind_ = QStringLiteral("P");
    bool copy_ = false;
    QDate month_;
    SvcUseVoucher voucher_;
    std::size_t next_ = 0;
    int rowsOnPage_ = 0;
    tvn::report::LineStyle dividerStyle_ = tvn::report::LineStyle::Dash;
    // The text boxes by lower-case name, found once when the design is
    // built (box() answers from it), and the day rules that take the
    // divider style of the settings: what every voucher and row of a run
    // fills, without looking through the controls by name each time.
    QHash<QString, tvn::report::TextBox*> boxes_;
    std::vector<tvn::report::Line*> dividers_;

    tvn::report::Label* lblTitle = nullptr;
    tvn::report::Label* lblTItle2 = nullptr;
    tvn::report::Label* lblAuthorized = nullptr;
    tvn::report::Shape* shpAuthorized1 = nullptr;
    tvn::report::Shape* shpAuthorized2 = nullptr;
    std::array<tvn::report::TextBox*, 31> txtWeek {};
    std::array<tvn::report::Shape*, 31> shpWeek {};
    std::array<tvn::report::TextBox*, 31> txtPl {};
    std::array<tvn::report::TextBox*, 31> txtRs {};
};

} // namespace tvn::schedule
