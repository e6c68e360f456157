#pragma once

// What the tests read of a PDF's objects through qpdf. qpdf's headers do not
// compile as C++20 under clang 14 with libstdc++ 12 (a vector of an
// incomplete type), so they are read only here, in a file compiled as C++17
// that includes nothing of the program.

#include <string>
#include <vector>

namespace tvn::test {

struct PdfFontMaps {
    // The decoded /ToUnicode streams of the file, one per font that has one.
    std::vector<std::string> streams;
    // The dictionaries that carry a /ToUnicode key.
    int fonts = 0;
    // qpdf had to repair the file to read it.
    bool repaired = false;
};

PdfFontMaps ReadPdfFontMaps(const std::string& path);

} // namespace tvn::test
