#pragma once
// What the window tests share: questions answered from a script, station files written on the fly.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

#include "document/MyDocument.h"
#include "panels/Questions.h"
#include "panels/VelocityColumnsDialog.h"
#include "stationfiles/StationFileReader.h"

namespace ostrel::testing {

// Answers every question from queues and records what was asked. An alert with no scripted
// answer takes its last button (Cancel); a file dialog with no scripted name is cancelled.
class ScriptedQuestions : public Questions {
public:
    ScriptedQuestions() { Questions::setCurrent(this); }
    ~ScriptedQuestions() override { Questions::setCurrent(nullptr); }

    std::deque<QString> answers;  // button texts, in the order the alerts come
    std::deque<QString> files;    // names for the file dialogs
    QStringList titles, texts;    // every alert asked (and the column chooser: its title, the file)
    // Answers the column chooser as a person would: works the real dialog and presses OK or
    // Cancel. Without it, or without OK, the chooser is cancelled.
    std::function<void(VelocityColumnsDialog&)> chooseColumns;

    int ask(QWidget*, const QString& title, const QString& text, const QStringList& buttons) override {
        titles << title;
        texts << text;
        if (answers.empty()) return int(buttons.size()) - 1;
        const QString answer = answers.front();
        answers.pop_front();
        const int i = int(buttons.indexOf(answer));
        return i >= 0 ? i : int(buttons.size()) - 1;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return nextFile(); }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return nextFile(); }
    std::optional<StationInputOptions> chooseVelocityColumns(QWidget*, const QString& fileName,
                                                             const VelocityColumnChoice& choice) override {
        VelocityColumnsDialog dialog(fileName, choice);
        titles << dialog.windowTitle();
        texts << fileName;
        if (chooseColumns) chooseColumns(dialog);
        if (dialog.result() != QDialog::Accepted) return std::nullopt;
        return dialog.options();
    }

private:
    QString nextFile() {
        if (files.empty()) return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Station files: four 2D stations in plain coordinates, three 2D stations in UTM zone 10, two 3D
// stations, two 2D stations in plain coordinates.
inline const QByteArray kFour2D =
    "Xe 2\nA 0 0 1 0.1 0 0.1\nB 1000 0 2 0.1 1 0.1\nC 0 1000 1 0.1 2 0.1\nD 1000 1000 3 0.1 3 0.1\n";
inline const QByteArray kThreeUtm =
    "Xe\t2\tUTM\t10\nU1\t500000\t4000000\t0.01\t0.001\t0.02\t0.001\n"
    "U2\t510000\t4000000\t0.02\t0.001\t0.02\t0.001\nU3\t500000\t4010000\t0.01\t0.001\t0.03\t0.001\n";
inline const QByteArray kTwo3D = "X 3\nP 0 0 0 1 1 1\nQ 10 0 0 2 1 1\n";
inline const QByteArray kTwo2D = "X 2\nE 5 5 1 1\nF 6 6 1 1\n";

// Installs the stations of a station file's text into `doc`, as opening the file does.
inline void installText(MyDocument& doc, const QByteArray& text) {
    StationsReadResult r = stationsFromText(std::string_view(text.constData(), std::size_t(text.size())));
    doc.setReadStations(ReadStations{r.stationsFormat, r.newDimension, r.newCoordinatesFormat, r.newUtmZone,
                                     std::move(r.readStations)});
    doc.acceptReadStations();
}

// A new document holding the stations of a station file's text.
inline std::unique_ptr<MyDocument> documentWithText(const QByteArray& text) {
    auto doc = std::make_unique<MyDocument>();
    installText(*doc, text);
    return doc;
}

// Five 3D stations and four 3D stations in plain coordinates, five 2D stations in longitude and
// latitude, and five 2D stations in UTM zone 10.
inline const QByteArray kFive3D =
    "Xe 3\nA 0 0 0 1 0 0 0.1 0.1 0.1\nB 1000 0 10 2 1 0 0.1 0.1 0.1\n"
    "C 0 1000 20 1 2 1 0.1 0.1 0.1\nD 1000 1000 5 3 3 1 0.1 0.1 0.1\n"
    "E 500 400 8 2 1 2 0.1 0.1 0.1\n";
inline const QByteArray kFiveLl =
    "Xe\t2\tLL\nL1\t-122.0\t38.0\t0.01\t0.001\t0.02\t0.001\n"
    "L2\t-121.9\t38.0\t0.02\t0.001\t0.02\t0.001\n"
    "L3\t-122.0\t38.1\t0.01\t0.001\t0.03\t0.001\n"
    "L4\t-121.9\t38.1\t0.03\t0.001\t0.01\t0.001\n"
    "L5\t-121.95\t38.04\t0.02\t0.001\t0.02\t0.001\n";
inline const QByteArray kFiveUtm =
    "Xe\t2\tUTM\t10\nU1\t500000\t4000000\t0.01\t0.001\t0.02\t0.001\n"
    "U2\t510000\t4000000\t0.02\t0.001\t0.02\t0.001\n"
    "U3\t500000\t4010000\t0.01\t0.001\t0.03\t0.001\n"
    "U4\t510000\t4010000\t0.03\t0.001\t0.01\t0.001\n"
    "U5\t505000\t4004000\t0.02\t0.001\t0.02\t0.001\n";

}  // namespace ostrel::testing
