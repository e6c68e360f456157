#pragma once

#include "common/acrA4_Base_Yoko.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "schedule/SvcUseVoucher.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace tvn::schedule {

// What the voucher print hands the annex: the voucher, the kind ("U" the
// user's voucher 利用票, "P" the providers' voucher 提供票), the month caption
// (" (令和2年4月分)") and the schedule's temporary flag.
struct SvcBetuPrint {
    qint32 svcUseId = 0;
    QString rpType;
    QString ymCaption;
    QString tempFlg;
};

// One group of annex pages: the group's code (the provider number of a
// providers' voucher, empty for the user's), its pages and extra pages.
struct SvcBetuPageGroup {
    QString groupCd;
    int pages = 0;
    int extraPages = 0;
    friend bool operator==(const SvcBetuPageGroup&, const SvcBetuPageGroup&) = default;
};

// The band laid over the lower part of every annex page: the kind-limit
// table (printed empty), the short-stay day counts and two boxes of burden
// and meal-cost lines.
class rptSvcBetuSyurui : public tvn::acrA4_Base_Yoko {
public:
    rptSvcBetuSyurui();

    // Index 0 the left box, 1 the right one; other indexes do nothing.
    void VelboShokuji(int index, const QString& text);
    void VelboShokujiFontSize(double size);
    // The voucher header's short-stay days (past and of this voucher).
    void setShortStayDays(const tvn::Value& past, const tvn::Value& total);

protected:
    void reportStart() override;

private:
    tvn::report::TextBox* shokuji_[2] {};
    tvn::Value past_;
    tvn::Value total_;
};

// The annex (別表) of a voucher: one line per annex line, the provider
// groups of a providers' voucher each from a new page, the group's totals
// and the benefit limit in every page footer, the empty part of the table
// ruled, and the band (rptSvcBetuSyurui) laid over every page.
class rptSvcBetu : public tvn::acrA4_Base_Yoko {
public:
    static constexpr double kTopMargin = 851;
    static constexpr double kLeftMargin = 851;
    static constexpr double kBottomMargin = 3076;
    static constexpr double kHeaderHeight = 1065;
    static constexpr double kLineHeight = 354;
    static constexpr double kFooterHeight = 420;
    static constexpr double kPageHeight = 11906;
    static constexpr double kBodyHeight
        = kPageHeight - kTopMargin - kBottomMargin - kHeaderHeight - kFooterHeight; // 6494

    // db: the connection of the caller's session, whose print copies
    // (CreateSvcUseWork) and voucher print; it stays open while the report
    // runs.
    rptSvcBetu(dao::Database& db, SvcBetuPrint print);

    // The groups of the last run, in page order.
    const std::vector<SvcBetuPageGroup>& pageGroups() const { return groups_; }
    // The burden and meal lines of the last run (text 0 the left box, 1 the
    // right box); empty when there were none or the voucher is a providers'.
    const std::array<QString, 2>& mealTexts() const { return meal_; }

    // Helpers of the meal lines: value and blanks cut to n Shift-JIS bytes;
    // an amount with thousands separators right-aligned in n characters
    // (cut on the left when longer).
    static QString PadToBytes(const QString& value, int n);
    static QString FormatAmount(tvn::Currency value, int n);

protected:
    void reportStart() override;
    void pageStart() override;
    void pageEnd() override;
    void reportEnd() override;

private:
    void buildLayout();
    QString title(bool providers) const;
    void sumGroup(const QString& groupCd);
    bool BuildMealLines();
    void AddMealLine(const QString& line);

    dao::Database& db_;
    SvcBetuPrint print_;
    std::vector<StoredRow> lines_;
    StoredRow header_;
    QHash<QString, QString> typeNames_;
    qint64 limit_ = 0;
    std::array<qint64, 9> sums_ {};
    std::vector<SvcBetuPageGroup> groups_;
    int pageCounter_ = 0;
    int linesOnPage_ = 0;
    double usedHeight_ = 0;
    QString currentType_;
    QHash<QString, qint64> days_;
    QHash<QString, tvn::Currency> burden_;
    std::array<QString, 2> meal_;
    int mealCount_ = 0;
};

} // namespace tvn::schedule
