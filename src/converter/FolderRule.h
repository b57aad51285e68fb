#pragma once
// The KML folders Placken converts, with the GIS text file each becomes and its shape tag.

#include <span>
#include <string_view>

namespace placken {

struct FolderRule {
    std::string_view folderName;  // matched against the start of the folder's name
    std::string_view fileName;    // the output file name proposed for the folder
    std::string_view shapeTag;    // first line of every record of the folder
};

// The recognised folders in matching order.
std::span<const FolderRule> folderRules();

// The first rule whose name begins the folder name ("Cells of grid" is a "Cells" folder), or null.
// Names are compared exactly, letter case included.
const FolderRule* recogniseFolder(std::string_view folderName);

}  // namespace placken
