/*
 * A fixed-size button painted with its colour; a click opens the colour dialog with alpha, and a
 * valid pick goes through choose, which repaints and emits colorChosen.
 */
#include "panels/ColorWell.h"

#include <QColorDialog>

namespace ostrel {

ColorWell::ColorWell(const QString& name, QWidget* parent) : QPushButton(parent) {
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(44, 22);
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(color_, this, accessibleName(), QColorDialog::ShowAlphaChannel);
        // A cancelled dialog gives an invalid colour, so nothing changes.
        if (c.isValid()) choose(c);
    });
}

void ColorWell::setColor(const QColor& c) {
    color_ = c;
    setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name(QColor::HexArgb)));
    setAccessibleDescription(c.name());
}

void ColorWell::choose(const QColor& c) {
    setColor(c);
    emit colorChosen(c);
}

}  // namespace ostrel
