/*
 * Supplies the name filters and a FileDialogs implementation that forwards each question to the
 * static functions of QFileDialog; systemFileDialogs hands a new instance to its caller as a
 * unique_ptr.
 */
#include "converterwindow/FileDialogs.h"

#include <QFileDialog>

#include "converterwindow/FileTypes1.h"

namespace placken {

QString FileTypes1::kmlFilter() { return QStringLiteral("KML (*.kml)"); }

QString FileTypes1::textFilter() {
    return QStringLiteral(
        "text/plain (*.asc *.ascii *.bas *.c *.class *.cp *.cpp *.h *.hp *.hpp *.i3 *.java *.m2 *.m3 *.mak "
        "*.text *.txt)");
}

namespace {

class SystemFileDialogs : public FileDialogs {
public:
    QString openKml(QWidget* parent) override {
        // An empty directory leaves the starting folder to QFileDialog.
        return QFileDialog::getOpenFileName(parent, QObject::tr("Open .kml File"), QString(), FileTypes1::kmlFilter());
    }
    // A cancelled save dialog returns an empty string, which callers of the interface take to mean
    // "skip the folder".
    QString saveText(QWidget* parent, const QString& folderName, const QString& proposedPath) override {
        // The folder name is shown between typographic quotes in the dialog's title.
        return QFileDialog::getSaveFileName(parent, QObject::tr("Save the folder \u201C%1\u201D as").arg(folderName),
                                            proposedPath, FileTypes1::textFilter());
    }
};

}  // namespace

std::unique_ptr<FileDialogs> systemFileDialogs() { return std::make_unique<SystemFileDialogs>(); }

}  // namespace placken
