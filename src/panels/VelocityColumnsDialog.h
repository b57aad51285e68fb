#pragma once
// The columns and the unit of a velocity table or point layer, chosen by the user before it is
// read: one list of the file's columns for each quantity, prefilled with the columns found by
// their common names, and the unit of the velocities and their errors.

#include <QDialog>

#include "gis/StationInput.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;

namespace ostrel {

class VelocityColumnsDialog : public QDialog {
    Q_OBJECT
public:
    VelocityColumnsDialog(const QString& fileName, const VelocityColumnChoice& choice, QWidget* parent = nullptr);

    // The choice as the reader takes it (the columns as --columns gives them, every quantity
    // named, an empty name for none; the unit), or nothing while it is incomplete.
    std::optional<StationInputOptions> options() const;
    // What is missing for a complete choice; empty when complete.
    QString problem() const;

    QComboBox* columnBox(VelocityKey key) const { return boxes_[std::size_t(key)]; }
    QComboBox* unitBox() const { return unit_; }

private:
    void update();

    VelocityColumnChoice choice_;
    std::array<QComboBox*, kVelocityKeyCount> boxes_{};
    QComboBox* unit_ = nullptr;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace ostrel
