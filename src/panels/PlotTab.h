#pragma once
// The plot tab: the interactive plot view above its two status fields.

#include <QWidget>

#include "plot/PlotScene.h"

class QLineEdit;

namespace ostrel {

class MyDocument;
class PlotView;

class PlotTab : public QWidget {
    Q_OBJECT

public:
    explicit PlotTab(MyDocument* document, QWidget* parent = nullptr);
    PlotView* plotView() const { return view_; }
    QLineEdit* upperField() const { return upper_; }
    QLineEdit* lowerField() const { return lower_; }
    // The scene as last drawn (its mapping gives the plot scale used by the KML export).
    PlotScene& scene();
    // Redraws the plot from the document and puts the default texts into the status fields.
    void refresh();
    // Draws the whole unzoomed plot onto `painter` at `size`.
    void drawPlot(QPainter& painter, const QSizeF& size);

private:
    PlotView* view_;
    QLineEdit* upper_;
    QLineEdit* lower_;
};

}  // namespace ostrel
