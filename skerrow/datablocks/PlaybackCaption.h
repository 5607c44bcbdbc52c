#pragma once
// The drawable caption comes from the scene layer; the stand-in keeps the playback code building
// while that layer is not in the tree yet.
#if __has_include("scene/EntityCaption.h")
#include "scene/EntityCaption.h"
#else
#include "datablocks/EntityCaptionStandIn.h"
#endif
