#include "panels/AppController.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include "document/MyDocument.h"
#include "panels/DocumentWindow.h"
#include "panels/PreferencesDialog.h"
#include "panels/Questions.h"

namespace ostrel {

namespace {
const char* const kRecentFiles = "recentFiles";
constexpr int kRecentCount = 10;
}  // namespace

AppController::AppController(QObject* parent) : QObject(parent) {}

AppController::~AppController() {
    for (const auto& w : windows_)
        if (w) delete w.data();
    delete preferences_.data();
}

void AppController::start(const QStringList& files) {
    for (const QString& f : files) openPath(f);
    if (files.isEmpty() && PreferencesDialog::emptyDocumentFlag()) newDocument();
}

DocumentWindow* AppController::makeWindow() {
    auto* w = new DocumentWindow(this, ++untitledCount_);
    windows_.push_back(w);
    connect(w, &DocumentWindow::fileUsed, this, &AppController::noteRecentFile);
    connect(w, &QObject::destroyed, this, [this] { windows_.removeAll(nullptr); });
    return w;
}

DocumentWindow* AppController::newDocument() {
    DocumentWindow* w = makeWindow();
    w->show();
    return w;
}

void AppController::openDocument(QWidget* parent) {
    const QString path = Questions::current().openFileName(
        parent, QStringLiteral("Open"),
        QStringLiteral("Ostrel documents and station files (*.ostrel *.txt *.text);;Ostrel documents (*.ostrel);;"
                       "Station files (*.txt *.text);;All files (*)"));
    if (!path.isEmpty()) openPath(path, parent);
}

DocumentWindow* AppController::openPath(const QString& path, QWidget* parent) {
    // A document already open comes to the front.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (DocumentWindow* w : windows())
        if (w->filePath() == absolute) {
            w->raise();
            w->activateWindow();
            return w;
        }
    DocumentWindow* w = makeWindow();
    if (QFileInfo(path).suffix().compare(QLatin1String("ostrel"), Qt::CaseInsensitive) == 0) {
        QString error;
        if (!w->openDocumentFile(path, &error)) {
            delete w;
            Questions::current().ask(parent, QStringLiteral("Cannot read file"), error, {QStringLiteral("Okay")});
            return nullptr;
        }
    } else {
        const std::optional<StationsReadResult> read = w->readStationFile(path);
        if (!read || !read->okayToRead) {
            delete w;
            if (read)
                Questions::current().ask(parent, QStringLiteral("Cannot read file"),
                                         QString::fromStdString(read->reason), {QStringLiteral("Okay")});
            return nullptr;
        }
        w->installReadStations(*read);
        w->setSuggestedName(QFileInfo(path).completeBaseName());
    }
    noteRecentFile(absolute);
    w->show();
    return w;
}

void AppController::showPreferencePanel() {
    if (!preferences_) preferences_ = new PreferencesDialog;
    preferences_->showWindow();
}

bool AppController::quit() {
    for (DocumentWindow* w : windows()) {
        if (!w->close()) return false;
    }
    if (preferences_) preferences_->close();
    QApplication::quit();
    return true;
}

void AppController::about(QWidget* parent) {
    QMessageBox::about(parent, QStringLiteral("About Ostrel"),
                       QStringLiteral("<b>Ostrel %1</b><p>Strain from the displacements of stations: best fits, "
                                      "strain at points and stations, Delaunay triangles and grids.</p>")
                           .arg(QApplication::applicationVersion()));
}

QStringList AppController::recentFiles() const { return QSettings().value(kRecentFiles).toStringList(); }

void AppController::noteRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentCount) files.removeLast();
    QSettings().setValue(kRecentFiles, files);
}

void AppController::fillRecentMenu(QMenu* menu) {
    menu->clear();
    for (const QString& f : recentFiles()) {
        QAction* a = menu->addAction(QFileInfo(f).fileName(), this, [this, f] { openPath(f); });
        a->setToolTip(f);
    }
    if (menu->isEmpty()) menu->addAction(QStringLiteral("No Recent Files"))->setEnabled(false);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear Menu"), this, [] { QSettings().remove(kRecentFiles); });
}

bool AppController::panelCommandEnabled(const char* name, const MyDocument* doc) const {
    if (!doc) return false;
    const int c = doc->countForMenuItems().adequate;
    if (doc->computationDimension() == 3) return qstrcmp(name, "computeDelaunay") != 0 && c > 3;
    return c > 2;
}

QList<DocumentWindow*> AppController::windows() const {
    QList<DocumentWindow*> list;
    for (const auto& w : windows_)
        if (w) list.push_back(w.data());
    return list;
}

}  // namespace ostrel
