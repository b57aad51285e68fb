/*
 * Reads station input from a file, from standard input ("-") or from a vector data set into a
 * StationsReadResult. The layout is named by --input-format or recognised from the extension and
 * the first 64 KiB of text. Ostrel files go to stationsFromText and vector data sets to
 * velocityStationsFromOgr. CSV, whitespace and psvelo tables are split here, their columns are
 * found from a header, and each row becomes a station through velocityStation. Successful reads
 * then get declared units converted to metres and warnings about the stations as a whole.
 * stationInputOptions builds the options from the command-line words.
 */
#include "gis/StationInput.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>

#include "gis/GisFormats.h"
#include "gis/VelocityColumns.h"
#include "records/MemoryBudget.h"
#include "records/NumberText.h"
#include "records/TextFile.h"
#include "stationfiles/StationChecks.h"
#include "stationfiles/StationFormats.h"
#include "stationfiles/StationText.h"

namespace ostrel {
namespace {

// `line` stays 0 when the fault belongs to no single line.
StationsReadResult refuse(std::string reason, int line = 0) {
    StationsReadResult r;
    r.errorLine = line;
    r.reason = std::move(reason);
    return r;
}

// Passes each byte to tolower as unsigned char, so bytes above 127 in UTF-8 text cannot become
// negative arguments.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Compared against the lowered extension, so "Sites.GPKG" matches. Every ".json" file is treated
// as a GDAL data set.
bool isVectorDataSetExtension(const std::string& extension) {
    static const std::array<std::string_view, 8> kExtensions = {"gpkg", "geojson", "json",   "shp",
                                                                "fgb",  "gml",     "sqlite", "geojsonl"};
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

// The lines of a text with their 1-based numbers; "\r\n" and "\r" end lines too.
struct TextLine {
    int number = 0;
    std::string_view text;
};

std::vector<TextLine> linesOf(std::string_view text) {
    std::vector<TextLine> lines;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        ++number;
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back({number, text.substr(start, end - start)});
        if (end == text.size()) break;
        // A "\r\n" pair is skipped as one break; a lone "\r" or "\n" is skipped as one character.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// An empty line counts as blank, since all_of holds on an empty range.
bool isBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Comment markers may follow leading spaces.
bool isComment(std::string_view line) {
    const std::string_view t = trimmed(line);
    return !t.empty() && (t.front() == '#' || t.front() == '>' || t.front() == '%');
}

// Leading, trailing and repeated spaces or tabs never produce empty fields, so a blank line gives
// no fields.
std::vector<std::string> whitespaceFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    return fields;
}

// Comma-separated fields; a field in double quotes may hold commas, and "" inside it is one quote.
// Spaces around a field are not part of it.
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    // Example: `a, "b,""c""" ,d` gives "a", `b,"c"` and "d". The quoted field keeps its inner
    // comma, and each doubled quote becomes one.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && trimmed(field).empty()) {
            quoted = wasQuoted = true;
            field.clear();
        } else if (c == ',') {
            fields.emplace_back(wasQuoted ? field : std::string(trimmed(field)));
            field.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            field += c;
        }
    }
    // The last field is always added, so "a," gives two fields and an empty line gives one empty
    // field.
    fields.emplace_back(wasQuoted ? field : std::string(trimmed(field)));
    return fields;
}

// A whole field that is a finite number.
std::optional<double> fieldNumber(std::string_view text) {
    text = trimmed(text);
    // The number must span the whole trimmed field, so "12abc" and "1 2" are not numbers.
    if (text.empty() || leadingNumberLength(text) != text.size()) return std::nullopt;
    const std::optional<double> v = leadingNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// The names of a table's columns, the line that gives them and the index of the first line of
// data. The header is the first line that is neither blank nor a comment; where every line before
// the data is a comment, the last of them names the columns ("# site lon lat ...").
struct TableHeader {
    std::vector<std::string> names;
    int line = 0;
    std::size_t firstData = 0;
};

// Returns nothing when every line is blank or a comment. The "three or more numeric fields" test
// decides whether the first other line is data. Example: "# site lon lat ve vn" followed by "A 1 2
// 3 4" takes the names from the comment, with firstData on the "A" line. Without a preceding
// comment, a numeric first line is itself taken as the header.
std::optional<TableHeader> tableHeader(const std::vector<TextLine>& lines, StationLayout layout) {
    auto split = [&](std::string_view line) {
        return layout == StationLayout::Csv ? csvFields(line) : whitespaceFields(line);
    };
    std::size_t first = 0;
    std::optional<std::size_t> lastComment;
    for (; first < lines.size(); ++first) {
        const std::string_view t = lines[first].text;
        if (isBlank(t)) continue;
        if (isComment(t)) {
            lastComment = first;
            continue;
        }
        break;
    }
    if (first == lines.size()) return std::nullopt;
    TableHeader h;
    std::vector<std::string> candidate = split(lines[first].text);
    const bool firstIsData = std::count_if(candidate.begin(), candidate.end(),
                                           [](const std::string& f) { return fieldNumber(f).has_value(); }) >= 3;
    if (firstIsData && lastComment) {
        std::string_view t = trimmed(lines[*lastComment].text);
        // The line is already trimmed, so this drops just the marker character. A space after it
        // is harmless, because both splitters discard surrounding spaces.
        t.remove_prefix(1);
        h.names = split(t);
        h.line = lines[*lastComment].number;
        h.firstData = first;
    } else {
        h.names = std::move(candidate);
        h.line = lines[first].number;
        h.firstData = first + 1;
    }
    return h;
}

// An Ostrel header is a keyword, a dimension and at most a coordinates word and a zone, its fields
// separated as in station lines (a tab, a comma, a comma and a space, or a run of spaces), so that
// "Xe,2,UTM,30" and "X, 2" are headers and not the first line of a comma-separated table. A line of
// that shape with an unknown keyword or dimension is still taken as one, so that the station reader
// names what is wrong with it; a known keyword and dimension make a header whatever follows them.
bool isNativeHeader(std::string_view line) {
    const std::string normalised = normaliseSeparators(line);
    std::vector<std::string_view> f;
    FieldCursor cursor(normalised);
    while (const auto field = cursor.next()) f.push_back(*field);
    while (!f.empty() && f.back().empty()) f.pop_back();
    if (f.size() < 2) return false;
    const std::optional<double> dimension = fieldNumber(f[1]);
    // The first field must not be a number and the second must be a whole number. So "1.5,2.5,3,4"
    // and "name,lon,lat" are both rejected here.
    if (fieldNumber(f[0]) || !dimension || *dimension != std::floor(*dimension)) return false;
    // Up to four fields are a header by shape alone. Longer lines need a keyword known for
    // dimension 2 or 3.
    return f.size() <= 4 || ((*dimension == 2 || *dimension == 3) &&
                             StationFormats::numberForKeyword(f[0], int(*dimension)).has_value());
}

// The line needs at least seven whitespace fields, the first seven of them numbers; an eighth and
// later fields are free text.
bool looksLikePsvelo(std::string_view line) {
    const std::vector<std::string> f = whitespaceFields(line);
    if (f.size() < 7) return false;
    for (std::size_t i = 0; i < 7; ++i)
        if (!fieldNumber(f[i])) return false;
    return true;
}

std::string where(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

// Reads standard input whole, refusing more than the bound of every text file.
ReadFileResult readStandardInput() {
    ReadFileResult r;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        r.bytes.append(buffer, n);
        if (r.bytes.size() > kMaxTextFileBytes) {
            r.error = "-: standard input holds more than " + std::to_string(kMaxTextFileBytes >> 20) + " MiB";
            r.bytes.clear();
            return r;
        }
        // A short read means end of file or an error; ferror tells which.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(stdin)) {
        r.error = "-: cannot read standard input";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace

// The names are matched without regard to case.
std::optional<StationLayout> stationLayoutForName(std::string_view name) {
    const std::string n = lower(name);
    if (n == "ostrel") return StationLayout::Ostrel;
    if (n == "psvelo") return StationLayout::Psvelo;
    if (n == "csv") return StationLayout::Csv;
    if (n == "table") return StationLayout::Table;
    if (n == "ogr") return StationLayout::Ogr;
    return std::nullopt;
}

std::string_view stationLayoutName(StationLayout layout) {
    switch (layout) {
        case StationLayout::Automatic:
            return "automatic";
        case StationLayout::Ostrel:
            return "ostrel";
        case StationLayout::Psvelo:
            return "psvelo";
        case StationLayout::Csv:
            return "csv";
        case StationLayout::Table:
            return "table";
        case StationLayout::Ogr:
            return "ogr";
    }
    // Reached only for a value outside the named enumerators.
    return "automatic";
}

// These names are case-sensitive. The result is how many of the unit make a metre: 1000 for mm and
// mm/yr, 1 for m and m/yr.
std::optional<double> unitsPerMetreForName(std::string_view unit) {
    if (unit == "mm/yr" || unit == "mm") return 1000.0;
    if (unit == "m/yr" || unit == "m") return 1.0;
    return std::nullopt;
}

// Example: "lon=Longitude, VE = East" gives ("lon","Longitude") and ("ve","East"). The key is
// lowered but the column's case is kept. Any item without "=", with an empty column or with an
// unknown key refuses the whole text. Repeated keys are kept as given.
std::optional<std::vector<std::pair<std::string, std::string>>> parseColumnChoice(std::string_view text,
                                                                                  std::string* problem) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string_view item : splitAll(text, ',')) {
        const std::size_t eq = item.find('=');
        const std::string key = lower(trimmed(item.substr(0, eq)));
        const std::string column = eq == std::string_view::npos ? "" : std::string(trimmed(item.substr(eq + 1)));
        const bool known =
            std::find(std::begin(kVelocityKeys), std::end(kVelocityKeys), key) != std::end(kVelocityKeys);
        if (eq == std::string_view::npos || column.empty() || !known) {
            *problem =
                "--columns takes KEY=COLUMN pairs separated by commas, KEY one of name, lon, lat, ve, vn, se, "
                "sn, corr; '" +
                std::string(item) + "' is not one";
            return std::nullopt;
        }
        out.emplace_back(key, column);
    }
    return out;
}

// The checks run in order. The extension comes first. Text that fails checkText then goes to the
// Ostrel reader, which reports the fault. Otherwise the first non-blank line decides: an Ostrel
// header, then a comma for CSV, then seven numbers for psvelo, else a table. Comments are skipped
// only after the header test. Input that is all blank or comments falls back to Ostrel.
StationLayout recogniseStationLayout(const std::string& path, std::string_view bytes) {
    if (isVectorDataSetExtension(lowerExtension(path))) return StationLayout::Ogr;
    bytes = withoutByteOrderMark(bytes);
    // What is not text is no velocity table either; the station reader says what is wrong with it.
    if (checkText(bytes)) return StationLayout::Ostrel;
    const std::vector<TextLine> lines = linesOf(bytes.substr(0, std::min<std::size_t>(bytes.size(), 1 << 16)));
    for (const TextLine& l : lines) {
        if (isBlank(l.text)) continue;
        if (isNativeHeader(l.text)) return StationLayout::Ostrel;
        if (isComment(l.text)) continue;
        if (l.text.find(',') != std::string_view::npos) return StationLayout::Csv;
        if (looksLikePsvelo(l.text)) return StationLayout::Psvelo;
        return StationLayout::Table;
    }
    return StationLayout::Ostrel;
}

// Returns the column names and the guessed columns of a velocity table. It returns nothing for
// Ostrel and psvelo files, for unreadable files and for tables too narrow to choose from.
std::optional<VelocityColumnChoice> velocityColumnChoice(const std::string& path) {
    VelocityColumnChoice choice;
    if (isVectorDataSetExtension(lowerExtension(path))) {
        bool hasGeometry = false;
        if (!ogrLayerFields(path, choice.names, hasGeometry)) return std::nullopt;
        choice.layout = StationLayout::Ogr;
        choice.needPosition = !hasGeometry;
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;  // the reader then says why it cannot read the file
        std::string head(std::size_t(1) << 16, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        head.resize(std::size_t(in.gcount()));
        // Whole lines only, so that a character cut at the end does not make the text look damaged.
        if (!in.eof()) head.resize(head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1);
        choice.layout = recogniseStationLayout(path, head);
        // Only CSV and whitespace tables name their columns; psvelo and Ostrel files have fixed
        // places.
        if (choice.layout != StationLayout::Csv && choice.layout != StationLayout::Table) return std::nullopt;
        const std::string_view bytes = withoutByteOrderMark(head);
        if (checkText(bytes)) return std::nullopt;
        const std::optional<TableHeader> header = tableHeader(linesOf(bytes), choice.layout);
        if (!header) return std::nullopt;
        choice.names = header->names;
    }
    // Fewer columns than a velocity table needs: no table to choose from; the reader says what
    // it expected.
    if (choice.names.size() < (choice.needPosition ? 4u : 2u)) return std::nullopt;
    choice.found = velocityColumnGuess(choice.names);
    return choice;
}

StationsReadResult velocityStationsFromText(const std::string& path, std::string_view bytes, StationLayout layout,
                                            const StationInputOptions& options) {
    bytes = withoutByteOrderMark(bytes);
    if (auto fault = checkText(bytes))
        return refuse(where(path, fault->line) + "the file holds " + fault->what, fault->line);
    std::optional<double> unitsPerMetre = options.unitsPerMetre;
    // psvelo velocities default to mm/yr when --units is not given.
    if (layout == StationLayout::Psvelo && !unitsPerMetre) unitsPerMetre = 1000.0;

    const std::vector<TextLine> lines = linesOf(bytes);
    std::size_t first = 0;  // the first line of data
    std::vector<std::string> header;
    int headerLine = 0;
    auto split = [&](std::string_view line) {
        return layout == StationLayout::Csv ? csvFields(line) : whitespaceFields(line);
    };

    VelocityColumnIndexes columns;
    if (layout == StationLayout::Psvelo) {
        if (!options.columns.empty())
            return refuse(path +
                          ": psvelo columns have fixed places; --columns is for "
                          "files with a header line");
        // Fixed places give no header, so `header` stays empty and `first` stays 0.
        columns = psveloColumnIndexes();
    } else {
        const std::optional<TableHeader> named = tableHeader(lines, layout);
        if (!named) return refuse(path + ": no header line naming the columns and no data");
        header = named->names;
        headerLine = named->line;
        first = named->firstData;
        std::string problem;
        const std::optional<VelocityColumnIndexes> found =
            velocityColumnIndexes(header, options.columns, true, &problem);
        if (!found) {
            // Spreadsheets in locales with a decimal comma separate their columns by semicolons.
            const std::string_view text = lines[std::size_t(headerLine - 1)].text;
            if (std::count(text.begin(), text.end(), ';') >= 3)
                problem +=
                    "; the columns seem separated by semicolons: separate them by commas (and write numbers "
                    "with a decimal point)";
            return refuse(where(path, headerLine) + problem, headerLine);
        }
        columns = *found;
    }
    // Asked once the columns are known, so that a file that is no velocity table is told so.
    if (!unitsPerMetre)
        return refuse(path + ": say the unit of the velocities and their errors with --units mm/yr, m/yr, mm or m");

    StationsReadResult result;
    result.newDimension = 2;
    result.newCoordinatesFormat = "LL";
    result.stationsFormat = columns.has(VelocityKey::Se) ? 6 : 4;
    std::size_t row = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const TextLine& l = lines[i];
        // CSV skips only lines that begin with "#", so a CSV field that starts with ">" or "%" is
        // still data. Other layouts skip all three comment markers.
        if (isBlank(l.text) || (layout != StationLayout::Csv && isComment(l.text)) ||
            (layout == StationLayout::Csv && trimmed(l.text).rfind('#', 0) == 0))
            continue;
        if (result.readStations.size() >= kMaxStationLines)
            return refuse(where(path, l.number) + "more than " + std::to_string(kMaxStationLines) +
                              " stations; the reader takes no more",
                          l.number);
        const std::vector<std::string> fields = split(l.text);
        ++row;
        // Every table row must have exactly as many fields as the header names. psvelo rows must
        // have at least seven.
        if (layout != StationLayout::Psvelo && fields.size() != header.size())
            return refuse(where(path, l.number) + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(header.size()),
                          l.number);
        if (layout == StationLayout::Psvelo && fields.size() < 7)
            return refuse(where(path, l.number) + std::to_string(fields.size()) +
                              " fields where psvelo lines have 7 or 8: lon lat ve vn se sn corr [name]",
                          l.number);
        VelocityRow values;
        for (int k = 0; k < kVelocityKeyCount; ++k) {
            const int index = columns.index[std::size_t(k)];
            // Columns that were not found have negative indexes and leave their text empty.
            if (index >= 0 && std::size_t(index) < fields.size())
                values.text[std::size_t(k)] = fields[std::size_t(index)];
        }
        if (layout == StationLayout::Psvelo) {
            // The name is the rest of the line.
            std::string name;
            // Example: fields 7 onward "Alpha", "Hill", "3" give the name "Alpha Hill 3". Runs of
            // spaces in the original collapse to one.
            for (std::size_t f = 7; f < fields.size(); ++f) name += (f > 7 ? " " : "") + fields[f];
            values.text[std::size_t(VelocityKey::Name)] = name;
        }
        std::string problem;
        // `row` counts data rows from 1, which is not the file's line number; messages carry the
        // line number through `where`.
        std::optional<Station> station = velocityStation(values, *unitsPerMetre, row, &problem);
        if (!station) return refuse(where(path, l.number) + problem, l.number);
        result.readStations.push_back(std::move(*station));
    }
    if (result.readStations.empty()) return refuse(path + ": no station lines");
    result.okayToRead = true;
    return result;
}

namespace {

// A station file's LL or UTM displacements are metres by its format; `--units` may say they are
// millimetres, or velocities per year. Displacements, their errors and the DEM error are converted
// to metres; positions keep their own units.
StationsReadResult withDeclaredUnits(const std::string& path, StationsReadResult read,
                                     const StationInputOptions& options) {
    // Without --units, the read is returned unchanged.
    if (!options.unitsPerMetre) return read;
    const double units = *options.unitsPerMetre;
    // An empty coordinates format marks plain coordinates, whose displacements share the
    // positions' unknown unit.
    if (read.newCoordinatesFormat.empty())
        return refuse(path +
                      ": plain coordinates share their unknown unit with their displacements; --units is for "
                      "LL and UTM station files and for velocity tables");
    const StationFormat& format = *StationFormats::format(read.stationsFormat);
    // Only a unit of exactly one metre is accepted for a "C" format.
    if (format.keyword == "C" && units != 1.0)
        return refuse(path + ": a " + std::string(format.name) +
                      " file gives final positions, in the unit of its positions; --units can only say m or m/yr");
    for (Station& s : read.readStations)
        for (std::string_view key : {"u1", "u2", "u3", "u1Err", "u2Err", "u3Err", "radius", "magnitude"})
            if (Station::Number* v = s.numberForKey(key); v && *v) *v = metresFromUnits(**v, units);
    read.ratesPerYear = options.perYear;
    return read;
}

// The warnings every input gets about its stations as a whole (see stationDataWarnings).
void addDataWarnings(StationsReadResult& read, std::optional<double> givenUnitsPerMetre) {
    // Failed reads get no warnings.
    if (!read.okayToRead) return;
    for (std::string& w : stationDataWarnings(read.readStations, read.stationsFormat, read.newCoordinatesFormat,
                                              {read.ratesPerYear, givenUnitsPerMetre}))
        read.warnings.push_back(std::move(w));
}

}  // namespace

namespace {

StationsReadResult readStationInputUnguarded(const std::string& path, const StationInputOptions& options,
                                             StationLayout* layoutUsed) {
    StationLayout layout = options.layout;
    StationLayout ignored;
    StationLayout& used = layoutUsed ? *layoutUsed : ignored;
    // An explicit ogr layout goes to GDAL even for "-". Automatic recognition never sends standard
    // input there.
    if (layout == StationLayout::Ogr ||
        (layout == StationLayout::Automatic && path != "-" && isVectorDataSetExtension(lowerExtension(path)))) {
        used = StationLayout::Ogr;
        StationsReadResult result = velocityStationsFromOgr(path, options);
        // Velocity layers are marked as rates per year only when the read succeeded.
        result.ratesPerYear = result.okayToRead;
        addDataWarnings(result, options.unitsPerMetre);
        return result;
    }

    const ReadFileResult file = path == "-" ? readStandardInput() : readWholeFile(path);
    if (!file.ok) return refuse(file.error);
    // The whole file is passed, but recogniseStationLayout looks only at its first 64 KiB.
    if (layout == StationLayout::Automatic) layout = recogniseStationLayout(path, file.bytes);
    used = layout;
    if (layout == StationLayout::Ostrel) {
        if (!options.columns.empty())
            return refuse(path + ": Ostrel station files name their own columns; --columns is for velocity tables");
        StationsReadResult result = stationsFromText(file.bytes);
        if (!result.okayToRead) {
            // Adds the path and line to the reader's reason through fileLineMessage.
            result.reason = fileLineMessage(path, result.errorLine, result.reason);
            return result;
        }
        result = withDeclaredUnits(path, std::move(result), options);
        addDataWarnings(result, options.unitsPerMetre);
        return result;
    }
    StationsReadResult result = velocityStationsFromText(path, file.bytes, layout, options);
    result.ratesPerYear = result.okayToRead;
    // psvelo files are mm/yr unless told otherwise.
    addDataWarnings(result, options.unitsPerMetre             ? options.unitsPerMetre
                            : layout == StationLayout::Psvelo ? std::optional<double>(1000.0)
                                                              : std::nullopt);
    return result;
}

}  // namespace

// Memory is measured before reading, so the message gives what was free when the read began. Only
// bad_alloc is turned into a result; other exceptions pass through.
StationsReadResult readStationInput(const std::string& path, const StationInputOptions& options,
                                    StationLayout* layoutUsed) {
    // A file too large for the memory left (its size alone is checked before reading) is refused
    // in words, not ended by the C++ runtime.
    const std::size_t available = availableMemoryBytes();
    try {
        return readStationInputUnguarded(path, options, layoutUsed);
    } catch (const std::bad_alloc&) {
        return refuse(path + ": its stations need more memory than the " + std::to_string(available >> 20) +
                      " MiB available");
    }
}

// Stations given as in-memory columns rather than a file. `source` names them in messages, and
// --units and the warnings apply as for Ostrel files.
StationsReadResult readStationColumns(const std::string& source, const StationColumns& columns,
                                      const StationInputOptions& options) {
    StationsReadResult result = stationsFromColumns(columns);
    if (!result.okayToRead) {
        result.reason = source + ": " + result.reason;
        return result;
    }
    result = withDeclaredUnits(source, std::move(result), options);
    addDataWarnings(result, options.unitsPerMetre);
    return result;
}

// Each option is applied only when given. An unknown layout or unit, or a malformed --columns,
// sets `problem` and returns nothing.
std::optional<StationInputOptions> stationInputOptions(const std::optional<std::string>& layout,
                                                       const std::optional<std::string>& units,
                                                       const std::optional<std::string>& columns,
                                                       std::string* problem) {
    StationInputOptions options;
    if (layout) {
        const std::optional<StationLayout> named = stationLayoutForName(*layout);
        if (!named) {
            *problem = "--input-format takes ostrel, psvelo, csv, table or ogr, not '" + *layout + "'";
            return std::nullopt;
        }
        options.layout = *named;
    }
    if (units) {
        options.unitsPerMetre = unitsPerMetreForName(*units);
        // Set from the "/yr" ending, so mm/yr and m/yr are rates and mm and m are not.
        options.perYear = units->size() > 3 && units->substr(units->size() - 3) == "/yr";
        if (!options.unitsPerMetre) {
            *problem = "--units takes mm/yr, m/yr, mm or m, not '" + *units + "'";
            return std::nullopt;
        }
    }
    if (columns) {
        const auto chosen = parseColumnChoice(*columns, problem);
        if (!chosen) return std::nullopt;
        options.columns = *chosen;
    }
    return options;
}

}  // namespace ostrel
