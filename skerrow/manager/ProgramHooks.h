#pragma once
// Every hook table of the layers below the shell, in one list. A hook is how a lower layer calls
// a module above it (the entity database asking the scene for a craft type's radius, a block
// asking the shell for its dialog). Each slot starts as a stand-in that does nothing harmful; the
// program's assembly (ProgramAssembly.h) installs the real ones, and ResetProgramHooks puts every
// slot back to its stand-in.
//
//   table                                 owner            installed from
//   EntityDatabaseHooks()                 world/EntityDatabase   vehicle geometry, craft systems,
//                                                          collisions, trails, overlays, terrain,
//                                                          cameras, the Environment block
//   CBEnvironmentHooks()                  world/CBEnvironment    pilot controls, craft systems,
//                                                          cameras, collisions
//   CollisionHooksTable()                 world/Collisions       vehicle geometry, terrain, airports
//   StoreFlightHooksTable()               world/LaunchModels     the head-up display's targeting
//   GetNetworkCaptionHooks()              world/NetworkCaption   scene captions
//   PilotControlsHooks()                  world/PilotControls    craft systems
//   NetworkRemoteHooks()                  world/RemoteCraft      craft systems, cameras, collisions
//   CBUserObject::WorldCalls()            engine/CBUserObject    terrain, craft systems, cameras
//   CCodeBlock::s_pfnOwnerDrawGeometry    engine/CodeBlock       the block manager
//   CLookupTableSet::s_pfnDefaultDirectory engine/LookupTable    the world's default directory
//   CBPlayBack::s_pfnConfigureDialog      datablocks/CBPlayBack  the shell's dialog
//   CBSaveVideo::s_pfnConfigureDialog     datablocks/CBSaveVideo the shell's dialog
//   CBNetwork::s_showDialog               world/NetworkBlock     the shell's dialog
//   CBDisplayCharts::s_showDialog         datablocks/CBDisplayCharts  the shell's dialog
#include <string>
#include <vector>

class CCodeBlocks;

// Puts every slot of every table above back to its stand-in.
void ResetProgramHooks();

// One slot of a hook table and whether it still holds its stand-in.
struct ProgramHookSlot {
    std::string name;  // "table.slot", for example "entity.geometry_radius"
    bool standIn;
};

// Every slot that the program's modules install, in table order. Slots whose stand-in is the
// program's own behaviour (the entity database's zero-filled allocation) are not listed. With a
// manager, its built-in blocks ("builtin.<label>", a stand-in until the block's class exists) and
// its own hooks follow.
std::vector<ProgramHookSlot> ProgramHookCensus(const CCodeBlocks* blocks = nullptr);
