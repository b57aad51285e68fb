/*
 * Undoable command that holds the map settings before and after a change. Apply hands `after_` to
 * the document's applyMapSettings and revert hands `before_`, so each direction replaces the
 * settings as a whole.
 */
#include "document/ChangeMapSettings.h"

#include "document/MyDocument.h"

namespace ostrel {

ChangeMapSettings::ChangeMapSettings(MyDocument* document, const MapSettings& before, const MapSettings& after,
                                     const QString& text)
    : DocumentCommand(document, text), before_(before), after_(after) {}

void ChangeMapSettings::apply() { document_->applyMapSettings(after_); }
void ChangeMapSettings::revert() { document_->applyMapSettings(before_); }

}  // namespace ostrel
