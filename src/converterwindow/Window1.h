#pragma once
// Placken's main window: an explanation, the conversion log, Quit and Open, and the File and Edit menus.
//
// Opening a KML file runs the conversion on a worker thread so the window stays responsive; the
// worker asks the window (on its own thread) for the file of each recognised folder, and the window
// appends the worker's log lines as they come.

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "converterwindow/FileDialogs.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace placken {

class About;
struct ConversionOutcome;

class Window1 : public QMainWindow {
    Q_OBJECT
public:
    explicit Window1(std::unique_ptr<FileDialogs> dialogs = systemFileDialogs(), QWidget* parent = nullptr);
    ~Window1() override;

    // Asks for a KML file and converts it: the Open button, "Open .kml File" and its shortcut.
    void OpenKMLFile();
    // Converts `path` without asking for it (a file given on the command line or opened from the desktop).
    void convertFile(const QString& path);

    bool isConverting() const { return converting_; }
    // The log as shown, one line per message.
    QString logText() const;
    // The About window, created on first use.
    About* aboutWindow();

signals:
    // A conversion started by OpenKMLFile or convertFile has ended and its log is complete.
    void conversionFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    // Runs the calls posted so far, oldest first.
    void runPosted();

private:
    // Has `call` run on the window's thread after every call posted before it; any thread may post.
    // The call passes through our own mutex, not inside the queued event, so that ThreadSanitizer
    // sees the handover.
    void postToWindow(std::function<void()> call);
    void buildControls();
    void buildMenus();
    void showAbout();
    void appendLog(const QString& line);
    QString askSaveFile(const QString& folderName, const QString& proposedPath);
    void finishConversion(const ConversionOutcome& outcome, const QString& inputName);
    void stopConversion();

    std::unique_ptr<FileDialogs> dialogs_;
    QLabel* label1_ = nullptr;
    QPlainTextEdit* textArea1_ = nullptr;
    QPushButton* pushButton1_ = nullptr;
    QPushButton* pushButton2_ = nullptr;
    QAction* fileOpenkmlFile_ = nullptr;
    QPointer<About> about_;

    bool converting_ = false;
    std::atomic<bool> stop_{false};
    std::thread worker_;
    std::mutex postedMutex_;
    std::deque<std::function<void()>> posted_;  // guarded by postedMutex_
};

}  // namespace placken
