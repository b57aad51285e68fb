// ostrel-cli: the command-line twin of Ostrel. It dispatches to one subcommand per file; each
// command reads and writes the same files as the application.

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <new>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "ProjectVersion.h"

namespace ostrel::cli {
int runInfo(const std::vector<std::string>& args);
int runConvert(const std::vector<std::string>& args);
int runCompute(const std::vector<std::string>& args);
}  // namespace ostrel::cli

namespace {

using namespace ostrel::cli;

const std::array kCommands = {
    Command{"info", "describe a station file: format, coordinates, zone, stations and extent", runInfo},
    Command{"convert", "write a station file again, converting between LL and UTM positions", runConvert},
    Command{"compute", "compute strain: best fits, at stations and points; results, history, document", runCompute},
};

// Qt's own messages go to standard error as usual, except the notice that XDG_RUNTIME_DIR is
// unset, which every run in a plain shell or a container would print and which concerns nothing
// a command does.
void forwardQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    printErr(message.toStdString() + "\n");
}

void printGeneralHelp() {
    std::string text =
        "Usage: ostrel-cli COMMAND [ARGUMENTS]\n"
        "Strain from station displacements, on the command line.\n\nCommands:\n";
    for (const Command& c : kCommands) {
        text += "  " + std::string(c.name) + std::string(10 - c.name.size(), ' ') + std::string(c.summary) + "\n";
    }
    text +=
        "\n'ostrel-cli COMMAND --help' describes a command; 'ostrel-cli --version' shows the version.\n"
        "Exit status: 0 success, 1 usage error, 2 input or output error.\n";
    printOut(text);
}

}  // namespace

namespace {

int dispatch(const std::vector<std::string>& args) {
    if (args.empty()) {
        printErr("Usage: ostrel-cli COMMAND [ARGUMENTS]; 'ostrel-cli --help' lists the commands.\n");
        return kExitUsage;
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        printGeneralHelp();
        return kExitSuccess;
    }
    if (name == "--version") {
        printOut(std::string("ostrel-cli ") + kProjectVersion + "\n");
        return kExitSuccess;
    }
    for (const Command& c : kCommands) {
        if (c.name == name) return c.run(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    printErr("ostrel-cli: unknown command '" + name + "'; 'ostrel-cli --help' lists the commands.\n");
    return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
    // Blocks of 128 KiB and more come straight from the system and go back to it when freed. By
    // default the C library raises that threshold to the size of the first such block freed, and
    // later large blocks come from its own heap, which keeps their pages when they are freed: the
    // working arrays of one step (a triangulation's sweep, the reader's buffers) then stay resident
    // under the results of the next, some 10 % of the peak of a triangulation of 10^6 stations.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);

    // Later commands paint (plots, PDF); the offscreen platform needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(forwardQtMessage);
    // Qt sees only the program name, so that no argument of ours is taken as a Qt option.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    // Results printed on standard output are data too: losing them is a failure. A job that runs
    // out of memory ends with a message and the status of a failed output, not an abort; the
    // readers name the file they could not hold themselves.
    try {
        return finishStandardOutput(dispatch(args));
    } catch (const std::bad_alloc&) {
        printErr(
            "ostrel-cli: not enough memory for this job; try fewer stations, a coarser grid or a smaller "
            "region\n");
        return kExitInputOutput;
    }
}
