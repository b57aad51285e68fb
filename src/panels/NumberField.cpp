/*
 * A QLineEdit that keeps a double value_ apart from its text. The validator lets in only
 * characters a number can hold. commit, run on Return or on leaving the field through editingDone,
 * parses the text in the C locale. It checks the number is finite, within the optional limits and,
 * for Integer, whole, then either takes it or shows the old value again. valueEntered is emitted
 * only when commit takes a new value, so setValue and clearValue never emit it.
 */
#include "panels/NumberField.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>

#include "records/NumberText.h"

namespace ostrel {

NumberField::NumberField(Style style, std::optional<double> minimum, std::optional<double> maximum, QWidget* parent)
    : QLineEdit(parent), style_(style), minimum_(minimum), maximum_(maximum) {
    // Only characters a number can hold get into the field; the rest is judged when it is committed.
    const QString pattern = style == Style::Integer ? QStringLiteral("[-+]?[0-9]*")
                                                    : QStringLiteral("[-+]?[0-9]*[.]?[0-9]*([eE][-+]?[0-9]*)?");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
    connect(this, &QLineEdit::returnPressed, this, &NumberField::editingDone);
    setText(format(value_));
}

QString NumberField::format(double v) const {
    switch (style_) {
        case Style::Integer:
            // llround rounds halves away from zero, so 2.5 shows "3" and -2.5 shows "-3".
            return QString::number(std::llround(v));
        case Style::Fixed2:
            return QString::fromStdString(cformat("%.2f", v));
        case Style::Fixed6:
            return QString::fromStdString(cformat("%.6f", v));
        case Style::Scientific4: {
            // "1.2500E3": four decimals, a capital E and the exponent without padding.
            QString s = QString::fromStdString(cformat("%.4E", v));
            const qsizetype e = s.indexOf(QLatin1Char('E'));
            if (e < 0) return s;
            const int exponent = s.mid(e + 1).toInt();
            return s.left(e + 1) + QString::number(exponent);
        }
    }
    return {};
}

bool NumberField::accepts(double v) const {
    if (!std::isfinite(v)) return false;
    if (minimum_ && v < *minimum_) return false;
    if (maximum_ && v > *maximum_) return false;
    return true;
}

void NumberField::setValue(double v) {
    value_ = v;
    setText(format(v));
}

// After this, committing the blank text fails to parse, so the old value is shown again.
void NumberField::clearValue() { setText(QString()); }

bool NumberField::commit() {
    const QString t = text().trimmed();
    // The display of the present value leaves it exact (the display may have rounded it).
    if (t == format(value_)) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Empty text or a lone sign fails to parse. A value below the minimum or above the maximum is
    // also refused, and so is a fraction in an Integer field.
    if (!ok || !accepts(v) || (style_ == Style::Integer && v != std::floor(v))) {
        setText(format(value_));
        return false;
    }
    value_ = v;
    setText(format(v));
    return true;
}

void NumberField::editingDone() {
    if (commit()) emit valueEntered(value_);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    // The text is committed before the base class handles the focus loss.
    editingDone();
    QLineEdit::focusOutEvent(event);
}

}  // namespace ostrel
