/*
 * Builds the map part of the inspector: check boxes, a title field, and an overlay list with Add,
 * Remove, colour and width controls. shown_ holds the settings the controls display. Each user
 * edit copies shown_, changes one thing, stores the copy back in shown_ and emits mapChanged with
 * the undo-step name, so the whole settings go out at once. fill is how settings come in: it
 * replaces shown_ and rebuilds the widgets. Add only emits addOverlayRequested, and the new
 * overlay shows up once fill is called with settings that list it.
 */
#include "panels/MapControls.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

#include "panels/ColorWell.h"
#include "panels/NumberField.h"

namespace ostrel {

MapControls::MapControls(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // Each check box gets its text as its accessible name, plus a tooltip, and is parented to this
    // widget so Qt deletes it with the panel.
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
    legend_ =
        check(QStringLiteral("Legend"), QStringLiteral("What each colour and glyph means, with reference lengths"));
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
    titleRow->setSpacing(6);
    titleRow->addWidget(new QLabel(QStringLiteral("Title"), this));
    titleRow->addWidget(title_);
    grid->addLayout(titleRow, 3, 0, 1, 2);

    // Overlays: the list in drawing order, Add… and Remove, the selected one's colour and width.
    overlays_ = new QListWidget(this);
    overlays_->setAccessibleName(QStringLiteral("Overlays"));
    overlays_->setToolTip(QStringLiteral("GIS files whose lines are drawn over the cells, in drawing order"));
    overlays_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Four text lines tall plus 8 pixels for the frame; a 16-pixel line height gives 72 pixels.
    overlays_->setFixedHeight(4 * overlays_->fontMetrics().height() + 8);
    addOverlay_ = new QPushButton(QStringLiteral("Add…"), this);
    addOverlay_->setAccessibleName(QStringLiteral("Add overlay"));
    addOverlay_->setToolTip(QStringLiteral("Lines of a GIS file (GeoPackage, Shapefile, GeoJSON, …) over the map"));
    removeOverlay_ = new QPushButton(QStringLiteral("Remove"), this);
    removeOverlay_->setAccessibleName(QStringLiteral("Remove overlay"));
    removeOverlay_->setToolTip(QStringLiteral("Removes the selected overlay"));
    overlayColor_ = new ColorWell(QStringLiteral("Overlay colour"), this);
    overlayWidth_ = new NumberField(NumberField::Style::Fixed2, 0.01, 100, this);
    overlayWidth_->setAccessibleName(QStringLiteral("Overlay line width"));
    overlayWidth_->setToolTip(QStringLiteral("Line width of the selected overlay"));
    overlayWidth_->setMaximumWidth(60);
    auto* overlaysLabel = new QLabel(QStringLiteral("Overlays"), this);
    overlaysLabel->setBuddy(overlays_);
    grid->addWidget(overlaysLabel, 4, 0, 1, 2);
    grid->addWidget(overlays_, 5, 0, 1, 2);
    auto* overlayRow = new QHBoxLayout;
    overlayRow->addWidget(addOverlay_);
    overlayRow->addWidget(removeOverlay_);
    overlayRow->addStretch(1);
    overlayRow->setSpacing(6);
    auto* widthLabel = new QLabel(QStringLiteral("Width"), this);
    widthLabel->setBuddy(overlayWidth_);
    auto* colorLabel = new QLabel(QStringLiteral("Colour"), this);
    colorLabel->setBuddy(overlayColor_);
    overlayRow->addWidget(colorLabel);
    overlayRow->addWidget(overlayColor_);
    overlayRow->addSpacing(12);
    overlayRow->addWidget(widthLabel);
    overlayRow->addWidget(overlayWidth_);
    grid->addLayout(overlayRow, 6, 0, 1, 2);
    // The list is still empty here, so selectedOverlay returns -1 and Remove, colour and width
    // start out disabled.
    showSelectedOverlay();

    // The member pointer lets one lambda serve three boolean switches, and the undo name follows
    // the new state: "Show Legend" or "Hide Legend". clicked comes from the user, not from
    // setChecked in fill.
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
        // editingFinished fires on Return and again on leaving the field; comparing with shown_
        // keeps an unchanged title from making an empty undo step.
        if (title_->text() == shown_.title) return;
        MapSettings map = shown_;
        map.title = title_->text();
        shown_ = map;
        emit mapChanged(map, QStringLiteral("Map Title"));
    });

    connect(overlays_, &QListWidget::currentRowChanged, this, [this] { showSelectedOverlay(); });
    connect(addOverlay_, &QPushButton::clicked, this, &MapControls::addOverlayRequested);
    // The list row indexes shown_.overlays because fill makes one item per overlay in the same
    // order. The list itself keeps the removed row until fill runs again.
    connect(removeOverlay_, &QPushButton::clicked, this, [this] {
        const int row = selectedOverlay();
        if (row < 0) return;
        MapSettings map = shown_;
        map.overlays.erase(map.overlays.begin() + row);
        shown_ = map;
        emit mapChanged(map, QStringLiteral("Remove Overlay"));
    });
    connect(overlayColor_, &ColorWell::colorChosen, this, [this](const QColor& c) {
        changeSelectedOverlay(QStringLiteral("Overlay Colour"), [c](MapSettings::Overlay& o) { o.color = c; });
    });
    connect(overlayWidth_, &NumberField::valueEntered, this, [this](double w) {
        changeSelectedOverlay(QStringLiteral("Overlay Width"), [w](MapSettings::Overlay& o) { o.width = w; });
    });
}

// The row is checked against shown_ as well as the list, because the list can be longer than
// shown_ between an edit and the next fill. With three items listed, the last one current, after
// Remove has left two in shown_, the result is -1.
int MapControls::selectedOverlay() const {
    const int row = overlays_->currentRow();
    return row >= 0 && row < int(shown_.overlays.size()) ? row : -1;
}

void MapControls::showSelectedOverlay() {
    const int row = selectedOverlay();
    for (QWidget* w : std::initializer_list<QWidget*>{removeOverlay_, overlayColor_, overlayWidth_})
        w->setEnabled(row >= 0);
    if (row < 0) {
        // With no selection, the well shows the palette's button colour and the width field is
        // blanked. The field's value() still holds the last width.
        overlayColor_->setColor(palette().color(QPalette::Button));
        overlayWidth_->clearValue();
        return;
    }
    overlayColor_->setColor(shown_.overlays[row].color);
    overlayWidth_->setValue(shown_.overlays[row].width);
}

// Change is any callable taking an Overlay&. If it leaves the settings equal, nothing is emitted,
// so picking the colour the overlay already has makes no undo step.
template <class Change>
void MapControls::changeSelectedOverlay(const QString& actionName, Change change) {
    const int row = selectedOverlay();
    if (row < 0) return;
    MapSettings map = shown_;
    change(map.overlays[row]);
    if (map == shown_) return;
    shown_ = map;
    emit mapChanged(map, actionName);
}

void MapControls::fill(const MapSettings& map) {
    // The overlay to select afterwards: one that was not listed before (just added, or back by
    // undo), else the one selected before, else the row where the selected one was.
    QStringList before;
    for (int i = 0; i < overlays_->count(); ++i) before << overlays_->item(i)->data(Qt::UserRole).toString();
    const int oldRow = overlays_->currentRow();
    const QString oldPath = oldRow >= 0 && oldRow < before.size() ? before[oldRow] : QString();
    int select = -1;
    // For example, with a and b listed and b selected: a new list a, b, c selects c (row 2). A new
    // list holding only a finds no new path and no b, so oldRow 1 is clamped to min(1, 0) = 0. An
    // empty list gives min(1, -1) = -1, so no selection.
    for (int i = 0; i < int(map.overlays.size()) && select < 0; ++i)
        if (!before.contains(map.overlays[i].path)) select = i;
    for (int i = 0; i < int(map.overlays.size()) && select < 0; ++i)
        if (map.overlays[i].path == oldPath) select = i;
    if (select < 0 && oldRow >= 0) select = std::min(oldRow, int(map.overlays.size()) - 1);

    // shown_ must be replaced before showSelectedOverlay, which reads the selected overlay's
    // colour and width from it.
    shown_ = map;
    {
        // The blocker keeps clear and setCurrentRow from emitting currentRowChanged while the
        // items are rebuilt; showSelectedOverlay then runs once for the final row.
        const QSignalBlocker block(overlays_);
        overlays_->clear();
        for (const MapSettings::Overlay& o : map.overlays) {
            auto* item = new QListWidgetItem(QFileInfo(o.path).fileName(), overlays_);
            item->setToolTip(o.path);
            item->setData(Qt::UserRole, o.path);
            // A short line in the overlay's colour and (up to 4 pixels) width.
            QPixmap swatch(16, 16);
            swatch.fill(Qt::transparent);
            QPainter p(&swatch);
            p.setRenderHint(QPainter::Antialiasing);
            // The swatch pen is kept between 1 and 4 pixels so it stays visible and fits the
            // 16-pixel icon: a width of 0.25 draws 1 pixel, a width of 10 draws 4.
            p.setPen(QPen(o.color, std::clamp(o.width, 1.0, 4.0), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(2, 12), QPointF(14, 4));
            // Painting on the pixmap ends before the pixmap is used for the icon.
            p.end();
            item->setIcon(QIcon(swatch));
        }
        overlays_->setCurrentRow(select);
    }
    showSelectedOverlay();

    frame_->setChecked(map.showFrame);
    autoScale_->setChecked(map.autoScale);
    legend_->setChecked(map.showLegend);
    colorScale_->setChecked(map.showColorScale);
    legible_->setChecked(map.legibleLabels);
    // Setting the text only when it differs leaves the cursor in the field alone when the title is
    // unchanged, since QLineEdit::setText resets it.
    if (title_->text() != map.title) title_->setText(map.title);
}

}  // namespace ostrel
