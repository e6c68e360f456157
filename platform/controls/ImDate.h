#pragma once

#include "platform/controls/InputField.h"

#include <QDate>
#include <optional>

class QCalendarWidget;

namespace tvn::controls {

// A date field (imDate) that shows and takes Japanese-era dates.
// Keys: F2 empties the field, F3 puts in today (tvn::Clock), F4 opens a
// calendar. The value is a date or nothing; a pattern without a day (as
// "gge年mm月") makes a month field whose value is the month's 1st.
class ImDate : public InputField {
    Q_OBJECT
public:
    explicit ImDate(QWidget* parent = nullptr);

    std::optional<QDate> date() const { return date_; }
    bool isNull() const { return !date_; }
    // Sets the value; a date outside the range is refused (returns false).
    bool setDate(std::optional<QDate> d);
    void clear() { setDate(std::nullopt); }

    // Patterns of DateFormat.h. The input pattern is shown while the field
    // has the focus, the display pattern otherwise; setFormat sets both.
    void setFormat(const QString& pattern);
    void setInputFormat(const QString& pattern);
    void setDisplayFormat(const QString& pattern);
    QString inputFormat() const { return inputFormat_; }
    QString displayFormat() const { return displayFormat_; }

    void setRange(const QDate& min, const QDate& max);

    // The calendar of F4, while it is open (nullptr otherwise).
    QCalendarWidget* calendar() const;
    void showCalendar();

protected:
    bool commitInput() override;
    QString editText() const override;
    QString displayText() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::optional<QDate> normalised(std::optional<QDate> d) const;
    QString defaultEra() const;
    std::optional<QDate> date_;
    QString inputFormat_;
    QString displayFormat_;
    QDate min_;
    QDate max_;
    QWidget* popup_ = nullptr;
};

} // namespace tvn::controls
