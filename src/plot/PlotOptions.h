#pragma once
// The plot options of a batch run (ostrel-cli compute and the Python module): a picture of the plot
// and of its colour scale, drawn by the same scene as the application, with the layers, colouring,
// limits, glyph scales, title and labels chosen; and the size and settings the KML document of the
// plot takes. Options are named and worded as on ostrel-cli's command line ("--plot", "--limits"),
// so that every caller refuses a bad value with the same message.

#include <QSizeF>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/CellColoring.h"
#include "document/PlotSettings.h"

namespace ostrel {

class MyDocument;

class PlotOptions {
public:
    // The plot options among `options` (name and value, in the order given): --plot, --scale-bar,
    // --kml, --size, --show, --hide, --color-by, --ramp, --limits, --glyph-scale, --labels and
    // --title; any other name is left alone. Nothing, and what is wrong in `problem`, for a bad value.
    static std::optional<PlotOptions> parse(const std::vector<std::pair<std::string, std::string>>& options,
                                            std::string* problem);

    // Greys out the cells and glyphs whose shown quantity is insignificant (--hide-insignificant).
    void greyOutInsignificant() { insignificantResults_ = kGreyOutInsignificant; }

    // The document's plot settings with these layers, colouring, limits, glyph scales, title and
    // labels, and the colour limits they give on the document's cells.
    PlotSettings settingsFor(const MyDocument& doc) const;
    // Makes these options the document's own, so that a saved document shows what the pictures
    // show. Nothing when none is given.
    void applyTo(MyDocument& doc) const;
    // Why the colour scale asked for with --scale-bar would be an empty picture ("PATH: reason"):
    // the cells are coloured by nothing, no cell has a value to colour, or their values span no
    // range. Hidden cells still have their scale drawn. Empty when it can be drawn or is not asked for.
    std::string scaleBarProblem(const MyDocument& doc) const;
    // Writes the picture of the plot and the picture of the colour scale asked for (each atomically);
    // on failure returns false with the message naming the file in `error`.
    bool writePictures(const MyDocument& doc, std::string* error) const;

    const std::optional<std::string>& kmlPath() const { return kmlPath_; }
    // The picture's size in points (pixels for PNG); the KML takes its tick lengths from a plot of it.
    QSizeF size() const { return QSizeF(width_, height_); }

private:
    std::optional<std::string> plotPath_, scaleBarPath_, kmlPath_;
    double width_ = 800, height_ = 600;
    std::vector<std::pair<std::string, bool>> layers_;  // in the order given: name, shown
    std::optional<int> colorBy_, ramp_, scaleLimits_, insignificantResults_;
    double minLimit_ = 0, maxLimit_ = 0;
    // Glyph scales, title and labels of the map: unset keeps the document's.
    std::optional<bool> autoScale_, legibleLabels_;
    std::optional<std::string> title_;
};

}  // namespace ostrel
