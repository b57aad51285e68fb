#include "panels/MapControls.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace ostrel {

MapControls::MapControls(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    frame_ = new QCheckBox(QStringLiteral("Map frame"), this);
    frame_->setAccessibleName(QStringLiteral("Map frame"));
    frame_->setToolTip(QStringLiteral("Axes or graticule, distance scale and north arrow"));
    row->addWidget(frame_);
    row->addStretch();
    connect(frame_, &QCheckBox::clicked, this, [this](bool on) {
        MapSettings map = shown_;
        map.showFrame = on;
        shown_ = map;
        emit mapChanged(map, on ? QStringLiteral("Show Map Frame") : QStringLiteral("Hide Map Frame"));
    });
}

void MapControls::fill(const MapSettings& map) {
    shown_ = map;
    frame_->setChecked(map.showFrame);
}

}  // namespace ostrel
