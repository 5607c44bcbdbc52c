#pragma once
// The vehicle geometry as the collision tests see it: radius, contact box, inertia terms and the
// contact points of every component, taken from the most detailed level.
class CVehicleGeometryManager;

// Makes this manager the one the collision tests ask (null: no geometry).
void UseCollisionGeometry(CVehicleGeometryManager* manager);
// Hands the collision tests the shape of a craft type's geometry (assembly).
void InstallCollisionGeometry();
// The manager is going away: the collision tests see no geometry from now on.
void ForgetCollisionGeometry(CVehicleGeometryManager* manager);
// Drops the cached contact points (the geometries were read again).
void CollisionGeometryChanged();
