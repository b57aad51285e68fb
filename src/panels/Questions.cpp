/*
 * Holds the process-wide Questions in use and implements the on-screen version. ask builds a
 * window-modal QMessageBox whose button roles follow from each button's position and text. The
 * file dialogs return an empty string when cancelled, and the velocity-column question runs
 * VelocityColumnsDialog. Tests swap the whole set through setCurrent, and current falls back to a
 * function-local DialogQuestions.
 */
#include "panels/Questions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "panels/VelocityColumnsDialog.h"

namespace ostrel {

namespace {
Questions* installed = nullptr;
}

Questions& Questions::current() {
    static DialogQuestions dialogs;
    return installed ? *installed : dialogs;
}

void Questions::setCurrent(Questions* questions) { installed = questions; }

int DialogQuestions::ask(QWidget* parent, const QString& title, const QString& informativeText,
                         const QStringList& buttons) {
    QMessageBox box(parent);
    box.setWindowModality(Qt::WindowModal);
    // Several buttons make the alert a question; a single button makes it a warning.
    box.setIcon(buttons.size() > 1 ? QMessageBox::Question : QMessageBox::Warning);
    box.setText(title);
    box.setInformativeText(informativeText);
    box.setWindowTitle(title);
    box.setAccessibleName(title);
    QList<QAbstractButton*> made;
    for (int i = 0; i < buttons.size(); ++i) {
        const bool last = i == buttons.size() - 1 && buttons.size() > 1;
        const QString& text = buttons[i];
        // The first button always gets AcceptRole, whatever its text; for example {"Save", "Don't
        // Save", "Cancel"} gives Accept, Destructive and Reject.
        QMessageBox::ButtonRole role = i == 0                                ? QMessageBox::AcceptRole
                                       : text == QLatin1String("Cancel")     ? QMessageBox::RejectRole
                                       : text == QLatin1String("Don't Save") ? QMessageBox::DestructiveRole
                                                                             : QMessageBox::ActionRole;
        QPushButton* b = box.addButton(text, role);
        b->setAccessibleName(text);
        made.push_back(b);
        if (i == 0) box.setDefaultButton(b);
        // Escape is bound to a button only when that button is the last of several and is named
        // "Cancel".
        if (last && role == QMessageBox::RejectRole) box.setEscapeButton(b);
    }
    box.exec();
    const int index = int(made.indexOf(box.clickedButton()));
    // A box closed without a button click gives -1 from indexOf, which maps to the last index: 2
    // for three buttons, and -1 for an empty list.
    return index >= 0 ? index : int(buttons.size()) - 1;
}

QString DialogQuestions::openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString DialogQuestions::saveFileName(QWidget* parent, const QString& caption, const QString& suffix,
                                      const QString& suggestedName) {
    QFileDialog dialog(parent, caption, suggestedName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(QStringLiteral("%1 files (*.%2)").arg(suffix.toUpper(), suffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString path = dialog.selectedFiles().front();
    // The file type is required: a name typed without it gets it.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) path += QLatin1Char('.') + suffix;
    // With suffix "pdf", "report.PDF" stays as it is, because the compare ignores case, while
    // "report.txt" becomes "report.txt.pdf".
    return path;
}

std::optional<StationInputOptions> DialogQuestions::chooseVelocityColumns(QWidget* parent, const QString& fileName,
                                                                          const VelocityColumnChoice& choice) {
    VelocityColumnsDialog dialog(fileName, choice, parent);
    dialog.setWindowModality(Qt::WindowModal);
    // Cancelling or closing the dialog gives nullopt; options are read only after the dialog is
    // accepted.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.options();
}

}  // namespace ostrel
