/*
 * Walks all objects of a PDF once, so fonts can exceed streams.size(): a /ToUnicode entry that is
 * no stream is counted but adds no text.
 */
#include "PdfObjects.h"

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace tvn::test {

PdfFontMaps ReadPdfFontMaps(const std::string& path)
{
    PdfFontMaps out;
    QPDF pdf;
    pdf.processFile(path.c_str());
    for (QPDFObjectHandle obj : pdf.getAllObjects()) {
        if (!obj.isDictionary() || !obj.hasKey("/ToUnicode"))
            continue;
        ++out.fonts;
        if (!obj.getKey("/ToUnicode").isStream())
            continue;
        const auto buf = obj.getKey("/ToUnicode").getStreamData(qpdf_dl_generalized);
        out.streams.emplace_back(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
    }
    // Asked last, since reading the objects and decoding the streams can raise warnings too.
    out.repaired = pdf.anyWarnings();
    return out;
}

} // namespace tvn::test
