/*
 * Draws the cells' colour scale alone, from the public fields a caller fills in. `emptyText`
 * decides first whether there is a scale at all; `description` and `drawRect` both lay the scale
 * out with `colorScaleLayoutFilling`, the first in a fixed box for its tick labels, the second in
 * the picture itself with the grid lines as a footer. `erase` resets the fields to the state of no
 * document in front.
 */
#include "plot/ScaleBarScene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "plot/MapLegend.h"

namespace ostrel {

Rgba ScaleBarScene::colorForValue(double value) const {
    // A quantity of 0 or less gives a default-constructed colour; otherwise the map legend's ramp
    // colour is used unclamped.
    if (colorOfCells <= 0) return {};
    return ostrel::colorForValue(value, colorRamp, limits);
}

void ScaleBarScene::erase() {
    hasDocument = false;
    hasCells = false;
    colorOfCells = 0;
    colorRamp = 0;
    limits = {};
    gridString = {};
}

QString ScaleBarScene::emptyText() const {
    // The checks run in order and the first that fails gives the message, so a missing document
    // hides every other reason.
    if (!hasDocument) return QStringLiteral("No document window is in front.");
    if (colorOfCells <= 0)
        return QStringLiteral("The cells are coloured by no quantity: choose one in Plot > Colour Cells By.");
    if (!hasCells)
        return QStringLiteral("There are no cells to colour: compute Delaunay triangles or a grid (Strain menu).");
    // The negated comparisons also catch NaN limits.
    if (!(limits.rangeScaleBar > 0) || !(limits.maxScaleBar > limits.minScaleBar))
        return QStringLiteral("The colour limits span no range: no cell has a value to colour, or all have the same.");
    return {};
}

QString ScaleBarScene::description() const {
    const QString empty = emptyText();
    if (!empty.isEmpty()) return empty;
    // The ticks do not depend on the size of the picture: any roomy box gives them.
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    const ColorScaleLayout layout = colorScaleLayoutFilling(limits, colorOfCells, openEnds, QRectF(0, 0, 400, 800), 20,
                                                            1, QFontMetricsF(font), perYear);
    // An invalid layout leaves the description empty rather than giving a message.
    if (!layout.valid) return {};
    QStringList ticks;
    for (const auto& t : layout.ticks) ticks << t.label;
    return layout.title + QStringLiteral(": ") + ticks.join(QStringLiteral(", "));
}

void ScaleBarScene::drawRect(QPainter& painter, const QSizeF& bounds) const {
    const double W = bounds.width(), H = bounds.height();
    const double lw = 1, margin = 8, pad = 5;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRectF(0, 0, W, H), Qt::white);

    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    std::vector<QString> lines;
    // Empty grid lines are skipped, and the footer reserves room only for the lines kept.
    for (const std::string& line : gridString)
        if (!line.empty()) lines.push_back(QString::fromStdString(line));
    const double footer = lines.empty() ? 0 : static_cast<double>(lines.size()) * QFontMetricsF(font).height() + margin;
    const QRectF box(margin, margin, W - 2 * margin, H - 2 * margin - footer);

    QString text = emptyText();
    if (text.isEmpty()) {
        // The font made smaller, down to 7 pixels, until the title fits the width.
        ColorScaleLayout layout;
        // The loop stops at the first size whose title fits or when the layout becomes invalid; if
        // nothing fits, the 7 pixel layout is kept.
        for (int px = 12; px >= 7; --px) {
            font.setPixelSize(px);
            const QFontMetricsF fm(font);
            // The bar's width is 14% of the picture's, kept between 14 and 36: a picture 200 wide
            // gives 28.
            layout = colorScaleLayoutFilling(limits, colorOfCells, openEnds, box, std::clamp(0.14 * W, 14.0, 36.0), lw,
                                             fm, perYear);
            if (!layout.valid || fm.horizontalAdvance(layout.title) + 2 * pad <= box.width()) break;
        }
        if (layout.valid)
            drawColorScale(painter, layout, colorOfCells, colorRamp, limits, font, lw);
        else
            text = QStringLiteral("The view is too small for the colour scale.");
    }
    // The message and the footer use the last size tried, which may be below 12 pixels.
    painter.setFont(font);
    painter.setPen(Qt::black);
    if (!text.isEmpty()) painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    const QFontMetricsF fm(font);
    // The footer is stacked upwards from the bottom margin, and each line is cut with an ellipsis
    // to fit the width.
    double y = H - margin - static_cast<double>(lines.size()) * fm.height();
    for (const QString& line : lines) {
        painter.drawText(QRectF(margin, y, W - 2 * margin, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         fm.elidedText(line, Qt::ElideRight, W - 2 * margin));
        y += fm.height();
    }
    painter.restore();
}

}  // namespace ostrel
