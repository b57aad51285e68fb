/*
 * Drives a window-modal progress dialog from inside long work on the GUI thread. start arms it and
 * records when the work began. The work then reports through setProcessName and
 * updateProgressIndicator, and each of those calls tick. tick shows the dialog only after
 * kShowDelayMs and pumps the event loop at most every 50 ms, so painting and a Cancel click get
 * through. Cancel only raises an atomic flag that the work has to poll, and finish hides the
 * panel.
 */
#include "panels/ProgressPanel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

ProgressPanel::ProgressPanel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("progressPanel"));
    setWindowTitle(QStringLiteral("Progress"));
    setAccessibleName(QStringLiteral("Progress"));
    setWindowModality(Qt::WindowModal);
    progressTextField_ = new QLabel(this);
    progressTextField_->setObjectName(QStringLiteral("progressTextField"));
    progressTextField_->setMinimumWidth(320);
    elapsedPercent_ = new QProgressBar(this);
    elapsedPercent_->setObjectName(QStringLiteral("elapsedPercent"));
    elapsedPercent_->setAccessibleName(QStringLiteral("Progress"));
    // The bar counts tenths of the value: updateProgressIndicator multiplies value_ by 10, so a
    // value of 37.5 shows as 375 of 1000.
    elapsedPercent_->setRange(0, 1000);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setAccessibleName(QStringLiteral("Cancel"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        cancelButton_->setEnabled(false);
        setProcessName(QStringLiteral("Cancelling. PLEASE WAIT"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progressTextField_);
    layout->addWidget(elapsedPercent_);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
}

void ProgressPanel::makeIndeterminate(bool indeterminate) {
    // A maximum of 0 makes QProgressBar show a busy indicator, and isIndeterminate tests exactly
    // that maximum.
    elapsedPercent_->setRange(0, indeterminate ? 0 : 1000);
    tick();
}

bool ProgressPanel::isIndeterminate() const { return elapsedPercent_->maximum() == 0; }

void ProgressPanel::setProcessName(const QString& text) {
    progressTextField_->setText(text);
    progressTextField_->setAccessibleName(text);
    tick();
}

QString ProgressPanel::processName() const { return progressTextField_->text(); }

void ProgressPanel::resetProgressIndicator() {
    makeIndeterminate(false);
    value_ = 0;
    elapsedPercent_->setValue(0);
}

void ProgressPanel::updateProgressIndicator(double increment) {
    value_ += increment;
    if (!isIndeterminate()) elapsedPercent_->setValue(int(value_ * 10));
    tick();
}

void ProgressPanel::start(const QString& text, bool indeterminate, bool cancellable) {
    cancelled_ = false;
    cancelButton_->setVisible(cancellable);
    cancelButton_->setEnabled(cancellable);
    if (indeterminate)
        makeIndeterminate(true);
    else
        resetProgressIndicator();
    setProcessName(text);
    // A start while the panel is already active keeps the first start time, so the show delay of a
    // chain of steps counts from the first step.
    if (!active_) startedAt_ = QDateTime::currentMSecsSinceEpoch();
    active_ = true;
    // With lastPump_ at 0, the first tick after the delay passes the 50 ms test and shows the
    // panel at once.
    lastPump_ = 0;
}

void ProgressPanel::finish() {
    active_ = false;
    hide();
}

void ProgressPanel::tick() {
    if (!active_) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - startedAt_ < kShowDelayMs || now - lastPump_ < 50) return;
    lastPump_ = now;
    if (!isVisible()) show();
    QCoreApplication::processEvents();
}

}  // namespace ostrel
