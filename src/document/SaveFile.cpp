#include "document/SaveFile.h"

#include <QSaveFile>

namespace ostrel {

bool saveFileAtomically(const QString& path, QByteArrayView bytes, QString* reason) {
    QSaveFile file(path);
    auto fail = [&] {
        if (reason) *reason = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail();
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        // A short count means the disk took only part; the next write reports why.
        const qint64 n = file.write(data, left);
        if (n <= 0) return fail();
        data += n;
        left -= n;
    }
    if (!file.commit()) {
        if (reason) *reason = file.errorString();
        return false;
    }
    return true;
}

}  // namespace ostrel
