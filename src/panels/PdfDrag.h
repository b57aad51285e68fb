#pragma once
// Dragging a picture out as PDF: another application receives the PDF data, a folder receives a
// file "Ostrel-%d.pdf". The platform has no promised files, so the file is written first, into a
// folder of its own under the temporary directory, and offered by its address.

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;
class QWidget;

namespace ostrel {

// The PDF data and, when the file could be written atomically into `folder`, its address.
QMimeData* pdfDragData(const QByteArray& pdf, const QString& folder);

// The temporary folder named `name` that dragged pictures are written into (created when missing).
QString pdfDragFolder(const QString& name);

// Runs the drag of `pdf` from `source` (nothing when the data is empty); `image` is the drag picture,
// held centred on the mouse. Returns when the drop is done or refused.
void execPdfDrag(QWidget* source, const QByteArray& pdf, const QString& folder, const QImage& image);

}  // namespace ostrel
