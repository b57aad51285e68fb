#pragma once
// The interactive plot: the document's plot scene in a scroll view with zoom, the mouse tools
// (measuring, click selection, lassos, cell outlines, zoom rectangle, strain at a point), the two
// status fields and the exports of the visible part. During a drag only the outline and the
// strain-at-point overlay are drawn over a cached picture of the scene.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainterPath>
#include <QPointer>

#include <functional>

#include "document/MouseTool.h"
#include "plot/PlotScene.h"
#include "plot/PlotZoom.h"

class QLineEdit;
class QTimer;
class QToolButton;

namespace ostrel {

class MyDocument;
enum class StrainJobKind;

class PlotView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit PlotView(MyDocument* document, QWidget* parent = nullptr);

    PlotScene& scene() { return scene_; }
    const PlotZoom& zoom() const { return zoom_; }
    double zoomFactor() const { return zoom_.zoomFactor(); }
    QToolButton* zoomPopUpButton() const { return zoomButton_; }

    // The two status fields (lower: coordinates, upper: stations, slice and what is drawn).
    void setStatusFields(QLineEdit* upper, QLineEdit* lower);
    void setLowerTextField(const QString& s);
    void setUpperTextField(const QString& s);
    QString lowerText() const;
    QString upperText() const;
    // Both fields get the document's default texts.
    void refreshStatusTexts();

    // The mouse tool is the document's (menus and panels arm it); a release sets it back to 0.
    MouseTool cursorInt() const;
    void setCursorInt(MouseTool tool);
    const QPainterPath& dragMousePath() const { return dragMousePath_; }

    // Runs a document driver started from the plot (cells over a drawn outline, the computations
    // after a lasso); the window puts its progress panel around it.
    void setDriverRunner(std::function<void(const std::function<void()>&)> runner) { runDriver_ = std::move(runner); }
    // What runs the cell computation of an outline tool (the window's worker thread); by default
    // it runs here.
    void setJobRunner(std::function<void(StrainJobKind)> runner) { runJob_ = std::move(runner); }
    // What recomputes the results after a lasso changed which stations are active (the window's
    // worker thread); by default it runs here.
    void setRecomputer(std::function<void()> recompute) { recompute_ = std::move(recompute); }

    // Zoom commands.
    void zoomIn();
    void zoomOut();
    void zoomActual();
    void zoomFitInWindow();
    void zoomValue(double v);
    // The item of the zoom pop-up with this tag (0 to 10); other tags do nothing.
    void zoomValueForTag(int tag);
    void zoomToRect(const QRectF& drawingRect);

    // Drawing bounds (unzoomed drawing units) and the visible part of them.
    QSizeF drawingBounds() const { return zoom_.bounds(); }
    // Brings the scene's mapping (rectangle, scale and origin) up to the document now, as the next
    // drawing would, and says so when the plot's limits changed.
    void updateMapping();
    // The size of the exported picture: the visible part at the view's magnification, as on screen.
    QSizeF exportedSize() const { return zoom_.visibleRect().size() * zoom_.zoomFactor(); }
    // Draws the visible part as it is shown, with its top-left corner at the painter's origin, at the
    // view's magnification (exportedSize): what Save Plot and the dragged PDF hold.
    void drawExportedRegion(QPainter& painter);
    // The same drawing over a copy of everything it shows, taken now: it may run later and on
    // another thread (an export written off the window's thread), whatever the document does.
    std::function<void(QPainter&)> exportedRegionDrawing() const;
    // Draws the whole unzoomed scene at `size`: what the plot's scale is read from.
    void drawPlot(QPainter& painter, const QSizeF& size);
    QByteArray exportedPdf();

    // Conversions between the viewport's pixels and drawing coordinates (origin lower left, y up).
    QPointF drawingPointForViewport(const QPointF& p) const;
    QPointF viewportPointForDrawing(const QPointF& p) const;

    // The cached picture of the scene, rebuilt when data, settings, zoom or scrolling change.
    void invalidateScene();
    // Renders one frame into `target` as paintEvent does (for measuring).
    void renderFrame(QPainter& painter);
    // Whether the view shows the exact picture of the present zoom and scroll position, rather than
    // the last picture scaled and moved to it while the exact one waits to be drawn.
    bool showsExactPicture() const { return sceneValid_; }

signals:
    // A plot action changed the document (selection, activity, results): views re-read it.
    void documentChangedByPlot();
    // "OstrelPlotLimitsChanged": a drawing changed the plot rectangle or the scale.
    void plotLimitsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Control with the wheel zooms about the point under the pointer; the wheel alone scrolls.
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void zoomChanged(bool changed);
    // The view moved or magnified over unchanged data: the picture is redrawn once the steps pause.
    void viewMoved();
    // The last picture scaled and moved to the present view.
    void drawMovedPicture(QPainter& painter) const;
    // Emits plotLimitsChanged when the mapping's rectangle or scale differs from the last one told.
    void notePlotLimits();
    void reportViewSize();
    void updateScrollBars();
    void updateCursor();
    void ensureSceneImage();
    void takeSnapshot();
    void dropSnapshot();
    void finishTool();
    void cancelDrag();
    void startExportDrag();
    void run(const std::function<void()>& driver);
    void applyLasso(MouseTool tool);
    void applyOutline(MouseTool tool);

    MyDocument* doc_;
    PlotScene scene_;
    PlotZoom zoom_;
    QToolButton* zoomButton_ = nullptr;
    QPointer<QLineEdit> upperField_, lowerField_;
    QImage sceneImage_;
    bool sceneValid_ = false;
    // What the cached picture shows (drawing coordinates) and at which magnification: after a zoom
    // or scroll step the view shows it scaled and moved at once, and draws the exact picture when
    // the steps pause.
    QRectF imageVisible_;
    double imageZoom_ = 0;
    bool previewable_ = false;
    QTimer* exactPicture_ = nullptr;
    QRectF toldPlotRect_;
    double toldScalePlot_ = 0;
    bool syncingScrollBars_ = false;

    bool pressed_ = false;
    bool shiftDrag_ = false;
    bool exportDragStarted_ = false;
    MouseTool pressTool_ = MouseTool::Click;
    QPointF mouseDownPoint_;
    QPainterPath dragMousePath_;
    QPointF utmLl_;
    std::function<void(const std::function<void()>&)> runDriver_;
    std::function<void(StrainJobKind)> runJob_;
    std::function<void()> recompute_;
};

}  // namespace ostrel
