#pragma once
// A button that shows a colour and lets the user choose another in the colour dialog.

#include <QColor>
#include <QPushButton>

namespace ostrel {

class ColorWell : public QPushButton {
    Q_OBJECT

public:
    explicit ColorWell(const QString& name, QWidget* parent = nullptr);
    QColor color() const { return color_; }
    // Shows `c` without telling anyone (filling from a document).
    void setColor(const QColor& c);
    // Takes `c` as the user's choice.
    void choose(const QColor& c);

signals:
    void colorChosen(const QColor& c);

private:
    QColor color_;
};

}  // namespace ostrel
