/*
 * Shows the front document's scale bar. The controller listens to the document's scaleBarChanged
 * and copies a fresh ScaleBarScene into the view, which draws it to fill its size and offers it as
 * a PDF when dragged. The view holds its own copy of the scene, so it keeps drawing it after the
 * document goes; with no document bound, the controller blanks it.
 */
#include "panels/ScaleBarController.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "document/MyDocument.h"
#include "panels/PdfDrag.h"
#include "plot/DocumentPlot.h"
#include "plot/PlotExport.h"

namespace ostrel {

ScaleBarView::ScaleBarView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(180, 300);
    setAccessibleName(QStringLiteral("Scale bar"));
    // The view starts blank until a document is bound.
    scene_.erase();
}

void ScaleBarView::setScene(const ScaleBarScene& scene) {
    scene_ = scene;
    setAccessibleDescription(scene_.description());
    update();
}

QByteArray ScaleBarView::pdfData() const {
    const QSizeF bounds = size();
    // bounds is captured by value, so the PDF has the size the view had when pdfData was called.
    return pictureData(PictureFormat::Pdf, bounds, [this, bounds](QPainter& p) { scene_.drawRect(p, bounds); });
}

QImage ScaleBarView::dragImage() const {
    // A side under 4 pixels becomes 0: a 3 by 300 view gives 0 by 75, an empty size, so there is
    // no drag image.
    const QSize small = size() / 4;
    if (small.isEmpty()) return {};
    QImage image(small, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.25, 0.25);
    scene_.drawRect(painter, size());
    return image;
}

void ScaleBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    scene_.drawRect(painter, size());
}

void ScaleBarView::mousePressEvent(QMouseEvent* event) {
    // Every press records its position, but only a left press arms a drag.
    pressed_ = event->button() == Qt::LeftButton;
    pressPoint_ = event->position().toPoint();
}

void ScaleBarView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    // Movement below the platform's drag distance still counts as a click; pressed_ is cleared
    // before execPdfDrag, so one press starts at most one drag.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
    pressed_ = false;
    execPdfDrag(this, pdfData(), dragFileName_ ? dragFileName_() : pdfDragFileName({}, QStringLiteral("scale bar")),
                dragImage());
}

ScaleBarController::ScaleBarController(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("ScaleBar"), app, parent), view_(new ScaleBarView(content())) {
    setWindowTitle(QStringLiteral("Scale Bar"));
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(220, 420);
    view_->setDragFileName([this] {
        const MyDocument* doc = currentDocument();
        return pdfDragFileName(doc ? doc->displayName() : QString(), QStringLiteral("scale bar"));
    });
}

void ScaleBarController::documentBound() {
    MyDocument* doc = currentDocument();
    if (!doc) {
        eraseScaleBar();
        return;
    }
    // The colour limits were recomputed (after cells, colouring or the plot parameters changed).
    connect(doc, &MyDocument::scaleBarChanged, this, &ScaleBarController::updateScaleBar, Qt::UniqueConnection);
}

void ScaleBarController::updateScaleBar() {
    if (MyDocument* doc = currentDocument()) view_->setScene(scaleBarForDocument(*doc, doc->plotSettings()));
}

void ScaleBarController::eraseScaleBar() {
    ScaleBarScene blank = view_->scene();
    blank.erase();
    view_->setScene(blank);
}

}  // namespace ostrel
