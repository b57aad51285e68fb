// Placken's window on the offscreen platform: the conversion flows through injected file dialogs,
// the log to the character, the menus and the About window.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "converterwindow/About.h"
#include "converterwindow/Window1.h"

using placken::Window1;

namespace {

// Answers the dialogs as a test decides and records what they were asked.
class ScriptedDialogs : public placken::FileDialogs {
public:
    // Counts each call and returns the scripted path; an empty input plays the part of a cancelled
    // open dialog.
    QString openKml(QWidget*) override {
        ++opened;
        return input;
    }
    // Records the folder and the proposed file name in call order. A name listed in skip gets an
    // empty answer, which acts as a cancel for that folder. Any other name is sent into outputDir
    // under the same file name, whatever directory was proposed.
    QString saveText(QWidget*, const QString& folderName, const QString& proposedPath) override {
        folders << folderName;
        proposed << QFileInfo(proposedPath).fileName();
        if (skip.contains(QFileInfo(proposedPath).fileName())) return {};
        return outputDir + QLatin1Char('/') + QFileInfo(proposedPath).fileName();
    }

    // The path openKml answers with; empty means the user cancelled.
    QString input;
    QString outputDir;
    // File names whose save question is answered with a cancel.
    QStringList skip;
    int opened = 0;
    // Folder names handed to saveText, in the order asked; proposed holds the matching file names.
    QStringList folders;
    QStringList proposed;
};

// Returns the marker text in place of the content when the file cannot be opened, so a missing
// output shows up by name in a failed comparison.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Joins the build-time fixtures directory with the given name.
QString fixture(const char* name) { return QStringLiteral(PLACKEN_FIXTURES "/") + QLatin1String(name); }

const QString kAllFolders = QStringLiteral("ostrel_all_folders.kml");
// One output per folder kind, in the order the window is expected to ask for them.
const QStringList kAllFiles = {"Magnitudes.txt",   "polygons.txt", "Exten Axes.txt", "Short Axes.txt",
                               "Shear planes.txt", "Vectors.txt",  "Stations.txt"};

}  // namespace

class Window1Test : public QObject {
    Q_OBJECT

private:
    // Shared by every test; init empties it and recreates its out folder before each one.
    QTemporaryDir dir_;
    // Non-owning pointer; the window owns the dialogs after init, so this is valid only while
    // window_ lives.
    ScriptedDialogs* dialogs_ = nullptr;
    std::unique_ptr<Window1> window_;

    // Opens through the button, as a user would, and waits for the conversion to end.
    void openWithButton() {
        // The spy must exist before the click so that a signal emitted during the click is still
        // caught.
        QSignalSpy finished(window_.get(), &Window1::conversionFinished);
        QTest::mouseClick(window_->findChild<QPushButton*>("PushButton2"), Qt::LeftButton);
        // With no input the open dialog is cancelled and no conversion starts, so waiting would
        // only run into the timeout.
        if (dialogs_->input.isEmpty()) return;
        QVERIFY(finished.wait(10000));
    }

    // QFile::copy does not overwrite, hence the removal first; an empty result on failure then
    // behaves like a cancelled open.
    QString copyIn(const QString& from, const QString& name) {
        QString to = dir_.filePath(name);
        QFile::remove(to);
        return QFile::copy(from, to) ? to : QString();
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // removeRecursively deletes the directory itself as well; the mkpath of the out subfolder
        // recreates both levels.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path() + "/out");
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // The raw pointer is taken before the unique_ptr is moved into the window.
        dialogs_ = dialogs.get();
        dialogs_->outputDir = dir_.path() + "/out";
        window_ = std::make_unique<Window1>(std::move(dialogs));
        window_->show();
    }
    // Destroying the window ends any conversion before the next test's init replaces the dialogs.
    void cleanup() { window_.reset(); }

    void convertsEveryFolderKind() {
        // Copied under the fixed name so the log shows that file name and not the fixture path.
        dialogs_->input = copyIn(fixture("ostrel_all_folders.kml"), kAllFolders);
        openWithButton();
        QCOMPARE(dialogs_->proposed, kAllFiles);
        QCOMPARE(dialogs_->folders, QStringList({"Cells", "Polygons", "Extension Axes", "Shortening Axes",
                                                 "int Shear Planes", "Displ. Vectors", "Stations"}));
        // The log names only the input's file name, adds one line per written output and has no
        // newline after the final line.
        QCOMPARE(window_->logText(), QStringLiteral("KML Filename = ostrel_all_folders.kml\n"
                                                    "   Ouput File = Magnitudes.txt\n   Ouput File = polygons.txt\n"
                                                    "   Ouput File = Exten Axes.txt\n   Ouput File = Short Axes.txt\n"
                                                    "   Ouput File = Shear planes.txt\n   Ouput File = Vectors.txt\n"
                                                    "   Ouput File = Stations.txt\n"
                                                    "Finished parsing input file = ostrel_all_folders.kml"));
        // Each output is compared byte for byte with the expected fixture of the same name.
        for (const QString& name : kAllFiles) {
            QCOMPARE(readAll(dialogs_->outputDir + "/" + name),
                     readAll(fixture("expected/ostrel_all_folders/") + name));
        }
        QVERIFY(!window_->isConverting());
        // The open button is enabled again once the conversion has ended.
        QVERIFY(window_->findChild<QPushButton*>("PushButton2")->isEnabled());
    }

    void cancelSkipsOneFolderAndTheLogAccumulates() {
        dialogs_->input = copyIn(fixture("ostrel_all_folders.kml"), kAllFolders);
        // Only the extension-axes question is answered with a cancel; every other folder is still
        // saved.
        dialogs_->skip = {"Exten Axes.txt"};
        openWithButton();
        QCOMPARE(dialogs_->proposed, kAllFiles);  // the folders after the skipped one are still offered
        QVERIFY(!QFile::exists(dialogs_->outputDir + "/Exten Axes.txt"));
        QVERIFY(QFile::exists(dialogs_->outputDir + "/Short Axes.txt"));
        QVERIFY(!window_->logText().contains("Exten Axes.txt"));

        // A second run through the menu item appends to the same log.
        QSignalSpy finished(window_.get(), &Window1::conversionFinished);
        // The input is unchanged, so the menu item converts the same file again into the same log.
        window_->findChild<QAction*>("FileOpenkmlFile")->trigger();
        QVERIFY(finished.wait(10000));
        QCOMPARE(window_->logText().count("KML Filename = ostrel_all_folders.kml"), 2);
        QVERIFY(
            window_->logText().endsWith("   Ouput File = Stations.txt\n"
                                        "Finished parsing input file = ostrel_all_folders.kml"));
    }

    void cancelledOpenDoesNothing() {
        dialogs_->input.clear();
        openWithButton();
        // The open dialog is asked exactly once, and the cancel leaves the log empty.
        QCOMPARE(dialogs_->opened, 1);
        QVERIFY(!window_->isConverting());
        QCOMPARE(window_->logText(), QString());
    }

    // In the log column, %1 stands for the full input path, substituted by the test itself.
    void badInputIsLoggedAndWritesNothing_data() {
        QTest::addColumn<QByteArray>("content");  // null: the file does not exist; "<folder>": a folder
        QTest::addColumn<QString>("log");
        QTest::newRow("missing") << QByteArray()
                                 << QStringLiteral("   Problem: %1: cannot read: No such file or directory");
        QTest::newRow("a folder") << QByteArray("<folder>")
                                  << QStringLiteral("   Problem: %1: cannot read: Is a directory");
        // Valid KML whose only folder, named Other, is none of the converted kinds.
        QTest::newRow("no folder to convert")
            << QByteArray("<?xml version=\"1.0\"?>\n<kml>\n<Folder>\n<name>Other</name>\n</Folder>\n</kml>\n")
            << QStringLiteral(
                   "KML Filename = in.kml\nFinished parsing input file = in.kml\n"
                   "   No folder to convert in in.kml (Cells, Polygons, Extension Axes, Shortening Axes, "
                   "shear planes, Displ. Vectors, Stations); nothing written");
        QTest::newRow("cut short inside a folder")
            << QByteArray("<Folder>\n<name>Stations</name>\n<Placemark>\n<name>A</name>\n")
            << QStringLiteral(
                   "KML Filename = in.kml\n   Problem: %1:4: the file ends inside the folder "
                   "\"Stations\" begun at line 1 (inside the placemark begun at line 3); Stations.txt "
                   "was not written\nFinished parsing input file = in.kml");
    }
    void badInputIsLoggedAndWritesNothing() {
        QFETCH(QByteArray, content);
        QFETCH(QString, log);
        dialogs_->input = dir_.filePath("in.kml");
        // The marker creates a directory at the input path; a null content creates nothing at all.
        if (content == "<folder>") {
            QVERIFY(QDir().mkpath(dialogs_->input));
        } else if (!content.isNull()) {
            QFile file(dialogs_->input);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        openWithButton();
        QCOMPARE(window_->logText(), log.contains("%1") ? log.arg(dialogs_->input) : log);
        // In every row, out must hold no file at all, hidden ones included.
        QCOMPARE(QDir(dialogs_->outputDir).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void menusHoldTheirItemsAndShortcuts() {
        // Each item reads text|shortcut in portable form; "-" is a separator, and nothing after |
        // means no shortcut.
        const std::pair<const char*, QStringList> menus[] = {
            {"FileMenu", {"Open .kml File|Ctrl+O", "&Quit|Ctrl+Q"}},
            {"EditMenu",
             {"&Undo|Ctrl+Z", "-", "Cu&t|Ctrl+X", "&Copy|Ctrl+C", "&Paste|Ctrl+V", "&Delete|", "-",
              "Select &All|Ctrl+A", "About|"}},
        };
        QStringList titles;
        for (QAction* a : window_->menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File", "&Edit"}));
        for (const auto& [name, items] : menus) {
            QStringList found;
            // Menus and actions are found by object name, so renaming them breaks these lookups.
            for (QAction* a : window_->findChild<QMenu*>(name)->actions()) {
                found << (a->isSeparator() ? QStringLiteral("-")
                                           : a->text() + "|" + a->shortcut().toString(QKeySequence::PortableText));
            }
            QCOMPARE(found, items);
        }
        QCOMPARE(window_->findChild<QPushButton*>("PushButton1")->toolTip(), QStringLiteral("Quit the program"));
        QCOMPARE(window_->findChild<QPushButton*>("PushButton2")->toolTip(),
                 QStringLiteral("Open a new .kml file to parse"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("Placken"));
    }

    void editCommandsActOnTheLog() {
        // A missing input gives a log holding only its problem line, enough text for the edit
        // commands to act on.
        dialogs_->input = dir_.filePath("missing.kml");
        openWithButton();
        auto* selectAll = window_->findChild<QAction*>("EditSelectAll");
        auto* clear = window_->findChild<QAction*>("EditClear");
        // Delete stays disabled until some text is selected; select all enables it.
        QVERIFY(!clear->isEnabled());
        selectAll->trigger();
        QVERIFY(clear->isEnabled());
        clear->trigger();
        QCOMPARE(window_->logText(), QString());
    }

    void aboutWindowClosesOnAClick() {
        window_->findChild<QAction*>("EditAbout")->trigger();
        // The About window is reached through the accessor after the action has opened it.
        placken::About* about = window_->aboutWindow();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QCOMPARE(about->windowTitle(), QStringLiteral("About"));
        QCOMPARE(about->size(), QSize(424, 333));
        QStringList texts;
        for (const char* name : {"Label1", "Label2"}) texts << about->findChild<QLabel*>(name)->text();
        QCOMPARE(texts, QStringList({"Placken", "v. 2.0"}));
        // Clicking this label closes the window; QTRY_VERIFY polls because the hiding need not
        // happen at once.
        QTest::mouseClick(about->findChild<QLabel*>("Label4"), Qt::LeftButton);
        QTRY_VERIFY(!about->isVisible());
    }

    void quitDuringAConversionStopsIt() {
        // The question for the first folder is still queued when the window closes.
        dialogs_->input = copyIn(fixture("ostrel_all_folders.kml"), kAllFolders);
        // Starting the conversion directly skips the open dialog, so it is running as soon as this
        // returns.
        window_->convertFile(dialogs_->input);
        QVERIFY(window_->isConverting());
        window_->findChild<QPushButton*>("PushButton1")->click();
        QVERIFY(!window_->isVisible());
        window_.reset();  // joins the worker; must not hang or crash
        // The save questions were never answered, so nothing may have been written to out.
        QCOMPARE(QDir(dir_.path() + "/out").entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(Window1Test)
#include "Window1Test.moc"
