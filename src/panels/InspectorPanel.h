#pragma once
// The "Inspector" panel: the front document's reference frame, error level, standard and inclined
// 3D slices, colours, station symbol, colour ramp and colour-scale limits, drawing scales and the
// displacement scaling factor, and the map's frame. It shows the document's present values and sends changes back as
// whole settings lists; slider drags recompute once per idle moment.

#include <QTimer>

#include <array>

#include "panels/DocumentPanel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace ostrel {

class ColorWell;
class FractionSlider;
class MapControls;
class NumberField;

class InspectorPanel : public DocumentPanel {
    Q_OBJECT

public:
    explicit InspectorPanel(AppController* app, QWidget* parent = nullptr);

    QButtonGroup* referenceFrameMatrix() const { return frame_; }
    QButtonGroup* errorKindMatrix() const { return errorKind_; }
    QButtonGroup* sliceMatrix() const { return slice_; }
    FractionSlider* datumSlider() const { return datum_; }
    FractionSlider* widthSlider() const { return width_; }
    QLineEdit* datumTextField() const { return datumText_; }
    QLineEdit* widthTextField() const { return widthText_; }
    QCheckBox* sliceAltButton() const { return sliceAlt_; }
    FractionSlider* xSlider() const { return x_; }
    FractionSlider* ySlider() const { return y_; }
    FractionSlider* zSlider() const { return z_; }
    FractionSlider* widthAltSlider() const { return widthAlt_; }
    QLineEdit* xTextField() const { return xText_; }
    QLineEdit* yTextField() const { return yText_; }
    QLineEdit* zTextField() const { return zText_; }
    QLineEdit* widthAltTextField() const { return widthAltText_; }
    NumberField* strikeTextField() const { return strike_; }
    NumberField* dipTextField() const { return dip_; }
    // The nine colour wells in the order of the display settings (background, stations, labels,
    // displacement vectors, extension axes, shortening axes, right- and left-lateral shear, polygons).
    const std::array<ColorWell*, 9>& colorWells() const { return wells_; }
    QComboBox* stationsSymbolPopUp() const { return symbol_; }
    QButtonGroup* colorRampMatrix() const { return ramp_; }
    QButtonGroup* scaleLimitsMatrix() const { return limits_; }
    NumberField* minTextField() const { return min_; }
    NumberField* maxTextField() const { return max_; }
    NumberField* scaleDisplTextField() const { return scaleDispl_; }
    NumberField* scalePASPTextField() const { return scalePASP_; }
    NumberField* basicTickLengthTextField() const { return tick_; }
    NumberField* scaleSymbolsTextField() const { return scaleSymbols_; }
    NumberField* penSizeFPTextField() const { return penSize_; }
    NumberField* adjustDisplTextField() const { return adjust_; }
    MapControls* mapControls() const { return map_; }

    void updateInspector();
    void sliderMoved();
    void setComputationParameters();
    void setPlotParameters();
    void adjustDisplVectors();

protected:
    void fillFromDocument() override { updateInspector(); }
    void documentBound() override;

private:
    void build();
    // The group boxes, from the top.
    QGroupBox* buildFrameBox(QWidget* c);
    QGroupBox* buildSliceBox(QWidget* c);
    QGroupBox* buildColourBox(QWidget* c);
    QGroupBox* buildColourScaleBox(QWidget* c);
    QGroupBox* buildScalesBox(QWidget* c);
    QGroupBox* buildMapBox(QWidget* c);
    void connectControls();
    void connectMapControls();
    // The six position texts from the sliders and the document's extent (empty without stations).
    void enableFixedScales(bool fixed);
    void updatePositionTexts();
    // Enabling of the slice controls for 3D data from the slice kind and the inclined-slice box.
    void enableSliceControls();

    QButtonGroup* frame_;
    QButtonGroup* errorKind_;
    QComboBox* errorMethod_;
    QButtonGroup* slice_;
    FractionSlider *datum_, *width_, *x_, *y_, *z_, *widthAlt_;
    QLineEdit *datumText_, *widthText_, *xText_, *yText_, *zText_, *widthAltText_;
    QCheckBox* sliceAlt_;
    NumberField *strike_, *dip_;
    std::array<ColorWell*, 9> wells_{};
    QComboBox* symbol_;
    QButtonGroup* ramp_;
    QButtonGroup* limits_;
    NumberField *min_, *max_, *scaleDispl_, *scalePASP_, *tick_, *scaleSymbols_, *penSize_, *adjust_;
    MapControls* map_;
    QTimer idleUpdate_;
    bool filling_ = false;
};

}  // namespace ostrel
