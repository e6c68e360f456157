#pragma once

#include "platform/controls/InputField.h"

#include <QTime>
#include <optional>

namespace tvn::controls {

// A time field (imTime): a time of day or nothing. F2 empties it.
class ImTime : public InputField {
    Q_OBJECT
public:
    explicit ImTime(QWidget* parent = nullptr);

    std::optional<QTime> time() const { return time_; }
    bool isNull() const { return !time_; }
    void setTime(std::optional<QTime> t);
    void clear() { setTime(std::nullopt); }

    // Patterns of DateFormat.h ("hh:nn", "hh時nn分"); the input pattern while
    // the field has the focus, the display pattern otherwise. A pattern
    // without seconds keeps whole minutes.
    void setFormat(const QString& pattern);
    void setInputFormat(const QString& pattern);
    void setDisplayFormat(const QString& pattern);

protected:
    bool commitInput() override;
    QString editText() const override;
    QString displayText() const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::optional<QTime> normalised(std::optional<QTime> t) const;
    std::optional<QTime> time_;
    QString inputFormat_ = QStringLiteral("hh:nn");
    QString displayFormat_ = QStringLiteral("hh:nn");
};

} // namespace tvn::controls
