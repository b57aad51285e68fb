/*
 * Bridges Qt paths and byte views to the records' atomic writer. The streaming overload passes
 * each piece through a wrapper that notes a failed write, and it commits only after the producer
 * succeeds. Every failure discards the temporary file and fills reason when it is given.
 */
#include "document/SaveFile.h"

#include <QFile>

#include "records/TextFile.h"

namespace ostrel {

bool saveFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce, QString* reason) {
    AtomicFileWriter file(QFile::encodeName(path).toStdString());
    auto fail = [&] {
        if (reason) *reason = QString::fromStdString(file.reason());
        file.discard();
        return false;
    };
    if (!file.open()) return fail();
    bool writeFailed = false;
    const PieceWriter write = [&](QByteArrayView piece) {
        if (file.write(std::string_view(piece.data(), std::size_t(piece.size())))) return true;
        writeFailed = true;
        return false;
    };
    if (!produce(write)) {
        // writeFailed tells a disk error (reason taken from the writer) apart from the producer
        // giving up on its own.
        if (writeFailed) return fail();
        if (reason) *reason = QStringLiteral("the text could not be produced");
        file.discard();
        return false;
    }
    if (!file.commit()) return fail();
    return true;
}

bool saveFileAtomically(const QString& path, QByteArrayView bytes, QString* reason) {
    return saveFileAtomically(
        path, [&](const PieceWriter& write) { return write(bytes); }, reason);
}

}  // namespace ostrel
