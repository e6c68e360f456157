#pragma once

#include "common/acrA4_Base_Yoko.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>

namespace tvn::report {
class PageSink;
class TextBox;
class Label;
}

namespace tvn::medical {

// Kinds of the receipt print: the bill and receipt in one, the bill alone,
// the receipt alone. Any other number prints as the first.
enum MedBillPrintKind { kMedBillBoth = 0, kMedBillBill = 1, kMedBillReceipt = 2 };
// Issue-date modes: dated; no issue date; no issue date on the receipt only.
enum MedBillDateMode { kMedBillDated = 0, kMedBillNoDate = 1, kMedBillNoDateOnReceipt = 2 };

// The title of a kind of print.
QString MedBillPrintTitle(int kind);
// Whether a kind of print in a date mode leaves the issue date blank.
bool MedBillIssueDateBlank(int kind, int dateMode);
// The patient's name as printed: " 様" appended unless it is there.
QString MedBillNameWithSama(const QString& name);
// The page text of a receipt: "2枚中 1枚目".
QString MedBillPageText(int pageCount, int pageNo);
// Pages a receipt needs: (highest line number - 1) \ 10 + 1, 1 without lines.
int MedBillPageCount(int highestLineNo);

// The page design of the patients' receipts for medical home nursing, A4
// landscape, one page a receipt, or more when one of its two line lists
// holds more than ten lines (lines 11 to 20 on the second page, and so on;
// the totals only on the first). Unbound: the receipts are given by id and
// read, with their office, through the connection given. The service days
// are drawn as a calendar with the marks around each day's number.
class rptMedBillForPat : public tvn::acrA4_Base_Yoko {
public:
    // Layout in twips from the page's top left margin.
    static constexpr double kMargin = 600;
    static constexpr double kDetailHeight = 10600;
    static constexpr double kDayLeft = 8700; // lblDay: the box of day 1
    static constexpr double kDayTop = 1650;
    static constexpr double kDayStepX = 891;
    static constexpr double kDayStepY = 600;

    rptMedBillForPat(dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode);
    ~rptMedBillForPat() override;

    // Pages laid out for receipts (0 when no receipt was found).
    int printedCount() const { return printed_; }
    // Why the run failed; "" otherwise.
    const QString& fault() const { return fault_; }

protected:
    void reportStart() override;
    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void reportEnd() override;
    void error(int number, const QString& description, bool& cancelDisplay) override;

private:
    struct Line {
        QString name, tanka, suuryou, kingaku, zei, shouhizei;
    };
    struct Receipt {
        QHash<QString, Value> row; // the header's columns and its office's
        QList<std::pair<int, bool>> lineKeys; // line_no, hokengai in print order
        QList<Line> lines;
        int pageCount = 1;
    };

    void buildDetail();
    void formatDetail();
    void drawCalendar();
    bool loadReceipt(qint32 mbid);
    void readStation();
    void setText(const QString& name, const QString& text);

    dao::Database& db_;
    QList<qint32> mbids_;
    int kind_ = 0;
    int dateMode_ = 0;
    QString fault_;
    int printed_ = 0;
    int next_ = 0; // the next receipt of mbids_
    int pageIndex_ = 0; // page of the current receipt, from 0
    Receipt receipt_;
    QString stationBlock_;
    QString stationManager_;

    QHash<QString, tvn::report::TextBox*> fields_;
    QHash<QString, tvn::report::Label*> labels_;
};

// Lays the receipts out (in the order of the ids) into the sink. Answers the
// pages handed on, or -1 when the run failed (fault says why).
int RunMedBillReports(dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode,
    tvn::report::PageSink& sink, QString* fault = nullptr);
// The same appended to the pages of a container.
int RunMedBillReports(dao::Database& db, const QList<qint32>& mbids, int kind, int dateMode,
    tvn::acrA4_Base& container, QString* fault = nullptr);

} // namespace tvn::medical
