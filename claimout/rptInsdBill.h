#pragma once

#include "claimout/InsdBill.h"
#include "common/acrA4_Base.h"
#include "db/DbSession.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tvn::report {
class PageSink;
}

namespace tvn::claimout {

// The page design of the patients' bills and receipts (介護保険サービス利用
// 請求書 / 領収書), A4 portrait. Unbound: one fetch a page. It reads the
// print queue, and for each queued patient the month's claim data and the
// bill editor's lines, through a read-only connection of its own. A patient
// whose lists need more pages prints them marked "1/2", "2/2"; totals and
// subtotals print on the patient's first page when the options ask for
// them. In bill-and-receipt runs every page prints as a bill and then at
// once as a receipt, so the pages alternate.
class rptInsdBill : public tvn::acrA4_Base {
public:
    // Layout in twips (from the page's left margin and the detail's top).
    static constexpr double kLeftMargin = 1440;
    static constexpr double kTopMargin = 1080;
    static constexpr double kWidth = 9700;
    static constexpr double kDetailHeight = 15300;
    static constexpr double kRowHeight = 305;
    static constexpr double kTableTop = 3300;

    // today: the era of blank date lines.
    rptInsdBill(const InsdBillOptions& options, const QDate& today);
    ~rptInsdBill() override;

    // Pages printed in the run (InsdBillPrintedCount).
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
    // One page's contents, printed once, or twice in bill-and-receipt runs.
    struct PageData {
        InsdBillQueueRow queue;
        std::array<QString, 21> sname;
        std::array<QString, 21> riyou;
        std::array<QString, 10> tanisuu;
        std::array<QString, 10> kaisuu;
        std::array<std::optional<Currency>, 4> syoukei;
        std::optional<Currency> goukei, shouhizei, iryouhikoujo;
        QString kyotakujigyousho;
        int pageNo = 1;
        int pageCount = 1;
    };

    // The controls a page fills, found by name once when the design is
    // built, so that laying out a page looks nothing up and builds no names.
    struct Slots {
        tvn::report::TextBox* name = nullptr; // txtName11
        tvn::report::TextBox* nengetu11 = nullptr;
        tvn::report::TextBox* nengetu12 = nullptr;
        std::array<tvn::report::TextBox*, 4> pvd {}; // txtPvd11..14
        std::array<tvn::report::TextBox*, 5> ginkou {}; // fldGinkou1..5
        // The list rows, design rows 1..21 (units and counts rows 1..10).
        std::array<tvn::report::TextBox*, 21> sname {};
        std::array<tvn::report::TextBox*, 21> riyou {};
        std::array<tvn::report::TextBox*, 10> tanisuu {};
        std::array<tvn::report::TextBox*, 10> kaisuu {};
        std::array<tvn::report::TextBox*, 5> ryoushuu {}; // fldRyoushuu1..5
        std::array<tvn::report::Label*, 5> ryoushuuLabels {}; // lblRyoushuu1..5
        tvn::report::TextBox* pageNo = nullptr;
        tvn::report::TextBox* gouKei11 = nullptr;
        tvn::report::TextBox* gouKei12 = nullptr;
        tvn::report::TextBox* shouhizei11 = nullptr;
        std::array<tvn::report::TextBox*, 4> syouKei {}; // txtSyouKei11..14
        tvn::report::Label* printDate = nullptr;
        tvn::report::Label* nengetu1 = nullptr;
        tvn::report::Label* title = nullptr;
        tvn::report::Label* kei = nullptr;
        tvn::report::Label* ginkouCaption = nullptr; // lblGinkou1
        tvn::report::Shape* ginkouBox = nullptr; // shpGinkou
    };

    void buildDetail();
    void resolveSlots();
    void formatDetail();
    void applyMode(bool receipt);
    void clearTexts();
    // The next page of the queue's patients; false at the end.
    bool nextPage();
    tvn::report::TextBox* field(const QString& name) const;
    tvn::report::Label* labelNamed(const QString& name) const;

    InsdBillOptions options_;
    QDate today_;
    QString fault_;
    int printed_ = 0;

    std::optional<db::DbSession> session_; // read-only, from the data's start to the report's end
    std::optional<InsdBillReader> reader_; // on session_, for the run
    QList<InsdBillQueueRow> queue_;
    int queuePos_ = 0;
    InsdBillPatient patient_;
    InsdBillQueueRow patientRow_;
    int patientPages_ = 0;
    int pageIndex_ = 0; // page of the current patient; 0 when the next is due
    PageData page_;
    bool receiptMode_ = false;
    bool receiptDue_ = false; // the receipt of the page just printed as a bill
    // The date lines of the run: they depend on the options and today only.
    QString billDateText_;
    QString receiptDateText_;
    QString receiptLineText_; // fldRyoushuu5

    QHash<QString, tvn::report::TextBox*> fields_;
    QHash<QString, tvn::report::Label*> labels_;
    std::vector<tvn::report::TextBox*> allFields_; // every text box, cleared on each page
    Slots slots_;
};

// Lays out the bills and receipts of the queued patients as the options ask
// and hands each page to sink as it is finished (memory stays flat in the
// number of pages). Answers the pages printed (0: nothing to print, every
// patient skipped or an empty queue), or -1 when the run failed (fault says
// why; pages handed on until then stay with the sink).
int RunInsdBillReports(const InsdBillOptions& options, tvn::report::PageSink& sink, QString* fault = nullptr);
// The same into the container for a preview: its print range is set to all
// its pages.
int RunInsdBillReports(const InsdBillOptions& options, tvn::acrA4_Base& container, QString* fault = nullptr);

} // namespace tvn::claimout
