/*
 * Shows the document's plot in a scrolling, zoomable view and turns left-button drags into
 * document actions. Drawing goes through one cached picture of the visible part. ensureSceneImage
 * redraws it only after invalidation or a resize, viewMoved lets a scaled copy stand in while zoom
 * or scroll steps continue, and while a button is held the region is drawn each frame with the
 * drag path. A press, its moves and its release share pressed_, pressTool_, mouseDownPoint_ and
 * dragMousePath_, and each drag ends in finishTool, which returns to the Click tool. Shift-drags
 * export the visible part as a PDF.
 */
#include "panels/PlotView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>

#include "document/MyDocument.h"
#include "panels/PdfDrag.h"
#include "plot/DocumentPlot.h"
#include "plot/PlotExport.h"
#include "plot/PlotStatusText.h"

namespace ostrel {

namespace {

// Tools whose drag draws a free path (Control: an ellipse, Alt: a rectangle).
bool drawsFreePath(MouseTool tool) { return isLasso(tool) || isOutline(tool); }

}  // namespace

PlotView::PlotView(MyDocument* document, QWidget* parent) : QAbstractScrollArea(parent), doc_(document) {
    setObjectName(QStringLiteral("plotView"));
    setAccessibleName(QStringLiteral("Plot area"));
    setMinimumSize(300, 200);
    setFocusPolicy(Qt::StrongFocus);
    // The horizontal bar is always on so the zoom button placed beside it stays visible.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every paint covers the whole viewport, with a white fill or the full picture, so Qt need not
    // clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Tracking delivers moves without a button so viewportEvent can update the cursor;
    // mouseMoveEvent ignores such moves while nothing is pressed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // After a zoom or scroll step the moved picture shows at once; the exact one is drawn once the
    // steps pause for this long, so a run of steps is not held up by a redraw after each.
    exactPicture_ = new QTimer(this);
    exactPicture_->setSingleShot(true);
    exactPicture_->setInterval(80);
    connect(exactPicture_, &QTimer::timeout, this, [this] {
        // Clearing previewable_ makes the next paint draw the exact picture instead of the scaled
        // copy.
        previewable_ = false;
        viewport()->update();
    });

    zoomButton_ = new QToolButton(this);
    zoomButton_->setObjectName(QStringLiteral("zoomPopUpButton"));
    zoomButton_->setAccessibleName(QStringLiteral("Zoom"));
    zoomButton_->setPopupMode(QToolButton::InstantPopup);
    zoomButton_->setAutoRaise(true);
    QFont small = zoomButton_->font();
    small.setPointSize(10);
    zoomButton_->setFont(small);
    zoomButton_->setFixedWidth(70);
    auto* menu = new QMenu(zoomButton_);
    // Each tag from 0 to 10 has a magnification, labelled as a rounded percentage; a magnification
    // of 1.5 would read "150%".
    for (int tag = 0; tag <= 10; ++tag) {
        const double m = *PlotZoom::magnificationForTag(tag);
        QAction* a = menu->addAction(QStringLiteral("%1%").arg(int(std::lround(m * 100))));
        connect(a, &QAction::triggered, this, [this, tag] { zoomValueForTag(tag); });
    }
    zoomButton_->setMenu(menu);
    zoomButton_->setText(QString::fromStdString(zoom_.title()));
    addScrollBarWidget(zoomButton_, Qt::AlignRight);

    connect(doc_, &MyDocument::plotNeedsRedraw, this, [this] {
        invalidateScene();
        viewport()->update();
        // While a button is held the fields show the drag's own texts, so they are left alone.
        if (!pressed_) refreshStatusTexts();
    });
    // New stations are shown whole: the plot fits its window.
    connect(doc_, &MyDocument::stationsReset, this, &PlotView::zoomFitInWindow);
    // The document answers for the plot rectangle and scale (the scale-limits panel asks it): it
    // is told the view's size whenever that changes, and that there is no view when it goes.
    reportViewSize();
    // The connection's context is the document, so it ends with the document; the QPointer also
    // checks the document at the moment the view goes.
    QPointer<MyDocument> doc(doc_);
    connect(this, &QObject::destroyed, doc_, [doc] {
        if (doc) doc->setPlotViewSize(QSizeF());
    });
    // By default a driver is called directly, an outline's strain job is built and installed in
    // the document, and a recomputation calls computeStrain. applyLasso and applyOutline reach the
    // document only through these members.
    runDriver_ = [](const std::function<void()>& driver) { driver(); };
    runJob_ = [this](StrainJobKind kind) { doc_->installStrainJob(runStrainJob(doc_->strainJob(kind))); };
    recompute_ = [this] { doc_->computeStrain(); };
}

// ---- Status fields

void PlotView::setStatusFields(QLineEdit* upper, QLineEdit* lower) {
    upperField_ = upper;
    lowerField_ = lower;
    // New fields are filled with the current resting texts at once.
    refreshStatusTexts();
}

namespace {

// A status text longer than its field shows its beginning (a line edit would scroll to its end),
// and all of it as the field's tooltip.
void showStatusText(QLineEdit* field, const QString& s) {
    if (!field) return;
    field->setText(s);
    field->setCursorPosition(0);
    field->setToolTip(s);
}

}  // namespace

void PlotView::setLowerTextField(const QString& s) { showStatusText(lowerField_, s); }

void PlotView::setUpperTextField(const QString& s) { showStatusText(upperField_, s); }

// Before setStatusFields both texts read as empty.
QString PlotView::lowerText() const { return lowerField_ ? lowerField_->text() : QString(); }
QString PlotView::upperText() const { return upperField_ ? upperField_->text() : QString(); }

void PlotView::refreshStatusTexts() {
    setLowerTextField(lowerFieldString(*doc_));
    setUpperTextField(upperFieldString(*doc_));
}

// ---- Tools

MouseTool PlotView::cursorInt() const { return doc_->cursorInt(); }

void PlotView::setCursorInt(MouseTool tool) {
    doc_->setCursorInt(tool);
    updateCursor();
}

void PlotView::updateCursor() {
    // Every tool but Click shows a cross. The shape is set only when it differs, so repeated moves
    // do not reset it.
    const Qt::CursorShape shape = cursorInt() != MouseTool::Click ? Qt::CrossCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

// ---- Zoom and scrolling

void PlotView::reportViewSize() { doc_->setPlotViewSize(drawingBounds()); }

// Rebuilds the scene from the document, recomputes the mapping for the drawing bounds and the
// number of plotted stations, then reports changed plot limits.
void PlotView::updateMapping() {
    updateSceneFromDocument(scene_, *doc_);
    scene_.mapping().setScaleAndOrigin(drawingBounds(), doc_->adeqStationsForPlot().size());
    invalidateScene();
    notePlotLimits();
}

void PlotView::zoomChanged(bool changed) {
    // Each zoom call reports whether anything changed; an unchanged zoom skips the size report,
    // the relabelling and the redraw.
    if (!changed) return;
    reportViewSize();
    zoomButton_->setText(QString::fromStdString(zoom_.title()));
    updateScrollBars();
    viewMoved();
}

void PlotView::viewMoved() {
    // The picture that can stand in is either the last exact one or one already standing in after
    // earlier steps.
    const bool picture = sceneValid_ || previewable_;
    sceneValid_ = false;
    // It can stand in only if an image exists and its zoom is known; imageZoom_ is set once
    // ensureSceneImage has drawn. The timer restarts on each step, so the exact redraw waits for
    // 80 ms without steps.
    previewable_ = picture && !sceneImage_.isNull() && imageZoom_ > 0;
    if (previewable_) exactPicture_->start();
    viewport()->update();
}

void PlotView::zoomIn() { zoomChanged(zoom_.zoomIn()); }
void PlotView::zoomOut() { zoomChanged(zoom_.zoomOut()); }
void PlotView::zoomActual() { zoomChanged(zoom_.zoomActual()); }
void PlotView::zoomFitInWindow() { zoomChanged(zoom_.zoomFitInWindow()); }
void PlotView::zoomValue(double v) { zoomChanged(zoom_.zoomValue(v)); }
void PlotView::zoomToRect(const QRectF& r) { zoomChanged(zoom_.zoomToRect(r)); }

void PlotView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    // Four notches (120 each) double or halve the magnification.
    const double factor = std::pow(2.0, delta / 480.0);
    const QPointF at = event->position();
    // The drawing point under the pointer is taken before the zoom and again after it, and the
    // centre is shifted by the difference. If the pointer showed x = 10 before and x = 12 after,
    // the centre moves by -2.
    const QPointF under = drawingPointForViewport(at);
    const bool changed = zoom_.zoomByFactor(factor, under);
    // The drawing point that was under the pointer goes back under it.
    if (changed) zoom_.scrollPointToCentre(zoom_.centredPointInDocView() + under - drawingPointForViewport(at));
    zoomChanged(changed);
}

void PlotView::zoomValueForTag(int tag) {
    // Tags without a magnification are ignored.
    if (auto m = PlotZoom::magnificationForTag(tag)) zoomValue(*m);
}

void PlotView::updateScrollBars() {
    // setValue triggers scrollContentsBy; the flag keeps it from writing bar values back into the
    // zoom while they are being set.
    syncingScrollBars_ = true;
    const double z = zoom_.zoomFactor();
    const QSizeF frame = zoom_.frameSize();
    const QSize vp = viewport()->size();
    const QRectF vis = zoom_.visibleRect();
    // The range is the frame width in pixels less the viewport, never below 0. A 1200-pixel frame
    // in an 800-pixel viewport gives 0..400 with a page of 800.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::lround(frame.width())) - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setValue(int(std::lround(vis.x() * z)));
    verticalScrollBar()->setRange(0, std::max(0, int(std::lround(frame.height())) - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    // The bar counts from the top while drawing y grows upward, so the value is the bounds' height
    // minus the visible top, times the zoom.
    verticalScrollBar()->setValue(int(std::lround((zoom_.bounds().height() - vis.y() - vis.height()) * z)));
    syncingScrollBars_ = false;
}

// Turns the bar values back into drawing units (value / zoom) and recentres the zoom on the middle
// of the rectangle they describe, flipping y as updateScrollBars does.
void PlotView::scrollContentsBy(int, int) {
    if (syncingScrollBars_) return;
    const double z = zoom_.zoomFactor();
    const QRectF vis = zoom_.visibleRect();
    const double left = horizontalScrollBar()->value() / z, top = verticalScrollBar()->value() / z;
    zoom_.scrollPointToCentre(QPointF(left + vis.width() / 2, zoom_.bounds().height() - top - vis.height() / 2));
    viewMoved();
}

void PlotView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QSizeF vp = viewport()->size();
    // At magnification 1 the drawing fills the view; zoomed, its bounds stay and only the visible part changes.
    if (zoom_.zoomFactor() == 1.0)
        zoom_ = PlotZoom(vp, vp);
    else
        zoom_.setViewportSize(vp);
    reportViewSize();
    updateScrollBars();
    invalidateScene();
}

// Viewport pixels map to drawing units with y flipped, so pixel (0, 0) is the visible rectangle's
// top-left corner. With zoom 2 and a visible rectangle at (10, 20) sized 50 × 40, pixel (20, 30)
// gives (10 + 20/2, 60 − 30/2) = (20, 45).
QPointF PlotView::drawingPointForViewport(const QPointF& p) const {
    const double z = zoom_.zoomFactor();
    const QRectF vis = zoom_.visibleRect();
    return {vis.x() + p.x() / z, vis.y() + vis.height() - p.y() / z};
}

// The inverse of drawingPointForViewport: with the same zoom and rectangle, (20, 45) gives back
// ((20 − 10)·2, (60 − 45)·2) = (20, 30).
QPointF PlotView::viewportPointForDrawing(const QPointF& p) const {
    const double z = zoom_.zoomFactor();
    const QRectF vis = zoom_.visibleRect();
    return {(p.x() - vis.x()) * z, (vis.y() + vis.height() - p.y()) * z};
}

// ---- Drawing

void PlotView::invalidateScene() {
    sceneValid_ = false;
    previewable_ = false;  // the data or settings changed: the last picture no longer stands in
}

// Reuses scene_ and sets it up for the whole plot at magnification 1, without a drag outline, a
// held picture or a panel view.
void PlotView::drawPlot(QPainter& painter, const QSizeF& size) {
    updateSceneFromDocument(scene_, *doc_);
    scene_.setZoomFactor(1.0);
    scene_.clearHolderViewImage();
    scene_.setDragMousePath({});
    scene_.setPanelsView(std::nullopt);
    scene_.drawRect(painter, size, plotSourceForDocument(*doc_));
}

void PlotView::drawExportedRegion(QPainter& painter) { exportedRegionDrawing()(painter); }

std::function<void(QPainter&)> PlotView::exportedRegionDrawing() const {
    // A copy of the scene is shared with the returned function. The drawing keeps the settings as
    // they are now, whatever the view does later, and can run after this call returns.
    auto scene = std::make_shared<PlotScene>(scene_);
    updateSceneFromDocument(*scene, *doc_);
    scene->setZoomFactor(zoom_.zoomFactor());
    scene->clearHolderViewImage();
    scene->setDragMousePath({});
    // The exported part holds the colour scale, legend and title where the view shows them.
    scene->setPanelsView(zoom_.visibleRect());
    // The bounds, the visible rectangle and the zoom are captured by value for the same reason.
    return [scene, source = plotSourceForDocument(*doc_), bounds = zoom_.bounds(), visible = zoom_.visibleRect(),
            z = zoom_.zoomFactor()](QPainter& painter) {
        painter.save();
        // The region is drawn in drawing units scaled by the zoom, so the export matches the
        // view's pixels.
        painter.scale(z, z);
        scene->drawRegion(painter, bounds, visible, source);
        painter.restore();
    };
}

QByteArray PlotView::exportedPdf() {
    // The PDF has the exported size and holds the visible region as drawExportedRegion draws it.
    return pictureData(PictureFormat::Pdf, exportedSize(), [this](QPainter& p) { drawExportedRegion(p); });
}

void PlotView::ensureSceneImage() {
    const QSize size = viewport()->size();
    // A valid picture of the viewport's size is reused; a new size needs a new image and a redraw.
    if (sceneValid_ && sceneImage_.size() == size) return;
    if (sceneImage_.size() != size) sceneImage_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    // A null image, as for a zero-sized viewport, leaves sceneValid_ false, so the next paint
    // tries again.
    if (sceneImage_.isNull()) return;
    sceneImage_.fill(Qt::white);
    QPainter painter(&sceneImage_);
    const double z = zoom_.zoomFactor();
    // The painter is scaled by the zoom, so the scene draws in drawing units.
    painter.scale(z, z);
    updateSceneFromDocument(scene_, *doc_);
    scene_.setZoomFactor(z);
    scene_.clearHolderViewImage();
    scene_.setDragMousePath({});
    // The colour scale, legend and title in the visible part, so that they stay in sight while
    // scrolling and zooming (every scroll redraws this picture: nothing is blitted).
    scene_.setPanelsView(zoom_.visibleRect());
    scene_.drawRegion(painter, zoom_.bounds(), zoom_.visibleRect(), plotSourceForDocument(*doc_));
    sceneValid_ = true;
    previewable_ = false;
    // Records which rectangle and zoom the picture shows; drawMovedPicture needs both to place the
    // picture after later moves.
    imageVisible_ = zoom_.visibleRect();
    imageZoom_ = z;
    painter.end();
    // Limits are checked after each drawing because the scene was just rebuilt from the document.
    notePlotLimits();
}

void PlotView::notePlotLimits() {
    const PlotMapping& m = scene_.mapping();
    // The signal goes out only when the user rectangle or the plot scale differs from the last
    // values sent.
    if (m.userDefinedRect() == toldPlotRect_ && m.scalePlot() == toldScalePlot_) return;
    toldPlotRect_ = m.userDefinedRect();
    toldScalePlot_ = m.scalePlot();
    emit plotLimitsChanged();
}

void PlotView::renderFrame(QPainter& painter) {
    // While a non-Shift press is held, each frame redraws the region with the held picture and the
    // current drag path in the scene, instead of using the cached image.
    if (pressed_ && !shiftDrag_) {
        // A drag: the snapshot of the scene with the outline and the strain-at-point estimate over it.
        painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), Qt::white);
        painter.save();
        const double z = zoom_.zoomFactor();
        painter.scale(z, z);
        scene_.setNearestStationsPoint(doc_->nearestStationsPoint());
        // The tool of the press, not the current one, decides how the path is drawn.
        scene_.setCursorInt(pressTool_);
        scene_.setDragMousePath(dragMousePath_);
        scene_.setPanelsView(zoom_.visibleRect());
        scene_.drawRegion(painter, zoom_.bounds(), zoom_.visibleRect(), plotSourceForDocument(*doc_));
        painter.restore();
        return;
    }
    ensureSceneImage();
    painter.drawImage(0, 0, sceneImage_);
}

void PlotView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (previewable_ && !sceneValid_ && !pressed_) {
        drawMovedPicture(painter);
        return;
    }
    renderFrame(painter);
}

void PlotView::drawMovedPicture(QPainter& painter) const {
    // A pixel (u, v) of the last picture shows drawing point (ox + u / oz, oy + oh - v / oz); the
    // view now shows that point at ((x - nx) z, (ny + nh - y) z).
    const QRectF& o = imageVisible_;
    const QRectF n = zoom_.visibleRect();
    const double z = zoom_.zoomFactor(), oz = imageZoom_;
    painter.fillRect(QRect(QPoint(0, 0), viewport()->size()), Qt::white);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Suppose the old rectangle's x is 10, the new one's is 20, z is 2 and oz is 1. The image
    // moves by −20 pixels and scales by 2, so old pixel 20 (drawing x 30) lands at (30 − 20)·2 =
    // 20.
    painter.translate((o.x() - n.x()) * z, (n.y() + n.height() - o.y() - o.height()) * z);
    painter.scale(z / oz, z / oz);
    painter.drawImage(QPointF(0, 0), sceneImage_);
    painter.restore();
}

void PlotView::takeSnapshot() {
    ensureSceneImage();
    // The current picture goes to the scene with its visible rectangle, so drag frames draw over
    // it.
    scene_.setHolderViewImage(sceneImage_, zoom_.visibleRect());
}

void PlotView::dropSnapshot() {
    scene_.clearHolderViewImage();
    scene_.setDragMousePath({});
    // Both the scene's path and the view's path are cleared, so no outline lingers in the next
    // picture.
    dragMousePath_ = QPainterPath();
}

// ---- Mouse

bool PlotView::viewportEvent(QEvent* event) {
    // Entering the viewport and every move refresh the cursor, so a tool chosen elsewhere shows as
    // soon as the pointer moves.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) updateCursor();
    return QAbstractScrollArea::viewportEvent(event);
}

void PlotView::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a drag.
    if (event->button() != Qt::LeftButton) return;
    // A press whose release never came (a dialog took the mouse meanwhile) is dropped first.
    if (pressed_) cancelDrag();
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
    // The tool is fixed at the press, so a tool change during the drag does not change how the
    // drag ends.
    pressTool_ = cursorInt();
    mouseDownPoint_ = drawingPointForViewport(event->position());
    // Shift turns the press into a PDF drag, with no snapshot and no path.
    shiftDrag_ = event->modifiers() & Qt::ShiftModifier;
    exportDragStarted_ = false;
    if (shiftDrag_) return;
    takeSnapshot();
    dragMousePath_ = QPainterPath();
    if (drawsPath(pressTool_)) dragMousePath_.moveTo(mouseDownPoint_);
    // The press point in the data's coordinates, through the scene's mapping.
    const QPointF p = scene_.mapping().realForPoint(mouseDownPoint_);
    if (pressTool_ == MouseTool::Click) {
        std::string name;
        const Qt::KeyboardModifiers mods = event->modifiers();
        // Control replaces the selection with the station at the point and Alt adds it; a plain
        // click only names the station under the pointer.
        if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
            const auto option =
                mods & Qt::ControlModifier ? MyDocument::ClickOption::Replace : MyDocument::ClickOption::Add;
            doc_->selectStationAtPoint(p.x(), p.y(), option, zoom_.zoomFactor(), scene_.mapping().scalePlot());
            emit documentChangedByPlot();
        } else {
            name =
                codeOfStationAtPoint(doc_->adeqStationsForPlot(), p, scene_.mapping().scalePlot(), zoom_.zoomFactor());
        }
        const StatusTexts t = clickTexts(*doc_, p, name, &utmLl_);
        setLowerTextField(t.lower);
        setUpperTextField(t.upper);
    } else if (pressTool_ == MouseTool::StrainAtPoint) {
        doc_->computeStrainAtPoint(p.x(), p.y(), PickPhase::Press);
        refreshStatusTexts();  // what the estimate at the point gives, while the button is held
    }
    viewport()->update();
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const QPointF q = drawingPointForViewport(event->position());
    if (shiftDrag_) {
        // The export starts once, at the first move. startExportDrag blocks until the drag ends,
        // and it clears pressed_.
        if (!exportDragStarted_) {
            exportDragStarted_ = true;
            startExportDrag();
        }
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // A Click drag measures: the path is one line from the press point, and the texts come from
    // both real points and the station under the end.
    if (pressTool_ == MouseTool::Click) {
        dragMousePath_ = QPainterPath();
        dragMousePath_.moveTo(mouseDownPoint_);
        dragMousePath_.lineTo(q);
        const PlotMapping& m = scene_.mapping();
        const QPointF p1 = m.realForPoint(mouseDownPoint_), p2 = m.realForPoint(q);
        const std::string name =
            codeOfStationAtPoint(doc_->adeqStationsForPlot(), p2, m.scalePlot(), zoom_.zoomFactor());
        const StatusTexts t = measureTexts(*doc_, p1, p2, name, &utmLl_);
        setLowerTextField(t.lower);
        setUpperTextField(t.upper);
    } else if (drawsFreePath(pressTool_)) {
        // Normalizing keeps a positive size when the drag goes up or left.
        const QRectF r = QRectF(mouseDownPoint_, q).normalized();
        if (mods & Qt::ControlModifier) {
            dragMousePath_ = QPainterPath();
            dragMousePath_.addEllipse(r);
        } else if (mods & Qt::AltModifier) {
            dragMousePath_ = QPainterPath();
            dragMousePath_.addRect(r);
        } else {
            // Without a modifier each move adds one segment to the free path.
            dragMousePath_.lineTo(q);
        }
    } else if (pressTool_ == MouseTool::ZoomRectangle) {
        dragMousePath_ = QPainterPath();
        dragMousePath_.addRect(QRectF(mouseDownPoint_, q).normalized());
    } else if (pressTool_ == MouseTool::StrainAtPoint) {
        const QPointF p = scene_.mapping().realForPoint(q);
        // Each move recomputes the estimate at the new point in the Drag phase.
        doc_->computeStrainAtPoint(p.x(), p.y(), PickPhase::Drag);
        refreshStatusTexts();
    }
    viewport()->update();
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const QPointF q = drawingPointForViewport(event->position());
    // pressed_ is cleared before acting, so redraws and plotNeedsRedraw handling below show the
    // plain picture and refresh the status texts.
    pressed_ = false;
    const MouseTool tool = pressTool_;
    if (shiftDrag_) {
        shiftDrag_ = false;
        // Only a Shift press whose export never started ends here; a started export has already
        // cleared pressed_, so its release returns early.
        dropSnapshot();
    } else if (isLasso(tool)) {
        applyLasso(tool);
    } else if (isOutline(tool)) {
        applyOutline(tool);
    } else if (tool == MouseTool::ZoomRectangle) {
        // The rectangle is read before dropSnapshot clears the path.
        const QRectF r = dragMousePath_.boundingRect();
        dropSnapshot();
        zoomToRect(r);
    } else if (tool == MouseTool::StrainAtPoint) {
        dropSnapshot();
        const QPointF p = scene_.mapping().realForPoint(q);
        doc_->computeStrainAtPoint(p.x(), p.y(), PickPhase::Release);
    } else {
        dropSnapshot();
    }
    finishTool();
    // A Click press changes the document only with Control or Alt, and it has already emitted the
    // signal then.
    if (tool != MouseTool::Click) emit documentChangedByPlot();
}

void PlotView::finishTool() {
    // Every finished drag puts the tool back to Click.
    setCursorInt(MouseTool::Click);
    refreshStatusTexts();
    invalidateScene();
    viewport()->update();
}

void PlotView::applyLasso(MouseTool tool) {
    // The path is read before dropSnapshot clears it, and toFillPolygon gives a closed polygon.
    QPolygonF lasso = dragMousePath_.toFillPolygon();
    dropSnapshot();
    const QRectF box = lasso.boundingRect();
    // The mapping is a copy, so the test uses the scale of the picture the lasso was drawn on.
    const PlotMapping mapping = scene_.mapping();
    // The document calls the predicate for each station's two coordinates. Each pair is mapped to
    // a drawing point, and the bounding box rejects far points before the odd-even test.
    run([&] {
        doc_->selectActivateCursorInt(
            tool,
            [&](double horizontal, double vertical) {
                const QPointF d = mapping.pointForPoint(vertical, horizontal);
                return box.contains(d) && lasso.containsPoint(d, Qt::OddEvenFill);
            },
            false);
        doc_->bringUpToDate(false);
    });
    // The results the lasso left behind (the best fit of a new selection, every result after an
    // activation) are recomputed as after an edit.
    recompute_();
}

void PlotView::applyOutline(MouseTool tool) {
    QPolygonF outline = dragMousePath_.toFillPolygon();
    // A click without a drag is an outline of one point: it encloses nothing.
    if (outline.isEmpty()) outline << mouseDownPoint_;
    dropSnapshot();
    // The outline is stored in the computation's frame, converted with the current mapping's scale
    // and origin, before the job of the matching kind runs.
    doc_->setCellsOutline(
        outlineInComputationFrame(outline, ScaleAndOrigin::fromArray(scene_.mapping().scaleAndOrigin())));
    // Any outline tool other than the Delaunay and nearest-neighbour ones runs the
    // distance-weighted grid.
    runJob_(tool == MouseTool::DelaunayOutline          ? StrainJobKind::Delaunay
            : tool == MouseTool::NearestNeighborOutline ? StrainJobKind::GridNearestNeighbor
                                                        : StrainJobKind::GridDistanceWeighted);
}

void PlotView::run(const std::function<void()>& driver) { runDriver_(driver); }

void PlotView::cancelDrag() {
    // Without a press this does nothing, so Escape outside a drag only resets the tool.
    if (!pressed_) return;
    pressed_ = false;
    shiftDrag_ = false;
    dropSnapshot();
    // A strain-at-point pick ends as a release at the down point would end it.
    if (pressTool_ == MouseTool::StrainAtPoint) {
        const QPointF p = scene_.mapping().realForPoint(mouseDownPoint_);
        doc_->computeStrainAtPoint(p.x(), p.y(), PickPhase::Release);
    }
}

void PlotView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape abandons any drag and returns to the Click tool.
        cancelDrag();
        finishTool();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---- Dragging the plot out as a PDF

void PlotView::startExportDrag() {
    ensureSceneImage();
    // The drag picture is a tenth of the view on each side, so 800 × 600 gives 80 × 60. A side
    // under ten pixels gives an empty size and no picture.
    const QSize small = sceneImage_.size() / 10;
    const QImage picture =
        small.isEmpty() ? QImage() : sceneImage_.scaled(small, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Blocks until the drop is done or refused.
    execPdfDrag(this, exportedPdf(), pdfDragFileName(doc_->displayName()), picture);
    // The drag took the release: the press ends here.
    pressed_ = false;
    shiftDrag_ = false;
    // finishTool returns to Click and invalidates the picture; a Shift press took no snapshot, so
    // there is none to drop.
    finishTool();
}

}  // namespace ostrel
