#pragma once

#include "platform/types/Currency.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tvn {

// Counts and amounts typed by the user are refused at the save, with the
// field named, when they are no number or outside what their box on the
// screen holds; the editors check every such box through these.

// What a count or amount box holds: the smallest and largest value and the
// decimal places it takes.
struct NumberBox {
    Currency min;
    Currency max;
    int decimals = 0;

    // Whole numbers from min to max.
    static NumberBox whole(std::int64_t min, std::int64_t max);
    // Numbers with up to `decimals` places (0..4) from min to max.
    static NumberBox withDecimals(int decimals, Currency min, Currency max);
    bool holds(Currency v) const;
};

// The widest whole number a number field lets through to the save (fourteen
// digits either way), where what its box holds is checked: a field that
// refused more while typing would drop what was typed without a word.
inline constexpr std::int64_t kTypedNumberLimit = 99'999'999'999'999;

// A number as typed: blanks around it and "," between groups of digits are
// allowed. nullopt for an empty text and for one that is no number.
std::optional<Currency> ParseTypedNumber(const QString& text);

// A number with exactly `places` decimal places (0..4; further places cut
// toward zero), its whole part in groups of three when grouped: 11.4 with
// two places gives "11.40", -1234567 grouped "-1,234,567".
QString FixedPlacesText(Currency v, int places, bool grouped = false);

// The check of one box at the save: "" when its text is empty or a number
// the box holds; otherwise what the user is told, naming the field: that the
// text is no number, or which numbers the box takes.
QString CheckTypedNumber(const QString& field, const QString& text, const NumberBox& box);

} // namespace tvn
