#pragma once
// Fire, smoke and flash of every exploding craft, drawn in the view frame (world units relative
// to the viewed craft) from the explosion words the explosion step advances each frame.
#include <cstdint>

struct craft;

void zephro_explosions_draw();

// How far the fire and smoke of an exploding craft reach sideways from its origin (world units,
// true east-west): the width of its settled fire, or of its smoke when that spreads wider; 0 when
// it is not exploding or they are out.
double zephro_explosion_reach(const craft& c);

// How high the blast of an exploding craft stands over its origin at its outer edge this frame
// (world units): over its first 32 frames its fire rises as a bowl as wide as the reach, then it
// lies flat on the ground; 0 when it is not exploding or the blast is over.
double zephro_explosion_blast_top(const craft& c);

// The constant tables of the drawing (int32): flash ring radius and height, fire rise of the
// first and second kind.
extern const int32_t kFlashRadius[64];
extern const int32_t kFlashHeight[64];
extern const int32_t kFireRise[32];
extern const int32_t kFireRise2[40];
