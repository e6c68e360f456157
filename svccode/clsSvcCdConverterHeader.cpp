/*
 * Reads the layout of one header type, prepares its data rows for fast matching and emits the rows
 * that match. Init fixes the columns, Prepare gives each distinct condition text of a column a
 * number, and ResolveValues turns the values of a service into the same numbers, so Matches
 * compares numbers only. The numbering lives in the columns: prepared rows and resolved values fit
 * together only when they come from the same object with no Init in between. AddSvcDtlInfo then
 * writes the entry and fills in its remark.
 */
#include "svccode/clsSvcCdConverterHeader.h"

#include "platform/types/Value.h"

#include <algorithm>

namespace tvn::svccode {

namespace {

// The header cell that ends the condition columns; it is compared exactly, and every trailing
// column is placed relative to it.
const QString kPtsLabel = QStringLiteral("合成単位数");

// Accepts ASCII digits only, so a sign, a blank or a full-width digit makes the text not a number.
bool isWholeNumber(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Date formats of the remark templates: yyyy, yy, mm, m, dd, d; any other
// character stands for itself.
QString formatDate(const QDate& d, QStringView fmt)
{
    QString out;
    int i = 0;
    // Counts the equal letters from i on without moving i; each branch advances i itself by the
    // count.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < fmt.size() && fmt[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < fmt.size()) {
        const QChar c = fmt[i].toLower();
        if (c == u'y') {
            // Three or more letters give the four-digit year, one or two give two digits. With 5
            // March 2024, "yyyy/m/d" yields "2024/3/5" and "yymmdd" yields "240305".
            const int n = run(u'y');
            if (n >= 3)
                out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            else
                out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
            i += n;
        } else if (c == u'm' || c == u'd') {
            const int n = run(c);
            const int v = c == u'm' ? d.month() : d.day();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
        } else {
            out += fmt[i];
            ++i;
        }
    }
    return out;
}

} // namespace

void clsSvcCdConverterHeader::Init(const QStringList& aHeader)
{
    headerTypeCd_ = aHeader.value(0);
    iColSvcDtlEnd_ = iColSvcPts_ = iColSvcTerm_ = iColSvcCalcLimit_ = iColSvcLimitMng_ = iColSvcComment_ = 0;
    // Dropping the columns drops their text numbers too, so rows prepared earlier have to be
    // prepared again.
    columns_.clear();
    for (int i = iColSvcDtlStart; i < aHeader.size(); ++i) {
        const QString& cell = aHeader[i];
        if (cell == kPtsLabel) {
            // With the label in cell 9 the conditions are cells 4 to 8, the units cell 9, and the
            // four cells after it 10 to 13.
            iColSvcDtlEnd_ = i - 1;
            iColSvcPts_ = i;
            iColSvcTerm_ = i + 1;
            iColSvcCalcLimit_ = i + 2;
            iColSvcLimitMng_ = i + 3;
            iColSvcComment_ = i + 4;
            break;
        }
        Column col;
        col.dtlIdx = isWholeNumber(cell) ? cell.toInt() : -1;
        // Defaults outlive Init, so one set before the layout was read still reaches its column.
        col.dflt = defaults_.value(col.dtlIdx);
        columns_.push_back(col);
    }
    // Without the units label there are no condition columns.
    if (iColSvcPts_ == 0)
        columns_.clear();
}

int clsSvcCdConverterHeader::DtlIdxOfColumn(int col) const
{
    const int k = col - iColSvcDtlStart;
    return (k >= 0 && k < int(columns_.size())) ? columns_[k].dtlIdx : -1;
}

void clsSvcCdConverterHeader::SetDefaultValue(int aDtlIdx, const QString& aDefaultValue)
{
    // Kept in the map for a later Init and copied into the columns that exist now; the care-level
    // column (-1) takes no default.
    defaults_.insert(aDtlIdx, aDefaultValue);
    for (Column& c : columns_)
        if (c.dtlIdx == aDtlIdx && aDtlIdx != -1)
            c.dflt = aDefaultValue;
}

QString clsSvcCdConverterHeader::GetDefaultValue(int aDtlIdx) const
{
    return defaults_.value(aDtlIdx);
}

SvcCdPreparedRow clsSvcCdConverterHeader::Prepare(const QStringList& aData)
{
    SvcCdPreparedRow r;
    // The name column sets the lower bound: a layout without condition columns still needs four
    // cells in the row.
    r.condsComplete = aData.size() > std::max(iColSvcDtlEnd_, iColSvcNm);
    r.cellsComplete = r.condsComplete && aData.size() > iColSvcComment_;
    r.item = aData.value(iColSvcCd);
    // An item written "12" becomes "0012"; one that is not all digits stays as it is.
    r.item4
        = isWholeNumber(r.item) ? QStringLiteral("%1").arg(r.item.toInt(), 4, 10, QLatin1Char('0')) : r.item;
    r.svcType = aData.value(iColSvcTypeCd);
    r.code = r.svcType + r.item4;
    r.svcNm = aData.value(iColSvcNm);
    r.additionOrReduction = r.svcNm.contains(u"加算") || r.svcNm.contains(u"減算");
    if (r.condsComplete) {
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            const QString& cell = aData[iColSvcDtlStart + int(k)];
            // "*" accepts every value, even one that no row names, so no test is stored for it.
            if (cell == u"*")
                continue;
            SvcCdPreparedRow::Cond c;
            c.col = int(k);
            // An empty cell is one empty alternative: it accepts only an empty value.
            std::vector<QString>& texts = columns_[k].texts;
            // Cells "1 2" and "2 3" in one column number the texts 1, 2, 3 as 0, 1, 2 and give the
            // masks 3 and 6. A value "2" resolves to 1, whose bit is set in both. Two blanks in a
            // row add an empty alternative as well.
            for (const QString& alt : cell.split(u' ', Qt::KeepEmptyParts)) {
                auto it = std::find(texts.begin(), texts.end(), alt);
                if (it == texts.end())
                    it = texts.insert(texts.end(), alt);
                const int id = int(it - texts.begin());
                // Shifting a 64-bit number by 64 or more is undefined, so higher numbers go to the
                // list.
                if (id < 64)
                    c.mask |= quint64(1) << id;
                else
                    c.more.push_back(id);
            }
            r.conds.push_back(std::move(c));
        }
    }
    if (r.cellsComplete) {
        r.ptsText = aData[iColSvcPts_];
        r.pts = tvn::Currency::parse(r.ptsText);
        r.calcTerm = aData[iColSvcTerm_];
        r.calcLimit = aData[iColSvcCalcLimit_];
        r.limitMng = aData[iColSvcLimitMng_];
        r.cmt = aData[iColSvcComment_];
    }
    return r;
}

void clsSvcCdConverterHeader::ResolveValues(const QString& aNursStat, const SvcDtl& aSvcDtl, int* ids) const
{
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const Column& c = columns_[k];
        const QString* value = &aNursStat;
        if (c.dtlIdx != -1) {
            value = &aSvcDtl.at(c.dtlIdx);
            // Without a default the value stays empty and meets only an empty alternative or "*".
            if (value->isEmpty())
                value = &c.dflt;
        }
        const auto it = std::find(c.texts.begin(), c.texts.end(), *value);
        ids[k] = it == c.texts.end() ? -1 : int(it - c.texts.begin());
    }
}

bool clsSvcCdConverterHeader::Matches(
    const SvcCdPreparedRow& aData, const int* ids, SvcCdFaults& faults) const
{
    if (!aData.condsComplete) {
        faults.push_back({ SvcCdFault::Kind::ConditionCellsMissing,
            QStringLiteral("サービスコード表の行（コード %1）に条件の列が足りません。").arg(aData.item) });
        return false;
    }
    // The numbers in ids must come from ResolveValues of this same header type. A row whose cells
    // are all "*" has no tests and matches everything.
    for (const SvcCdPreparedRow::Cond& cond : aData.conds)
        if (!cond.accepts(ids[cond.col]))
            return false;
    return true;
}

std::optional<SvcCdFault> clsSvcCdConverterHeader::AddSvcDtlInfo(const tvn::DateTime& aSvcDate,
    const SvcDtl& aSvcDtl, int& cnt, const QString& SvcType, SvcCdResult& out,
    const SvcCdPreparedRow& aData) const
{
    // This stands before the cell checks, so a base row that is left out raises no fault for
    // missing cells or units and leaves cnt unchanged.
    if ((SvcType == u"13" || SvcType == u"63") && !aData.additionOrReduction
        && aSvcDtl.at(dtl13::AdditionsOnly) == u"2")
        return {};
    if (!aData.cellsComplete)
        return SvcCdFault { SvcCdFault::Kind::TrailingCellsMissing,
            QStringLiteral("サービスコード表の行（コード %1）に単位数から後の列が足りません。")
                .arg(aData.item) };
    if (!aData.pts)
        return SvcCdFault { SvcCdFault::Kind::UnitsNotNumeric,
            QStringLiteral("サービスコード %1%2 の単位数「%3」は数値ではありません。")
                .arg(SvcType, aData.item4, aData.ptsText) };
    // The prepared code serves when the requested type is the row's own; otherwise the requested
    // type is put in front of the four-digit item.
    out.Put(cnt, SvcType == aData.svcType ? aData.code : SvcType + aData.item4, *aData.pts, aData.calcTerm,
        aData.calcLimit, aData.limitMng, QString(), FillSvcCdComment(aData.cmt, aSvcDate, aSvcDtl),
        aData.svcNm);
    // Advanced only after the entry is written, so a fault leaves cnt at the number of entries
    // emitted so far.
    ++cnt;
    return {};
}

QString FillSvcCdComment(const QString& tmpl, const tvn::DateTime& svcDate, const SvcDtl& dtl)
{
    if (tmpl.isEmpty())
        return tmpl;
    QString s = tmpl;
    static const QString kDate = QStringLiteral("{SvcDate:");
    if (const qsizetype p = s.indexOf(kDate); p >= 0) {
        const qsizetype q = s.indexOf(u'}', p + kDate.size());
        // A placeholder without its closing brace stays in the text as it is.
        if (q >= 0) {
            const QStringView fmt = QStringView(s).mid(p + kDate.size(), q - p - kDate.size());
            // fmt is a view into s; the new text is built completely before it replaces s, so the
            // view holds while it is read.
            s = s.left(p) + formatDate(svcDate.date(), fmt) + s.mid(q + 1);
        }
    }
    if (const qsizetype p = s.indexOf(u"{#"); p >= 0) {
        const qsizetype q = s.indexOf(u'}', p + 2);
        if (q >= 0) {
            // "{#5}" becomes detail value 5; a text between the braces that gives no whole number
            // falls back to index 0.
            const int n = tvn::WholeNumber<int>(tvn::Val(QStringView(s).mid(p + 2, q - p - 2))).value_or(0);
            s = s.left(p) + dtl.at(n) + s.mid(q + 1);
        }
    }
    return s;
}

} // namespace tvn::svccode
