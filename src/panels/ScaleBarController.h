#pragma once
// The "ScaleBar" panel: the colour scale of the front document's cells (ramp, limits, quantity and
// grid description), redrawn when the document recomputes its colour limits and blanked when no
// document window is in front. Any drag on the scale bar takes it out as a PDF.

#include <QPoint>
#include <QWidget>

#include <functional>

#include "panels/DocumentPanel.h"
#include "plot/ScaleBarScene.h"

namespace ostrel {

// The view of the panel: its own copy of the scale-bar values, drawn to fill the view.
class ScaleBarView : public QWidget {
    Q_OBJECT

public:
    explicit ScaleBarView(QWidget* parent = nullptr);

    const ScaleBarScene& scene() const { return scene_; }
    void setScene(const ScaleBarScene& scene);
    // The whole scale bar at the view's size, as PDF data.
    QByteArray pdfData() const;
    // The scale bar reduced to a quarter: the picture held during a drag.
    QImage dragImage() const;
    // The name of the file a drag offers.
    void setDragFileName(std::function<QString()> name) { dragFileName_ = std::move(name); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ScaleBarScene scene_;
    QPoint pressPoint_;
    bool pressed_ = false;
    std::function<QString()> dragFileName_;
};

class ScaleBarController : public DocumentPanel {
    Q_OBJECT

public:
    explicit ScaleBarController(AppController* app, QWidget* parent = nullptr);

    ScaleBarView* scaleBarView() const { return view_; }
    // Copies the bound document's scale-bar values into the view and redraws it.
    void updateScaleBar();
    // Leaves only the white box: no quantity, no ramp, zero limits.
    void eraseScaleBar();

protected:
    void fillFromDocument() override { updateScaleBar(); }
    void documentBound() override;

private:
    ScaleBarView* view_;
};

}  // namespace ostrel
