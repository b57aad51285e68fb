// The computation and display settings lists and how changed settings are applied.

#include <QColor>

#include <cmath>

#include "document/MyDocument.h"
#include "records/NumberText.h"

namespace ostrel {

namespace {
// The rectangle's text form "{{x, y}, {width, height}}", exact to the last bit.
QString rectText(const QRectF& r) {
    return QString::fromStdString(cformat("{{%.17g, %.17g}, {%.17g, %.17g}}", r.x(), r.y(), r.width(), r.height()));
}

// Scans the text from left to right, taking a number wherever one starts and skipping any other
// character, until four numbers have been read. Fewer than four gives no rectangle, so the caller
// keeps its current one. Example: "{{1, 2}, {30, 40}}" yields x 1, y 2, width 30, height 40.
std::optional<QRectF> rectFromText(const QString& text) {
    std::string s = text.toStdString();
    std::vector<double> values;
    std::size_t i = 0;
    while (i < s.size() && values.size() < 4) {
        const std::size_t n = leadingNumberLength(std::string_view(s).substr(i));
        if (n > 0) {
            values.push_back(*leadingNumber(std::string_view(s).substr(i, n)));
            i += n;
        } else {
            ++i;
        }
    }
    if (values.size() != 4) return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

double real(const QVariant& v) { return v.toDouble(); }
// Rounds to the nearest whole number, so 2.6 reads as 3.
int integer(const QVariant& v) { return int(std::lround(v.toDouble())); }
bool flag(const QVariant& v) { return v.toBool(); }
// An entry that does not hold a valid colour keeps the current one.
QColor colour(const QVariant& v, const QColor& fallback) {
    const QColor c = v.value<QColor>();
    return c.isValid() ? c : fallback;
}

// The appearance settings that the saved list (from element 3) and the inspector's list (from element
// 0) share, in their common order: colours, symbol, ramp, scales, pen, limits mode and user limits.
void applyAppearance(PlotSettings& p, const QVariantList& l, qsizetype first) {
    // The caller must supply a list with at least first + 19 elements; nothing here checks its
    // length.
    p.backgroundColor = colour(l[first + 0], p.backgroundColor);
    p.stationsSymbol = integer(l[first + 1]);
    p.stationsColor = colour(l[first + 2], p.stationsColor);
    p.labelsColor = colour(l[first + 3], p.labelsColor);
    p.displColor = colour(l[first + 4], p.displColor);
    p.extensionAxesColor = colour(l[first + 5], p.extensionAxesColor);
    p.shorteningAxesColor = colour(l[first + 6], p.shorteningAxesColor);
    p.rLColor = colour(l[first + 7], p.rLColor);
    p.lLColor = colour(l[first + 8], p.lLColor);
    p.polygonsColor = colour(l[first + 9], p.polygonsColor);
    p.colorRamp = integer(l[first + 10]);
    p.scaleDispl = real(l[first + 11]);
    p.scalePASP = real(l[first + 12]);
    p.basicTickLength = real(l[first + 13]);
    p.scaleSymbols = real(l[first + 14]);
    p.penSizeFP = real(l[first + 15]);
    p.scaleLimits = integer(l[first + 16]);
    // User limits are taken only in mode 2, and only when the minimum is strictly below the
    // maximum, so an empty or reversed range keeps the earlier limits; rangeScaleBar is kept equal
    // to their difference.
    if (p.scaleLimits == 2 && real(l[first + 17]) < real(l[first + 18])) {
        p.minScaleBar = real(l[first + 17]);
        p.maxScaleBar = real(l[first + 18]);
        p.rangeScaleBar = p.maxScaleBar - p.minScaleBar;
    }
}

}  // namespace

// Fields are packed in the positional order that ParMD's brace initialisation expects, so any
// reordering of its fields must be matched here.
ParMD MyDocument::parMD() const {
    return ParMD{settings_.referenceFrame,
                 settings_.errorKind,
                 settings_.slice3D,
                 settings_.datum3D,
                 settings_.width3D,
                 settings_.altSlice,
                 settings_.xSlice,
                 settings_.ySlice,
                 settings_.zSlice,
                 settings_.strikeSlice,
                 settings_.dipSlice,
                 settings_.widthAltSlice,
                 settings_.scaleReportErrors,
                 settings_.errorMethod};
}

// Builds the positional list that applySavedParameters reads back: 0 to 2 hold frame, error kind
// and datum; 3 to 21 the appearance block that applyAppearance shares; 22 to 35 the layer
// switches; 36 to 38 the cell options; 39 a flag; 40 to 45 slice, width, 3D as 2D, scale flag,
// rectangle and stations switch; 46 to 52 the alternative slice; 53 to 58 the map.
QVariantList MyDocument::parMDPV() const {
    const PlotSettings& p = view_.plot;
    QVariantList l;
    l << QString::fromStdString(settings_.referenceFrame) << QString::fromStdString(settings_.errorKind)
      << settings_.datum3D;
    l << p.backgroundColor << p.stationsSymbol << p.stationsColor << p.labelsColor << p.displColor
      << p.extensionAxesColor << p.shorteningAxesColor << p.rLColor << p.lLColor << p.polygonsColor;
    l << p.colorRamp << p.scaleDispl << p.scalePASP << p.basicTickLength << p.scaleSymbols << p.penSizeFP
      << p.scaleLimits << p.minScaleBar << p.maxScaleBar;
    l << p.showStations << p.showLabels << p.showDisplVectors << p.showPolygons << p.showExtensionAxes
      << p.showShorteningAxes << p.showMaxShearStrain << p.showRotationArcs << p.showEllipses << p.showStereonets
      << p.showBestFit << p.showStrainAtPoints << p.showCells << p.showGrid;
    // Index 39 is always written as false here. When a loaded list has it true,
    // applySavedParameters switches the slice to avgZ with datum 0.
    l << p.insignificantResults << p.colorOfCells << p.cellInterval << false;
    l << QString::fromStdString(settings_.slice3D) << settings_.width3D << settings_.f3DAs2D
      << p.userDefinedScale
      // The rectangle shown now: with an automatic scale, the stations' extent at this moment.
      << rectText(userDefinedRect()) << p.showStrainAtStations;
    l << settings_.altSlice << settings_.xSlice << settings_.ySlice << settings_.zSlice << settings_.strikeSlice
      << settings_.dipSlice << settings_.widthAltSlice;
    // Added after the slice settings: documents saved before the map frame existed load with its default.
    l << p.map.showFrame;
    // Glyph scales, legend, title, colour scale on the map and legible labels (indexes 54 to 58).
    l << p.map.autoScale << p.map.showLegend << p.map.title << p.map.showColorScale << p.map.legibleLabels;
    // How the errors were found (index 59).
    l << QString::fromStdString(settings_.errorMethod);
    return l;
}

// Reads the list that parMDPV writes, one group at a time, each guarded by the list's length. A
// shorter list leaves the fields past its end as they were, except the map fields from index 54
// and the error method, which fall back to defaults.
void MyDocument::applySavedParameters(const QVariantList& e) {
    const qsizetype n = e.size();
    PlotSettings& p = view_.plot;
    if (n > 1) {
        // Any value other than "f" reads as "i", and any other than "2s" reads as "1s".
        settings_.referenceFrame = e[0].toString() == "f" ? "f" : "i";
        settings_.errorKind = e[1].toString() == "2s" ? "2s" : "1s";
    }
    // A datum outside 0 to 1 is ignored and the current one is kept.
    if (n > 2 && real(e[2]) >= 0 && real(e[2]) <= 1) settings_.datum3D = real(e[2]);
    if (n > 21) {
        applyAppearance(p, e, 3);
    }
    if (n > 37) {
        bool* shows[] = {
            &p.showStations,       &p.showLabels,         &p.showDisplVectors, &p.showPolygons, &p.showExtensionAxes,
            &p.showShorteningAxes, &p.showMaxShearStrain, &p.showRotationArcs, &p.showEllipses, &p.showStereonets,
            &p.showBestFit,        &p.showStrainAtPoints, &p.showCells,        &p.showGrid};
        for (int k = 0; k < 14; ++k) *shows[k] = flag(e[22 + k]);
        p.insignificantResults = integer(e[36]);
        p.colorOfCells = integer(e[37]);
    }
    if (n >= 39) {
        p.cellInterval = integer(e[38]);
        // This runs before index 40 is read, so a valid slice name there replaces avgZ again,
        // while the datum stays 0.
        if (n > 39 && flag(e[39])) {
            settings_.slice3D = "avgZ";
            settings_.datum3D = 0;
        }
    }
    if (n >= 41) {
        const QString slice = e[40].toString();
        // An unknown slice name leaves the current slice unchanged.
        if (slice == "XY" || slice == "XZ" || slice == "YZ" || slice == "avgZ") settings_.slice3D = slice.toStdString();
        if (n > 41) settings_.width3D = real(e[41]);
    }
    if (n >= 43) settings_.f3DAs2D = flag(e[42]);
    if (n >= 44) {
        p.userDefinedScale = flag(e[43]);
        if (n > 44)
            if (const auto r = rectFromText(e[44].toString())) p.userDefinedRect = *r;
    }
    if (n >= 46) p.showStrainAtStations = flag(e[45]);
    if (n >= 47) {
        settings_.altSlice = flag(e[46]);
        double* slice[] = {&settings_.xSlice,      &settings_.ySlice,   &settings_.zSlice,
                           &settings_.strikeSlice, &settings_.dipSlice, &settings_.widthAltSlice};
        // Takes as many of the six values as the list holds. For example, with n equal to 50 only
        // x, y and z (indexes 47 to 49) are read.
        for (int k = 0; k < 6 && 47 + k < n; ++k) *slice[k] = real(e[47 + k]);
    }
    if (n >= 54) p.map.showFrame = flag(e[53]);
    // Glyph scales, legend, title, colour scale on the map and legible labels: documents saved before
    // them keep the fixed glyph scales and get the other parts' defaults.
    {
        const MapSettings defaults;
        // Reads false when index 54 is absent; unlike the fields below, it does not take the
        // MapSettings default.
        p.map.autoScale = n > 54 && flag(e[54]);
        p.map.showLegend = n > 55 ? flag(e[55]) : defaults.showLegend;
        p.map.title = n > 56 ? e[56].toString() : defaults.title;
        p.map.showColorScale = n > 57 ? flag(e[57]) : defaults.showColorScale;
        p.map.legibleLabels = n > 58 ? flag(e[58]) : defaults.legibleLabels;
    }
    // Documents saved before errors were propagated from the covariance keep their perturbation
    // errors, so that a reopened document shows the numbers it was saved with.
    settings_.errorMethod = n > 59 && e[59].toString() == QLatin1String("propagated") ? "propagated" : "perturbation";
    // Called after every field has been read, so it sees the final limits mode and user limits.
    setLimitsScaleBar();
}

// Compares each group of settings with the current values and applies only the groups that differ,
// each followed by its own recomputation, redraw and change notice. The progress indicator appears
// only when derived_.available holds at least kProgressLimit entries.
void MyDocument::setComputationParameters(const ParMD& c) {
    const bool progress = derived_.available.size() >= kProgressLimit;
    if (progress) emit progressStarted(QStringLiteral("Updating. PLEASE WAIT"), true);
    // The steps that follow a change. Station plot data is prepared again only when the frame
    // changed. If several groups changed in one call, these steps run once for each group.
    auto consequences = [this](bool prepare) {
        if (prepare) prepareStationsForPlotAndFrame(settings_.referenceFrame);
        setAdeqForPlot();
        if (results_.strainComputed) computeStrain();
        emit plotNeedsRedraw();
        settingChanged();
    };
    if (c.referenceFrame != settings_.referenceFrame) {
        settings_.referenceFrame = c.referenceFrame;
        consequences(true);
    }
    if (c.errorKind != settings_.errorKind || c.errorMethod != settings_.errorMethod) {
        settings_.errorKind = c.errorKind;
        // Any method other than "perturbation" is stored as "propagated".
        settings_.errorMethod = c.errorMethod == "perturbation" ? "perturbation" : "propagated";
        if (results_.strainComputed) computeStrain();
        emit plotNeedsRedraw();
        settingChanged();
    }
    // Slice settings are compared and applied only for 3D data; for 2D data, any differences are
    // ignored.
    if (data_.dimension == 3) {
        if (c.slice3D != settings_.slice3D || c.datum3D != settings_.datum3D || c.width3D != settings_.width3D) {
            settings_.slice3D = c.slice3D;
            settings_.datum3D = c.datum3D;
            settings_.width3D = c.width3D;
            consequences(false);
        }
        if (c.altSlice != settings_.altSlice || c.xSlice != settings_.xSlice || c.ySlice != settings_.ySlice ||
            c.zSlice != settings_.zSlice || c.strikeSlice != settings_.strikeSlice ||
            c.dipSlice != settings_.dipSlice || c.widthAltSlice != settings_.widthAltSlice) {
            settings_.altSlice = c.altSlice;
            settings_.xSlice = c.xSlice;
            settings_.ySlice = c.ySlice;
            settings_.zSlice = c.zSlice;
            settings_.strikeSlice = c.strikeSlice;
            settings_.dipSlice = c.dipSlice;
            settings_.widthAltSlice = c.widthAltSlice;
            consequences(false);
        }
    }
    if (progress) emit progressFinished();
}

void MyDocument::setPlotParameters(const QVariantList& l) {
    // A list of fewer than 19 elements cannot fill the appearance block (indexes 0 to 18), so it
    // is ignored without any notice.
    if (l.size() < 19) return;
    const bool progress = derived_.available.size() >= kProgressLimit;
    if (progress) emit progressStarted(QStringLiteral("Updating. PLEASE WAIT"), true);
    PlotSettings& p = view_.plot;
    applyAppearance(p, l, 0);
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    settingChanged();
    if (progress) emit progressFinished();
}

// Multiplies each station's magnitude and displacement errors by f, with u3Err only for 3D data,
// as one batch of edits; absent values are skipped. For example, f equal to 2 turns a magnitude of
// 3 into 6. An f of 1 changes nothing, so the method returns early.
void MyDocument::adjustDisplVectors(double f) {
    if (f == 1) return;
    emit progressStarted(QStringLiteral("Adjusting displacement. PLEASE WAIT"), false);
    EditBatch batch;
    // Above kUndoableBulkLimit stations the edits are applied with no undo step.
    batch.undoable = data_.stations.size() <= kUndoableBulkLimit;
    for (std::size_t i = 0; i < data_.stations.size(); ++i) {
        const Station& s = data_.stations[i];
        auto scale = [&](const char* key, const Station::Number& v) {
            if (v) addEdit(batch, {int(i), key, std::optional<double>(*v * f)});
        };
        scale("magnitude", s.magnitude());
        scale("u1Err", s.u1Err());
        scale("u2Err", s.u2Err());
        if (data_.dimension == 3) scale("u3Err", s.u3Err());
        // Each station adds 95 divided by the station count, so the loop reaches 95 in total; with
        // no stations the loop never runs and nothing is divided.
        emit progressAdvanced(95.0 / double(data_.stations.size()));
    }
    // One undo step, as the table's edits would be; none above the bulk limit.
    finishEdits(batch);
    // Plot data, adequacy and any computed strain are rebuilt from the edited values, and only
    // after finishEdits.
    prepareStationsForPlotAndFrame(settings_.referenceFrame);
    setAdeqForPlot();
    if (results_.strainComputed) computeStrain();
    emit plotNeedsRedraw();
    emit progressFinished();
}

// Each setter below calls this after storing its value, so listeners are notified and the change
// count is updated.
void MyDocument::settingChanged() {
    emit settingsChanged();
    updateChangeCount();
}

void MyDocument::setParamStrainAtPoint(const ParamStrainAtPoint& p) {
    settings_.paramStrainAtPoint = p;
    settingChanged();
}
void MyDocument::setParamDelaunay(const ParamDelaunay& p) {
    settings_.paramDelaunay = p;
    settingChanged();
}
void MyDocument::setParamNearestNeighbor(const ParamNearestNeighbor& p) {
    settings_.paramNearestNeighbor = p;
    settingChanged();
}
void MyDocument::setParamDistWeighted(const ParamDistWeighted& p) {
    settings_.paramDistWeighted = p;
    settingChanged();
}

// An identical value returns early, so no redraw or change count update takes place.
void MyDocument::setPlotSettings(const PlotSettings& settings) {
    if (settings == view_.plot) return;
    view_.plot = settings;
    refreshOverlays();
    setLimitsScaleBar();
    emit plotNeedsRedraw();
    settingChanged();
}

}  // namespace ostrel
