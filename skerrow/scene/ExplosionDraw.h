#pragma once
// Fire, smoke and flash of every exploding craft, drawn in the view frame (world units relative
// to the viewed craft) from the explosion words the explosion step advances each frame.
#include <cstdint>

void zephro_explosions_draw();

// The constant tables of the drawing (int32): flash ring radius and height, fire rise of the
// first and second kind.
extern const int32_t kFlashRadius[64];
extern const int32_t kFlashHeight[64];
extern const int32_t kFireRise[32];
extern const int32_t kFireRise2[40];
