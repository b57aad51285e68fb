#include "document/SaveFile.h"

#include <QSaveFile>

namespace ostrel {

bool saveFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce, QString* reason) {
    QSaveFile file(path);
    bool writeFailed = false;
    auto fail = [&] {
        if (reason) *reason = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail();
    const PieceWriter write = [&](QByteArrayView piece) {
        const char* data = piece.data();
        qint64 left = piece.size();
        while (left > 0) {
            // A short count means the disk took only part; the next write reports why.
            const qint64 n = file.write(data, left);
            if (n <= 0) {
                writeFailed = true;
                return false;
            }
            data += n;
            left -= n;
        }
        return true;
    };
    if (!produce(write)) {
        if (writeFailed) return fail();
        if (reason) *reason = QStringLiteral("the text could not be produced");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (reason) *reason = file.errorString();
        return false;
    }
    return true;
}

bool saveFileAtomically(const QString& path, QByteArrayView bytes, QString* reason) {
    return saveFileAtomically(
        path, [&](const PieceWriter& write) { return write(bytes); }, reason);
}

}  // namespace ostrel
