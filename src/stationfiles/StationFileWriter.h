#pragma once
// Writing station text files that the station reader accepts: a header with the format keyword,
// the dimension, the output coordinates format and, for UTM output, the zone; then one
// tab-separated line per station with the columns of the station format. Geographic and UTM
// positions are converted into each other when the output asks for the other one.

#include <string>
#include <string_view>
#include <vector>

#include "records/Station.h"

namespace ostrel {

struct StationsText {
    bool ok = false;
    // Header and station lines joined by "\n", no final break (a header alone ends with one).
    std::string text;
    std::size_t stationCount = 0;
    std::string error;  // why no text was made
    // Station names that will not read back as written; correlations that are not written.
    std::vector<std::string> warnings;
};

// Builds the text of a station file.
//   stations           in the order of the table's rows
//   stationsFormat     0 to 9
//   coordinatesFormat  the stations' own: "LL", "UTM" or ""
//   utmZone            the signed zone of "UTM" stations
//   referenceFrame     "i" or "f": which positions choose the zone of geographic stations
//   coordFormat        the output: "LL", "UTM" or "" (positions as they are, no coordinates word)
// Geographic stations written as "UTM" go into the zone of the centre of their bounding box;
// UTM stations written as "LL" come from `utmZone`. Plain coordinates ("") can be written only
// as they are.
StationsText stationsToText(const std::vector<Station>& stations, int stationsFormat,
                            std::string_view coordinatesFormat, int utmZone, std::string_view referenceFrame,
                            std::string_view coordFormat);

struct StationsWriteResult {
    bool ok = false;
    std::size_t stationCount = 0;
    std::string error;  // names the path; set when nothing was written
    std::vector<std::string> warnings;
};

// Builds the text and writes it to `path` atomically. With no stations no file is written and
// the result says so.
StationsWriteResult stationsToTextFile(const std::string& path, const std::vector<Station>& stations,
                                       int stationsFormat, std::string_view coordinatesFormat, int utmZone,
                                       std::string_view referenceFrame, std::string_view coordFormat);

// A number as the writer writes it: four decimals ("%.4f") whenever they hold the value exactly,
// otherwise the shortest fixed-point text that reads back as the same double.
std::string stationNumberText(double value);

}  // namespace ostrel
