/*
 * Converts craft images to and from their reversed datagram form, reads and writes single image
 * fields, and screens images that arrive from peers. An incoming datagram is first turned into an
 * image, then screened, and only then read for merging, since the screening works on image
 * offsets. The field functions do no bounds checks, so the caller's offset must leave room for the
 * whole field.
 */
#include "world/TdPacket.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::size_t kPacketName = 4;
constexpr std::size_t kPacketSiteCode = 36;

// No value a station sends comes near this; beyond it a number would overflow the integer
// conversions and the interpolation downstream.
constexpr double kMaxMagnitude = 1.0e9;

// Starts at the highest byte and shifts down to the lowest, so bytes 34 12 (hex) give 0x1234
// whatever the host's byte order. The width can be at most 8.
uint64_t GetLe(const unsigned char* image, std::size_t offset, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | image[offset + i];
    return value;
}

void SetLe(unsigned char* image, std::size_t offset, int width, uint64_t value)
{
    for (int i = 0; i < width; ++i) {
        image[offset + i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
}

}  // namespace

void TdPacketFromImage(const unsigned char* image, td_packet& packet)
{
    // The reversal fills the whole packet, so it has to come before the two text copies, which
    // overwrite part of it. Image and packet must not overlap.
    for (std::size_t i = 0; i < kTdSize; ++i) packet.bytes[i] = image[kTdSize - 1 - i];
    std::memcpy(packet.bytes + kPacketName, image + kTdName, kTdNameSize);
    std::memcpy(packet.bytes + kPacketSiteCode, image + kTdSiteCode, kTdSiteCodeSize);
}

void TdImageFromPacket(const td_packet& packet, unsigned char* image)
{
    for (std::size_t i = 0; i < kTdSize; ++i) image[i] = packet.bytes[kTdSize - 1 - i];
    // The name and site code return to their places, but image bytes 294 to 299 still come from
    // packet bytes that the name had overwritten. A round trip therefore restores everything
    // except those six bytes.
    std::memcpy(image + kTdName, packet.bytes + kPacketName, kTdNameSize);
    std::memcpy(image + kTdSiteCode, packet.bytes + kPacketSiteCode, kTdSiteCodeSize);
}

int16_t TdGetInt16(const unsigned char* image, std::size_t offset)
{
    // Narrowing to the unsigned type first keeps the bit pattern, so bytes FF FF read as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(GetLe(image, offset, 2)));
}
int32_t TdGetInt32(const unsigned char* image, std::size_t offset)
{
    return static_cast<int32_t>(static_cast<uint32_t>(GetLe(image, offset, 4)));
}
uint32_t TdGetUint32(const unsigned char* image, std::size_t offset)
{
    return static_cast<uint32_t>(GetLe(image, offset, 4));
}
float TdGetFloat(const unsigned char* image, std::size_t offset)
{
    uint32_t bits = TdGetUint32(image, offset);
    float value;
    // Copying the bits avoids a pointer cast, which would break the aliasing rules and require an
    // aligned offset.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
double TdGetDouble(const unsigned char* image, std::size_t offset)
{
    uint64_t bits = GetLe(image, offset, 8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
void TdSetInt16(unsigned char* image, std::size_t offset, int16_t value)
{
    SetLe(image, offset, 2, static_cast<uint16_t>(value));
}
void TdSetInt32(unsigned char* image, std::size_t offset, int32_t value)
{
    SetLe(image, offset, 4, static_cast<uint32_t>(value));
}
void TdSetUint32(unsigned char* image, std::size_t offset, uint32_t value)
{
    SetLe(image, offset, 4, value);
}
void TdSetFloat(unsigned char* image, std::size_t offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SetLe(image, offset, 4, bits);
}
void TdSetDouble(unsigned char* image, std::size_t offset, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    SetLe(image, offset, 8, bits);
}

static std::string FieldText(const unsigned char* image, std::size_t offset, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(image + offset);
    // A field filled to its last byte has no terminator; the size limit then ends the text.
    return std::string(text, strnlen(text, size));
}

std::string TdGetName(const unsigned char* image)
{
    return FieldText(image, kTdName, kTdNameSize);
}

std::string TdGetSiteCode(const unsigned char* image)
{
    return FieldText(image, kTdSiteCode, kTdSiteCodeSize);
}

TdRefusal TdSanitizeReceived(unsigned char* image)
{
    // This leaves at most 31 characters of name and 3 of site code. These edits come before the
    // checks, so a refused image has been changed too.
    image[kTdName + kTdNameSize - 1] = 0;
    image[kTdSiteCode + kTdSiteCodeSize - 1] = 0;
    TdSetInt16(image, kTdStatus, static_cast<int16_t>(TdGetInt16(image, kTdStatus) & ~1));

    // Doubles: step time, hinge angles, flight values, blend factors.
    for (std::size_t offset = kTdStepTime; offset < kTdBlend + 3 * 8; offset += 8) {
        // The loop relies on the 16 doubles standing without a gap from offset 0 to 127; a field
        // of another type placed among them would be misread as a double.
        double value = TdGetDouble(image, offset);
        // This test comes first because NaN compares false against both limits and would pass the
        // range checks.
        if (!std::isfinite(value)) return TdRefusal::NotFinite;
        if (offset >= kTdBlend) {
            // A blend factor weighs the old position against the new one.
            if (value < 0.0 || value > 1.0) return TdRefusal::OutOfRange;
        } else if (std::fabs(value) > kMaxMagnitude) {
            return TdRefusal::OutOfRange;
        }
    }
    // Floats: angular rates, accelerations, velocities, store and fuel weight.
    static const std::size_t kFloats[] = {
        kTdRates, kTdRates + 4, kTdRates + 8,
        kTdAcceleration, kTdAcceleration + 4, kTdAcceleration + 8,
        kTdVelocity, kTdVelocity + 4, kTdVelocity + 8,
        kTdStoreWeight, kTdFuelWeight,
    };
    for (std::size_t offset : kFloats) {
        float value = TdGetFloat(image, offset);
        if (!std::isfinite(value)) return TdRefusal::NotFinite;
        if (std::fabs(value) > kMaxMagnitude) return TdRefusal::OutOfRange;
    }
    return TdRefusal::None;
}

const char* TdRefusalText(TdRefusal refusal)
{
    switch (refusal) {
    case TdRefusal::None: return "accepted";
    case TdRefusal::NotFinite: return "a number that is not finite";
    case TdRefusal::OutOfRange: return "a number out of range";
    }
    // Reached only by a value outside the named enumerators.
    return "unknown";
}
