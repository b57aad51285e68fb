#pragma once
// A number entry field with a fixed display format and limits. Text that does not parse, or that
// lies outside the limits, is refused in place: the field shows its last good value again and the
// value never changes. Parsing and display use the "C" locale, whatever the user's locale.

#include <QLineEdit>

#include <optional>

namespace ostrel {

class NumberField : public QLineEdit {
    Q_OBJECT

public:
    enum class Style {
        Integer,     // whole numbers: "12"
        Fixed2,      // two decimals: "12.50"
        Fixed6,      // six decimals: "12.500000"
        Scientific4  // four decimals in scientific notation: "1.2500E1"
    };

    NumberField(Style style, std::optional<double> minimum, std::optional<double> maximum, QWidget* parent = nullptr);

    // The last accepted value. A value set from outside is kept exactly, whatever the display
    // rounds it to, until the user types another.
    double value() const { return value_; }
    void setValue(double v);
    // Shows nothing (no value to show); value() keeps the last one.
    void clearValue();
    // Takes the typed text when it is a valid number within the limits; otherwise restores the
    // last good value. True when a new value was taken.
    bool commit();
    bool accepts(double v) const;
    QString format(double v) const;

signals:
    // The user entered a new valid value (Return or leaving the field).
    void valueEntered(double v);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void editingDone();

    Style style_;
    std::optional<double> minimum_, maximum_;
    double value_ = 0;
};

}  // namespace ostrel
