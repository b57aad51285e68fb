#include "converter/FolderRule.h"

#include <array>

namespace placken {

namespace {

constexpr std::string_view kArea = "_SHAPE_TAG_=AREA";
constexpr std::string_view kLine = "_SHAPE_TAG_=LINE";
constexpr std::string_view kPoint = "_SHAPE_TAG_=POINT";

// Ostrel names its shear-plane folder "int Shear Planes"; the older "Max Shear Planes" is kept so
// documents written under that name still convert.
constexpr std::array<FolderRule, 8> kRules{{
    {"Cells", "Magnitudes.txt", kArea},
    {"Polygons", "polygons.txt", kArea},
    {"Extension Axes", "Exten Axes.txt", kLine},
    {"Shortening Axes", "Short Axes.txt", kLine},
    {"Max Shear Planes", "Shear planes.txt", kLine},
    {"int Shear Planes", "Shear planes.txt", kLine},
    {"Displ. Vectors", "Vectors.txt", kLine},
    {"Stations", "Stations.txt", kPoint},
}};

}  // namespace

std::span<const FolderRule> folderRules() { return kRules; }

const FolderRule* recogniseFolder(std::string_view folderName) {
    for (const FolderRule& rule : kRules) {
        if (folderName.starts_with(rule.folderName)) return &rule;
    }
    return nullptr;
}

}  // namespace placken
