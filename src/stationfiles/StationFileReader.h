#pragma once
// Reading station text files: a header naming the station format, the dimension and optionally
// the coordinates format and UTM zone, then one station per line. Nothing is derived while
// reading; the document derives the missing quantities when it takes the stations.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/Station.h"

namespace ostrel {

// No fixed number of stations by default: a file is refused only when its stations would not fit
// in the available memory (see kMemoryPerStation).
inline constexpr std::size_t kMaxStationLines = std::size_t(-1);
// The memory one station line claims once a document holds it: the list read, the document's
// list, the adequate copy the plot and drivers use, and the undo and table copies.
inline constexpr std::size_t kMemoryPerStation = 4 * sizeof(Station);

struct StationsReadResult {
    bool okayToRead = false;           // the header was accepted and the whole file read
    int stationsFormat = 6;            // 0 to 9, from the keyword and dimension
    int newDimension = 2;              // 2 or 3
    std::string newCoordinatesFormat;  // "LL", "UTM" or ""
    int newUtmZone = 30;               // signed, negative in the southern hemisphere
    std::vector<Station> readStations;
    // The displacements are velocities per year (a GNSS velocity file); an Ostrel station file does
    // not say its displacements' time unit.
    bool ratesPerYear = false;
    // Things the reader accepted but the user should know (duplicate station names).
    std::vector<std::string> warnings;
    // When refused: the 1-based line of the fault (0 when it concerns the whole file) and why.
    int errorLine = 0;
    std::string reason;
};

// Parses the bytes of a station file. A refusal leaves `okayToRead` false, no stations, and a
// reason beginning "line N: " when a line is at fault.
StationsReadResult stationsFromText(std::string_view bytes, std::size_t maxStations = kMaxStationLines);

// Reads and parses the file at `path`; a refusal's reason reads "FILE:LINE: what is wrong" (or
// "FILE: what is wrong" when no one line is at fault).
StationsReadResult stationsFromTextFile(const std::string& path);

// Stations given as columns of numbers, as a script holds them, rather than as text.
struct StationColumns {
    // A view of `rows` numbers, `stride` numbers apart (an array of the caller's, not a copy); NaN
    // is an absent value. `label` names the column in messages.
    struct Column {
        const double* data = nullptr;
        std::ptrdiff_t stride = 1;
        std::string label;
        bool given() const { return data != nullptr; }
        double operator[](std::size_t i) const { return data[std::ptrdiff_t(i) * stride]; }
    };
    std::size_t rows = 0;
    std::string coordinatesFormat;   // "LL", "UTM" or "" (plain coordinates)
    int utmZone = 0;                 // UTM: the signed zone; LL: a zone of the data's own, or 0
    std::vector<std::string> names;  // empty: stations named by their row number
    // Positions (longitude and latitude for LL, easting and northing for UTM), height; the
    // displacements east, north and up and their errors; the correlation of the east and north errors.
    Column x1, x2, x3, u1, u2, u3, u1Err, u2Err, u3Err, u12Corr;
};

// The stations of columns, checked as the lines of a station file are: the format is X or Xe (with
// any error column), 3D with a height column. A refusal's reason reads "row N: what is wrong", the
// row (from 1) in `errorLine`.
StationsReadResult stationsFromColumns(const StationColumns& columns);

}  // namespace ostrel
