#include "panels/PdfDrag.h"

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include "document/SaveFile.h"
#include "plot/PlotExport.h"

namespace ostrel {

QString pdfDragFolder(const QString& name) {
    const QString folder = QDir::temp().filePath(name);
    QDir().mkpath(folder);
    return folder;
}

QMimeData* pdfDragData(const QByteArray& pdf, const QString& folder) {
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("application/pdf"), pdf);
    const QString path = QDir(folder).filePath(promisedFileName(folder));
    QString error;
    if (saveFileAtomically(path, pdf, &error)) mime->setUrls({QUrl::fromLocalFile(path)});
    return mime;
}

void execPdfDrag(QWidget* source, const QByteArray& pdf, const QString& folder, const QImage& image) {
    if (pdf.isEmpty()) return;
    auto* drag = new QDrag(source);
    drag->setMimeData(pdfDragData(pdf, folder));
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    drag->exec(Qt::CopyAction);
}

}  // namespace ostrel
