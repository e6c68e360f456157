#pragma once

#include "platform/controls/InputField.h"
#include "platform/types/Currency.h"

#include <optional>

namespace tvn::controls {

// A number field (imNumber, imNumLite): a whole or decimal number within a
// range, or nothing. Values are exact decimals (tvn::Currency, four places
// at most), so money typed into a field is never a double.
class ImNumber : public InputField {
    Q_OBJECT
public:
    explicit ImNumber(QWidget* parent = nullptr);

    std::optional<Currency> value() const { return value_; }
    bool isNull() const { return !value_; }
    // The value's whole part (toward zero); 0 when empty.
    std::int64_t intValue() const { return value_ ? value_->wholePart() : 0; }
    // Sets the value; one outside the range, or with more decimals than the
    // field keeps, is refused (returns false, the value stays), unless the
    // owner checks the range.
    bool setValue(std::optional<Currency> v);
    bool setValue(std::int64_t whole) { return setValue(Currency::fromInt(whole)); }
    void clear() { setValue(std::nullopt); }

    // Decimal places the field takes and shows (0..4).
    void setDecimals(int places);
    int decimals() const { return decimals_; }
    void setRange(Currency min, Currency max);
    Currency minimum() const { return min_; }
    Currency maximum() const { return max_; }
    // With the owner checking the range, the field takes any number (either
    // sign, up to four decimals), typed or set, and shows it in full (with
    // more decimals than it keeps where the value has them); the owner
    // tells with fits() whether it is within the range and decimals and
    // refuses it where it must (a form's save). Off by default: a value
    // outside is refused as it is typed.
    void setOwnerChecksRange(bool on);
    // Whether v lies within the range and has no more decimals than the
    // field keeps.
    bool fits(const Currency& v) const;

    // "#,##0" display while the field does not have the focus.
    void setThousandsSeparator(bool on);

    // Up and Down (and the wheel) step the value by `step`; with wrap on, a
    // step past the maximum goes on at the minimum and the other way round,
    // otherwise the value stops at the end of the range. Off by default.
    void setSpin(std::optional<Currency> step, bool wrap = false);
    // Steps as Up (+1) or Down (-1) does.
    void stepBy(int direction);

signals:
    // Before a step is applied (a handler may still change the value).
    void stepRequested(int direction);
    // After a step; wrapped when it went round the end of the range.
    void stepped(int direction, bool wrapped);

protected:
    bool commitInput() override;
    QString editText() const override;
    QString displayText() const override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void updateValidator();
    QString plain(Currency v) const;
    std::optional<Currency> value_;
    int decimals_ = 0;
    Currency min_;
    Currency max_;
    bool thousands_ = false;
    bool ownerChecksRange_ = false;
    std::optional<Currency> step_;
    bool wrap_ = false;
};

using ImNumLite = ImNumber;

// A number's text with "," between groups of three digits before the point
// ("-1234567.5" gives "-1,234,567.5").
QString groupThousands(QString plainNumber);

} // namespace tvn::controls
