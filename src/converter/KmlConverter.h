#pragma once
// Converts a KML document written by Ostrel into GIS text files, one per recognised folder.
//
// The conversion is line-oriented and relies on Ostrel's layout of one element per line: it does not
// parse XML. Each placemark of a recognised folder becomes one record: the folder's shape tag, the
// placemark's name, its description as attribute lines and its coordinate lines, then an empty line.
// The caller decides where each folder goes (a save dialog, a directory of a batch run) through a
// ConversionClient, and receives the log lines and the problems found.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/FolderRule.h"

namespace placken {

// Where the records of one folder go.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void write(std::string_view text) = 0;
    // Ends the output; false with `error` set when it could not be written.
    virtual bool commit(std::string& error) = 0;
    // The name shown in the log ("   Ouput File = " + name).
    virtual std::string name() const = 0;
    // The full name used in messages.
    virtual std::string path() const { return name(); }
};

class ConversionClient {
public:
    virtual ~ConversionClient() = default;
    // The output of a recognised folder. Null with an empty `error` skips the folder (the user
    // cancelled); null with `error` set is a failure to create the output, reported as a problem.
    virtual std::unique_ptr<OutputSink> openOutput(const FolderRule& rule, std::string& error) = 0;
    // One line of the conversion log, without line end.
    virtual void log(std::string_view line) = 0;
    // A problem with the input or an output, naming the file (and the line for the input).
    virtual void problem(std::string_view message) = 0;
    // Asked before each line: true stops the conversion, and the folder being read is not written.
    virtual bool cancelled() { return false; }
};

// A client writing every folder to a file, atomically. Subclasses only choose the file names.
class FileConversionClient : public ConversionClient {
public:
    std::unique_ptr<OutputSink> openOutput(const FolderRule& rule, std::string& error) override;
    // The file for a folder, or nothing to skip it. `rule.fileName` is the proposed name.
    virtual std::optional<std::filesystem::path> outputPath(const FolderRule& rule) = 0;
};

struct ConversionOutcome {
    bool inputUnreadable = false;       // the input could not be opened; nothing was converted
    std::size_t inputProblems = 0;      // damaged input: read errors, over-long lines, unclosed elements
    std::size_t writeFailures = 0;      // outputs that could not be created or written
    std::vector<std::string> outputs;   // paths of the outputs written, in order
    std::size_t foldersRecognised = 0;  // folders offered to the client, written or skipped
    bool cancelled = false;             // the client stopped the conversion

    bool ok() const { return !inputUnreadable && !cancelled && inputProblems == 0 && writeFailures == 0; }
};

// Converts the KML text of `in`; `inputPath` names it in the log (file name only) and in messages.
ConversionOutcome convertKml(std::istream& in, const std::filesystem::path& inputPath, ConversionClient& client);

// Opens and converts a KML file.
ConversionOutcome convertKmlFile(const std::filesystem::path& inputPath, ConversionClient& client);

}  // namespace placken
