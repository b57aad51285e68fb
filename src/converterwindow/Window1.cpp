/*
 * Runs one conversion at a time on a worker thread and keeps every use of widgets on the window's
 * own thread. convertFile disables Open and starts the worker, which runs convertKmlFile through a
 * WindowClient. The client turns each save question and log line into a closure and passes it to
 * postToWindow, which queues it in the mutex-guarded posted_ deque; runPosted then drains that
 * deque in order on the window's thread. The last closure the worker posts calls finishConversion,
 * which joins the thread, re-enables the controls and emits conversionFinished. Closing or
 * destroying the window sets stop_ and joins the worker.
 */
#include "converterwindow/Window1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>

#include "converter/KmlConverter.h"
#include "converterwindow/About.h"

namespace placken {

namespace {

// The worker's side of a conversion: every question and log line goes to the window's thread.
class WindowClient : public FileConversionClient {
public:
    using Post = std::function<void(std::function<void()>)>;

    // The client holds stop by reference, so the flag must outlive it; here the flag is the
    // window's stop_, and the window joins the worker in its destructor and in closeEvent.
    WindowClient(Post post, QString inputDir, std::atomic<bool>& stop,
                 std::function<QString(const QString&, const QString&)> ask, std::function<void(const QString&)> log)
        : post_(std::move(post)),
          inputDir_(std::move(inputDir)),
          stop_(stop),
          ask_(std::move(ask)),
          log_(std::move(log)) {}

    // Blocks the worker until the window answers the save question. It returns nothing when the
    // answer is an empty path, when stop_ is set, or when the promise is broken.
    std::optional<std::filesystem::path> outputPath(const FolderRule& rule) override {
        // The promise is shared, so the posted closure can still set a value after this function
        // has returned early on a stop.
        auto promise = std::make_shared<std::promise<QString>>();
        std::future<QString> answer = promise->get_future();
        QString folder = QString::fromUtf8(rule.folderName.data(), static_cast<qsizetype>(rule.folderName.size()));
        // The proposed path is the input's folder joined to the rule's file name: input
        // /data/a.kml with file name cells.txt gives /data/cells.txt.
        QString proposed = inputDir_ + QLatin1Char('/') +
                           QString::fromUtf8(rule.fileName.data(), static_cast<qsizetype>(rule.fileName.size()));
        // The window dropped with the question still queued breaks the promise; that skips the folder.
        post_([ask = ask_, promise, folder, proposed] { promise->set_value(ask(folder, proposed)); });
        using namespace std::chrono_literals;
        // The wait is polled every 20 ms rather than held without a limit, so a stop request ends
        // it within about 20 ms even while the dialog is still open; an answer that arrives after
        // that is dropped.
        while (answer.wait_for(20ms) != std::future_status::ready) {
            if (stop_) return std::nullopt;
        }
        QString path;
        try {
            path = answer.get();
        } catch (const std::future_error&) {
            return std::nullopt;
        }
        if (path.isEmpty()) return std::nullopt;
        // The path is encoded the same way convertFile encodes the input path.
        return std::filesystem::path(QFile::encodeName(path).toStdString());
    }

    // Log lines go through the same queue as the questions, so they appear in the order in which
    // the worker produced them.
    void log(std::string_view line) override {
        post(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    void problem(std::string_view message) override {
        // The indent matches the note that finishConversion adds.
        post(QStringLiteral("   Problem: ") +
             QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    }
    bool cancelled() override { return stop_; }

private:
    void post(const QString& line) {
        post_([log = log_, line] { log(line); });
    }

    Post post_;
    QString inputDir_;
    std::atomic<bool>& stop_;
    std::function<QString(const QString&, const QString&)> ask_;
    std::function<void(const QString&)> log_;
};

const char* const kExplanation =
    "This program converts a .kml file written by Ostrel into text files that a drawing program "
    "imports as GIS objects for plotting.\n\n"
    "The input is a standard .kml file. Each folder of it (cells, polygons, axes, shear planes, "
    "displacement vectors, stations) becomes a separate text file for the drawing program's GIS import.\n\n"
    "The author is not responsible for any damages arising from the use of this program.";

}  // namespace

// Ownership of the dialogs is taken here; tests can pass their own in place of the platform
// dialogs.
Window1::Window1(std::unique_ptr<FileDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(std::move(dialogs)) {
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Placken"));
    // Resizable with close and minimise buttons, no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(64, 64);
    // The controls must be built first, because buildMenus connects its edit actions to
    // textArea1_.
    buildControls();
    buildMenus();
    resize(600, 400);
}

// The worker's closures and its client refer to this window and to stop_, so the thread is stopped
// and joined before the members are destroyed.
Window1::~Window1() { stopConversion(); }

void Window1::buildControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    label1_ = new QLabel(tr(kExplanation), central);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(label1_);

    textArea1_ = new QPlainTextEdit(central);
    textArea1_->setObjectName(QStringLiteral("TextArea1"));
    textArea1_->setAccessibleName(tr("Log"));
    textArea1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(textArea1_, 1);

    auto* buttons = new QHBoxLayout;
    pushButton1_ = new QPushButton(tr("Quit"), central);
    pushButton1_->setObjectName(QStringLiteral("PushButton1"));
    pushButton1_->setToolTip(tr("Quit the program"));
    // With autoDefault off, a focused Quit button never becomes the default, so pressing Enter
    // opens a file rather than quitting.
    pushButton1_->setAutoDefault(false);
    // close() passes through closeEvent, which stops any conversion that is running.
    connect(pushButton1_, &QPushButton::clicked, this, &QWidget::close);
    pushButton2_ = new QPushButton(tr("Open"), central);
    pushButton2_->setObjectName(QStringLiteral("PushButton2"));
    pushButton2_->setToolTip(tr("Open a new .kml file to parse"));
    pushButton2_->setDefault(true);
    connect(pushButton2_, &QPushButton::clicked, this, &Window1::OpenKMLFile);
    buttons->addWidget(pushButton1_);
    buttons->addStretch(1);
    buttons->addWidget(pushButton2_);
    layout->addLayout(buttons);

    setCentralWidget(central);
}

void Window1::buildMenus() {
    menuBar()->setObjectName(QStringLiteral("MenuBar1"));
    // An empty key sequence gives the action no shortcut.
    auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        return action;
    };

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    fileOpenkmlFile_ = add(file, "FileOpenkmlFile", tr("Open .kml File"), QKeySequence::Open);
    connect(fileOpenkmlFile_, &QAction::triggered, this, &Window1::OpenKMLFile);
    QAction* quit = add(file, "FileQuit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // With this role, and the About role below, Qt moves the action into the application menu on
    // macOS.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // The usual editing commands act on the log.
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    QAction* undo = add(edit, "EditUndo", tr("&Undo"), QKeySequence::Undo);
    edit->addSeparator();
    QAction* cut = add(edit, "EditCut", tr("Cu&t"), QKeySequence::Cut);
    QAction* copy = add(edit, "EditCopy", tr("&Copy"), QKeySequence::Copy);
    QAction* paste = add(edit, "EditPaste", tr("&Paste"), QKeySequence::Paste);
    QAction* clear = add(edit, "EditClear", tr("&Delete"), QKeySequence());
    edit->addSeparator();
    QAction* selectAll = add(edit, "EditSelectAll", tr("Select &All"), QKeySequence::SelectAll);
    QAction* about = add(edit, "EditAbout", tr("About"), QKeySequence());
    about->setMenuRole(QAction::AboutRole);

    connect(undo, &QAction::triggered, textArea1_, &QPlainTextEdit::undo);
    connect(cut, &QAction::triggered, textArea1_, &QPlainTextEdit::cut);
    connect(copy, &QAction::triggered, textArea1_, &QPlainTextEdit::copy);
    connect(paste, &QAction::triggered, textArea1_, &QPlainTextEdit::paste);
    // Delete removes only the selection, so it is enabled together with Cut and Copy.
    connect(clear, &QAction::triggered, textArea1_, [this] { textArea1_->textCursor().removeSelectedText(); });
    connect(selectAll, &QAction::triggered, textArea1_, &QPlainTextEdit::selectAll);
    connect(about, &QAction::triggered, this, &Window1::showAbout);

    // The actions start disabled while the log has nothing to undo or select; the signals
    // connected below then enable and disable them as that changes.
    undo->setEnabled(false);
    for (QAction* a : {cut, copy, clear}) a->setEnabled(false);
    connect(textArea1_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    for (QAction* a : {cut, copy, clear}) connect(textArea1_, &QPlainTextEdit::copyAvailable, a, &QAction::setEnabled);
}

About* Window1::aboutWindow() {
    // about_ is a QPointer, so it reads null once the dialog is deleted, and a new dialog is made
    // on the next call.
    if (!about_) about_ = new About(this);
    return about_;
}

void Window1::showAbout() {
    About* about = aboutWindow();
    // Raising and activating bring an About window that is already open to the front.
    about->show();
    about->raise();
    about->activateWindow();
}

QString Window1::logText() const { return textArea1_->toPlainText(); }

void Window1::appendLog(const QString& line) { textArea1_->appendPlainText(line); }

// This runs on the window's thread from a posted closure; the save dialog runs a nested event loop
// while it is open.
QString Window1::askSaveFile(const QString& folderName, const QString& proposedPath) {
    return dialogs_->saveText(this, folderName, proposedPath);
}

void Window1::OpenKMLFile() {
    // The converting_ check makes a second request during a conversion do nothing, in addition to
    // the disabled controls.
    if (converting_) return;
    QString path = dialogs_->openKml(this);
    if (path.isEmpty()) return;  // cancelled: nothing converted, nothing shown
    convertFile(path);
}

void Window1::convertFile(const QString& path) {
    // A file the desktop asks to open during a conversion is ignored rather than queued.
    if (converting_) return;
    converting_ = true;
    // stop_ is cleared before the thread starts, so a stop request from an earlier run cannot
    // cancel this one.
    stop_ = false;
    pushButton2_->setEnabled(false);
    fileOpenkmlFile_->setEnabled(false);
    setCursor(Qt::WaitCursor);

    QFileInfo info(path);
    // The ask and log functions are called only from posted closures, so they run on the window's
    // thread; post is the only one the worker calls directly.
    auto ask = [this](const QString& folder, const QString& proposed) { return askSaveFile(folder, proposed); };
    auto log = [this](const QString& line) { appendLog(line); };
    auto post = [this](std::function<void()> call) { postToWindow(std::move(call)); };
    // The thread captures the path, folder and name by value because path and info are locals of
    // this call.
    worker_ = std::thread([this, input = std::filesystem::path(QFile::encodeName(path).toStdString()),
                           dir = info.absolutePath(), name = info.fileName(), ask, log, post] {
        WindowClient client(post, dir, stop_, ask, log);
        ConversionOutcome outcome = convertKmlFile(input, client);
        // Because posted calls run in order, finishConversion runs after every question and log
        // line the worker has already posted.
        postToWindow([this, outcome, name] { finishConversion(outcome, name); });
    });
}

// The call is added under the lock, then a queued call to runPosted is made for it. runPosted must
// be a slot for the call by name to work. If an earlier runPosted has already drained the queue, a
// later one finds it empty and returns at once.
void Window1::postToWindow(std::function<void()> call) {
    {
        const std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(call));
    }
    // Named, not a functor: the queued call is made inside Qt and carries none of our data.
    QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
}

void Window1::runPosted() {
    // One at a time: a call that opens a dialog runs a nested event loop, which may run later calls.
    for (;;) {
        std::function<void()> call;
        {
            const std::lock_guard<std::mutex> lock(postedMutex_);
            if (posted_.empty()) return;
            call = std::move(posted_.front());
            posted_.pop_front();
        }
        call();
    }
}

void Window1::finishConversion(const ConversionOutcome& outcome, const QString& inputName) {
    // finishConversion is the worker's last posted call, so this join returns once the thread
    // function has ended.
    if (worker_.joinable()) worker_.join();
    // Example: a file that reads without trouble but whose folders match none of the listed names
    // adds this line.
    if (!outcome.inputUnreadable && !outcome.cancelled && outcome.foldersRecognised == 0 &&
        outcome.inputProblems == 0) {
        // Any file converts to nothing without a complaint: saying so keeps an empty result from
        // passing for a conversion.
        appendLog(tr("   No folder to convert in %1 (Cells, Polygons, Extension Axes, Shortening Axes, shear "
                     "planes, Displ. Vectors, Stations); nothing written")
                      .arg(inputName));
    }
    // The controls are re-enabled only after the join, because starting a new conversion would
    // assign to a std::thread that is still joinable, and that calls std::terminate.
    converting_ = false;
    pushButton2_->setEnabled(true);
    fileOpenkmlFile_->setEnabled(true);
    unsetCursor();
    emit conversionFinished();
}

void Window1::stopConversion() {
    // The worker sees the flag through cancelled() and through the 20 ms poll in outputPath; the
    // join then waits for the thread to end.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void Window1::closeEvent(QCloseEvent* event) {
    // Quitting ends the program at once: a conversion in progress stops and its open folder is not written.
    stopConversion();
    // The About window is closed as well, so it does not stay open after the main window has gone.
    if (about_) about_->close();
    event->accept();
}

}  // namespace placken
