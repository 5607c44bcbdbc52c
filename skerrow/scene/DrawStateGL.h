#pragma once
// The per-category arrays a vehicle draw receives (categories 0 to 63). The arrays belong to the
// caller, usually a craft record.
class CDrawStateGL {
public:
    static constexpr int kCategories = 64;

    CDrawStateGL(const double* hingeAngles, double* translucencyIn, const double* colorOffsetIn,
                 const int* visibilityIn)
        : translucency(translucencyIn), colorOffset(colorOffsetIn), visibility(visibilityIn), hingeAngle(hingeAngles)
    {
    }

    double* translucency;
    const double* colorOffset;
    const int* visibility;
    const double* hingeAngle;  // may be null: every hinge at 0
};
