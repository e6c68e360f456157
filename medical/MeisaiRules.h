#pragma once

#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <utility>

namespace tvn::medical {

// The rules by which the medical statement page (訪問看護療養費明細書) turns a
// statement's columns into the texts, circles and marks it prints. Plain
// functions, so that the page design only places what they answer.

// The first month printed on the form of April 2016; earlier statements are
// not printed.
inline const QDate kMeisaiFormFrom(2016, 4, 1);

// The four code boxes at the top right: kind of claim, insurance, single or
// combined, person class. shaho and kouhi say whether f05 made the
// statement 社保 or 公費単独.
struct MeisaiTopBoxes {
    QString top1, top2, top3, top4;
    bool shaho = false;
    bool kouhi = false;
};
MeisaiTopBoxes MeisaiTopBoxesOf(const Value& f05, const Value& f06, const Value& f07, const Value& f08);

// Sex box from f19: "1 男", "2 女", else "".
QString MeisaiSexLabel(const QString& f19);
// Era box from the era's first character ("昭" or the ligature "㍼"):
// "1 明", "2 大", "3 昭", "4 平", else "".
QString MeisaiEraLabel(const QString& eraChar);

// The benefit rate: circle 1 to 4 over "10", "9", "8", "7" (0 none) or a
// rate written between the brackets. Nothing for a 公費単独 statement, nor
// for a 社保 one while the setting to leave the rate off them is on. An
// empty rate writes nothing.
struct MeisaiRate {
    int circle = 0;
    QString label;
};
MeisaiRate MeisaiRateOf(const QString& f16, bool kouhi, bool shaho, bool shahoWariai);

// The 減額 circles over 割, 円, 免除 and 支払猶予: only when f111 is not empty.
std::array<bool, 4> MeisaiReductionCircles(const QString& f111, const QString& f112, const QString& f113);

// Zero amounts: the text of column field n as printed. "0" becomes empty
// in f84 to f88, f90 and f111; the day counts f73 to f75 and the burdens
// f89 and f91 keep it.
QString MeisaiZeroAmountText(int column, const QString& text);

// The disease text cut into the four lines of its box: "1." line 1, "2."
// line 2, "3." line 3 (each empty when the line does not exist) and line 4
// as it is; further lines are not printed.
std::array<QString, 4> MeisaiDiseaseLines(const QString& f26);

// Whether a public-expense amount or day count prints: always while the
// setting to show them is on, else only when it differs from the
// insurance's.
bool MeisaiKouhiShown(bool kouhiKingakuHyouji, const QString& own, const QString& insurance);

// 基準告示第2の1: the circles over "1.別表７", "2.別表８", "3.無" from the
// tens of the code (4: 別表７ and 別表８).
std::array<bool, 3> MeisaiKijunCircles(const QString& kijunkokuji2_1);
// The fixed text under those circles.
QString MeisaiKijunText();

// The place of death as printed, with its font size.
struct MeisaiPlaceDead {
    QString text;
    double size = 9;
};
MeisaiPlaceDead MeisaiPlaceDeadOf(const QString& placedead);

// 特記事項: the marks box lists the ten codes, the marked ones with their
// circled number; the details box is f83 followed by a line for every
// marked code that has details.
struct MeisaiTokki {
    QString marks;
    QString details;
};
MeisaiTokki MeisaiTokkiOf(const std::array<QString, 10>& tokki, const QString& f83);

// The periods of one instruction kind joined into one text: " from～to" for
// every pair whose two dates are given, trimmed.
QString MeisaiCombinedPeriods(const QList<std::pair<QString, QString>>& pairs);

// 都道府県番号: f03, else the first two characters of the office number,
// else the office's prefecture number, trimmed.
QString MeisaiPrefectureNumber(const QString& f03, const QString& pvdNo, const QString& prefNo);

// The caption of information target k (1 to 3), its first character circled
// when the target is given.
QString MeisaiInfoTargetCaption(int k, bool given);

// The output format of a med_meisai item: "#,##0" for amounts, unit prices
// and the second price of the management fee; "" for counts.
QString MeisaiItemFormat(int itemId);

// The number the calendar prints in cell 1 to 35 of a month: the day, or ""
// beyond the month's days. Day d is always cell d.
QString MeisaiCalendarCellText(int cell, const QDate& month);

// Shrinks a font until its text fits a width: from start down in steps, as
// long as textWidth(size) + margin is not below width, never below floor.
// textWidth measures the text at a size.
double MeisaiFitFontDown(double start, double step, double floor, double width, double margin,
    const std::function<double(double size)>& textWidth);

} // namespace tvn::medical
