/*
 * Undo-stack command for one field of one station: redo writes the new value and undo writes the
 * old one through the document's applyStationValue, keyed by station index and field key.
 */
#include "document/ChangeStationValue.h"

namespace ostrel {

ChangeStationValue::ChangeStationValue(MyDocument* document, int index, std::string key,
                                       MyDocument::StationValue oldValue,
                                       MyDocument::StationValue newValue)
    : QUndoCommand(QStringLiteral("Edit")), document_(document), index_(index), key_(std::move(key)),
      oldValue_(std::move(oldValue)), newValue_(std::move(newValue)) {}

void ChangeStationValue::undo() { document_->applyStationValue(index_, key_, oldValue_); }
void ChangeStationValue::redo() { document_->applyStationValue(index_, key_, newValue_); }

}  // namespace ostrel
