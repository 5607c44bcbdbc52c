#pragma once
// The ranges settings can take: what their dialogs offer, and what a settings file's reader holds
// a value to, so that a value from the file is one the dialog could have set.

// The render options: frames a second.
constexpr int kMinFrameRate = 1, kMaxFrameRate = 100;

// The visibility, in miles.
constexpr int kMaxVisibilityMiles = 200;

// The near clipping plane, in feet; it is kept in scene units of 32 height units.
constexpr double kMinNearPlaneFeet = 0.1, kMaxNearPlaneFeet = 79200.0;
constexpr double kNearPlanePerFoot = 0.841100472;
constexpr double kFeetPerNearPlane = 1.188918604;

// The initial aircraft state: feet, feet a second and degrees.
constexpr int kMaxInitialAltitude = 100000;
constexpr int kMaxInitialU = 2000;
constexpr int kMaxInitialVW = 1000;
constexpr int kMaxInitialOffset = 200000;
