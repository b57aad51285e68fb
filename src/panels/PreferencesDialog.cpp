/*
 * Reads and writes one boolean in the application's QSettings: the check box shows the stored
 * value each time the window is shown, and every toggle is written back at once, so the dialog has
 * no OK or Apply step.
 */
#include "panels/PreferencesDialog.h"

#include <QCheckBox>
#include <QSettings>
#include <QVBoxLayout>

namespace ostrel {

bool PreferencesDialog::emptyDocumentFlag() { return QSettings().value(kEmptyDocumentFlag, true).toBool(); }

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setAccessibleName(QStringLiteral("Preferences"));
    newEmptyDocButton_ = new QCheckBox(QStringLiteral("Open an empty document at start"), this);
    newEmptyDocButton_->setObjectName(QStringLiteral("newEmptyDocButton"));
    newEmptyDocButton_->setAccessibleName(newEmptyDocButton_->text());
    connect(newEmptyDocButton_, &QCheckBox::toggled, this,
            [](bool on) { QSettings().setValue(kEmptyDocumentFlag, on); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(newEmptyDocButton_);
}

void PreferencesDialog::showWindow() {
    // setChecked emits toggled only when the state changes, and then it writes back the value just
    // read.
    newEmptyDocButton_->setChecked(emptyDocumentFlag());
    show();
    raise();
    activateWindow();
}

}  // namespace ostrel
