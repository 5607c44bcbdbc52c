#pragma once
// One craft of a station on a network of many, as the station sends it: the ids follow from the
// station's and the craft's numbers, and each craft stands at a place of its own.
#include <cstdio>

#include "world/NetworkImage.h"

inline td_image StationCraftImage(int station, int craft)
{
    td_image image{};
    image.version = kImageVersion;
    image.hostid = 0x10000 + station;
    image.craftid = craft + 1;
    image.status = kStatusFromStation | kStatusAlive;
    image.craft_type = 1;
    image.pos[2] = 884736000 + station * 1000;
    image.pos[1] = 884736000 + craft * 1000;
    std::snprintf(image.name, sizeof image.name, "station%03d", station);
    return image;
}
