/*
 * Undoable station insertion: apply inserts the held station at its index, and revert removes it.
 */
#include "document/AddStation.h"

namespace ostrel {

AddStation::AddStation(MyDocument* document, int index, Station station)
    : DocumentCommand(document, QStringLiteral("Add Station")), index_(index), station_(std::move(station)) {}

void AddStation::revert() {
    // The station is copied back first, so that redo reinserts it as it stood when it was undone.
    station_ = document_->stations()[std::size_t(index_)];
    document_->applyRemoveStation(index_);
}
void AddStation::apply() { document_->applyInsertStation(index_, station_); }

}  // namespace ostrel
