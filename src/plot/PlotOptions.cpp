/*
 * Turns command-line plot options into changes to the document's plot settings and into picture
 * files. parse checks each (name, value) pair in order and records only the options given. Later
 * values replace earlier ones, while layer switches accumulate, and the first bad pair stops
 * parsing with a message. settingsFor lays the recorded options over the document's settings and
 * recomputes the colour limits. applyTo stores the result in the document, scaleBarProblem
 * explains why a scale bar would be empty, and writePictures renders the plot and scale bar with
 * those settings without storing them.
 */
#include "plot/PlotOptions.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "document/CellColoring.h"
#include "document/MyDocument.h"
#include "plot/DocumentPlot.h"
#include "plot/PlotExport.h"
#include "records/NumberText.h"
#include "records/Station.h"

namespace ostrel {

namespace {

// The switch of layer `name` in `s`, or null for an unknown name.
bool* layerSwitch(PlotSettings& s, const std::string& name) {
    // The pointers point into `s`, so a result is valid only while `s` lives; the lookup is a
    // linear search of the 18 names.
    const std::array<std::pair<const char*, bool*>, 18> layers = {{
        {"stations", &s.showStations},
        {"labels", &s.showLabels},
        {"vectors", &s.showDisplVectors},
        {"polygons", &s.showPolygons},
        {"extension", &s.showExtensionAxes},
        {"shortening", &s.showShorteningAxes},
        {"shear", &s.showMaxShearStrain},
        {"rotation", &s.showRotationArcs},
        {"ellipses", &s.showEllipses},
        {"stereonets", &s.showStereonets},
        {"bestfit", &s.showBestFit},
        {"points", &s.showStrainAtPoints},
        {"atstations", &s.showStrainAtStations},
        {"cells", &s.showCells},
        {"grid", &s.showGrid},
        {"frame", &s.map.showFrame},
        {"legend", &s.map.showLegend},
        {"colorscale", &s.map.showColorScale},
    }};
    for (const auto& [n, field] : layers)
        if (name == n) return field;
    return nullptr;
}

// A name's position in the list is its code: "none" is 0, "rotation" 9, "second-invariant" 11.
std::optional<int> quantityCode(const std::string& name) {
    static const char* const names[] = {
        "none",        "extension",  "extension-error",  "shortening", "shortening-error", "shear",
        "shear-error", "dilatation", "dilatation-error", "rotation",   "rotation-error",   "second-invariant"};
    for (int code = 0; code <= 11; ++code)
        if (name == names[code]) return code;
    return std::nullopt;
}

// A whole number text, nothing otherwise.
std::optional<double> wholeNumber(std::string_view text) {
    // The number must take up the whole text, so an empty text or "12a" gives nothing.
    if (text.empty() || leadingNumberLength(text) != text.size()) return std::nullopt;
    return leadingNumber(text);
}

// `problem` must not be null. The function returns false so that callers can return it directly.
bool fail(std::string* problem, std::string text) {
    *problem = std::move(text);
    return false;
}

}  // namespace

std::optional<PlotOptions> PlotOptions::parse(const std::vector<std::pair<std::string, std::string>>& options,
                                              std::string* problem) {
    PlotOptions o;
    // All checks run in one lambda so that every failure returns from one place, and parse turns
    // false into nullopt.
    auto check = [&]() -> bool {
        for (const auto& [name, value] : options) {
            if (name == "--plot" || name == "--scale-bar") {
                // Both options need a file with one of the four picture extensions; the value goes
                // to whichever option was named.
                if (!pictureFormatForPath(QString::fromStdString(value)))
                    return fail(problem, name + " takes a file ending in .pdf, .eps, .svg or .png");
                (name == "--plot" ? o.plotPath_ : o.scaleBarPath_) = value;
            } else if (name == "--kml") {
                if (value.empty()) return fail(problem, "--kml takes a file name");
                o.kmlPath_ = value;
            } else if (name == "--size") {
                // "800x600" gives width 800 and height 600. A value without 'x' leaves both empty
                // and fails.
                const std::size_t x = value.find('x');
                std::optional<double> w, h;
                if (x != std::string::npos) {
                    w = wholeNumber(std::string_view(value).substr(0, x));
                    h = wholeNumber(std::string_view(value).substr(x + 1));
                }
                if (!w || !h || *w < 16 || *h < 16 || *w > 20000 || *h > 20000)
                    return fail(problem, "--size takes WxH, each from 16 to 20000");
                o.width_ = *w;
                o.height_ = *h;
            } else if (name == "--show" || name == "--hide") {
                for (std::string_view item : splitAll(value, ',')) {
                    std::string layer(item);
                    // A default PlotSettings serves only to check that the name is known.
                    PlotSettings probe;
                    if (!layerSwitch(probe, layer)) return fail(problem, "unknown layer '" + layer + "' in " + name);
                    // Entries are kept in order, so in settingsFor the last one for a layer wins:
                    // "--show stations" then "--hide stations" hides them.
                    o.layers_.emplace_back(layer, name == "--show");
                }
            } else if (name == "--color-by") {
                o.colorBy_ = quantityCode(value);
                if (!o.colorBy_) return fail(problem, "unknown quantity '" + value + "' for --color-by");
            } else if (name == "--ramp") {
                // Only a single digit from 0 to 3 is accepted.
                if (value.size() != 1 || value[0] < '0' || value[0] > '3') return fail(problem, "--ramp takes 0 to 3");
                o.ramp_ = value[0] - '0';
            } else if (name == "--limits") {
                if (value == "auto") {
                    o.scaleLimits_ = kLimitsAutomatic;
                } else if (value == "symmetric") {
                    o.scaleLimits_ = kLimitsSymmetric;
                } else if (value == "robust") {
                    o.scaleLimits_ = kLimitsRobust;
                } else {
                    const std::size_t colon = value.find(':');
                    std::optional<double> mn, mx;
                    if (colon != std::string::npos) {
                        mn = wholeNumber(std::string_view(value).substr(0, colon));
                        mx = wholeNumber(std::string_view(value).substr(colon + 1));
                    }
                    // "10:20" sets min 10 and max 20. "20:10" and "5:5" fail because max must
                    // exceed min, and the negated test also rejects NaN.
                    if (!mn || !mx || !(*mx > *mn))
                        return fail(problem, "--limits takes auto, symmetric, robust or MIN:MAX with MIN below MAX");
                    o.scaleLimits_ = kLimitsUserDefined;
                    o.minLimit_ = *mn;
                    o.maxLimit_ = *mx;
                }
            } else if (name == "--glyph-scale") {
                if (value != "auto" && value != "fixed") return fail(problem, "--glyph-scale takes auto or fixed");
                o.autoScale_ = value == "auto";
            } else if (name == "--labels") {
                if (value != "thinned" && value != "all") return fail(problem, "--labels takes thinned or all");
                o.legibleLabels_ = value == "thinned";
            } else if (name == "--title") {
                o.title_ = value;
            }
        }
        return true;
    };
    if (!check()) return std::nullopt;
    return o;
}

PlotSettings PlotOptions::settingsFor(const MyDocument& doc) const {
    // Options left unset keep the document's own values.
    PlotSettings s = doc.plotSettings();
    // Every name in layers_ passed layerSwitch in parse, so the pointer is not null here.
    for (const auto& [layer, shown] : layers_) *layerSwitch(s, layer) = shown;
    if (colorBy_) s.colorOfCells = *colorBy_;
    if (autoScale_) s.map.autoScale = *autoScale_;
    if (legibleLabels_) s.map.legibleLabels = *legibleLabels_;
    if (title_) s.map.title = QString::fromStdString(*title_);
    if (ramp_) s.colorRamp = *ramp_;
    if (insignificantResults_) s.insignificantResults = *insignificantResults_;
    if (scaleLimits_) {
        s.scaleLimits = *scaleLimits_;
        // User limits are written into the settings first so that limitsScaleBarFor sees them;
        // "10:20" gives a range of 10.
        if (*scaleLimits_ == kLimitsUserDefined) {
            s.minScaleBar = minLimit_;
            s.maxScaleBar = maxLimit_;
            s.rangeScaleBar = maxLimit_ - minLimit_;
        }
    }
    // The limits are recomputed for the final settings in every case, so a changed quantity or
    // limit mode is reflected.
    const ScaleBarLimits limits = doc.limitsScaleBarFor(s);
    s.maxScaleBar = limits.maxScaleBar;
    s.minScaleBar = limits.minScaleBar;
    s.rangeScaleBar = limits.rangeScaleBar;
    return s;
}

void PlotOptions::applyTo(MyDocument& doc) const {
    // The document is changed only when an option that affects settings was given; options that
    // only name paths leave it untouched.
    const bool any = !layers_.empty() || colorBy_ || ramp_ || scaleLimits_ || autoScale_ || legibleLabels_ || title_ ||
                     insignificantResults_;
    if (any) doc.setPlotSettings(settingsFor(doc));
}

std::string PlotOptions::scaleBarProblem(const MyDocument& doc) const {
    if (!scaleBarPath_) return {};
    const PlotSettings s = settingsFor(doc);
    const std::string path = *scaleBarPath_ + ": ";
    // Code 0 is "none", so the cells carry no colour.
    if (s.colorOfCells <= 0) return path + "the cells are coloured by no quantity (--color-by none)";
    // At least one cell must have a strain whose chosen quantity is finite.
    const bool anyValue = std::any_of(doc.cells().begin(), doc.cells().end(), [&](const Cell& cell) {
        const std::optional<double> q = cell.strain ? quantityOfStrain(*cell.strain, s.colorOfCells) : std::nullopt;
        return q && std::isfinite(*q);
    });
    if (!anyValue) return path + "no cell has a value to colour";
    // The test is negated so that a NaN range is caught too.
    if (!(s.rangeScaleBar > 0)) return path + "the colour limits span no range";
    return {};
}

bool PlotOptions::writePictures(const MyDocument& doc, std::string* error) const {
    if (!plotPath_ && !scaleBarPath_) return true;
    // The scene is built from the document, then its settings are replaced by the overlaid ones,
    // so the document itself keeps its own.
    PlotScene scene;
    updateSceneFromDocument(scene, doc);
    PlotSettings& s = scene.settings();
    s = settingsFor(doc);

    QString why;
    if (plotPath_) {
        const QString path = QString::fromStdString(*plotPath_);
        const QSizeF size(width_, height_);
        const PlotSource source = plotSourceForDocument(doc);
        // The lambda captures by reference; it runs only inside writePicture, while everything it
        // uses is still alive.
        DrawFunction draw = [&](QPainter& painter) { scene.drawRect(painter, size, source); };
        // parse accepted this path only with a known extension, so the format is present.
        if (!writePicture(path, *pictureFormatForPath(path), size, draw, &why)) {
            *error = why.toStdString();
            return false;
        }
    }
    if (scaleBarPath_) {
        const QString path = QString::fromStdString(*scaleBarPath_);
        const ScaleBarScene bar = scaleBarForDocument(doc, s);
        // The scale bar is always drawn on a fixed 240 by 480 unit picture.
        const QSizeF size(240, 480);
        DrawFunction draw = [&](QPainter& painter) { bar.drawRect(painter, size); };
        if (!writePicture(path, *pictureFormatForPath(path), size, draw, &why)) {
            *error = why.toStdString();
            return false;
        }
    }
    return true;
}

}  // namespace ostrel
