#pragma once
// The craft's 304-byte network image and the datagram that carries it between stations.
//
// The datagram is the image's bytes in reverse order (so every multi-byte field stands
// most-significant byte first and the fields stand in reverse order), with the station name and
// the site code then copied over bytes 4..35 and 36..39 in their own reading order. Every station
// speaks exactly this layout. Turning a datagram back into an image reverses all 304 bytes and
// puts the name and site code back; the image's version word then holds the first four name
// characters in reverse order, as every peer sees it.
//
// Images are handled as raw bytes with explicit offsets (multi-byte fields little-endian), never
// by copying a structure onto the wire.
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kTdSize = 304;

// Byte offsets of the image's fields.
enum TdOffset : std::size_t {
    kTdStepTime = 0,        // double
    kTdHingeAngles = 8,     // 8 doubles: hinge angles 17..24
    kTdSpeed = 72,          // double, feet per second
    kTdLoadFactor = 80,     // double, g
    kTdAngleOfAttack = 88,  // double, radians
    kTdSideslip = 96,       // double, radians
    kTdBlend = 104,         // 3 doubles: X, Y, Z
    kTdCentreOffsets = 128, // 3 int16: third, second, first
    kTdHeadAzimuth = 136,   // int32
    kTdHeadElevation = 140, // int32
    kTdRates = 144,         // 3 floats: third, second, first
    kTdAttitude = 156,      // 3 int32: third, second, first
    kTdAcceleration = 168,  // 3 floats: up, north, east
    kTdVelocity = 180,      // 3 floats: up, north, east
    kTdPosition = 192,      // 3 int32: Z, Y, X
    kTdStoreWeight = 204,   // float
    kTdFuelWeight = 208,    // float
    kTdSystemBits = 212,    // uint32
    kTdGroundHeight = 216,  // int32
    kTdStateByte2 = 220,    // uint8
    kTdStateByte1 = 221,    // uint8
    kTdSurface = 222,       // uint8
    kTdThrust = 223,        // uint8
    kTdCraftType = 224,     // int32
    kTdTargetHostId = 240,  // int32
    kTdChecksum = 244,      // int32
    kTdCraftId = 248,       // int32
    kTdHostId = 252,        // int32
    kTdStatus = 256,        // int16
    kTdSiteCode = 258,      // char[4]
    kTdName = 262,          // char[32]
    kTdVersion = 296,       // int32
};

constexpr std::size_t kTdSiteCodeSize = 4;
constexpr std::size_t kTdNameSize = 32;
constexpr int32_t kTdVersion1 = 0x10000;

// The datagram's bytes.
struct td_packet {
    unsigned char bytes[kTdSize];
};

// Image -> datagram and datagram -> image (both exactly 304 bytes).
void TdPacketFromImage(const unsigned char* image, td_packet& packet);
void TdImageFromPacket(const td_packet& packet, unsigned char* image);

// Little-endian field access on an image.
int16_t TdGetInt16(const unsigned char* image, std::size_t offset);
int32_t TdGetInt32(const unsigned char* image, std::size_t offset);
uint32_t TdGetUint32(const unsigned char* image, std::size_t offset);
float TdGetFloat(const unsigned char* image, std::size_t offset);
double TdGetDouble(const unsigned char* image, std::size_t offset);
void TdSetInt16(unsigned char* image, std::size_t offset, int16_t value);
void TdSetInt32(unsigned char* image, std::size_t offset, int32_t value);
void TdSetUint32(unsigned char* image, std::size_t offset, uint32_t value);
void TdSetFloat(unsigned char* image, std::size_t offset, float value);
void TdSetDouble(unsigned char* image, std::size_t offset, double value);

// The image's name or site code as text (up to the first zero byte, never beyond its field).
std::string TdGetName(const unsigned char* image);
std::string TdGetSiteCode(const unsigned char* image);

// Why a received image was refused.
enum class TdRefusal {
    None,
    NotFinite,     // a float or double field is NaN or infinite
    OutOfRange,    // a number lies outside what the receiving side can use
};

// Makes an image received from a peer safe to merge: the name and site code are cut to their
// fields and zero-terminated, and the local bit of the status is cleared (only this station makes
// local craft). Then every float and double field is checked; a refused image must not be merged.
TdRefusal TdSanitizeReceived(unsigned char* image);

const char* TdRefusalText(TdRefusal refusal);
