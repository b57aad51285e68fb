#pragma once
// The progress panel of a document: what the document is doing ("... PLEASE WAIT"), a bar that is
// determinate or indeterminate, and a Cancel button for the work that can stop.

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ostrel {

class ProgressPanel : public QDialog {
    Q_OBJECT

public:
    explicit ProgressPanel(QWidget* parent = nullptr);

    void makeIndeterminate(bool indeterminate);
    bool isIndeterminate() const;
    void setProcessName(const QString& text);
    QString processName() const;
    void resetProgressIndicator();
    void updateProgressIndicator(double increment);
    double value() const { return value_; }

    // Shows the panel with `text`; `cancellable` offers Cancel, which sets cancelFlag().
    // The panel appears only once the work has lasted kShowDelayMs, so that quick work does not
    // flash it.
    void start(const QString& text, bool indeterminate, bool cancellable = false);
    void finish();
    bool active() const { return active_; }
    // Lets the panel appear, paint and take a click on Cancel (at most every 50 ms); the work calls
    // it as it advances.
    void tick();
    static constexpr qint64 kShowDelayMs = 300;
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }
    bool cancelled() const { return cancelled_; }

private:
    QLabel* progressTextField_;
    QProgressBar* elapsedPercent_;
    QPushButton* cancelButton_;
    double value_ = 0;
    qint64 lastPump_ = 0;
    qint64 startedAt_ = 0;
    bool active_ = false;
    std::atomic<bool> cancelled_ = false;
};

}  // namespace ostrel
