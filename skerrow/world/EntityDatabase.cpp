/*
 * Keeps the craft records: allocates them in blocks, moves them between a free list and the active
 * list in G, and indexes them by host and craft id. Local craft enter through zephro_dbm_add(1);
 * images from other stations enter through zephro_dbm_receive, which finds or creates the record,
 * unpacks it and sets up a new one. zephro_dbm_update advances the clock and deletes craft that
 * ended or fell silent. Stations, trails and cameras are reached through g_hooks, whose defaults
 * do next to nothing. Deleted records are reused by later adds, so pointers to them must be
 * dropped at deletion.
 */
#include "world/EntityDatabase.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/MessageReporter.h"
#include "platform/WorldUnits.h"
#include "world/ErrorCatalogue.h"
#include "world/GlobalState.h"
#include "world/Trigonometry.h"

namespace {

float NoRadius(const craft_type_rec*) { return 0.0f; }
void NoCraft(craft*) {}
// Unlike most defaults this one does some work: with all counts 0 and no selection,
// zephro_dbm_launch_from returns before it looks at a store.
void NoStations(craft* rec, craft_type_rec**, int32_t*)
{
    for (int32_t& count : rec->station_count) count = 0;
    rec->station = -1;
}
void NoCraftTypes(craft*, craft_type_rec**) {}
void NoLaunchModel(craft*, craft*, int, int) {}
void NoAction() {}
void NoOverlays(int, int, int, int) {}
void NoPageIn(int32_t, int32_t) {}

EntityHooks DefaultHooks()
{
    EntityHooks h{};
    h.geometry_radius = NoRadius;
    h.thrust_init = NoCraft;
    h.stations_init = NoStations;
    h.gear_init = NoCraft;
    h.station_launched = NoCraftTypes;
    h.station_launched_from = NoCraftTypes;
    h.launch_model = NoLaunchModel;
    h.explosion_start = NoCraft;
    h.path_start = NoCraft;
    h.ribbons_start = NoCraft;
    h.path_reset_all = NoAction;
    h.ribbons_reset_all = NoAction;
    h.path_sampling_on = NoAction;
    h.ribbons_sampling_on = NoAction;
    h.axes_overlays = NoOverlays;
    h.terrain_page_in = NoPageIn;
    h.chase_place = NoCraft;
    h.chase_select = NoAction;
    h.orbit_select = NoAction;
    h.tower_select = NoAction;
    h.record_released = NoCraft;
    h.zero_alloc = std::calloc;
    return h;
}

EntityHooks g_hooks = DefaultHooks();

// Blocks stay listed here so they remain reachable even after the lists are emptied; the list
// itself is never destroyed, like the records.
std::vector<craft*>& Blocks()
{
    static auto* blocks = new std::vector<craft*>;
    return *blocks;
}

// Every record on the active list that has its ids, by (hostid, craftid): local records from
// their add, remote ones from their first image. The count of remote records is the one the
// limit of received craft applies to.
class CraftIndex {
public:
    static uint64_t Key(int32_t hostid, int32_t craftid)
    {
        // Both halves go through uint32_t because a negative craftid would otherwise sign-extend
        // over the hostid: host 2 and craft -1 give 0x00000002FFFFFFFF.
        return (static_cast<uint64_t>(static_cast<uint32_t>(hostid)) << 32) | static_cast<uint32_t>(craftid);
    }

    // The record with these ids, or null. A record whose ids were changed since it was indexed
    // (outside this module) makes the index rebuild itself from the active list.
    craft* Find(int32_t hostid, int32_t craftid)
    {
        auto it = m_records.find(Key(hostid, craftid));
        if (it == m_records.end()) return nullptr;
        craft* rec = it->second;
        if (rec->td.hostid == hostid && rec->td.craftid == craftid) return rec;
        Rebuild();
        it = m_records.find(Key(hostid, craftid));
        return it == m_records.end() ? nullptr : it->second;
    }

    void Add(craft* rec)
    {
        // emplace leaves an existing entry alone, so the remote count grows only when the record
        // really went in. The ids and the local bit must be set before this call, as they decide
        // the key and the count.
        if (m_records.emplace(Key(rec->td.hostid, rec->td.craftid), rec).second && !(rec->status & kStatusLocal))
            ++m_remote;
    }

    void Remove(craft* rec)
    {
        auto it = m_records.find(Key(rec->td.hostid, rec->td.craftid));
        // Two records can carry the same ids while only the first is indexed. Without the pointer
        // test, deleting the second would drop the entry of the first and lower the count wrongly.
        if (it == m_records.end() || it->second != rec) return;
        m_records.erase(it);
        if (!(rec->status & kStatusLocal)) --m_remote;
    }

    int RemoteCount() const { return m_remote; }

    void Clear()
    {
        m_records.clear();
        m_remote = 0;
    }

private:
    void Rebuild()
    {
        Clear();
        // A remote record without an image still has ids of zero and would be indexed under a key
        // that belongs to no craft, so merged keeps it out.
        for (craft* c = G.craft_list; c; c = c->next)
            if ((c->status & kStatusLocal) || c->merged) Add(c);
    }

    std::unordered_map<uint64_t, craft*> m_records;
    int m_remote = 0;
};

CraftIndex& Index()
{
    static auto* index = new CraftIndex;
    return *index;
}

bool g_versionWarned = false;
int g_lastDumpBit = 0;

// Images of new craft refused at the limit of received craft. An episode begins with the first
// refusal and ends at an upkeep that finds no refusal since the previous one and the craft of
// other stations fallen to three quarters of the limit (while a flood goes on, each expired craft's
// place is taken again at once); each is logged once as it begins and once, with what it refused,
// as it ends.
struct RemoteLimitEpisode {
    bool on = false;
    bool refusedSinceUpkeep = false;
    uint64_t refused = 0;   // images refused in this episode
    uint64_t total = 0;     // images refused since the database was set up
};
RemoteLimitEpisode g_remoteLimit;

void RefuseNewRemoteCraft()
{
    ++g_remoteLimit.total;
    ++g_remoteLimit.refused;
    g_remoteLimit.refusedSinceUpkeep = true;
    if (g_remoteLimit.on) return;
    g_remoteLimit.on = true;
    CMessageReporter reporter;
    reporter.Report(7, 3, 0, "Too many craft from other stations: images of further craft are ignored",
                    " (limit " + std::to_string(G.remote_craft_limit) + " craft)");
}

void EndRemoteLimitEpisode(int remoteCount)
{
    const bool refused = g_remoteLimit.refusedSinceUpkeep;
    g_remoteLimit.refusedSinceUpkeep = false;
    // The quarter is an integer division: a limit of 100 ends the episode at 75 craft or fewer, a
    // limit of 10 at 8. The flag is cleared at each upkeep, even outside an episode.
    if (!g_remoteLimit.on || refused || remoteCount > G.remote_craft_limit - G.remote_craft_limit / 4) return;
    g_remoteLimit.on = false;
    LogLine("Craft from other stations are taken again: " + std::to_string(g_remoteLimit.refused) +
            " images of further craft were ignored while " + std::to_string(G.remote_craft_limit) +
            " were kept");
    g_remoteLimit.refused = 0;
}

void Trace(const char* text)
{
    if (!G.dbm_trace) return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Local craft get consecutive craft ids from a per-run base.
int32_t NextCraftId()
{
    // The low 16 bits of the process id fill the upper half, so runs that differ in them start
    // apart: process 1234 begins at 1234 * 65536 + 1 = 80871425. Counting is unsigned, so it wraps
    // without overflow.
    static uint32_t counter = (static_cast<uint32_t>(getpid()) & 0xffffu) << 16;
    counter += 1;
    return static_cast<int32_t>(counter);
}

bool GrowFreeList()
{
    void* block = g_hooks.zero_alloc(kCraftBlock, sizeof(craft));
    if (!block) {
        // An allocator hook may leave errno at 0, so ENOMEM is used then. The return below matters
        // if zephro_misc_fatal comes back: zephro_dbm_add then hands null to its caller.
        const int error = errno ? errno : ENOMEM;
        LogLine((std::string("Tovrek: ") + std::strerror(error)).c_str());
        zephro_misc_fatal(30, "Tovrek", nullptr, nullptr);
        return false;
    }
    craft* records = static_cast<craft*>(block);
    Blocks().push_back(records);
    G.craft_allocated += kCraftBlock;
    for (int i = 0; i < kCraftBlock; ++i) records[i].next = i + 1 < kCraftBlock ? &records[i + 1] : nullptr;
    records[kCraftBlock - 1].next = G.free_list;
    G.free_list = records;
    return true;
}

// A record handed out again starts clean; only its list link carries over (its trail storage was
// given back when it was released).
void ClearForReuse(craft* rec)
{
    craft* next = rec->next;
    std::memset(static_cast<void*>(rec), 0, sizeof(craft));
    rec->next = next;
}

// Drops every reference G holds to a record that is leaving the active list.
void ForgetRecord(craft* rec)
{
    if (G.own_craft == rec) G.own_craft = nullptr;
    if (G.view_craft == rec) G.view_craft = nullptr;
    if (G.target_craft == rec) {
        G.target_craft = nullptr;
        G.target_lock = 0;
    }
    g_hooks.record_released(rec);
}

int32_t Elapsed(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// Copies at most max characters of a text that may lack its terminator, and terminates it.
void CopyBounded(char* out, size_t outSize, const char* in, size_t inSize)
{
    size_t n = strnlen(in, inSize);
    if (n > outSize - 1) n = outSize - 1;
    std::memcpy(out, in, n);
    // Zeroing the whole rest, not just one terminator, keeps old bytes out of the texts of an
    // image. outSize must be at least 1, or outSize - 1 wraps.
    std::memset(out + n, 0, outSize - n);
}

craft_type_rec* CraftTypeAt(int index)
{
    if (!G.craft_types || index < 0 || index >= G.n_craft_types) return nullptr;
    return G.craft_types[index];
}

bool OnActiveList(const craft* rec)
{
    for (const craft* c = G.craft_list; c; c = c->next)
        if (c == rec) return true;
    return false;
}

}  // namespace

EntityHooks& EntityDatabaseHooks() { return g_hooks; }

void zephro_dbm_forget_records() { Index().Clear(); }

void zephro_dbm_reset_hooks() { g_hooks = DefaultHooks(); }

void zephro_dbm_init()
{
    // The lists are emptied without freeing: earlier records stay allocated in Blocks(), but they
    // no longer count in craft_allocated and are not handed out again.
    G.craft_allocated = 0;
    G.own_craft = nullptr;
    G.view_craft = nullptr;
    G.free_list = nullptr;
    G.craft_list = nullptr;
    Index().Clear();
    G.dbm_trace = std::getenv("TOVREK_DEBUG_DBM") ? 1 : 0;
    g_remoteLimit = RemoteLimitEpisode{};
    g_lastDumpBit = 0;
    Trace("zephro_dbm_init()\n\n");
}

int32_t zephro_random_hostid()
{
    // Drawn once per run and then fixed, since a receiver finds craft by host and craft id; a
    // changed value would make known craft look like new ones.
    static const int32_t station = [] {
        std::random_device source;
        return static_cast<int32_t>(source());
    }();
    return station;
}

// Takes a record off the free list and puts it at the head of the active list, so walks already
// past the head do not meet it. Only local == 1 fills in ids and indexes the record; otherwise the
// caller must do both, as zephro_dbm_receive does after copying the image. Returns null when no
// memory is left.
craft* zephro_dbm_add(int local)
{
    if (G.mode == 1) G.craft_menu_dirty = 1;
    if (!G.free_list && !GrowFreeList()) return nullptr;

    craft* rec = G.free_list;
    G.free_list = rec->next;
    ClearForReuse(rec);
    rec->next = G.craft_list;
    G.craft_list = rec;

    rec->entity_number = G.next_entity_number;
    G.next_entity_number += 1;

    rec->collision_elapsed = 0;
    rec->collision_interval = 100;
    rec->collision_interval_s = 0.1f;

    rec->show_starboard_ribbon = rec->show_port_ribbon = rec->show_path = rec->show_shadow = 1;
    rec->want_ribbons = rec->want_path = rec->want_shadow = 1;
    for (double& s : rec->scale) s = 1.0 * G.object_scale;
    for (uint32_t& c : rec->colors) c = 0xff000000u;
    rec->caption = nullptr;

    if (local == 1) {
        td_image& td = rec->td;
        td.version = kImageVersion;
        td.hostid = zephro_random_hostid();
        char handle[33];
        CopyBounded(handle, sizeof handle, G.network_handle, sizeof G.network_handle);
        // In modes 4 and 5 each local craft appears as a station of its own: entity 7 gets the
        // handle followed by _7, and a hostid 7 higher.
        if (G.mode == 4 || G.mode == 5) {
            char name[48];
            std::snprintf(name, sizeof name, "%s_%d", handle, rec->entity_number);
            CopyBounded(td.name, sizeof td.name, name, sizeof name);
            td.hostid = static_cast<int32_t>(static_cast<uint32_t>(td.hostid) +
                                             static_cast<uint32_t>(rec->entity_number));
        } else {
            CopyBounded(td.name, sizeof td.name, handle, sizeof handle);
        }
        CopyBounded(td.site, sizeof td.site, G.home_port, 3);
        td.craftid = NextCraftId();
        td.checksum = G.craftcap_checksum;
        rec->created_at = G.sim_clock;
        rec->last_heard = G.sim_clock;
        // Set before indexing, because Add counts a record without the local bit as remote.
        rec->status = 0x15;
        Index().Add(rec);
    }
    Trace("zephro_dbm_add()\n\n");
    return rec;
}

void zephro_dbm_delete(craft* rec)
{
    // Deleting a record twice would link it into the free list twice and later hand it to two
    // craft, so one that is not active is ignored.
    if (!rec || !OnActiveList(rec)) return;
    // Moves the view to the own craft while the record is still linked. If the record is itself
    // the own craft, the view stays on it and ForgetRecord clears both pointers below.
    if (rec == G.view_craft) zephro_view_select(1, 9999);
    if (G.mode == 1) G.craft_menu_dirty = 1;

    const bool head = G.craft_list == rec;
    if (head) {
        G.craft_list = rec->next;
    } else {
        for (craft* c = G.craft_list; c; c = c->next) {
            if (c->next == rec) {
                c->next = rec->next;
                break;
            }
        }
    }
    rec->next = G.free_list;
    G.free_list = rec;
    Index().Remove(rec);
    ForgetRecord(rec);
    // The trails go with the record: a craft that left the world draws none.
    std::free(rec->trails);
    rec->trails = nullptr;
    rec->trails_pending = 0;
    if (!head) Trace("zephro_dbm_delete()\n\n");
}

void zephro_dbm_delete_local()
{
    for (craft* c = G.craft_list; c;) {
        craft* next = c->next;
        if (c->status & kStatusLocal) zephro_dbm_delete(c);
        c = next;
    }
    Trace("zephro_dbm_delete_local()\n\n");
    G.next_entity_number = 0;
}

// Fills the image from the record. Vectors are reversed, so pos[0] is Ipos_Z and pos[2] is Ipos_X;
// reading the three positions as an array requires them to be adjacent in craft. The local bit is
// dropped because it holds only at the station that owns the craft. Ids and names come from
// zephro_dbm_add and are left alone.
void zephro_dbm_pack(craft* rec)
{
    td_image& td = rec->td;
    td.status = static_cast<int16_t>(rec->status & ~kStatusLocal);
    td.craft_type = rec->craft_type;
    td.system_bits = rec->system_bits;
    td.thrust = rec->thrust;
    td.surface = rec->surface;
    td.ground_height = rec->ground_height;
    td.state_byte1 = rec->state_pair[0];
    td.state_byte2 = rec->state_pair[1];
    td.fuel_weight = rec->fuel_weight;
    td.store_weight = rec->store_weight;
    for (int i = 0; i < 3; ++i) {
        td.center_offset[i] = rec->center_offset[2 - i];
        td.pos[i] = (&rec->Ipos_X)[2 - i];
        td.vel[i] = rec->vel[2 - i];
        td.acc[i] = rec->acc[2 - i];
        td.ang[i] = rec->ang[2 - i];
        td.ang_rate[i] = rec->ang_rate[2 - i];
    }
    td.head_azimuth = G.head_azimuth;
    td.head_elevation = G.head_elevation;
}

void zephro_dbm_unpack(craft* rec)
{
    const td_image& td = rec->td;
    rec->unpacked = 1;
    // Path-on is kept from the record, so an image without that bit cannot switch off a path
    // already running here.
    rec->status = static_cast<int16_t>((rec->status & kStatusPathOn) | td.status);
    // The index comes from outside and is used on the type table, so a value beyond the table
    // falls back to entry 0.
    rec->craft_type = (td.craft_type >= 0 && td.craft_type < G.n_craft_types) ? td.craft_type : 0;
    rec->system_bits = td.system_bits;
    rec->thrust = td.thrust;
    rec->surface = td.surface;
    rec->ground_height = td.ground_height;
    rec->state_pair[0] = td.state_byte1;
    rec->state_pair[1] = td.state_byte2;
    rec->fuel_weight = td.fuel_weight;
    rec->store_weight = td.store_weight;
    for (int i = 0; i < 3; ++i) rec->center_offset[i] = td.center_offset[2 - i];
}

uint64_t zephro_dbm_refused_remote_images() { return g_remoteLimit.total; }

namespace {

// Every station of this program sends the version word where the datagram then carries the name:
// a receiver finds the name's first four characters, last first, in it. Only an image with
// neither that nor the version 1.0.0 itself comes from an incompatible station.
bool IsImageOfThisProgram(const td_image& image)
{
    // A name starting with ABCD gives 0x41424344, the first letter in the highest byte.
    uint32_t named = 0;
    for (int i = 0; i < 4; ++i) named = (named << 8) | static_cast<uint8_t>(image.name[i]);
    return image.version == kImageVersion || static_cast<uint32_t>(image.version) == named;
}

void WarnOfForeignVersion(const td_image& image)
{
    if (g_versionWarned || IsImageOfThisProgram(image)) return;
    g_versionWarned = true;
    char name[32];
    CopyBounded(name, sizeof name, image.name, sizeof image.name);
    const uint32_t v = static_cast<uint32_t>(image.version);
    char theirs[80];
    std::snprintf(theirs, sizeof theirs, "%s: %d.%d.%d", name, static_cast<int>((v >> 16) & 0xff),
                  static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff));
    zephro_misc(19, "Tovrek", "1.0.0", theirs);
}

}  // namespace

void zephro_dbm_receive(const td_image* image, CEntityCaption* caption)
{
    if (!image) return;
    craft* rec = Index().Find(image->hostid, image->craftid);
    if (rec && (rec->status & kStatusLocal)) return;  // our own craft coming back
    WarnOfForeignVersion(*image);

    bool created = false;
    if (!rec) {
        // The limit is tested only for unknown ids, so craft already kept go on being updated
        // while new ones are refused.
        if (Index().RemoteCount() >= G.remote_craft_limit) {
            RefuseNewRemoteCraft();
            return;
        }
        rec = zephro_dbm_add(0);
        if (!rec) return;
        created = true;
    }

    std::memcpy(&rec->td, image, sizeof(td_image));
    // A peer's image is outside input: it cannot claim to be ours, and its texts stay in bounds.
    rec->td.status = static_cast<int16_t>(rec->td.status & ~kStatusLocal);
    rec->td.name[sizeof rec->td.name - 1] = 0;
    rec->td.site[sizeof rec->td.site - 1] = 0;
    rec->merged = 1;
    // Waits until the image is copied, since the key comes from td. The status of the new record
    // is still zero at this point, so it counts as remote.
    if (created) Index().Add(rec);
    rec->last_heard = G.sim_clock;
    rec->caption = caption;
    if (created) rec->image_age = 0.0;
    zephro_dbm_unpack(rec);
    if (created) zephro_craft_setup(rec);

    if (rec->status != rec->sent_status) {
        // Only bits that have risen since the last image start something, so an explosion that
        // later images still show is not started again.
        const int rose = rec->status & ~rec->sent_status;
        if (rose & kStatusExploding) g_hooks.explosion_start(rec);
        if (rose & kStatusPathOn) g_hooks.path_start(rec);
        rec->sent_status = rec->status;
    }
}

// Prepares a record for its craft type. geom has to be in place before the station hook, since a
// loader such as zephro_stations_init takes the counts from it, and system_bits is zeroed before
// the gear hook, so that a routine such as zephro_gear_init adds its parts to an empty word.
void zephro_craft_setup(craft* rec)
{
    g_hooks.thrust_init(rec);
    rec->setup_word = 0;
    rec->damage = 0;
    rec->system_bits = 0;

    rec->geom = CraftTypeAt(rec->craft_type);
    if (rec->geom) {
        for (int i = 0; i < 3; ++i)
            rec->center_offset[i] = static_cast<int16_t>(
                platform::WrapToInt32(std::round(rec->geom->centre[i] * 26.91521512)));
        // Without a geometry the radius stays as it was, 0 on a new record, and RoundTarget passes
        // such a craft over.
        rec->radius = g_hooks.geometry_radius(rec->geom);
    }

    g_hooks.stations_init(rec, G.craft_types, &G.mode);
    g_hooks.gear_init(rec);

    const td_image& td = rec->td;
    for (int i = 0; i < 3; ++i) {
        rec->ang[i] = td.ang[2 - i];
        rec->ang_rate[i] = td.ang_rate[2 - i];
        rec->vel[i] = td.vel[2 - i];
        rec->acc[i] = td.acc[2 - i];
    }
    zephro_rotation_matrix(rec->ang[0], rec->ang[1], rec->ang[2], rec->axes);
    rec->Ipos_X = td.pos[2];
    rec->Ipos_Y = td.pos[1];
    rec->Ipos_Z = td.pos[0];

    // The mask takes out the bits 0x1c0, so if the first image already has one of them set,
    // zephro_dbm_receive sees it as risen.
    rec->sent_status = static_cast<int16_t>(rec->status & 0xfe3f);
    if (rec->want_ribbons) g_hooks.ribbons_start(rec);
    if (rec->want_path) g_hooks.path_start(rec);
}

// Recomputes the weight from nothing, so it can run after any change and as often as needed. With
// a base of 16483 and only bits 0x2 and 0x400 present, the airframe counts 0.30 * 16483 = 4944.9,
// to which fuel and stores are added.
void zephro_weight_update(craft* rec)
{
    static const struct {
        uint32_t bit;
        float share;
    } shares[] = {{0x2, 0.15f}, {0x4, 0.1f},    {0x8, 0.1f},    {0x400, 0.15f},
                  {0x800, 0.05f}, {0x1000, 0.05f}, {0x2000, 0.05f}};
    float share = 0.0f;
    for (const auto& s : shares)
        if (rec->system_bits & s.bit) share += s.share;
    if (share > 1.0f) share = 1.0f;
    const float base = rec->geom ? rec->geom->weight : 0.0f;
    float weight = share * base + rec->fuel_weight;
    if (rec->geom) {
        for (int i = 0; i < 10; ++i) {
            if (rec->station_count[i] <= 0) continue;
            const craft_type_rec* store = CraftTypeAt(rec->geom->stations[i].store_type);
            if (!store) continue;
            weight += rec->station_count[i] * (store->weight + store->wh);
        }
    }
    rec->weight = weight;
}

void zephro_dbm_update()
{
    // run_state 7 holds the clock. With networking and an expiration_time of 6000, each upkeep
    // adds 200, so by this step alone a silent craft goes at the 31st upkeep, when 6200 exceeds
    // 6000. Without networking the step is 12000 and one silent upkeep is enough.
    if (G.run_state != 7)
        G.sim_clock += G.networking == 1 ? G.expiration_time / 30 : G.expiration_time * 2;

    bool remoteDeleted = false;
    for (craft* c = G.craft_list; c;) {
        craft* next = c->next;
        if (c->status & kStatusLocal) {
            if (!(c->status & kStatusInWorld)) {
                if (c == G.own_craft) G.own_craft_done = 1;
                if (c == G.view_craft) {
                    craft* own = G.own_craft;
                    G.view_craft = own;
                    if (own && (own->status & kStatusExploding)) {
                        G.eye.external = 1;
                        g_hooks.chase_place(own);
                    } else {
                        G.eye.external = 0;
                    }
                }
                zephro_dbm_delete(c);
            }
        } else if (Elapsed(G.sim_clock, c->last_heard) > G.expiration_time) {
            zephro_dbm_delete(c);
            remoteDeleted = true;
        }
        c = next;
    }
    // After this jump back, Elapsed is negative for craft heard earlier, so they do not expire by
    // it. zephro_ground_service and zephro_rounds_move test for negative spans as well.
    if (remoteDeleted && G.run_state != 7) G.sim_clock = 0;
    EndRemoteLimitEpisode(Index().RemoteCount());
    if (G.dbm_trace) zephro_dbm_dump();
}

void zephro_dbm_count_sims()
{
    int n = 0;
    // Reads the status in the image, not the record's own, so a local craft can count only once
    // zephro_dbm_pack has filled its image.
    for (const craft* c = G.craft_list; c; c = c->next)
        if ((c->td.status & kStatusFromStation) && craft_kind(c->td.status) == 0) ++n;
    G.network_sims = n;
}

void zephro_dbm_dump()
{
    const int bit = G.sim_clock & 0x800;
    // The bit flips every 2048 units of the clock, so the lists are printed at most once in each
    // such span and not at each upkeep.
    if (bit == g_lastDumpBit) return;
    g_lastDumpBit = bit;
    std::string out;
    char line[160];
    for (const craft* c = G.craft_list; c; c = c->next) {
        std::snprintf(line, sizeof line, "craft:  %lld %lld\n",
                      static_cast<long long>(reinterpret_cast<intptr_t>(c)),
                      static_cast<long long>(reinterpret_cast<intptr_t>(c->next)));
        out += line;
        std::snprintf(line, sizeof line, "        hostid=0x%08x craftid=%d\n",
                      static_cast<unsigned>(c->td.hostid), c->td.craftid);
        out += line;
        std::snprintf(line, sizeof line, "        status=0x%04x     craft_type=%d\n",
                      static_cast<unsigned>(static_cast<uint16_t>(c->status)), c->craft_type);
        out += line;
        std::snprintf(line, sizeof line, "        Ipos_X=%d  Ipos_Y=%d   (td)\n", c->td.pos[2], c->td.pos[1]);
        out += line;
        std::snprintf(line, sizeof line, "        Ipos_X=%d  Ipos_Y=%d\n", c->Ipos_X, c->Ipos_Y);
        out += line;
    }
    for (const craft* c = G.free_list; c; c = c->next) {
        std::snprintf(line, sizeof line, "free_l:   %lld %lld\n",
                      static_cast<long long>(reinterpret_cast<intptr_t>(c)),
                      static_cast<long long>(reinterpret_cast<intptr_t>(c->next)));
        out += line;
    }
    out += "\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

void zephro_dbm_launch_from(craft* rec)
{
    if (!rec || !rec->geom) return;
    const int s = rec->station;
    if (s < 0 || s > 9 || rec->station_count[s] < 1) return;
    const craft_station_rec& station = rec->geom->stations[s];
    // A gun station launches no store: the own craft's gun fires a burst at the next frame.
    if (station.store_type == -1) {
        if (rec == G.own_craft) G.trigger = 1;
        return;
    }
    const craft_type_rec* store = CraftTypeAt(station.store_type);
    if (!store) return;

    const int category = store->kind;
    const int salvo = station.salvo;
    // Each store of a salvo becomes a craft record of its own. Kinds 3 and 4 are given their place
    // in the salvo; the others get 0 and a sound each. If records run out the loop stops, but the
    // launch is still booked below.
    for (int i = 0; i < salvo; ++i) {
        craft* launched = zephro_dbm_add(1);
        if (!launched) break;
        if (category == 3 || category == 4) {
            g_hooks.launch_model(rec, launched, category, i);
        } else {
            g_hooks.launch_model(rec, launched, category, 0);
            zephro_sound("launch");
        }
    }
    if (rec == G.own_craft) g_hooks.station_launched(rec, G.craft_types);
    else g_hooks.station_launched_from(rec, G.craft_types);
    Trace("zephro_dbm_launch()\n\n");
}

void zephro_dbm_launch() { zephro_dbm_launch_from(G.own_craft); }

void zephro_view_select(int own, int choice)
{
    if (!G.view_craft) return;
    if (own == 1) {
        if (!G.own_craft) G.own_craft = G.craft_list;
        if (!G.own_craft) return;
        craft* c = G.own_craft;
        G.view_craft = c;
        if (!(c->status & kStatusAlive) || (c->status & kStatusEjected)) {
            G.eye.external = 1;
            g_hooks.chase_place(c);
        } else {
            G.eye.external = 0;
        }
        return;
    }

    craft* current = G.view_craft;
    craft* chosen = current;
    // Walks on from the current record, wrapping at the end; bounded so a record that is not on
    // the active list can never make it loop.
    auto nextCycling = [](craft* c) { return (c && c->next) ? c->next : G.craft_list; };
    const int bound = G.craft_allocated + 1;

    if (G.mode == 1) {
        if (choice == 0) {
            chosen = G.craft_list;
        } else {
            int length = 0;
            for (craft* c = G.craft_list; c; c = c->next) ++length;
            if (length > 0) {
                // A position past the end of the list starts the search from its head.
                const int start = choice > 0 && choice < length ? choice : 0;
                craft* c = G.craft_list;
                for (int i = 0; i < start; ++i) c = c->next;
                // Tries each record once from the start position, wrapping at the end. If none is
                // alive, the view stays where it was.
                for (int i = 0; i < length; ++i, c = nextCycling(c)) {
                    if (c->status & kStatusAlive) {
                        chosen = c;
                        break;
                    }
                }
            }
        }
    } else if (choice == 9999) {
        // From an outside view, 9999 just goes back inside the current craft. From inside it moves
        // to the next living local craft, or stays if there is none.
        if (!G.eye.external) {
            craft* c = nextCycling(current);
            for (int i = 0; i < bound && c && c != current; ++i, c = nextCycling(c)) {
                if ((c->status & kStatusLocal) && (c->status & kStatusAlive)) {
                    chosen = c;
                    break;
                }
            }
        }
        G.eye.external = 0;
    } else {
        craft* c = nextCycling(current);
        for (int i = 0; i < bound && c && c != current; ++i, c = nextCycling(c)) {
            // The current craft is not compared, but a number that matches nothing leaves chosen
            // on it, so asking for its number works too.
            if (c->entity_number == choice) {
                chosen = c;
                break;
            }
        }
    }
    if (!chosen) return;

    if (craft_kind(chosen->status) == 0x8000 ||
        (chosen == G.own_craft && (chosen->status & kStatusEjected))) {
        G.eye.external = 1;
        g_hooks.chase_place(chosen);
    }
    if (chosen == current && !(chosen->status & kStatusAlive)) G.eye.external = 1;

    g_hooks.terrain_page_in(chosen->Ipos_X, chosen->Ipos_Y);
    G.view_craft = chosen;
}

void zephro_apply_display_options()
{
    if (G.flight_path_flag) {
        g_hooks.path_reset_all();
        g_hooks.path_sampling_on();
    }
    if (G.ribbons_flag) {
        g_hooks.ribbons_reset_all();
        g_hooks.ribbons_sampling_on();
    }
    g_hooks.axes_overlays(G.body_axes, G.stability_axes, G.earth_axes, G.velocity_vector);
    if (G.hud_flag) G.hud_mode = 2;
    zephro_set_camera(G.camera_type);
}

void zephro_set_camera(int camera_type)
{
    switch (camera_type) {
    case 1: g_hooks.chase_select(); break;
    case 2:
    case 3: g_hooks.orbit_select(); break;
    case 4: g_hooks.tower_select(); break;
    default: zephro_view_select(1, 9999); break;
    }
}

void* zephro_calloc(size_t size) { return g_hooks.zero_alloc(1, size); }

// Makes a larger zeroed array, copies the old elements and frees the old one. On failure it
// returns null and the old array stays valid and with the caller, so the result must be checked
// before it replaces the only pointer to it.
void* zephro_array_grow(void* old_array, size_t old_count, size_t added_count, size_t element_size)
{
    if (element_size == 0 || added_count > SIZE_MAX / element_size - old_count) return nullptr;
    void* grown = g_hooks.zero_alloc(old_count + added_count, element_size);
    if (!grown) return nullptr;
    if (old_array && old_count) std::memcpy(grown, old_array, old_count * element_size);
    std::free(old_array);
    return grown;
}

void zephro_craft_hook(craft*) {}

void zephro_rounds_clear()
{
    // State 0 is enough to stop a round, as only state 1 moves. rounds_clock may stay old, because
    // LaunchRound sets it anew when nothing flies.
    for (gun_round_rec& round : G.rounds) round.state = 0;
    G.rounds_active = 0;
    G.rounds_next = 0;
}
