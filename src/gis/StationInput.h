#pragma once
// Opening any supported station input: Ostrel's own station text files, GNSS velocity tables in
// the layouts processing centres and mapping tools publish (psvelo columns, CSV, whitespace
// columns under a naming header) and point layers of any vector format GDAL/OGR reads. Velocity
// inputs become "LL" stations with their velocities in metres (per year) in the 2DXe layout, or
// 2DX when the input has no errors.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/VelocityColumns.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel {

enum class StationLayout {
    Automatic,  // recognised from the file's extension and first lines
    Ostrel,     // Ostrel's station text file
    Psvelo,     // lon lat ve vn se sn corr [name], velocities in mm/yr unless told otherwise
    Csv,        // comma-separated columns under a header line
    Table,      // whitespace-separated columns under a header line
    Ogr,        // a point layer of a vector data set
};

// The quantities a velocity input supplies, by the name the user gives them in --columns.
inline constexpr std::string_view kVelocityKeys[] = {"name", "lon", "lat", "ve", "vn", "se", "sn", "corr"};

struct StationInputOptions {
    StationLayout layout = StationLayout::Automatic;
    // Chosen columns: key (one of kVelocityKeys) and the column's name in the input; an empty name
    // takes no column for the key (none is looked for among the common names).
    std::vector<std::pair<std::string, std::string>> columns;
    // Units of the velocities and their errors in one metre: 1000 for mm/yr and mm, 1 for m/yr and
    // m; absent when not given (psvelo then means mm/yr, the other layouts need it). Values are
    // converted by moving their decimal point (metresFromUnits), so that "1.42" mm/yr gives the
    // same double as "0.00142" m/yr would.
    std::optional<double> unitsPerMetre;
    // The unit given is a rate (mm/yr, m/yr). Velocity inputs are rates whatever their unit; for an
    // Ostrel station file (LL or UTM, whose displacements are metres unless the unit says mm) it
    // declares the displacements velocities per year.
    bool perYear = false;
};

// Parsers of the command-line words. Each returns a message naming what it accepts on failure.
std::optional<StationLayout> stationLayoutForName(std::string_view name);
std::string_view stationLayoutName(StationLayout layout);
// "mm/yr", "m/yr", "mm" or "m".
std::optional<double> unitsPerMetreForName(std::string_view unit);
// "name=site,lon=Lon,..."; on failure returns nothing and says why in `problem`.
std::optional<std::vector<std::pair<std::string, std::string>>> parseColumnChoice(std::string_view text,
                                                                                  std::string* problem);

// The reading options from their words: the layout ("ostrel", "psvelo", "csv", "table", "ogr"),
// the unit ("mm/yr", "m/yr", "mm", "m"; a rate when it ends in "/yr") and the column choice
// ("name=site,lon=Lon,..."), each absent when not given. On a bad word returns nothing and says why
// in `problem`.
std::optional<StationInputOptions> stationInputOptions(const std::optional<std::string>& layout,
                                                       const std::optional<std::string>& units,
                                                       const std::optional<std::string>& columns, std::string* problem);

// The layout of a file: from `options` when named, else guessed from the path and the bytes.
StationLayout recogniseStationLayout(const std::string& path, std::string_view bytes);

// What a velocity table (csv, table) or point layer (ogr) offers a person choosing its columns:
// the names of its columns (the layer's fields), the column of each quantity found by its common
// name (absent where none is), and whether position columns are needed (not for a layer of
// points, whose geometry gives the positions).
struct VelocityColumnChoice {
    StationLayout layout = StationLayout::Automatic;
    std::vector<std::string> names;
    VelocityColumnIndexes found;
    bool needPosition = true;
};

// The choice `path` offers when it would be read as a velocity table or point layer, which must
// be told its unit and may need its columns chosen: the file's name and first lines decide, as
// they do for reading. Nothing for other files (Ostrel station files, psvelo), for a file that
// cannot be opened and for a table with fewer columns than velocities need: the reader then says
// what is wrong with them.
std::optional<VelocityColumnChoice> velocityColumnChoice(const std::string& path);

// The field names of the first layer of a vector data set and whether it has a geometry; false
// when GDAL cannot open it or it has no layer.
bool ogrLayerFields(const std::string& path, std::vector<std::string>& names, bool& hasGeometry);

// Reads the stations of `path` ("-" reads standard input). A refusal leaves `okayToRead` false and
// a reason of the form "FILE:LINE: what is wrong" (or "FILE: what is wrong").
// `layoutUsed`, when given, receives the layout the file was read as.
StationsReadResult readStationInput(const std::string& path, const StationInputOptions& options = {},
                                    StationLayout* layoutUsed = nullptr);

// Reads delimited velocity text already in memory; `path` only names the input in messages.
StationsReadResult velocityStationsFromText(const std::string& path, std::string_view bytes, StationLayout layout,
                                            const StationInputOptions& options);

// Reads the first point layer of a vector data set.
StationsReadResult velocityStationsFromOgr(const std::string& path, const StationInputOptions& options);

// Stations a script gives as columns of numbers, named `source` in messages ("DataFrame: row 3:
// ..."): checked as a station file's lines are (stationsFromColumns), their displacements and
// errors in `options.unitsPerMetre` units (metres when not given) and rates when `options.perYear`,
// as --units declares them for a station file. Layout and columns of `options` are not used.
StationsReadResult readStationColumns(const std::string& source, const StationColumns& columns,
                                      const StationInputOptions& options = {});

}  // namespace ostrel
