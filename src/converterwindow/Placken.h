#pragma once
// Placken's application: hands files the desktop asks it to open to the main window.

#include <QApplication>
#include <QPointer>

namespace placken {

class Window1;

class Placken : public QApplication {
    Q_OBJECT
public:
    Placken(int& argc, char** argv);
    void setMainWindow(Window1* window) { window_ = window; }

protected:
    bool event(QEvent* event) override;

private:
    QPointer<Window1> window_;
};

}  // namespace placken
