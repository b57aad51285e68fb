/*
 * Assembles the plot tab: a PlotView stretched above two read-only status lines. The lines are
 * handed to the view, which writes its texts into them. refresh() and drawPlot() forward to the
 * view, and scene() exposes the view's scene.
 */
#include "panels/PlotTab.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "panels/PlotView.h"

namespace ostrel {

namespace {

QLineEdit* statusField(QWidget* parent, const QString& objectName, const QString& accessibleName) {
    // Read-only text that can be selected and copied, and read by assistive tools.
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::ClickFocus);
    // A minimum width of 1 and an ignored horizontal size policy keep a long status text from
    // widening the window.
    field->setMinimumWidth(1);
    field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return field;
}

}  // namespace

PlotTab::PlotTab(MyDocument* document, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("plotTab"));
    view_ = new PlotView(document, this);
    upper_ = statusField(this, QStringLiteral("coord2TextField"), QStringLiteral("Plot status"));
    lower_ = statusField(this, QStringLiteral("coordTextField"), QStringLiteral("Plot coordinates"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(2);
    // Stretch 1 gives the view all the extra height, while the fields keep their fixed height.
    layout->addWidget(view_, 1);
    layout->addWidget(upper_);
    layout->addWidget(lower_);
    // Handing over the fields also fills them with the resting texts at once.
    view_->setStatusFields(upper_, lower_);
}

PlotScene& PlotTab::scene() { return view_->scene(); }

void PlotTab::refresh() {
    // Invalidating first makes the next paint draw a fresh picture instead of reusing or moving
    // the last one.
    view_->invalidateScene();
    view_->viewport()->update();
    view_->refreshStatusTexts();
}

void PlotTab::drawPlot(QPainter& painter, const QSizeF& size) { view_->drawPlot(painter, size); }

}  // namespace ostrel
