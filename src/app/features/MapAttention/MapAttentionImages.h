#pragma once
// The pictures the map-attention screens name ("mapAttentionStartPoint.png", the settings'
// icons and check marks...), drawn in code unless a file of that name ships. Registered once.
namespace MapAttentionImages {

void install();

}  // namespace MapAttentionImages
