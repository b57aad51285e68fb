#pragma once
// Writing a whole file atomically from the Qt layers.

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace ostrel {

// Writes `bytes` to a temporary file beside `path` and renames it onto `path` only when every byte
// reached the file; otherwise `path` stays as it was, the temporary file is removed and `reason`
// (when given) says why, e.g. "File too large" or "No such file or directory".
//
// QSaveFile alone is not enough: a buffered write that the disk cuts short (a full disk or a file
// size limit) is flushed in part by commit(), which then renames the short file over the old one
// and reports success. Writing unbuffered, and every byte checked, closes that hole.
bool saveFileAtomically(const QString& path, QByteArrayView bytes, QString* reason);

// Writes one piece of a file; false when the disk did not take all of it.
using PieceWriter = std::function<bool(QByteArrayView)>;
// The same for a file written a piece at a time, so that a large text is never held whole:
// `produce` hands each piece to the writer it is given and returns false to give up (on a failed
// piece, or when it cannot go on); the file at `path` is then left as it was.
bool saveFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce, QString* reason);

}  // namespace ostrel
