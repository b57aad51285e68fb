/*
 * Turns one --overlay value into an overlay with an absolute path. A value that names an existing
 * file is taken whole, so a path containing colons is not split. Otherwise the text after the last
 * colon is tried first as a width, with the text between the last two colons as an optional
 * colour, and then alone as a colour. Whatever comes before the parts that were used becomes the
 * path.
 */
#include "document/OverlayOption.h"

#include <QFileInfo>

#include <cmath>

#include "records/NumberText.h"

namespace ostrel {

namespace {

// Accepts only text that is wholly one number, with nothing trailing. The value must be above 0
// and at most 100; `!(*w > 0)` also turns away NaN.
std::optional<double> widthFrom(std::string_view text) {
    if (text.empty() || leadingNumberLength(text) != text.size()) return std::nullopt;
    const std::optional<double> w = leadingNumber(text);
    if (!w || !(*w > 0) || *w > 100) return std::nullopt;
    return w;
}

std::optional<QColor> colourFrom(std::string_view text) {
    const QColor c = QColor::fromString(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (!c.isValid()) return std::nullopt;
    return c;
}

}  // namespace

std::optional<MapSettings::Overlay> parseOverlayOption(const std::string& value, std::string* problem) {
    MapSettings::Overlay o;
    std::string path = value;
    // A tail that is empty, as in "coast.shp:", matches no branch, so the whole value stays the
    // path.
    if (!QFileInfo::exists(QString::fromStdString(value))) {
        // FILE:COLOR:WIDTH, FILE:COLOR or FILE::WIDTH.
        const std::size_t last = value.rfind(':');
        if (last != std::string::npos) {
            const std::string_view tail = std::string_view(value).substr(last + 1);
            // The `last == 0` test keeps `last - 1` from wrapping round when the only colon is the
            // first character.
            const std::size_t before = last == 0 ? std::string::npos : value.rfind(':', last - 1);
            const std::string_view middle = before == std::string::npos
                                                ? std::string_view()
                                                : std::string_view(value).substr(before + 1, last - before - 1);
            // Example: "coast.shp:red:2" gives colour red, width 2 and path "coast.shp";
            // "coast.shp::2" gives width 2 and leaves the colour unset.
            if (before != std::string::npos && widthFrom(tail) && (middle.empty() || colourFrom(middle))) {
                o.width = *widthFrom(tail);
                if (!middle.empty()) o.color = *colourFrom(middle);
                path = value.substr(0, before);
            } else if (colourFrom(tail)) {
                o.color = *colourFrom(tail);
                path = value.substr(0, last);
            } else if (!tail.empty() && before != std::string::npos) {
                *problem = "--overlay: '" + std::string(tail) + "' is not a line width above 0 and up to 100";
                return std::nullopt;
            } else if (!tail.empty()) {
                *problem = "--overlay: '" + std::string(tail) + "' is not a colour (a name such as red or #RRGGBB)";
                return std::nullopt;
            }
        }
    }
    // Reached, for example, by ":red", which leaves nothing before the colour.
    if (path.empty()) {
        *problem = "--overlay takes FILE[:COLOR[:WIDTH]]";
        return std::nullopt;
    }
    // Relative paths are resolved against the current working directory.
    o.path = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    return o;
}

}  // namespace ostrel
