// placken-cli: converts a KML document written by Ostrel into GIS text files, without a window.

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>

#include "ProjectVersion.h"
#include "converter/KmlConverter.h"

namespace {

constexpr const char* kUsage =
    "Usage: placken-cli INPUT.kml --output-dir DIR\n"
    "\n"
    "Converts a KML document written by Ostrel into GIS text files for a drawing program's GIS\n"
    "import: one file per recognised folder (Cells, Polygons, Extension Axes, Shortening Axes,\n"
    "shear planes, Displ. Vectors, Stations), named as the converter proposes (Magnitudes.txt,\n"
    "polygons.txt, Exten Axes.txt, Short Axes.txt, Shear planes.txt, Vectors.txt, Stations.txt)\n"
    "and written into DIR, which is created when missing. A name already written in this run gets\n"
    "a number (\"Stations 2.txt\") instead of replacing the earlier file. The conversion log goes\n"
    "to standard output, problems to standard error. INPUT '-' reads standard input.\n"
    "\n"
    "Options:\n"
    "  --output-dir DIR   directory of the GIS text files (required)\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Examples:\n"
    "  placken-cli strain.kml --output-dir gis\n"
    "      writes gis/Magnitudes.txt, gis/Exten Axes.txt, ... for the folders strain.kml holds\n"
    "  ostrel-cli compute stations.txt --grid-dw 25:40 --kml - | placken-cli - --output-dir gis\n"
    "      converts a KML document straight from ostrel-cli\n"
    "  placken-cli --output-dir=\"GIS files\" -- -odd-name.kml\n"
    "      an output directory with a space, an input whose name begins with '-'\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the input could not be read or is damaged, holds no\n"
    "folder to convert, or an output could not be written.\n";

// Prints the message with a hint on standard error and returns 1, the usage status, so that
// callers can write "return usageError(...)".
int usageError(const std::string& message) {
    std::cerr << "placken-cli: " << message << "\nTry 'placken-cli --help'.\n";
    return 1;
}

class DirectoryClient : public placken::FileConversionClient {
public:
    explicit DirectoryClient(std::filesystem::path dir) : dir_(std::move(dir)) {}

    // Joins the rule's proposed file name to the directory, then adds " n" before the extension, n
    // counting from 2, until the path is one this client has not yet returned; for example, three
    // Stations folders give "Stations.txt", "Stations 2.txt" and "Stations 3.txt".
    std::optional<std::filesystem::path> outputPath(const placken::FolderRule& rule) override {
        std::filesystem::path proposed(rule.fileName);
        std::filesystem::path path = dir_ / proposed;
        // Two folders of one kind (or "Max" and "int" shear planes) would otherwise overwrite each other.
        for (int n = 2; used_.count(path); ++n) {
            path = dir_ / (proposed.stem().string() + " " + std::to_string(n) + proposed.extension().string());
        }
        used_.insert(path);
        return path;
    }
    // Each line is flushed so that it appears as it is written. Once cout has failed it stays
    // failed, so only the first failure is recorded, with EIO when errno is zero.
    void log(std::string_view line) override {
        std::cout << line << '\n' << std::flush;
        if (!std::cout && outputErrno == 0) outputErrno = errno ? errno : EIO;
    }
    void problem(std::string_view message) override { std::cerr << "placken-cli: " << message << '\n'; }

    // main checks this after the conversion, and a nonzero value makes the exit status 2.
    int outputErrno = 0;  // the first failure writing the log on standard output

private:
    std::filesystem::path dir_;
    // Every path outputPath has returned; it is only filled, never cleared, so the numbering spans
    // the whole run.
    std::set<std::filesystem::path> used_;
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> outputDir;
    // Set by "--"; from then on every argument, even "-h" or one beginning with '-', is taken as
    // the input.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help and version are answered as soon as they are met, so arguments after them are never
        // checked.
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::cout << kUsage << std::flush;
            if (std::cout) return 0;
            std::cerr << "placken-cli: cannot write standard output: " << std::generic_category().message(errno)
                      << '\n';
            return 2;
        } else if (!optionsEnded && arg == "--version") {
            std::cout << "placken-cli " << kProjectVersion << '\n' << std::flush;
            return std::cout ? 0 : 2;
        } else if (!optionsEnded && arg == "--output-dir") {
            if (i + 1 >= argc) return usageError("--output-dir needs a directory");
            // The next argument is taken as the directory even if it begins with '-'; a later
            // --output-dir replaces an earlier one.
            outputDir = argv[++i];
        } else if (!optionsEnded && arg.starts_with("--output-dir=")) {
            // 13 is the length of "--output-dir="; an empty value gives an empty path, which the
            // check below rejects.
            outputDir = arg.substr(13);
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
            return usageError("unknown option " + arg);
        } else if (input) {
            return usageError("one input file at a time");
        } else {
            input = arg;
        }
    }
    if (!input) return usageError("no input file");
    if (!outputDir || outputDir->empty()) return usageError("no output directory (--output-dir DIR)");

    std::error_code ec;
    // The error_code form does not throw, and an existing directory is no error; is_directory also
    // catches a path that already names a file.
    std::filesystem::create_directories(*outputDir, ec);
    if (ec || !std::filesystem::is_directory(*outputDir)) {
        std::cerr << "placken-cli: cannot use output directory " << outputDir->string() << ": "
                  << (ec ? ec.message() : std::make_error_code(std::errc::not_a_directory).message()) << '\n';
        return 2;
    }

    DirectoryClient client(*outputDir);
    placken::ConversionOutcome outcome =
        *input == "-" ? placken::convertKml(std::cin, "-", client) : placken::convertKmlFile(*input, client);
    // This is checked before the outcome, so a lost log gives status 2 even when every file was
    // written.
    if (client.outputErrno != 0) {
        // The files were written, but a log that did not arrive must not pass for a success.
        std::cerr << "placken-cli: cannot write standard output: "
                  << std::generic_category().message(client.outputErrno) << '\n';
        return 2;
    }
    if (outcome.ok() && outcome.outputs.empty()) {
        // Any file converts to nothing without a complaint from the line reader (a picture, a KML
        // of another program): saying so keeps an empty result from passing for a conversion.
        std::cerr << "placken-cli: " << input->string()
                  << ": no folder to convert (Cells, Polygons, Extension Axes, Shortening Axes, shear planes, "
                     "Displ. Vectors, Stations); nothing written\n";
        return 2;
    }
    // Any failure reported by the outcome gives status 2.
    return outcome.ok() ? 0 : 2;
}
