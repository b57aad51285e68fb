#pragma once
// Placken's About window: name, version, author and what the program is for. A click closes it.

#include <QDialog>

namespace placken {

class About : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace placken
