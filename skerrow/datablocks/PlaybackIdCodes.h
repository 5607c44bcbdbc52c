#pragma once
// The craft id codes class lives with the vehicle geometries; this picks it up, or the stand-in
// while that layer is not in the tree yet.
#if __has_include("scene/CraftIdCodes.h")
#include "scene/CraftIdCodes.h"
#else
#include "datablocks/CraftIdCodesStandIn.h"
#endif
