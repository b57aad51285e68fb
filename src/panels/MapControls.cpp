#include "panels/MapControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace ostrel {

MapControls::MapControls(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto check = [this](const QString& text, const QString& tip) {
        auto* box = new QCheckBox(text, this);
        box->setAccessibleName(text);
        box->setToolTip(tip);
        return box;
    };
    frame_ = check(QStringLiteral("Map frame"), QStringLiteral("Axes or graticule, distance scale and north arrow"));
    autoScale_ = check(QStringLiteral("Glyphs scaled to the data"),
                       QStringLiteral("Principal axes, ellipses and vectors sized by magnitude, the largest about one "
                                      "cell or station spacing; off, the fixed scales below apply"));
    legend_ = check(QStringLiteral("Legend"), QStringLiteral("What each colour and glyph means, with reference lengths"));
    colorScale_ = check(QStringLiteral("Colour scale on the map"),
                        QStringLiteral("The colour scale of the cells with round ticks, name and unit"));
    legible_ = check(QStringLiteral("Legible labels"),
                     QStringLiteral("Overlapping station names thinned; names and stations clear over cells"));
    title_ = new QLineEdit(this);
    title_->setAccessibleName(QStringLiteral("Map title"));
    title_->setPlaceholderText(QStringLiteral("No title"));
    grid->addWidget(frame_, 0, 0);
    grid->addWidget(autoScale_, 0, 1);
    grid->addWidget(legend_, 1, 0);
    grid->addWidget(colorScale_, 1, 1);
    grid->addWidget(legible_, 2, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("Title"), this));
    titleRow->addWidget(title_);
    grid->addLayout(titleRow, 3, 0, 1, 2);

    auto connectSwitch = [this](QCheckBox* box, bool MapSettings::*field, const QString& name) {
        connect(box, &QCheckBox::clicked, this, [this, field, name](bool on) {
            MapSettings map = shown_;
            map.*field = on;
            shown_ = map;
            emit mapChanged(map, (on ? QStringLiteral("Show ") : QStringLiteral("Hide ")) + name);
        });
    };
    connectSwitch(frame_, &MapSettings::showFrame, QStringLiteral("Map Frame"));
    connectSwitch(legend_, &MapSettings::showLegend, QStringLiteral("Legend"));
    connectSwitch(colorScale_, &MapSettings::showColorScale, QStringLiteral("Colour Scale on Map"));
    connect(autoScale_, &QCheckBox::clicked, this, [this](bool on) {
        MapSettings map = shown_;
        map.autoScale = on;
        shown_ = map;
        emit mapChanged(map, on ? QStringLiteral("Scale Glyphs to Data") : QStringLiteral("Fixed Glyph Scales"));
    });
    connect(legible_, &QCheckBox::clicked, this, [this](bool on) {
        MapSettings map = shown_;
        map.legibleLabels = on;
        shown_ = map;
        emit mapChanged(map, on ? QStringLiteral("Legible Labels") : QStringLiteral("All Labels"));
    });
    connect(title_, &QLineEdit::editingFinished, this, [this] {
        if (title_->text() == shown_.title) return;
        MapSettings map = shown_;
        map.title = title_->text();
        shown_ = map;
        emit mapChanged(map, QStringLiteral("Map Title"));
    });
}

void MapControls::fill(const MapSettings& map) {
    shown_ = map;
    frame_->setChecked(map.showFrame);
    autoScale_->setChecked(map.autoScale);
    legend_->setChecked(map.showLegend);
    colorScale_->setChecked(map.showColorScale);
    legible_->setChecked(map.legibleLabels);
    if (title_->text() != map.title) title_->setText(map.title);
}

}  // namespace ostrel
