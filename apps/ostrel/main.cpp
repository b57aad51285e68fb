// Ostrel, the desktop application: one window per document.

#include <QApplication>
#include <QCommandLineParser>

#include "panels/AppController.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    QApplication::setOrganizationName(QStringLiteral("Ostrel"));
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Ostrel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Strain from the displacements of stations."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Station files (.txt) and saved documents (.ostrel) to open."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);

    ostrel::AppController controller;
    controller.start(parser.positionalArguments());
    return app.exec();
}
