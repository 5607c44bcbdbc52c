/*
 * Turns the global tables into the texts of the aircraft and airport menus and writes the user's
 * choice back to G. BuildCraftMenu works when the dirty flag is set or the caller forces it; in
 * mode 1 it lists craft from the linked list under the world lock, otherwise entries of the type
 * table. Outside mode 3, SelectCraftItem maps a menu position to a table index by counting entries
 * of kind 0, the filter the type list is built with, so the two must change together.
 */
#include "shell/CraftMenuModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/MessageReporter.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

int CraftTypeCount() { return G.craft_types ? std::max(0, G.craft_list_size) : 0; }

const craft_type_rec* CraftType(int i)
{
    return (i >= 0 && i < CraftTypeCount()) ? G.craft_types[i] : nullptr;
}

int AirportCount() { return std::clamp(G.n_ports, 0, kMaxAirports); }

// Table index of the position-th aircraft type (kind 0), or -1.
int AircraftTypeAt(int position)
{
    if (position < 0) return -1;
    int seen = 0;
    for (int i = 0; i < CraftTypeCount(); ++i) {
        const craft_type_rec* t = CraftType(i);
        // The count advances only on entries of kind 0: with kinds 0, 1, 0, position 1 returns
        // index 2.
        if (t && t->kind == 0 && seen++ == position) return i;
    }
    return -1;
}

// A field filled to its last byte may have no terminator, so the scan stops at size.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The caller must hold the world lock, since this walks the live list and may rewrite craft_type.
void ObserverItems(std::vector<std::string>& items)
{
    std::vector<craft*> seen;
    for (craft* c = G.craft_list; c; c = c->next) {
        if ((c->td.status & 0x4) == 0) continue;
        // A type from another station's table may not exist here.
        if (c->craft_type < 0 || c->craft_type >= G.n_craft_types || !CraftType(c->craft_type)) c->craft_type = 0;
        seen.push_back(c);
    }
    if (seen.empty()) {
        items.push_back(kNoStationsItem);
        return;
    }
    auto typeName = [](const craft* c) {
        const craft_type_rec* t = CraftType(c->craft_type);
        return t ? Field(t->name, sizeof t->name) : std::string();
    };
    // Widest name and type in bytes, taken over the same craft that are printed below, so the
    // unsigned subtractions cannot wrap. With names of 2 and 5 bytes the shorter gets 3 spaces,
    // and both site brackets start at the same offset.
    size_t n = 0, m = 0;
    for (const craft* c : seen) {
        n = std::max(n, Field(c->td.name, sizeof c->td.name).size());
        m = std::max(m, typeName(c).size());
    }
    for (const craft* c : seen) {
        const std::string name = Field(c->td.name, sizeof c->td.name);
        const std::string site = Field(c->td.site, sizeof c->td.site);
        const std::string type = typeName(c);
        std::string item = name + std::string(n - name.size(), ' ') + " [" + site + "] " + type +
                           std::string(m - type.size(), ' ');
        items.push_back(item);
    }
}

}  // namespace

CraftMenuBuild BuildCraftMenu(int force)
{
    CraftMenuBuild result;
    if (force != 1 && !G.craft_menu_dirty) return result;

    if (G.mode == 1) {
        // A busy world is not waited for. The flag is cleared only once the lock is held, so a
        // failed try loses no rebuild.
        std::unique_lock<std::recursive_mutex> lock(WorldLock(), std::try_to_lock);
        if (!lock.owns_lock()) {
            result.retry = true;  // the dirty flag stays set for the next try
            return result;
        }
        G.craft_menu_dirty = 0;
        ObserverItems(result.items);
    } else {
        G.craft_menu_dirty = 0;
        int appended = 0;
        for (int i = 0; i < CraftTypeCount(); ++i) {
            const craft_type_rec* t = CraftType(i);
            if (!t) continue;
            if (G.mode == 3) {
                if (appended == 0) G.craft_type_index = 0;
            } else {
                if (t->kind != 0) continue;
                // Here appended is this item's menu position, so the table index of the second
                // listed aircraft is stored; with fewer than two the index stays as it was.
                if (appended == 1) G.craft_type_index = i;
            }
            result.items.push_back(Field(t->name, sizeof t->name));
            ++appended;
        }
    }
    result.rebuilt = true;
    return result;
}

int SelectCraftItem(int position)
{
    int selected = position;
    int t = 0;
    if (G.mode == 3) {
        // The inner max keeps the upper bound at 0 for an empty table, because std::clamp needs
        // its bounds in order.
        t = std::clamp(position, 0, std::max(0, CraftTypeCount() - 1));
        G.craft_type_index = t;
        G.sim_craft_type = t;
        return selected;
    }
    t = AircraftTypeAt(position);
    if (t < 0) {
        if (position != 0) LogLine("Aircraft menu: no aircraft type at position " +
                                                       std::to_string(position) + ", the first is used");
        selected = 1;
        t = 0;
    }
    G.craft_type_index = t;
    if (G.mode == 1) {
        G.observer_index = t;
        G.observer_craft_type = t;
    } else if (G.mode != 5) {
        G.sim_craft_type = t;
    }
    return selected;
}

std::vector<std::string> BuildAirportMenu()
{
    std::vector<std::string> items;
    for (int i = 0; i < AirportCount(); ++i) {
        const ports_menu_entry& p = G.ports[i];
        items.push_back(Field(p.code, sizeof p.code) + ":" + Field(p.description, sizeof p.description));
    }
    return items;
}

int SelectAirportItem(int index)
{
    const int n = AirportCount();
    if (n == 0) {
        LogLine("Airport menu: no airports, selection " + std::to_string(index) + " ignored");
        return -1;
    }
    const int i = std::clamp(index, 0, n - 1);
    if (i != index)
        LogLine("Airport menu: airport " + std::to_string(index) + " is outside the table, " +
                                   std::to_string(i) + " is used");
    G.selected_port = i;
    G.port_index = i;
    // Four characters at most; no terminator when the code fills them.
    const char* code = G.ports[i].code;
    const size_t len = strnlen(code, 4);
    // Clearing first keeps a shorter code from leaving letters of the previous one behind it.
    std::memset(G.home_port, 0, sizeof G.home_port);
    std::memcpy(G.home_port, code, len);
    return i;
}
