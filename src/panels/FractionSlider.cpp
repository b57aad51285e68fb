/*
 * Maps the slider's integer positions 0 to kSteps onto fractions 0 to 1 and back, and reports only
 * the user's moves, never those made by setFraction.
 */
#include "panels/FractionSlider.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

FractionSlider::FractionSlider(const QString& name, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setAccessibleName(name);
    setRange(0, kSteps);
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (setting_) return;
        fraction_ = double(v) / kSteps;
        emit fractionMoved(fraction_);
    });
}

void FractionSlider::setFraction(double f) {
    fraction_ = f;
    // The flag keeps the valueChanged handler from rounding the stored fraction to a step and from
    // emitting fractionMoved.
    setting_ = true;
    setValue(int(std::lround(std::clamp(f, 0.0, 1.0) * kSteps)));
    setting_ = false;
}

}  // namespace ostrel
