#include "converterwindow/Placken.h"

#include <QFileOpenEvent>

#include "converterwindow/Window1.h"

namespace placken {

Placken::Placken(int& argc, char** argv) : QApplication(argc, argv) {}

bool Placken::event(QEvent* event) {
    // The open command arrives here when no window handles it; the main window converts the file.
    if (event->type() == QEvent::FileOpen && window_) {
        window_->convertFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

}  // namespace placken
