#include "panels/PlotTab.h"

#include <QPainter>

#include "document/MyDocument.h"
#include "plot/DocumentPlot.h"

namespace ostrel {

PlotTab::PlotTab(MyDocument* document, QWidget* parent) : QWidget(parent), doc_(document) {
    setObjectName(QStringLiteral("plotView"));
    setAccessibleName(QStringLiteral("Plot"));
    setMinimumSize(300, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(doc_, &MyDocument::plotNeedsRedraw, this, qOverload<>(&QWidget::update));
}

void PlotTab::drawPlot(QPainter& painter, const QSizeF& size) {
    updateSceneFromDocument(scene_, *doc_);
    scene_.drawRect(painter, size, plotSourceForDocument(*doc_));
}

void PlotTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), doc_->plotSettings().backgroundColor);
    drawPlot(painter, size());
}

}  // namespace ostrel
