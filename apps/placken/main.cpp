// placken: the window that turns Ostrel's KML into GIS text files.

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "ProjectVersion.h"
#include "converterwindow/Placken.h"
#include "converterwindow/Window1.h"

namespace {

constexpr const char* kUsage =
    "Usage: placken [FILE.kml]\n"
    "\n"
    "Opens Placken's window, which converts a KML document written by Ostrel into GIS text files for\n"
    "a drawing program's GIS import: one file per recognised folder, each saved where you choose.\n"
    "A FILE given here is converted at once, as if opened with the Open button.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help\n"
    "  -v, --version   show the version\n"
    "\n"
    "placken-cli converts without a window.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        // Unlike Ostrel, placken prints the usage itself and exits with 2 if it could not be
        // written.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0 ? 2 : 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            return std::printf("placken %s\n", kProjectVersion) < 0 || std::fflush(stdout) != 0 ? 2 : 0;
        }
    }

    placken::Placken app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Placken"));
    QCoreApplication::setApplicationVersion(QLatin1String(kProjectVersion));
    // Links the window to the installed launcher entry named "placken".
    QGuiApplication::setDesktopFileName(QStringLiteral("placken"));

    placken::Window1 window;
    app.setMainWindow(&window);
    window.show();
    const QStringList args = QCoreApplication::arguments();
    // Only the first argument that is not "--" is converted; the loop stops there, so "placken --
    // a.kml b.kml" converts a.kml and ignores b.kml.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--")) continue;
        // Any other argument, including one beginning with '-', other than the help and version
        // options handled above, is passed on as a file name.
        window.convertFile(args[i]);
        break;
    }
    return app.exec();
}
