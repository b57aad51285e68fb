/*
 * Builds the inspector's controls for a document's computation and plot settings inside a scroll
 * area, fills them from the document, and sends the user's changes back. updateInspector reads the
 * document's parameter list by index while filling_ is set, and the sending handlers return early
 * on that flag, so a fill is not sent back as a change. Computation controls reach
 * setComputationParameters, directly or, for the sliders, through a zero-delay timer; display
 * controls reach setPlotParameters. Each of these rebuilds the whole setting from the controls and
 * hands it to runDriver. Map changes and the overlay button go through the map controls and the
 * document's window.
 */
#include "panels/InspectorPanel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "document/MyDocument.h"
#include "panels/AppController.h"
#include "panels/ColorWell.h"
#include "panels/DocumentWindow.h"
#include "panels/FractionSlider.h"
#include "panels/MapControls.h"
#include "panels/NumberField.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {
using Style = NumberField::Style;

// Creates one radio button per text, with the button's id equal to its index in texts, and checks
// the first one. `texts` must not be empty, because button 0 is checked.
QButtonGroup* radios(QWidget* parent, QLayout* layout, const QStringList& texts) {
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], parent);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

// A read-only field that shows a slider's position in data units beside the slider.
QLineEdit* positionText(const QString& name, QWidget* parent) {
    auto* t = new QLineEdit(parent);
    t->setReadOnly(true);
    t->setAccessibleName(name);
    return t;
}

QString position(double v) { return QString::fromStdString(cformat("%.4f", v)); }

// Slice names indexed by the slice_ button id. setComputationParameters sends kSlices[id], and
// updateInspector maps the document's string back to an id, falling back to 0 (XY) when no name
// matches.
const char* const kSlices[4] = {"XY", "XZ", "YZ", "avgZ"};
}  // namespace

InspectorPanel::InspectorPanel(AppController* app, QWidget* parent)
    : DocumentPanel(QStringLiteral("Inspector"), app, parent) {
    // The controls are built into content() first, because the scroll area below takes content()
    // as its widget.
    build();
    // The controls are taller than a small screen: they scroll when the panel is shorter, and the
    // panel opens no taller than the screen's free height.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // replaceWidget hands back the layout item that held content(); deleting it frees only that
    // item, and the widget itself moves into the scroll area on the next line.
    delete layout()->replaceWidget(content(), scroll);
    scroll->setWidget(content());
    const QSize wanted = content()->sizeHint();
    // The panel gets the screen's free height minus 60 pixels, for example 740 on an 800-pixel
    // screen, and min keeps it shorter whenever the controls want less. Without a screen, free
    // equals the wanted height, so the full height is used.
    const int free = screen() ? screen()->availableGeometry().height() - 60 : wanted.height();
    // The width adds the vertical scroll bar's width, so a visible bar does not cover the
    // controls.
    resize(wanted.width() + scroll->verticalScrollBar()->sizeHint().width(), std::min(wanted.height(), free));
    // A single-shot timer with zero delay fires once the event loop is idle; sliderMoved restarts
    // it, and setComputationParameters stops it.
    idleUpdate_.setSingleShot(true);
    idleUpdate_.setInterval(0);
    connect(&idleUpdate_, &QTimer::timeout, this, &InspectorPanel::setComputationParameters);
}

void InspectorPanel::build() {
    QWidget* c = content();
    auto* layout = new QVBoxLayout(c);
    layout->addWidget(buildFrameBox(c));
    layout->addWidget(buildSliceBox(c));
    layout->addWidget(buildColourBox(c));
    layout->addWidget(buildColourScaleBox(c));
    layout->addWidget(buildScalesBox(c));
    // Rows close together, so that the whole table fits a screen 900 pixels high.
    layout->setSpacing(4);
    // This runs before buildMapBox, so only the grids already built get the tight spacing; the map
    // controls keep their own spacing.
    for (QGridLayout* g : c->findChildren<QGridLayout*>()) g->setVerticalSpacing(2);
    layout->addWidget(buildMapBox(c));
    // The connections need every control to exist, so they come after all the boxes are built.
    connectControls();
    connectMapControls();
}

QGroupBox* InspectorPanel::buildFrameBox(QWidget* c) {
    auto* frameBox = new QGroupBox(QStringLiteral("Reference frame and errors"), c);
    auto* frameRow = new QHBoxLayout(frameBox);
    // Ids 0 and 1 stand for Initial/Final and 1/2 sigma; they are read back as "i"/"f" and
    // "1s"/"2s" in setComputationParameters and updateInspector.
    frame_ = radios(frameBox, frameRow, {QStringLiteral("Initial"), QStringLiteral("Final")});
    errorKind_ = radios(frameBox, frameRow, {QStringLiteral("1 sigma"), QStringLiteral("2 sigma")});
    errorMethod_ = new QComboBox(frameBox);
    // Combo index 1 is sent as "perturbation" and any other index as "propagated".
    errorMethod_->addItems({QStringLiteral("Propagated"), QStringLiteral("Perturbation")});
    errorMethod_->setAccessibleName(QStringLiteral("Error method"));
    errorMethod_->setToolTip(
        QStringLiteral("Propagated: errors from the fit's full covariance. Perturbation: each "
                       "quantity's change when every gradient component is shifted by its "
                       "own error, as in results made before propagation."));
    frameRow->addWidget(errorMethod_);
    return frameBox;
}

QGroupBox* InspectorPanel::buildSliceBox(QWidget* c) {
    auto* sliceBox = new QGroupBox(QStringLiteral("3D slice"), c);
    auto* sliceGrid = new QGridLayout(sliceBox);
    auto* sliceRow = new QHBoxLayout;
    slice_ = radios(sliceBox, sliceRow,
                    {QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ"), QStringLiteral("avgZ")});
    // Grid rows: 0 holds the slice radios, 1 and 2 datum and width, 3 the inclined check box, 4 to
    // 7 X, Y, Z and inclined width, 8 strike and 9 dip.
    sliceGrid->addLayout(sliceRow, 0, 0, 1, 3);
    datum_ = new FractionSlider(QStringLiteral("Datum"), sliceBox);
    width_ = new FractionSlider(QStringLiteral("Width"), sliceBox);
    datumText_ = positionText(QStringLiteral("Datum position"), sliceBox);
    widthText_ = positionText(QStringLiteral("Width position"), sliceBox);
    sliceAlt_ = new QCheckBox(QStringLiteral("Inclined slice"), sliceBox);
    x_ = new FractionSlider(QStringLiteral("X"), sliceBox);
    y_ = new FractionSlider(QStringLiteral("Y"), sliceBox);
    z_ = new FractionSlider(QStringLiteral("Z"), sliceBox);
    widthAlt_ = new FractionSlider(QStringLiteral("Inclined width"), sliceBox);
    xText_ = positionText(QStringLiteral("X position"), sliceBox);
    yText_ = positionText(QStringLiteral("Y position"), sliceBox);
    zText_ = positionText(QStringLiteral("Z position"), sliceBox);
    widthAltText_ = positionText(QStringLiteral("Inclined width position"), sliceBox);
    strike_ = new NumberField(Style::Fixed2, 0, 360, sliceBox);
    dip_ = new NumberField(Style::Fixed2, 0, 90, sliceBox);
    int row = 1;
    for (auto [slider, text] : {std::pair{datum_, datumText_}, {width_, widthText_}}) {
        // Each row's label reuses the slider's accessible name, so the visible and accessible
        // names match.
        sliceGrid->addWidget(new QLabel(slider->accessibleName(), sliceBox), row, 0);
        sliceGrid->addWidget(slider, row, 1);
        sliceGrid->addWidget(text, row++, 2);
    }
    sliceGrid->addWidget(sliceAlt_, row++, 0, 1, 3);
    for (auto [slider, text] : {std::pair{x_, xText_}, {y_, yText_}, {z_, zText_}, {widthAlt_, widthAltText_}}) {
        sliceGrid->addWidget(new QLabel(slider->accessibleName(), sliceBox), row, 0);
        sliceGrid->addWidget(slider, row, 1);
        sliceGrid->addWidget(text, row++, 2);
    }
    addRow(sliceGrid, row++, QStringLiteral("Strike"), strike_);
    addRow(sliceGrid, row++, QStringLiteral("Dip"), dip_);
    return sliceBox;
}

QGroupBox* InspectorPanel::buildColourBox(QWidget* c) {
    auto* colourBox = new QGroupBox(QStringLiteral("Colours and symbol"), c);
    auto* colourGrid = new QGridLayout(colourBox);
    const QString wellNames[9] = {"Background",           "Stations",           "Labels",
                                  "Displacement vectors", "Extension axes",     "Shortening axes",
                                  "Right-lateral shear",  "Left-lateral shear", "Polygons"};
    for (int i = 0; i < 9; ++i) {
        wells_[i] = new ColorWell(wellNames[i], colourBox);
        // Three wells per row, each label above its well: label row i/3*2, well row one below. For
        // example, i=4 (Extension axes) puts its label at row 2, column 1 and its well at row 3.
        // Rows 0 to 5 are used, so the symbol sits on row 6.
        colourGrid->addWidget(new QLabel(wellNames[i], colourBox), i / 3 * 2, i % 3);
        colourGrid->addWidget(wells_[i], i / 3 * 2 + 1, i % 3);
        // A colour choice is sent at once with the full plot settings.
        connect(wells_[i], &ColorWell::colorChosen, this, &InspectorPanel::setPlotParameters);
    }
    symbol_ = new QComboBox(colourBox);
    // The item index is the saved symbol code: 0 and 1 squares, 2 and 3 circles, 4 and 5 triangles.
    symbol_->addItems({QStringLiteral("Square"), QStringLiteral("Filled square"), QStringLiteral("Circle"),
                       QStringLiteral("Filled circle"), QStringLiteral("Triangle"), QStringLiteral("Filled triangle")});
    addRow(colourGrid, 6, QStringLiteral("Station symbol"), symbol_);
    return colourBox;
}

QGroupBox* InspectorPanel::buildColourScaleBox(QWidget* c) {
    auto* scaleBox = new QGroupBox(QStringLiteral("Colour scale"), c);
    auto* scaleGrid = new QGridLayout(scaleBox);
    auto* rampRow = new QHBoxLayout;
    ramp_ = radios(scaleBox, rampRow,
                   {QStringLiteral("Blue-white-red"), QStringLiteral("Blue-cyan, yellow-red"),
                    QStringLiteral("Rainbow"), QStringLiteral("Blue-yellow-red")});
    auto* limitsRow = new QHBoxLayout;
    limits_ = radios(scaleBox, limitsRow,
                     {QStringLiteral("Automatic"), QStringLiteral("Symmetric"), QStringLiteral("User limits"),
                      QStringLiteral("Robust")});
    // Limit id 2 (User limits) is the only one that enables the minimum and maximum fields; see
    // updateInspector and setPlotParameters.
    limits_->button(3)->setToolTip(QStringLiteral("From the 2nd to the 98th percentile of the cells"));
    scaleGrid->addLayout(rampRow, 0, 0, 1, 3);
    scaleGrid->addLayout(limitsRow, 1, 0, 1, 3);
    min_ = new NumberField(Style::Scientific4, std::nullopt, std::nullopt, scaleBox);
    max_ = new NumberField(Style::Scientific4, std::nullopt, std::nullopt, scaleBox);
    addRow(scaleGrid, 2, QStringLiteral("Minimum"), min_);
    addRow(scaleGrid, 3, QStringLiteral("Maximum"), max_);
    return scaleBox;
}

QGroupBox* InspectorPanel::buildScalesBox(QWidget* c) {
    auto* scalesBox = new QGroupBox(QStringLiteral("Scales"), c);
    auto* scalesGrid = new QGridLayout(scalesBox);
    scaleDispl_ = new NumberField(Style::Scientific4, 0, std::nullopt, scalesBox);
    scalePASP_ = new NumberField(Style::Scientific4, 0, std::nullopt, scalesBox);
    tick_ = new NumberField(Style::Fixed2, 0, 500, scalesBox);
    scaleSymbols_ = new NumberField(Style::Fixed2, 0, 20, scalesBox);
    penSize_ = new NumberField(Style::Fixed2, 0, 20, scalesBox);
    adjust_ = new NumberField(Style::Scientific4, 0, std::nullopt, scalesBox);
    addRow(scalesGrid, 0, QStringLiteral("Displacement scale"), scaleDispl_);
    addRow(scalesGrid, 1, QStringLiteral("Principal axes scale"), scalePASP_);
    addRow(scalesGrid, 2, QStringLiteral("Basic tick length"), tick_);
    addRow(scalesGrid, 3, QStringLiteral("Symbol scale"), scaleSymbols_);
    addRow(scalesGrid, 4, QStringLiteral("Pen size"), penSize_);
    addRow(scalesGrid, 5, QStringLiteral("Multiply displacements by"), adjust_);
    // This field is not a stored setting: it holds a one-time multiplier that adjustDisplVectors
    // applies and then resets to 1.
    adjust_->setValue(1);
    return scalesBox;
}

QGroupBox* InspectorPanel::buildMapBox(QWidget* c) {
    auto* mapBox = new QGroupBox(QStringLiteral("Map"), c);
    auto* mapLayout = new QVBoxLayout(mapBox);
    map_ = new MapControls(mapBox);
    mapLayout->addWidget(map_);
    return mapBox;
}

// Computation settings change the results; display settings only the drawing.
void InspectorPanel::connectControls() {
    // These controls send the new setting at once; the six sliders below go through sliderMoved,
    // which waits for an idle moment.
    for (QButtonGroup* g : {frame_, errorKind_, slice_})
        connect(g, &QButtonGroup::idClicked, this, &InspectorPanel::setComputationParameters);
    connect(errorMethod_, &QComboBox::activated, this, &InspectorPanel::setComputationParameters);
    connect(sliceAlt_, &QCheckBox::clicked, this, &InspectorPanel::setComputationParameters);
    for (NumberField* f : {strike_, dip_})
        connect(f, &NumberField::valueEntered, this, &InspectorPanel::setComputationParameters);
    for (FractionSlider* s : {datum_, width_, x_, y_, z_, widthAlt_})
        connect(s, &FractionSlider::fractionMoved, this, &InspectorPanel::sliderMoved);
    for (QButtonGroup* g : {ramp_, limits_})
        connect(g, &QButtonGroup::idClicked, this, &InspectorPanel::setPlotParameters);
    connect(symbol_, &QComboBox::activated, this, &InspectorPanel::setPlotParameters);
    for (NumberField* f : {min_, max_, scaleDispl_, scalePASP_, tick_, scaleSymbols_, penSize_})
        connect(f, &NumberField::valueEntered, this, &InspectorPanel::setPlotParameters);
    connect(adjust_, &NumberField::valueEntered, this, &InspectorPanel::adjustDisplVectors);
}

void InspectorPanel::connectMapControls() {
    // The map changes are sent only when a document is bound and no fill is running, so
    // updateInspector's map_->fill does not echo back.
    connect(map_, &MapControls::mapChanged, this, [this](const MapSettings& map, const QString& actionName) {
        rebind();
        MyDocument* doc = currentDocument();
        if (!doc || filling_) return;
        runDriver([doc, map, actionName] { doc->setMapSettings(map, actionName); });
    });
    // Add… is the window's View > Add Overlay… command: the same file dialog, reading and refusals.
    connect(map_, &MapControls::addOverlayRequested, this, [this] {
        rebind();
        MyDocument* doc = currentDocument();
        if (!doc || !appController()) return;
        for (DocumentWindow* w : appController()->windows())
            if (w->document() == doc) {
                if (QAction* add = w->action(QStringLiteral("addOverlay:"))) add->trigger();
                // Only the first window showing the document is used.
                return;
            }
    });
}

void InspectorPanel::documentBound() {
    MyDocument* doc = currentDocument();
    if (!doc) return;
    // "OstrelScaleDisplChanged" refills everything; "OstrelScaleLimitsChanged" the two limits.
    connect(doc, &MyDocument::scaleDisplChanged, this, &InspectorPanel::updateInspector, Qt::UniqueConnection);
    // Map settings change by undo and from the menus too.
    connect(doc, &MyDocument::settingsChanged, this, [this] {
        // The document is looked up when the signal arrives, not captured, so the panel always
        // fills from the document it is bound to at that moment.
        if (MyDocument* d = currentDocument()) {
            map_->fill(d->plotSettings().map);
            enableFixedScales(!d->plotSettings().map.autoScale);
        }
    });
    connect(doc, &MyDocument::scaleLimitsChanged, this, [this] {
        if (MyDocument* d = currentDocument()) {
            min_->setValue(d->plotSettings().minScaleBar);
            max_->setValue(d->plotSettings().maxScaleBar);
        }
    });
}

void InspectorPanel::updateInspector() {
    MyDocument* doc = currentDocument();
    if (!doc) return;
    // The setters below must not send the values being shown back to the document, so every
    // sending handler returns while this flag is set.
    filling_ = true;
    // The list is read by fixed index; the plot settings take p[3] to p[21], in the order that
    // setPlotParameters builds its list.
    const QVariantList p = doc->parMDPV();
    frame_->button(p[0].toString() == QLatin1String("i") ? 0 : 1)->setChecked(true);
    errorKind_->button(p[1].toString() == QLatin1String("1s") ? 0 : 1)->setChecked(true);
    // Index 59 is optional: a list of 59 or fewer entries shows Propagated.
    errorMethod_->setCurrentIndex(p.size() > 59 && p[59].toString() == QLatin1String("perturbation") ? 1 : 0);
    datum_->setFraction(p[2].toDouble());
    // Well 0 (Background) comes from p[3], and wells 1 to 8 from p[5] to p[12]; for example, i=8
    // (Polygons) reads p[12]. p[4] is the symbol code in between.
    for (int i = 0; i < 9; ++i) wells_[i]->setColor(p[i == 0 ? 3 : 4 + i].value<QColor>());
    symbol_->setCurrentIndex(p[4].toInt());
    // The saved code is clamped so that any value picks a button; for example, 7 shows the last
    // ramp and -2 the first.
    ramp_->button(std::clamp(p[13].toInt(), 0, 3))->setChecked(true);
    scaleDispl_->setValue(p[14].toDouble());
    scalePASP_->setValue(p[15].toDouble());
    tick_->setValue(p[16].toDouble());
    scaleSymbols_->setValue(p[17].toDouble());
    penSize_->setValue(p[18].toDouble());
    limits_->button(std::clamp(p[19].toInt(), 0, 3))->setChecked(true);
    min_->setValue(p[20].toDouble());
    max_->setValue(p[21].toDouble());
    map_->fill(doc->plotSettings().map);
    enableFixedScales(!doc->plotSettings().map.autoScale);

    // Outside 3D the slice controls get neutral values (XY, datum 0, width 1, strike 90, dip 0)
    // and are disabled. A later setComputationParameters sends these values.
    if (doc->dimension() != 3) {
        slice_->button(0)->setChecked(true);
        datum_->setFraction(0);
        width_->setFraction(1);
        sliceAlt_->setChecked(false);
        x_->setFraction(0);
        y_->setFraction(0);
        z_->setFraction(0);
        widthAlt_->setFraction(1);
        strike_->setValue(90);
        dip_->setValue(0);
        for (QLineEdit* t : {datumText_, widthText_, xText_, yText_, zText_, widthAltText_}) t->clear();
        // The slice radios' parent is the slice box, so this disables the whole box. The widgets
        // are also disabled one by one, so that re-enabling the box in 3D leaves each of them as
        // enableSliceControls decides.
        for (QWidget* w : std::initializer_list<QWidget*>{slice_->button(0)->parentWidget(), sliceAlt_, datum_, width_,
                                                          x_, y_, z_, widthAlt_, strike_, dip_})
            w->setEnabled(false);
        for (QAbstractButton* b : slice_->buttons()) b->setEnabled(false);
    } else {
        slice_->button(0)->parentWidget()->setEnabled(true);
        sliceAlt_->setChecked(p[46].toBool());
        // A slice name that matches none of kSlices leaves tag 0, so XY is shown.
        const QString slice = p[40].toString();
        int tag = 0;
        for (int i = 0; i < 4; ++i)
            if (slice == QLatin1String(kSlices[i])) tag = i;
        slice_->button(tag)->setChecked(true);
        // In 3D the datum keeps the value set from p[2] above; only the width comes from p[41].
        width_->setFraction(p[41].toDouble());
        // The inclined slice shows the document's own values, so that sending them back with any
        // other computation setting changes nothing.
        x_->setFraction(p[47].toDouble());
        y_->setFraction(p[48].toDouble());
        z_->setFraction(p[49].toDouble());
        strike_->setValue(p[50].toDouble());
        dip_->setValue(p[51].toDouble());
        widthAlt_->setFraction(p[52].toDouble());
        updatePositionTexts();
        enableSliceControls();
    }
    // The limit fields are editable only for User limits (id 2).
    min_->setEnabled(limits_->checkedId() == 2);
    max_->setEnabled(limits_->checkedId() == 2);
    filling_ = false;
}

void InspectorPanel::enableFixedScales(bool fixed) {
    // Glyphs scaled to the data ignore the fixed scales of axes, ellipses and vectors.
    for (NumberField* f : {scaleDispl_, scalePASP_, tick_}) f->setEnabled(fixed);
}

// Converts each fraction to data units with the document's slice extent. A datum is an offset:
// fraction 0.25 with normalMin 10 and normalRange 40 shows 20.0000. The widths are lengths with no
// offset. All texts stay empty with no available stations, and the datum and width texts stay
// empty for avgZ.
void InspectorPanel::updatePositionTexts() {
    MyDocument* doc = currentDocument();
    if (!doc || doc->dimension() != 3) return;
    const bool available = !doc->availableStations().empty();
    const SliceExtent& L = doc->sliceExtent();
    const bool avgZ = slice_->checkedId() == 3;
    datumText_->setText(available && !avgZ ? position(datum_->fraction() * L.normalRange + L.normalMin) : QString());
    widthText_->setText(available && !avgZ ? position(width_->fraction() * L.normalRange) : QString());
    xText_->setText(available ? position(x_->fraction() * L.range[0] + L.min[0]) : QString());
    yText_->setText(available ? position(y_->fraction() * L.range[1] + L.min[1]) : QString());
    zText_->setText(available ? position(z_->fraction() * L.range[2] + L.min[2]) : QString());
    widthAltText_->setText(available ? position(widthAlt_->fraction() * L.inclinedNormalRange) : QString());
}

// With the inclined slice on, the flat-slice radios, datum and width are off and the inclined
// controls are on. avgZ also disables datum and width. The check box is re-enabled here after the
// non-3D branch of updateInspector disabled it.
void InspectorPanel::enableSliceControls() {
    const bool inclined = sliceAlt_->isChecked();
    const bool avgZ = slice_->checkedId() == 3;
    sliceAlt_->setEnabled(true);
    for (QAbstractButton* b : slice_->buttons()) b->setEnabled(!inclined);
    datum_->setEnabled(!inclined && !avgZ);
    width_->setEnabled(!inclined && !avgZ);
    for (QWidget* w : std::initializer_list<QWidget*>{x_, y_, z_, widthAlt_, strike_, dip_}) w->setEnabled(inclined);
}

void InspectorPanel::sliderMoved() {
    if (filling_) return;
    rebind();
    // The position texts follow every move at once, but the document changes only when the timer
    // fires.
    updatePositionTexts();
    // A fast drag sends one change per idle moment: the pending one is replaced.
    idleUpdate_.start();
}

void InspectorPanel::setComputationParameters() {
    // The pending slider update is stopped, because this call already sends the sliders' present
    // values.
    idleUpdate_.stop();
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc || filling_) return;
    strike_->commit();
    dip_->commit();
    const bool threeD = doc->dimension() == 3;
    // A flat avgZ slice sends datum 0 and width 1 whatever the sliders held; for example, 0.4 and
    // 0.2 become 0 and 1.
    if (threeD && !sliceAlt_->isChecked() && slice_->checkedId() == 3) {
        datum_->setFraction(0);
        width_->setFraction(1);
    }
    ParMD c;
    c.referenceFrame = frame_->checkedId() == 0 ? "i" : "f";
    c.errorKind = errorKind_->checkedId() == 0 ? "1s" : "2s";
    c.errorMethod = errorMethod_->currentIndex() == 1 ? "perturbation" : "propagated";
    // checkedId is -1 when no button is checked, and the clamp turns that into XY.
    c.slice3D = kSlices[std::clamp(slice_->checkedId(), 0, 3)];
    c.datum3D = datum_->fraction();
    c.width3D = width_->fraction();
    c.altSlice = sliceAlt_->isChecked();
    c.xSlice = x_->fraction();
    c.ySlice = y_->fraction();
    c.zSlice = z_->fraction();
    c.strikeSlice = strike_->value();
    c.dipSlice = dip_->value();
    c.widthAltSlice = widthAlt_->fraction();
    runDriver([doc, c] { doc->setComputationParameters(c); });
    // The texts and enabling are refreshed from the new control state; for example, ticking
    // Inclined slice greys out the slice radios.
    if (threeD) {
        updatePositionTexts();
        enableSliceControls();
    }
}

void InspectorPanel::setPlotParameters() {
    // The limit fields' enabling follows the limits choice even with no document or during a fill.
    min_->setEnabled(limits_->checkedId() == 2);
    max_->setEnabled(limits_->checkedId() == 2);
    rebind();
    MyDocument* doc = currentDocument();
    if (!doc || filling_) return;
    for (NumberField* f : {min_, max_, scaleDispl_, scalePASP_, tick_, scaleSymbols_, penSize_}) f->commit();
    // The list follows the order updateInspector reads from p[3] to p[21]: background colour,
    // symbol code, the other eight colours, ramp, five scales, limits mode, minimum and maximum.
    QVariantList l;
    l << wells_[0]->color() << symbol_->currentIndex();
    for (int i = 1; i < 9; ++i) l << wells_[i]->color();
    l << ramp_->checkedId() << scaleDispl_->value() << scalePASP_->value() << tick_->value() << scaleSymbols_->value()
      << penSize_->value() << limits_->checkedId() << min_->value() << max_->value();
    runDriver([doc, l] { doc->setPlotParameters(l); });
}

// Only a factor greater than 0 is sent: a factor of 2 doubles the displacement vectors once, and 0
// or a negative value sends nothing.
void InspectorPanel::adjustDisplVectors() {
    rebind();
    MyDocument* doc = currentDocument();
    adjust_->commit();
    const double factor = adjust_->value();
    if (doc && factor > 0) runDriver([doc, factor] { doc->adjustDisplVectors(factor); });
    // The field always returns to 1, even when nothing was sent, so each entry acts only once.
    adjust_->setValue(1);
}

}  // namespace ostrel
