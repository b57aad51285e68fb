// Ostrel, the desktop application: one window per document.

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "panels/AppController.h"

namespace {

void describe(QCoreApplication& app) {
    app.setApplicationName(QStringLiteral("Ostrel"));
    app.setOrganizationName(QStringLiteral("Ostrel"));
    app.setApplicationVersion(QStringLiteral(OSTREL_VERSION));
}

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral("Strain from the displacements of stations."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Station files (.txt) and saved documents (.ostrel) to open."),
                                 QStringLiteral("[FILE...]"));
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help, --version and bad options are answered before any window system is needed, so that
    // they work on a machine without a display.
    {
        QCoreApplication console(argc, argv);
        describe(console);
        QCommandLineParser parser;
        addOptions(parser);
        if (!parser.parse(QCoreApplication::arguments())) {
            fprintf(stderr, "ostrel: %s\n", qPrintable(parser.errorText()));
            return 2;
        }
        if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
    }

    QApplication app(argc, argv);
    describe(app);
    QApplication::setApplicationDisplayName(QStringLiteral("Ostrel"));
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);

    ostrel::AppController controller;
    controller.start(parser.positionalArguments());
    return app.exec();
}
