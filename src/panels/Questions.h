#pragma once
// The questions a document window asks its user (alerts with fixed buttons, open and save file
// dialogs, the columns of a velocity table), behind one interface so that tests can answer them without a person.

#include <QString>
#include <QStringList>

#include <optional>

#include "gis/StationInput.h"

class QWidget;

namespace ostrel {

class Questions {
public:
    virtual ~Questions() = default;

    // Shows an alert with `title`, `informativeText` and the buttons in order (the first is the
    // default); returns the index of the chosen button, or the last one when the alert is dismissed.
    virtual int ask(QWidget* parent, const QString& title, const QString& informativeText,
                    const QStringList& buttons) = 0;
    // A file to open, or an empty string when cancelled. `filter` is a file dialog name filter.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& filter) = 0;
    // A file to write with the required extension `suffix` (without the dot), or empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suffix,
                                 const QString& suggestedName) = 0;
    // The columns and the unit of the velocity table or point layer `fileName` (see
    // VelocityColumnsDialog), or nothing when cancelled.
    virtual std::optional<StationInputOptions> chooseVelocityColumns(QWidget* parent, const QString& fileName,
                                                                     const VelocityColumnChoice& choice) = 0;

    // The questions in use: dialogs on screen unless a test installed its own.
    static Questions& current();
    // Installs `questions` (not owned); nullptr restores the dialogs.
    static void setCurrent(Questions* questions);
};

// Questions answered with the platform's message boxes and file dialogs.
class DialogQuestions : public Questions {
public:
    int ask(QWidget* parent, const QString& title, const QString& informativeText, const QStringList& buttons) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suffix,
                         const QString& suggestedName) override;
    std::optional<StationInputOptions> chooseVelocityColumns(QWidget* parent, const QString& fileName,
                                                             const VelocityColumnChoice& choice) override;
};

}  // namespace ostrel
