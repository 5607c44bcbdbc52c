/*
 * Answers the collision tests' shape requests: Shape, installed in the hook table, finds the
 * geometry of a craft's type through the current manager and copies its figures into the caller's
 * record. The contact points are gathered from the first level once per type and cached; setting
 * or forgetting the current manager, or a notice that the geometries changed, empties that cache.
 */
#include "scene/CollisionGeometry.h"

#include <map>
#include <vector>

#include "scene/CraftReader.h"
#include "scene/CraftUtility.h"
#include "scene/VehicleGeometryManager.h"
#include "world/Collisions.h"

namespace {

CVehicleGeometryManager* g_manager = nullptr;
std::map<const craft_type_rec*, std::vector<collision_shape::point>> g_points;

const CCraftUtility* GeometryOf(const craft_type_rec* type)
{
    if (!g_manager || !type) return nullptr;
    for (int i = 0; i < g_manager->GeometryCount(); ++i) {
        const CCraftUtility* g = g_manager->GetGeometry(i);
        // Types match by address, so an equal copy of a type record finds nothing.
        if (g && &g->CraftType() == type) return g;
    }
    return nullptr;
}

const std::vector<collision_shape::point>& PointsOf(const CCraftUtility& g)
{
    auto found = g_points.find(&g.CraftType());
    if (found != g_points.end()) return found->second;
    std::vector<collision_shape::point>& points = g_points[&g.CraftType()];
    // The map entry exists by now, so a geometry without levels caches an empty list until the
    // next clear.
    if (g.m_levels.empty()) return points;
    for (const CComponentGL& component : g.m_levels.front()) {
        if (component.m_category < 0 || component.m_category > 63) continue;
        for (const CAtomGL& atom : component.m_atoms)
            for (const auto* list : {&atom.m_quads, &atom.m_triangles})
                for (const CVertexGL& v : *list)
                    points.push_back({v.m_position.x, v.m_position.y, v.m_position.z, component.m_category});
    }
    return points;
}

int Shape(const craft* rec, collision_shape* out)
{
    const CCraftUtility* g = GeometryOf(rec->geom);
    if (!g) return 0;
    const craft_type_rec& type = g->CraftType();
    out->radius = g->Radius();
    const float* b = g->Bounds();
    if (b[0] <= b[1] && b[2] <= b[3] && b[4] <= b[5])
        for (int i = 0; i < 6; ++i) out->box[i] = b[i];
    for (int i = 0; i < 3; ++i) out->eye[i] = type.centre[i];
    out->base_weight = type.weight;
    out->inertia[0] = type.ix;
    out->inertia[1] = type.iy;
    out->inertia[2] = type.iz;
    // This points into the cache: std::map keeps the address valid while other types are added,
    // but clearing g_points ends it.
    out->points = &PointsOf(*g);
    out->names = &CCraftReader::CategoryNames();
    return 1;
}

}  // namespace

void UseCollisionGeometry(CVehicleGeometryManager* manager)
{
    g_manager = manager;
    g_points.clear();
}

void InstallCollisionGeometry() { CollisionHooksTable().shape = Shape; }

void ForgetCollisionGeometry(CVehicleGeometryManager* manager)
{
    // A manager that has already been replaced must not clear its successor's state.
    if (g_manager != manager) return;
    g_manager = nullptr;
    g_points.clear();
}

void CollisionGeometryChanged() { g_points.clear(); }
