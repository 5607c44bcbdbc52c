#pragma once
// The items of the two menus that change at run time, and what choosing one does to G: the
// aircraft menu (craft types, or in observer mode the craft of the other stations) and the
// airport menu. No widgets here; the main frame puts the texts into its menus.
#include <string>
#include <vector>

constexpr int kFirstCraftItemId = 100;
constexpr int kFirstAirportItemId = 500;
constexpr int kMaxAirports = 40;
constexpr const char* kNoStationsItem = "No Distributed Simulations Found on Network";

struct CraftMenuBuild {
    bool rebuilt = false;   // items below replace the menu's dynamic items
    bool retry = false;     // the world lock was held by the tick: try again shortly
    std::vector<std::string> items;
};

// Rebuilds the aircraft items when force is 1 or G.craft_menu_dirty is set (and clears it).
// Observer mode walks the craft list: only with the world lock, which is tried, never waited for.
CraftMenuBuild BuildCraftMenu(int force);

// Chooses the craft item at position; returns the position to check. A position outside the
// table is clamped into it (modeling) or falls back to the first aircraft type.
int SelectCraftItem(int position);

// The airport items "code:description", at most kMaxAirports.
std::vector<std::string> BuildAirportMenu();

// Chooses airport index; an index outside the airport table is clamped into it. Returns the
// index used, or -1 when there are no airports (nothing changed).
int SelectAirportItem(int index);
