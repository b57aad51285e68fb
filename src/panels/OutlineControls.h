#pragma once
// The outline choice of the cell panels (triangles and grids): draw the outline with the mouse, or
// reuse the outline of the previous cell computation; the two boxes exclude each other, and with
// neither the plot's present outline is used (none: every station).

#include <QWidget>

class QCheckBox;

namespace ostrel {

class OutlineControls : public QWidget {
    Q_OBJECT

public:
    explicit OutlineControls(QWidget* parent = nullptr);

    QCheckBox* mouseButton() const { return mouse_; }
    QCheckBox* oldPathButton() const { return oldPath_; }
    void fill(bool byMouse, bool reuse);

private:
    QCheckBox* mouse_;
    QCheckBox* oldPath_;
};

}  // namespace ostrel
