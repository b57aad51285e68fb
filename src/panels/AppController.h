#pragma once
// The application controller: the open document windows, new and open with the recent files,
// the "Preferences" window, quitting with every unsaved document asked about, and the enabling
// of the commands that need a front document with enough usable stations.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "panels/DocumentWindow.h"
#include "panels/PreferencesDialog.h"

class QMenu;
class QWidget;

namespace ostrel {

class MyDocument;

class AppController : public QObject {
    Q_OBJECT

public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // Opens the given files, or an empty document when there are none and the preference asks for it.
    void start(const QStringList& files);

    DocumentWindow* newDocument();
    // Asks for a file and opens it.
    void openDocument(QWidget* parent);
    // Opens a saved document (".ostrel") or a station file in a new window; when the file cannot
    // be read nothing opens and the message says why.
    DocumentWindow* openPath(const QString& path, QWidget* parent = nullptr);
    void showPreferencePanel();
    PreferencesDialog* preferences() const { return preferences_; }
    // Closes every window, each asking about unsaved changes; stops at the first Cancel.
    bool quit();
    void about(QWidget* parent);

    QStringList recentFiles() const;
    void fillRecentMenu(QMenu* menu);
    void noteRecentFile(const QString& path);

    // Enabling of the strain commands that act on every station or cell: they need 3 usable
    // stations in 2D and 4 in 3D; triangles are for 2D only.
    bool panelCommandEnabled(const char* name, const MyDocument* doc) const;

    QList<DocumentWindow*> windows() const;

private:
    DocumentWindow* makeWindow();

    QList<QPointer<DocumentWindow>> windows_;
    QPointer<PreferencesDialog> preferences_;
    int untitledCount_ = 0;
};

}  // namespace ostrel
