#pragma once
// The file types of Placken's dialogs: KML for the input, plain text for the GIS text files.

#include <QString>

namespace placken {

struct FileTypes1 {
    // Name filter of the open dialog: "KML (*.kml)".
    static QString kmlFilter();
    // Name filter of the save dialogs: the text file extensions a drawing program's GIS import reads.
    static QString textFilter();
};

}  // namespace placken
