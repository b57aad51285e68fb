#pragma once
// Undoable change of the map settings (frame, legend, title, glyph scales); undo restores the
// settings as they were.

#include "document/DocumentCommand.h"
#include "document/PlotSettings.h"

namespace ostrel {

class ChangeMapSettings : public DocumentCommand {
public:
    ChangeMapSettings(MyDocument* document, const MapSettings& before, const MapSettings& after, const QString& text);

protected:
    void apply() override;
    void revert() override;

private:
    MapSettings before_, after_;
};

}  // namespace ostrel
