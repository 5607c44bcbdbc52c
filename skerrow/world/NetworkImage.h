#pragma once
// The craft record's network image (td_image) as the 304 bytes the datagram codec works on:
// the image's own in-memory form, little-endian fields at their fixed offsets.
#include "world/Craft.h"
#include "world/TdPacket.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the image's fields are little-endian");
static_assert(sizeof(td_image) == kTdSize, "the image is the datagram's size");
static_assert(offsetof(td_image, blend) == kTdBlend && offsetof(td_image, version) == kTdVersion &&
                  offsetof(td_image, name) == kTdName && offsetof(td_image, site) == kTdSiteCode &&
                  offsetof(td_image, target_hostid) == kTdTargetHostId,
              "the image's offsets are the codec's");

inline void TdImageToBytes(const td_image& image, unsigned char* bytes)
{
    std::memcpy(bytes, &image, kTdSize);
}

inline void TdImageFromBytes(const unsigned char* bytes, td_image& image)
{
    std::memcpy(&image, bytes, kTdSize);
}

// The datagram for an image, and the image a datagram carries.
inline void TdPacketFromImage(const td_image& image, td_packet& packet)
{
    unsigned char bytes[kTdSize];
    TdImageToBytes(image, bytes);
    TdPacketFromImage(bytes, packet);
}

inline void TdImageFromPacket(const td_packet& packet, td_image& image)
{
    unsigned char bytes[kTdSize];
    TdImageFromPacket(packet, bytes);
    TdImageFromBytes(bytes, image);
}
