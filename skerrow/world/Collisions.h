#pragma once
// Collisions, crashes and explosions: the local craft are tested against each other and against
// the ground (terrain, water, runways and taxiways, the fire zones of explosions) after each step
// of the blocks that move craft. Gentle ground contact becomes ground-reaction accelerations, hard
// contact a crash; a crash starts the craft's explosion, whose words are stepped once per frame.
//
// Everything here walks and changes the entity lists: call it under WorldLock().
#include <cstdint>
#include <string>
#include <vector>

#include "world/Craft.h"

// What the ground test needs of a craft type's vehicle geometry (feet, body axes: x right,
// y forward, z up).
struct collision_shape {
    float radius = 0;                // collision radius, ground-contact height, spring length
    float box[6] = {0, 0, 0, 0, 0, 0};  // contact box: x min, x max, y min, y max, z min, z max
    float eye[3] = {0, 0, 0};        // the point the craft's position stands for
    float base_weight = 0;           // pounds
    float inertia[3] = {0, 0, 0};    // angular-response terms I1, I2, I3 (I3 also steers)
    struct point {
        float x, y, z;
        int component;               // 0..63
    };
    const std::vector<point>* points = nullptr;  // contact points (vertices of every component)
    const std::vector<std::string>* names = nullptr;  // the craft file's component names, by identifier
};

// Services of the scene below the world model: the vehicle geometry of a craft type, the terrain
// height and the airport surface under a craft. Each starts as a harmless default (no geometry,
// no terrain, no airports); the program's assembly installs the real ones.
struct CollisionHooks {
    // Fills the shape of the record's craft type; 0 when the record has no geometry.
    int (*shape)(const craft* rec, collision_shape* out);
    // Terrain height under the craft: ground_height, the slope bytes and, while surface is 0,
    // surface 1 (land) or 2 (water). Leaves the record alone without terrain.
    void (*terrain_height)(craft* rec);
    // Runway or taxiway under the craft: ground_height, slope bytes and surface 3 or 4; leaves
    // the record alone elsewhere.
    void (*airport_surface)(craft* rec);
    // Compass heading along the runway under a world position, the direction nearer *heading;
    // false off every runway.
    bool (*runway_heading)(int32_t x, int32_t y, double* heading);
};

CollisionHooks& CollisionHooksTable();
void zephro_collision_reset_hooks();

// Component strength in multiples of the craft weight, by component identifier.
extern const int kComponentStrength[64];

class CCollisionManager {
public:
    // The most recent manager is the one the installed collision hooks reach.
    CCollisionManager();
    virtual ~CCollisionManager();
    CCollisionManager(const CCollisionManager&) = delete;
    CCollisionManager& operator=(const CCollisionManager&) = delete;

    void CheckCraftCollisions();
    void CheckGroundCollisions();
    void Crash(craft* rec);

    static CCollisionManager* Current();
};

// Installs the collision tests into the blocks that move craft and the network, and the explosion
// start into the entity database; each reaches the current manager (nothing without one).
void zephro_collision_install();

// The crash explosion of a record (also for a remote craft whose exploding bit rose).
void zephro_explosion_start(craft* rec);
// A craft struck alone (by a gun round): the collision response without a second craft.
void zephro_craft_hit(craft* rec);
// One frame of every explosion; collects G.explosion_effects.
void zephro_explosions_step();

// Explosion effect bits.
constexpr int kExplosionBlast = 0x1;
constexpr int kExplosionFlash = 0x2;
constexpr int kExplosionSmoke = 0x4;
constexpr int kExplosionFire = 0x8;
constexpr int kExplosionDebris = 0x10;
