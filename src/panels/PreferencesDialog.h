#pragma once
// The "Preferences" window: whether an empty document opens when the application starts
// ("emptyDocumentFlag" in the settings).

#include <QDialog>

class QCheckBox;

namespace ostrel {

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kEmptyDocumentFlag = "emptyDocumentFlag";
    // The preference, true for a user who never changed it.
    static bool emptyDocumentFlag();

    explicit PreferencesDialog(QWidget* parent = nullptr);
    // Shows the window with the check box read from the settings.
    void showWindow();
    QCheckBox* newEmptyDocButton() const { return newEmptyDocButton_; }

private:
    QCheckBox* newEmptyDocButton_;
};

}  // namespace ostrel
