#include "document/AddStation.h"

namespace ostrel {

AddStation::AddStation(MyDocument* document, int index, Station station)
    : QUndoCommand(QStringLiteral("Add Station")), document_(document), index_(index),
      station_(std::move(station)) {}

void AddStation::undo() {
    station_ = document_->stations()[std::size_t(index_)];
    document_->applyRemoveStation(index_);
}
void AddStation::redo() { document_->applyInsertStation(index_, station_); }

}  // namespace ostrel
