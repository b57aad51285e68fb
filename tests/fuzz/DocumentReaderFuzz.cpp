// Feeds arbitrary bytes to the saved-document reader: it must end without a crash, a hang or
// undefined behaviour; a refusal must say why, and an accepted document must save and open again.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

#include "document/MyDocument.h"

// Qt's warnings about refused values (colours out of range and the like) would flood the output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ostrel::MyDocument doc;
    QString error;
    if (!doc.loadDataRepresentation(bytes, &error)) {
        if (error.isEmpty()) std::abort();
        return 0;
    }
    const QByteArray saved = doc.dataRepresentation();
    ostrel::MyDocument again;
    if (!again.loadDataRepresentation(saved, &error) || again.stations().size() != doc.stations().size()) std::abort();
    return 0;
}
