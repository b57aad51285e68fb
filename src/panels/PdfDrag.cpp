/*
 * Writes the PDF of a drag into its own temporary folder, puts both the raw data and the file's
 * URL into the drag data, and runs the drag as a copy. PdfDragFile owns the folder, so its
 * lifetime decides when the file disappears. execPdfDrag destroys it when the drag is refused.
 * After a drop it hands it to keepUntilQuit, where a hidden child of the application object holds
 * it.
 */
#include "panels/PdfDrag.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <vector>

#include "document/SaveFile.h"

namespace ostrel {

QString pdfDragFileName(const QString& documentName, const QString& what) {
    QString base = QFileInfo(documentName).completeBaseName();
    // completeBaseName drops only the last suffix, so "a.b.txt" gives "a.b". A name with no base,
    // such as ".txt", keeps the whole name, and a blank one becomes "Ostrel".
    if (base.isEmpty()) base = documentName;
    if (base.trimmed().isEmpty()) base = QStringLiteral("Ostrel");
    if (!what.isEmpty()) base += QLatin1Char(' ') + what;
    // Separators are replaced so that filePath joins the name as a single entry inside the
    // temporary folder.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    base.replace(QLatin1Char('\\'), QLatin1Char('-'));
    return base + QStringLiteral(".pdf");
}

PdfDragFile::PdfDragFile(const QByteArray& pdf, const QString& fileName)
    : pdf_(pdf), folder_(QDir::temp().filePath(QStringLiteral("ostrel-drag-XXXXXX"))) {
    // The XXXXXX template makes a new, unique folder for each drag. If the folder cannot be made,
    // path_ stays empty and the drag carries only the data.
    if (!folder_.isValid()) return;
    const QString path = QDir(folder_.path()).filePath(fileName);
    QString error;
    // path_ is set only on success, and mimeData() reads it to decide whether to add the URL.
    if (saveFileAtomically(path, pdf_, &error)) path_ = path;
}

QMimeData* PdfDragFile::mimeData() const {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/pdf"), pdf_);
    if (!path_.isEmpty()) mime->setUrls({QUrl::fromLocalFile(path_)});
    return mime;
}

namespace {
// The files of dropped drags, removed when the application object goes.
class KeptDragFiles : public QObject {
public:
    using QObject::QObject;
    std::vector<std::unique_ptr<PdfDragFile>> files;
};
}  // namespace

void keepUntilQuit(std::unique_ptr<PdfDragFile> file) {
    // The QPointer goes null when the holder is deleted with the application object, so a later
    // call under a new application object makes a fresh holder.
    static QPointer<KeptDragFiles> kept;
    if (!QCoreApplication::instance()) return;  // nothing outlives it: the file goes now
    if (!kept) kept = new KeptDragFiles(QCoreApplication::instance());
    kept->files.push_back(std::move(file));
}

void execPdfDrag(QWidget* source, const QByteArray& pdf, const QString& fileName, const QImage& image) {
    if (pdf.isEmpty()) return;
    auto file = std::make_unique<PdfDragFile>(pdf, fileName);
    auto* drag = new QDrag(source);
    drag->setMimeData(file->mimeData());
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    // exec blocks until the drop or the refusal. On IgnoreAction the unique_ptr is destroyed here,
    // which removes the folder at once.
    if (drag->exec(Qt::CopyAction) != Qt::IgnoreAction) keepUntilQuit(std::move(file));
}

}  // namespace ostrel
