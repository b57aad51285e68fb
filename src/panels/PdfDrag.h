#pragma once
// Dragging a picture out as PDF: another application receives the PDF data, a folder receives a
// file named after the document. The platform has no promised files, so the file is written
// first, into a folder of its own under the temporary directory, and offered by its address. A
// refused drag removes the folder at once; a dropped one keeps it until the application quits, as
// the receiver may still be copying the file.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QMimeData;
class QWidget;

namespace ostrel {

// "<name>.pdf" for a document shown as `documentName` ("norcal.txt" gives "norcal.pdf"), or
// "<name> <what>.pdf" ("norcal scale bar.pdf"), with any folder separator replaced; "Ostrel" stands
// for an empty name.
QString pdfDragFileName(const QString& documentName, const QString& what = {});

// The PDF of one drag, written atomically as `fileName` into a new temporary folder, which is
// removed with this object.
class PdfDragFile {
public:
    PdfDragFile(const QByteArray& pdf, const QString& fileName);

    // The file's path; empty when it could not be written.
    const QString& path() const { return path_; }
    // The PDF data and, when the file was written, its address.
    QMimeData* mimeData() const;

private:
    QByteArray pdf_;
    QTemporaryDir folder_;
    QString path_;
};

// Keeps a dropped drag's file until the application quits.
void keepUntilQuit(std::unique_ptr<PdfDragFile> file);

// Runs the drag of `pdf` as a file `fileName` from `source` (nothing when the data is empty);
// `image` is the drag picture, held centred on the mouse. Returns when the drop is done or refused.
void execPdfDrag(QWidget* source, const QByteArray& pdf, const QString& fileName, const QImage& image);

}  // namespace ostrel
