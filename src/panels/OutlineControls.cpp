/*
 * Builds the two outline check boxes in a margin-free column and makes them exclude each other on
 * user clicks. fill() sets both states as given, without that exclusion, because setChecked does
 * not emit clicked.
 */
#include "panels/OutlineControls.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace ostrel {

OutlineControls::OutlineControls(QWidget* parent)
    : QWidget(parent),
      mouse_(new QCheckBox(QStringLiteral("Draw the outline with the mouse"), this)),
      oldPath_(new QCheckBox(QStringLiteral("Use the previous outline"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mouse_);
    layout->addWidget(oldPath_);
    // Reacting to clicked rather than toggled means only a user's click clears the other box,
    // never a programmatic setChecked.
    connect(mouse_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) oldPath_->setChecked(false);
    });
    connect(oldPath_, &QCheckBox::clicked, this, [this](bool on) {
        if (on) mouse_->setChecked(false);
    });
}

void OutlineControls::fill(bool byMouse, bool reuse) {
    mouse_->setChecked(byMouse);
    oldPath_->setChecked(reuse);
}

}  // namespace ostrel
