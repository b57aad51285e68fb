/*
 * Converts KML text one line at a time: convertKmlFile checks and opens the input, and convertKml
 * passes each line from a LineReader to a Conversion. The Conversion's state machine finds
 * folders, asks the client for an output for each recognised folder, and writes each placemark's
 * shape tag, name, attribute lines and coordinate lines to that output. An output is committed at
 * its folder's closing tag. It is dropped when the input ends, or the client cancels, inside the
 * folder. Input problems are counted in the caller's ConversionOutcome and reported through the
 * client with file and line.
 */
#include "converter/KmlConverter.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "converter/AtomicFile.h"
#include "converter/GisText.h"
#include "converter/LineReader.h"

namespace placken {

namespace {

// Adapts AtomicFile to OutputSink. open is not part of OutputSink, so openOutput calls it before
// handing the sink out. Destroying the sink without a commit leaves the target untouched.
class AtomicFileSink : public OutputSink {
public:
    explicit AtomicFileSink(std::filesystem::path path) : file_(std::move(path)) {}
    bool open(std::string& error) { return file_.open(error); }
    void write(std::string_view text) override { file_.write(text); }
    bool commit(std::string& error) override { return file_.commit(error); }
    std::string name() const override { return file_.target().filename().string(); }
    std::string path() const override { return file_.target().string(); }

private:
    AtomicFile file_;
};

// The state machine of one conversion, fed one line at a time.
class Conversion {
public:
    Conversion(std::string inputPath, ConversionClient& client, ConversionOutcome& outcome)
        : input_(std::move(inputPath)), client_(client), outcome_(outcome) {}

    void line(std::string_view raw, std::size_t number);
    void end(std::size_t lastLine);
    // Drops the output of the folder being read, if any.
    void abandon() {
        sink_.reset();
        state_ = State::Outside;
    }
    void inputProblem(std::size_t line, const std::string& what) {
        ++outcome_.inputProblems;
        client_.problem(input_ + ":" + std::to_string(line) + ": " + what);
    }

private:
    // Outside skips lines until "<Folder>". FolderName takes the next line as the folder's name
    // line. InFolder and InPlacemark exist only while an output is open. InCoordinates covers
    // coordinates spread over several lines.
    enum class State { Outside, FolderName, InFolder, InPlacemark, InCoordinates };

    void startFolder(std::string_view nameLine);
    void endFolder();
    void endRecord() { sink_->write("\n"); }
    void writeCoordinates(std::string_view text);

    std::string input_;
    ConversionClient& client_;
    ConversionOutcome& outcome_;
    State state_ = State::Outside;
    const FolderRule* rule_ = nullptr;
    // Non-null in InFolder, InPlacemark and InCoordinates, and null in the other states; the
    // writes in those states rely on this.
    std::unique_ptr<OutputSink> sink_;
    std::string folderName_;
    std::size_t folderLine_ = 0;
    std::size_t placemarkLine_ = 0;
    std::size_t coordinatesLine_ = 0;
    // Reused for every description; parseAttrib appends to it, so it is cleared first.
    std::string attributes_;
};

void Conversion::line(std::string_view raw, std::size_t number) {
    // A tag is recognised only when the trimmed line is exactly that tag, in any letter case, so a
    // line such as "<Folder id=...>" is not a folder.
    std::string_view text = trimmed(raw);
    switch (state_) {
        case State::Outside:
            if (sameTag(text, "<Folder>")) {
                state_ = State::FolderName;
                folderLine_ = number;
            }
            return;
        // Whatever the line after "<Folder>" holds is taken as the name line.
        case State::FolderName:
            startFolder(text);
            return;
        case State::InFolder:
            if (sameTag(text, "</Folder>")) {
                endFolder();
            } else if (sameTag(text, "<Placemark>")) {
                sink_->write(rule_->shapeTag);
                sink_->write("\n");
                placemarkLine_ = number;
                state_ = State::InPlacemark;
            }
            return;
        case State::InPlacemark:
            if (sameTag(text, "</Placemark>")) {
                endRecord();
                state_ = State::InFolder;
            } else if (sameTag(text, "<Placemark>") || sameTag(text, "</Folder>")) {
                // A lost closing tag must not merge the following placemarks into this record.
                inputProblem(number, "the placemark begun at line " + std::to_string(placemarkLine_) +
                                         " is not closed; its record ends here");
                endRecord();
                state_ = State::InFolder;
                line(raw, number);
            } else if (startsWithTag(text, "<name>")) {
                // 6 is the length of "<name>". Without a closing tag on this line, findTag gives
                // npos and the whole rest is kept.
                std::string_view name = text.substr(6);
                name = name.substr(0, findTag(name, "</name>"));
                sink_->write("Name=");
                sink_->write(decodeXmlEntities(name));
                sink_->write("\n");
            } else if (startsWithTag(text, "<description>")) {
                attributes_.clear();
                parseAttrib(text, attributes_);
                sink_->write(attributes_);
            } else if (startsWithTag(text, "<coordinates>")) {
                coordinatesLine_ = number;
                // 13 is the length of "<coordinates>". When the closing tag is on a later line,
                // the text so far is written and the following lines are read as coordinates.
                std::string_view rest = text.substr(13);
                std::size_t close = findTag(rest, "</coordinates>");
                writeCoordinates(rest.substr(0, close));
                if (close == std::string_view::npos) state_ = State::InCoordinates;
            }
            return;
        case State::InCoordinates:
            if (sameTag(text, "</coordinates>")) {
                state_ = State::InPlacemark;
            } else if (text.starts_with('<')) {
                // Coordinates never begin with "<": the closing tag is missing.
                inputProblem(number, "the coordinates begun at line " + std::to_string(coordinatesLine_) +
                                         " are not closed; they end here");
                // The tag line is fed again in InPlacemark, so a "</Placemark>" still ends the
                // record.
                state_ = State::InPlacemark;
                line(raw, number);
            } else {
                writeCoordinates(text);
            }
            return;
    }
}

void Conversion::writeCoordinates(std::string_view text) {
    text = trimmed(text);
    // A bare "<coordinates>" line leaves nothing to write.
    if (text.empty()) return;
    sink_->write(text);
    sink_->write("\n");
}

void Conversion::startFolder(std::string_view nameLine) {
    // The folder's name line is "<name>" followed by the name; the name starts at its seventh character.
    folderName_ = decodeXmlEntities(nameLine.size() > 6 ? nameLine.substr(6) : std::string_view());
    rule_ = recogniseFolder(folderName_);
    // Set before any return, so an unrecognised or skipped folder stays Outside: its placemarks
    // and its "</Folder>" are ignored.
    state_ = State::Outside;
    if (!rule_) return;
    ++outcome_.foldersRecognised;
    std::string error;
    sink_ = client_.openOutput(*rule_, error);
    if (!sink_) {
        // An empty error means the client chose to skip the folder; it still counts as recognised,
        // but not as a failure.
        if (!error.empty()) {
            ++outcome_.writeFailures;
            client_.problem(error);
        }
        return;
    }
    std::size_t close = findTag(folderName_, "</name>");
    // The closing tag is cut only here, where the name is kept for end()'s message.
    if (close != std::string::npos) folderName_.resize(close);
    state_ = State::InFolder;
}

void Conversion::endFolder() {
    std::string error;
    // Commit moves the temporary file onto the target. Whether or not this succeeds, the sink is
    // released and the next folder starts fresh.
    if (sink_->commit(error)) {
        client_.log("   Ouput File = " + sink_->name());
        outcome_.outputs.push_back(sink_->path());
    } else {
        ++outcome_.writeFailures;
        client_.problem("cannot write " + sink_->path() + ": " + error);
    }
    sink_.reset();
    rule_ = nullptr;
    state_ = State::Outside;
}

void Conversion::end(std::size_t lastLine) {
    if (state_ == State::InFolder || state_ == State::InPlacemark || state_ == State::InCoordinates) {
        // Files are written whole or not at all: a folder cut short by the end of the input would give
        // a file that looks complete but lacks records, so its output is dropped.
        std::string where = state_ == State::InFolder
                                ? std::string()
                                : " (inside the placemark begun at line " + std::to_string(placemarkLine_) + ")";
        // sink_ is still set in these states, so its name can be read before the reset discards
        // the file.
        inputProblem(lastLine, "the file ends inside the folder \"" + folderName_ + "\" begun at line " +
                                   std::to_string(folderLine_) + where + "; " + sink_->name() + " was not written");
        sink_.reset();
        rule_ = nullptr;
        state_ = State::Outside;
    }
}

}  // namespace

std::unique_ptr<OutputSink> FileConversionClient::openOutput(const FolderRule& rule, std::string& error) {
    std::optional<std::filesystem::path> path = outputPath(rule);
    // No path returns null with `error` left empty, which startFolder treats as a skip.
    if (!path) return nullptr;
    auto sink = std::make_unique<AtomicFileSink>(*path);
    std::string reason;
    if (!sink->open(reason)) {
        error = "cannot create " + path->string() + ": " + reason;
        return nullptr;
    }
    return sink;
}

ConversionOutcome convertKml(std::istream& in, const std::filesystem::path& inputPath, ConversionClient& client) {
    ConversionOutcome outcome;
    std::string fileName = inputPath.filename().string();
    client.log("KML Filename = " + fileName);

    Conversion conversion(inputPath.string(), client, outcome);
    LineReader reader(in);
    std::string raw;
    while (reader.next(raw)) {
        if (client.cancelled()) {
            outcome.cancelled = true;
            // Returns without end(), so no "ends inside the folder" problem is added. Outputs
            // already committed stay written.
            conversion.abandon();
            return outcome;
        }
        std::string_view text = raw;
        // A UTF-8 byte order mark is removed only from the first line, so a first line of
        // "<Folder>" still matches.
        if (reader.lineNumber() == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        if (reader.truncated()) {
            conversion.inputProblem(reader.lineNumber(), "the line is longer than " +
                                                             std::to_string(LineReader::kMaxLineLength) +
                                                             " bytes; the rest of it was ignored");
        }
        // A truncated line is still converted with the bytes that were kept.
        conversion.line(text, reader.lineNumber());
    }
    if (reader.failed()) {
        // lineNumber counts the lines returned, so the error is placed on the line after the last
        // one read.
        conversion.inputProblem(reader.lineNumber() + 1, "read error; the conversion stopped here");
    }
    // Still run after a read error, so a folder left open is dropped rather than committed short.
    conversion.end(reader.lineNumber());
    client.log("Finished parsing input file = " + fileName);
    return outcome;
}

ConversionOutcome convertKmlFile(const std::filesystem::path& inputPath, ConversionClient& client) {
    auto refuse = [&](const std::string& reason) {
        client.problem(inputPath.string() + ": cannot read: " + reason);
        ConversionOutcome outcome;
        outcome.inputUnreadable = true;
        return outcome;
    };
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(inputPath, ec);
    // The error code is ignored: a path that cannot be examined falls through to the open below,
    // which reports why.
    if (std::filesystem::is_directory(status)) return refuse(std::make_error_code(std::errc::is_a_directory).message());
    // A device such as /dev/zero never ends; pipes are fine (a shell's process substitution).
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_fifo(status)) {
        return refuse("not a regular file");
    }
    // Cleared so a stale errno is not reported. ENOENT stands in when the stream sets none.
    errno = 0;
    std::ifstream in(inputPath, std::ios::binary);
    if (!in) return refuse(std::generic_category().message(errno ? errno : ENOENT));
    return convertKml(in, inputPath, client);
}

}  // namespace placken
