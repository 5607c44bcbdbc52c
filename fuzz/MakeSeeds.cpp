// fuzz_seeds <data folder> <seed folder>: writes the seeds the demo data holds only in another
// form, made by the program's own writers: the demo aircraft's archive, the demo airport's
// compiled tile, and the datagrams of two craft.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "scene/CraftUtility.h"
#include "scene/Ports.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/NetworkImage.h"
#include "world/TdPacket.h"

namespace fs = std::filesystem;

namespace {

// Existing seeds are overwritten, so the tool can run again on the same folder. A missing source
// throws, and nothing here catches it.
void Copy(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void Archive(const fs::path& data, const fs::path& seeds)
{
    // The text is loaded from a scratch copy because the archive is written beside it, which keeps
    // the data folder unchanged.
    const fs::path text = fuzzsupport::ScratchPath("demo_jet.txt");
    Copy(data / "craft" / "demo_jet.txt", text);
    CCraftUtility geometry;
    geometry.SetPath(text.string());
    if (geometry.Load(1)) Copy(text.string() + ".ser", seeds / "geometry_archive" / "demo_jet.ser");
}

void Tile(const fs::path& data, const fs::path& seeds)
{
    Copy(data / "ports" / "portscap.txt", fuzzsupport::ScratchPath("portscap.txt"));
    Copy(data / "ports" / "067_149.ports", fuzzsupport::ScratchPath("067_149.ports"));
    // The folder must be set and both sources copied before ports_compile() runs, since it works
    // from G.ports_dir.
    std::snprintf(G.ports_dir, sizeof G.ports_dir, "%s", fuzzsupport::ScratchFolder().c_str());
    ports_compile();
    ports_free_parse();
    // A compile that left no tile yields no seed; without this test Copy would throw.
    if (fs::exists(fuzzsupport::ScratchPath("067_149.p")))
        Copy(fuzzsupport::ScratchPath("067_149.p"), seeds / "airport_tile" / "067_149.p");
}

void Datagrams(const fs::path& seeds)
{
    std::string two;
    for (int i = 0; i < 2; ++i) {
        craft* rec = zephro_dbm_add(1);
        // The shift leaves 23 bits for the place within a tile, so both craft lie in tile 067_149,
        // the second 1000 units further along X.
        rec->Ipos_X = (67 << 23) + 1000 * i;
        rec->Ipos_Y = 149 << 23;
        rec->Ipos_Z = 50000;
        rec->ang[2] = 0x4000 * i;
        rec->vel[1] = 5000.0f;
        // Packing comes after the fields are set, because the image below is taken from rec->td.
        zephro_dbm_pack(rec);
        unsigned char image[kTdSize];
        TdImageToBytes(rec->td, image);
        td_packet packet;
        TdPacketFromImage(image, packet);
        // The explicit length keeps zero bytes, which would otherwise end the string early.
        two.append(reinterpret_cast<const char*>(packet.bytes), kTdSize);
    }
    fs::create_directories(seeds / "craft_datagram");
    // The seed "one" holds the first craft's datagram and "two" holds both end to end, which the
    // datagram target cuts apart again every kTdSize bytes.
    std::ofstream(seeds / "craft_datagram" / "one", std::ios::binary) << two.substr(0, kTdSize);
    std::ofstream(seeds / "craft_datagram" / "two", std::ios::binary) << two;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <data folder> <seed folder>\n");
        return 2;
    }
    testsupport::FreshWorld();
    Archive(argv[1], argv[2]);
    Tile(argv[1], argv[2]);
    Datagrams(argv[2]);
    return 0;
}
