#pragma once

#include "platform/report/Page.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tvn::report {

class Report;

// Writes pages to a PDF file, each page on paper of its own size, and then
// mends the text map of the file (below) so that searching or copying gives
// back exactly the texts that were printed. The file is written beside the
// path and renamed over it, so a failure leaves any earlier file whole.
// False with a message in error when it could not be written.
bool writePdf(const Pages& pages, const QString& path, const QString& title = {}, QString* error = nullptr);
// Lays out a design and writes its pages to a PDF file one at a time (a
// print that is not shown in a preview): memory stays flat in the number
// of pages. False with a message when the run or the file failed.
bool writePdf(Report& report, const QString& path, const QString& title = {}, QString* error = nullptr);

// Writes pages to a PDF file as they come (Report::run(sink)): each page is
// painted into a temporary file beside the path at once and dropped. Qt
// writes the fonts with their text maps only when the painter ends, so
// finish() holds back just that last part of the file, mends the text maps
// in it (below) and puts the file in place as writePdf does: memory does not
// grow with the pages.
class PdfPageWriter : public PageSink {
public:
    explicit PdfPageWriter(const QString& path, const QString& title = {});
    ~PdfPageWriter() override;
    PdfPageWriter(const PdfPageWriter&) = delete;
    PdfPageWriter& operator=(const PdfPageWriter&) = delete;
    void addPage(Page&& page) override;
    int pageCount() const;
    // False with a message in error when the file could not be written;
    // the path is then left as it was.
    bool finish(QString* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Why the text map needs mending: a PDF maps each glyph back to one character
// for searching and copying (the font's ToUnicode CMap). Qt's PDF writer
// picks, for every glyph, the lowest code point that the font maps to it; a
// font that draws 月 and the Kangxi radical ⽉ (U+2F49) with one glyph, or ～
// (U+FF5E) and 〜 (U+301C), or a space and a tab, thus gets the radical, the
// wave dash or the tab in the map. The mend knows which characters each font
// really printed (from the page model) and maps every such glyph back to the
// printed character; a radical that still remains becomes its ideograph
// (texts of this system are CP932, which has no radicals).

// Rewrites one ToUnicode CMap: every destination that is one code point is
// passed to fix, and the map is written anew (as bfchar entries) when any
// answer differs. Returns the original bytes unchanged otherwise; changed
// tells which.
QByteArray mendToUnicodeCMap(
    const QByteArray& cmap, const std::function<char32_t(char32_t)>& fix, bool* changed = nullptr);

// The ideograph that a CJK radical (U+2E80..U+2FDF) stands for, by Unicode's
// compatibility mapping; other code points come back unchanged.
char32_t radicalToIdeograph(char32_t c);

} // namespace tvn::report
