/*
 * Checks the conversion between a datagram image and its packet form against stored golden bytes,
 * then the sanitizer that received images pass through, then the golden file itself. The entries
 * chain: "image" goes in, "packet" is the expected wire form, and "received" is what converting
 * back must give. The sanitizer test starts from that last entry and spoils one copy per case. The
 * tests keep no state between them; those that need the golden data load it afresh.
 */
#include "world/TdPacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace {

// td_golden.txt is the output of td_golden.py beside it, which builds the datagram from the
// layout table independently of this code.
std::map<std::string, std::vector<unsigned char>> LoadGolden()
{
    std::map<std::string, std::vector<unsigned char>> golden;
    // The path is built from the source directory, so the working directory does not matter. An
    // unreadable file yields an empty map, which the callers' size checks turn into a failure.
    std::ifstream in(std::string(TOVREK_SOURCE_DIR) + "/tests/world/td_golden.txt");
    std::string label, hex;
    while (in >> label >> hex) {
        std::vector<unsigned char> bytes;
        // Two digits make one byte, and a leftover odd digit is dropped: "7A7" gives only 0x7A.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        golden[label] = bytes;
    }
    return golden;
}

// Lists each differing offset with both values in decimal. It reads kTdSize bytes from both sides,
// so check the sizes first.
std::string Diff(const unsigned char* a, const unsigned char* b)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < kTdSize; ++i)
        if (a[i] != b[i]) out << " [" << i << "] " << int(a[i]) << "!=" << int(b[i]);
    return out.str();
}

}  // namespace

TEST(TdPacket, MatchesGoldenBytesBothWays)
{
    auto golden = LoadGolden();
    // operator[] adds an empty vector for a missing label, so these checks must stop the test
    // before kTdSize bytes are read through data().
    ASSERT_EQ(golden["image"].size(), kTdSize);
    ASSERT_EQ(golden["packet"].size(), kTdSize);
    ASSERT_EQ(golden["received"].size(), kTdSize);

    td_packet packet{};
    TdPacketFromImage(golden["image"].data(), packet);
    EXPECT_EQ(std::memcmp(packet.bytes, golden["packet"].data(), kTdSize), 0)
        << Diff(packet.bytes, golden["packet"].data());

    // The target word is not zero in this image and lands on bytes 60..63.
    EXPECT_EQ(packet.bytes[60], 0x7A);
    EXPECT_EQ(packet.bytes[63], 0x7D);
    // Name "ABCD..." reads in order at 4..7; X position 0x01020304 at 100..103.
    EXPECT_EQ(std::memcmp(packet.bytes + 4, "ABCD", 4), 0);
    EXPECT_EQ(std::memcmp(packet.bytes + 100, "\x01\x02\x03\x04", 4), 0);

    // Left uninitialised: the comparison over kTdSize bytes passes only if the conversion writes
    // them all.
    unsigned char image[kTdSize];
    TdImageFromPacket(packet, image);
    EXPECT_EQ(std::memcmp(image, golden["received"].data(), kTdSize), 0)
        << Diff(image, golden["received"].data());
    // The version word holds the name's first four characters backwards, as every peer sees it.
    EXPECT_EQ(std::memcmp(image + kTdVersion, "DCBA", 4), 0);
    EXPECT_EQ(TdGetName(image), "ABCDEFG");
    EXPECT_EQ(TdGetSiteCode(image), "KXY");
    // Offsets are in bytes: +8 is the third int32 or float but the second double, and +4 is the
    // third int16.
    EXPECT_EQ(TdGetInt32(image, kTdPosition + 8), 0x01020304);
    EXPECT_EQ(TdGetDouble(image, kTdBlend + 8), 0.5);
    EXPECT_EQ(TdGetFloat(image, kTdVelocity + 8), 300.0f);
    EXPECT_EQ(TdGetInt16(image, kTdCentreOffsets + 4), -4000);
}

TEST(TdPacket, SanitizeCutsStringsClearsLocalBitAndRefusesBadNumbers)
{
    auto golden = LoadGolden();
    ASSERT_EQ(golden["received"].size(), kTdSize);
    const std::vector<unsigned char> good = golden["received"];

    {
        // The sanitizer edits its argument in place, so it works on a copy.
        std::vector<unsigned char> image = good;
        std::memset(image.data() + kTdName, 'N', kTdNameSize);        // unterminated name
        std::memset(image.data() + kTdSiteCode, 'S', kTdSiteCodeSize);  // unterminated site code
        TdSetInt16(image.data(), kTdStatus, 0x15);                      // claims to be local
        // These faults are repaired, not refused: the strings are cut to 31 and 3 characters, and
        // status 0x15 loses only bit 0 to become 0x14.
        EXPECT_EQ(TdSanitizeReceived(image.data()), TdRefusal::None);
        EXPECT_EQ(TdGetName(image.data()), std::string(31, 'N'));
        EXPECT_EQ(TdGetSiteCode(image.data()), "SSS");
        EXPECT_EQ(TdGetInt16(image.data(), kTdStatus), 0x14);
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::size_t offset;
        bool isDouble;
        double value;
        TdRefusal expected;
    };
    // The blend rows bracket the upper limit: 1.0 passes, 1.5 does not. 3e38 still fits a float,
    // so it must be refused for its range and not as infinite. A negative store weight is
    // accepted.
    const Case cases[] = {
        {kTdStepTime, true, nan, TdRefusal::NotFinite},
        {kTdHingeAngles + 56, true, inf, TdRefusal::NotFinite},
        {kTdSpeed, true, -inf, TdRefusal::NotFinite},
        {kTdLoadFactor, true, 1e300, TdRefusal::OutOfRange},
        {kTdBlend, true, 1.5, TdRefusal::OutOfRange},
        {kTdBlend + 16, true, -0.1, TdRefusal::OutOfRange},
        {kTdBlend + 16, true, 1.0, TdRefusal::None},
        {kTdRates, false, nan, TdRefusal::NotFinite},
        {kTdVelocity + 8, false, inf, TdRefusal::NotFinite},
        {kTdAcceleration, false, 3e38, TdRefusal::OutOfRange},
        {kTdFuelWeight, false, nan, TdRefusal::NotFinite},
        {kTdStoreWeight, false, -5.0, TdRefusal::None},
    };
    for (const auto& c : cases) {
        // A fresh copy keeps one case's bad value from deciding the next.
        std::vector<unsigned char> image = good;
        if (c.isDouble)
            TdSetDouble(image.data(), c.offset, c.value);
        else
            TdSetFloat(image.data(), c.offset, static_cast<float>(c.value));
        EXPECT_EQ(TdSanitizeReceived(image.data()), c.expected) << "offset " << c.offset << " value " << c.value;
    }
}

TEST(TdPacket, GoldenFixtureIsTheScriptsOutput)
{
    const std::string dir = std::string(TOVREK_SOURCE_DIR) + "/tests/world/";
    FILE* pipe = popen(("python3 '" + dir + "td_golden.py'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Output is read to its end before pclose, so the script cannot block on a full pipe.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose gives a wait status, not an exit code. The shell exits with 127 when it cannot find
    // the command, which gets its own message.
    const int status = pclose(pipe);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 127) << "python3 is not installed";
    ASSERT_EQ(status, 0) << output;
    std::ifstream in(dir + "td_golden.txt");
    std::stringstream fixture;
    fixture << in.rdbuf();
    EXPECT_EQ(output, fixture.str());
}
