#include "document/SavedDocumentFile.h"

#include <QFile>
#include <QString>

namespace ostrel {

bool isSavedDocumentFile(const std::string& path) {
    if (path.empty()) return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The container is a CBOR map whose first entry names the format.
    return file.read(64).contains("ostrel-document");
}

}  // namespace ostrel
