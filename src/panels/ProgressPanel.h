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
    void start(const QString& text, bool indeterminate, bool cancellable = false);
    void finish();
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }
    bool cancelled() const { return cancelled_; }

private:
    // Lets the panel paint and its Cancel button work while the work runs, at most every 50 ms.
    void pump();

    QLabel* progressTextField_;
    QProgressBar* elapsedPercent_;
    QPushButton* cancelButton_;
    double value_ = 0;
    qint64 lastPump_ = 0;
    std::atomic<bool> cancelled_ = false;
};

}  // namespace ostrel
