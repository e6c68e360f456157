#pragma once

#include "platform/report/Report.h"

#include <QString>
#include <functional>

namespace tvn {

// The empty A4 portrait page container. A batch print runs it once, clears
// its pages, appends the pages of the documents it runs and shows or prints
// it as one job. Without a printer driver the pages still lay out and
// preview on A4.
class acrA4_Base : public tvn::report::Report {
public:
    acrA4_Base();

protected:
    // The container of the other orientation (acrA4_Base_Yoko).
    acrA4_Base(const QString& name, bool landscape);

    // Error 5007 (no printer driver) sets the printer-error mark and keeps
    // the engine's error display back; any other error clears the mark and
    // is displayed.
    void error(int number, const QString& description, bool& cancelDisplay) override;
    // The error step of a design that answers its run's fault: the handling
    // above, then an error still to be displayed becomes fault (the first one
    // is kept: its description, or "エラー n") and is not displayed.
    void keepRunFault(QString& fault, int number, const QString& description, bool& cancelDisplay);
    // Adjusts the fonts and sets the printer up: A4 (paper code 9) in the
    // container's orientation, or, after a missing driver, no printer and
    // paper of A4's size in that orientation (code 256, 11905.512 x
    // 16837.795 twips portrait).
    void reportStart() override;

    // Empty, or "ドライバーがないよ" after the engine reported no printer driver.
    const QString& printerErrorMark() const { return printerErrorMark_; }

private:
    bool landscape_ = false;
    QString printerErrorMark_;
};

// Appends every page handed to it to a container: the page designs write
// into a sink, so the same run fills a preview or a PDF.
class ContainerPageSink : public report::PageSink {
public:
    explicit ContainerPageSink(acrA4_Base& container)
        : container_(container)
    {
    }
    void addPage(report::Page&& page) override;

private:
    acrA4_Base& container_;
};

// Hands a page on only while due() (the pages the design's documents have
// needed so far) is above the pages already handed on, so that the one blank
// page the engine lays out for a run without documents stays back.
class DuePagesSink : public report::PageSink {
public:
    DuePagesSink(report::PageSink& sink, std::function<int()> due)
        : sink_(sink)
        , due_(std::move(due))
    {
    }
    void addPage(report::Page&& page) override;
    int handed() const { return handed_; }

private:
    report::PageSink& sink_;
    std::function<int()> due_;
    int handed_ = 0;
};

} // namespace tvn
