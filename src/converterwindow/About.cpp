/*
 * Builds a fixed-size dialog of four labels: an enlarged bold title, the version, the author line
 * and word-wrapped help text. Each label is made by the local helper, which makes it ignore the
 * mouse, so any press on the dialog reaches mousePressEvent, which closes it.
 */
#include "converterwindow/About.h"

#include <QLabel>
#include <QMouseEvent>

namespace placken {

namespace {

// Each label is a child of the dialog, so Qt deletes it with the dialog, and it is placed by an
// absolute frame rather than by a layout.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& frame, Qt::Alignment alignment) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(frame);
    l->setAlignment(alignment);
    // Clicks go to the window, which closes on any of them.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

About::About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(tr("About"));
    // The size is fixed because the labels have absolute frames; if the dialog were resized, they
    // would not move.
    setFixedSize(424, 333);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);

    QLabel* title = label(this, "Label1", QStringLiteral("Placken"), {51, 14, 316, 44}, Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    // The title is 1.6 times its default size, so a 13-point font becomes 20.8 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.6);
    title->setFont(bold);
    label(this, "Label2", QStringLiteral("v. 2.0"), {119, 58, 180, 20}, Qt::AlignCenter);
    label(this, "Label3", tr("Written by the Ostrel developers"), {20, 90, 384, 20}, Qt::AlignCenter);
    QLabel* help =
        label(this, "Label4",
              tr("Placken is a companion to Ostrel. It reformats the KML files saved from Ostrel so that a drawing "
                 "program with GIS support can read them.\n\n"
                 "In the drawing program's GIS import, choose the file type for GIS text files as the input "
                 "file type.\n\n"
                 "Placken has no other use: it cannot reformat KML files in general."),
              {20, 133, 384, 180}, Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
}

void About::mousePressEvent(QMouseEvent* event) {
    // The press is accepted, so it is not passed on to the parent window.
    event->accept();
    close();
}

}  // namespace placken
