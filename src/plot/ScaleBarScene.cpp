#include "plot/ScaleBarScene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "plot/StrainGlyphs.h"
#include "records/NumberText.h"

namespace ostrel {

Rgba ScaleBarScene::colorForValue(double value) const {
    if (colorOfCells <= 0) return {};
    return ostrel::colorForValue(value, colorRamp, limits);
}

void ScaleBarScene::erase() {
    colorOfCells = 0;
    colorRamp = 0;
    limits = {};
}

void ScaleBarScene::drawRect(QPainter& painter, const QSizeF& bounds) const {
    const double W = bounds.width(), H = bounds.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0, H);
    painter.scale(1, -1);
    painter.fillRect(QRectF(0, 0, W, H), Qt::white);
    const double mn = limits.minScaleBar, range = limits.rangeScaleBar;
    if (showCells && range > 0) {
        const double boxH = 0.8 * H / 128;
        for (int i = 0; i < 128; ++i) {
            QColor c = toQColor(colorForValue(mn + range * i / 127));
            QPen pen(c, 1.0);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(c);
            painter.drawRect(QRectF(0.1 * W, 0.15 * H + i * boxH, 0.4 * W, boxH));
        }
        if (colorOfCells > 0) {
            QFont font(QStringLiteral("Helvetica"));
            font.setPixelSize(12);
            const QColor black(Qt::black);
            drawTextAt(painter, QPointF(0.1 * W, 0.96 * H), QString::fromStdString(quantityTitle(colorOfCells)), font,
                       black);
            QPen pen(black, 1.0);
            pen.setCapStyle(Qt::FlatCap);
            for (int k = 0; k <= 5; ++k) {
                drawTextAt(painter, QPointF(0.6 * W, (0.14 + 0.16 * k) * H),
                           QString::fromStdString(cformat("%.2e", mn + k * 0.2 * range)), font, black);
                painter.setPen(pen);
                double y = 0.15 * H + 0.16 * k * H;
                painter.drawLine(QLineF(0.5 * W, y, 0.55 * W, y));
            }
            if (mn < 0) {
                double z = 0.15 * H + std::fabs(mn) / range * 0.8 * H;
                painter.setPen(pen);
                painter.drawLine(QLineF(0.1 * W, z, 0.5 * W, z));
                drawTextAt(painter, QPointF(0.03 * W, z - 0.01 * H), QStringLiteral("0"), font, black);
            }
            const double ys[3] = {0.1, 0.06, 0.02};
            for (int k = 0; k < 3; ++k)
                drawTextAt(painter, QPointF(0.03 * W, ys[k] * H), QString::fromStdString(gridString[k]), font, black);
        }
    }
    painter.restore();
}

}  // namespace ostrel
