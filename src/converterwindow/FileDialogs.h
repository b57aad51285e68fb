#pragma once
// The file dialogs Placken's window asks, behind an interface so tests can choose the paths.

#include <QString>
#include <memory>

class QWidget;

namespace placken {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The KML file to convert, or an empty text when the user cancelled.
    virtual QString openKml(QWidget* parent) = 0;
    // Where the GIS text of the folder `folderName` goes, proposing `proposedPath`; empty skips the folder.
    virtual QString saveText(QWidget* parent, const QString& folderName, const QString& proposedPath) = 0;
};

// The platform's open and save dialogs, filtered by Placken's file types.
std::unique_ptr<FileDialogs> systemFileDialogs();

}  // namespace placken
