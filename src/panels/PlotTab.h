#pragma once
// The plot tab: the document's plot scene drawn read-only and fitted to the tab. The interactive
// plot (zoom, scrolling, mouse tools) takes its place later.

#include <QWidget>

#include "plot/PlotScene.h"

namespace ostrel {

class MyDocument;

class PlotTab : public QWidget {
    Q_OBJECT

public:
    explicit PlotTab(MyDocument* document, QWidget* parent = nullptr);
    // The scene as last drawn (its mapping gives the plot scale used by the KML export).
    PlotScene& scene() { return scene_; }
    // Draws the plot as the tab shows it onto `painter` at `size`.
    void drawPlot(QPainter& painter, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyDocument* doc_;
    PlotScene scene_;
};

}  // namespace ostrel
