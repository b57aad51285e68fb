// Ostrel, the desktop application: one window per document.

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "ProjectVersion.h"
#include "panels/AppController.h"

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            // printf returns a negative value and fflush a nonzero one on failure, so a version
            // line that could not be written gives exit status 2 and success gives 0; QApplication
            // is never built on this path.
            return std::printf("ostrel %s\n", kProjectVersion) < 0 || std::fflush(stdout) != 0 ? 2 : 0;
        }
        // Help is not printed here: when no platform was chosen, the offscreen one is set so that
        // QApplication can be built without a display and the parser then prints the help; a
        // platform the user set is kept.
        if ((std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) &&
            !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel"));
    QApplication::setApplicationVersion(QLatin1String(kProjectVersion));
    QApplication::setApplicationDisplayName(QStringLiteral("Ostrel"));
    // Ties the windows to the installed launcher, its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Strain from the displacements of stations."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Station files (.txt) and saved documents (.ostrel) to open."),
                                 QStringLiteral("[FILE...]"));
    // process() prints help or version and exits, or exits with an error on an unknown option;
    // --version never reaches it, being answered above.
    parser.process(app);

    ostrel::AppController controller;
    // The positional arguments may be an empty list when no file was given.
    controller.start(parser.positionalArguments());
    return app.exec();
}
