#pragma once
// A horizontal slider over the fractions 0 to 1. It keeps the exact fraction it was given, so that
// a document's value shown and sent back unchanged stays equal; a user's move sets a new fraction.

#include <QSlider>

namespace ostrel {

class FractionSlider : public QSlider {
    Q_OBJECT

public:
    static constexpr int kSteps = 10000;
    explicit FractionSlider(const QString& name, QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double f);

signals:
    // The user moved the slider.
    void fractionMoved(double f);

private:
    double fraction_ = 0;
    bool setting_ = false;
};

}  // namespace ostrel
