#pragma once
// Writing a whole file atomically from the Qt layers.

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace ostrel {

// Writes `bytes` to `path` whole or not at all (records' AtomicFileWriter): until every byte
// reached the disk `path` stays as it was, a killed process leaves no temporary file behind, and
// on failure `reason` (when given) says why, e.g. "File too large" or "No such file or directory".
bool saveFileAtomically(const QString& path, QByteArrayView bytes, QString* reason);

// Writes one piece of a file; false when the disk did not take all of it.
using PieceWriter = std::function<bool(QByteArrayView)>;
// The same for a file written a piece at a time, so that a large text is never held whole:
// `produce` hands each piece to the writer it is given and returns false to give up (on a failed
// piece, or when it cannot go on); the file at `path` is then left as it was.
bool saveFileAtomically(const QString& path, const std::function<bool(const PieceWriter&)>& produce, QString* reason);

}  // namespace ostrel
