#pragma once
// The discover screens' own pictures, drawn once under their file names.
namespace DiscoverImages {
void registerDrawnImages();
}
