#include "scene/AtomGL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<CVertexGL> Poly(std::initializer_list<std::array<float, 3>> points)
{
    std::vector<CVertexGL> out;
    for (const auto& p : points) out.emplace_back(p[0], p[1], p[2]);
    return out;
}

}  // namespace

TEST(AtomGL, PolygonSizesDecideWhereCornersGo)
{
    CAtomGL atom;
    atom.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(atom.m_shared.size(), 0u);

    atom.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(atom.CountTriangleVertices(), 3);

    // Five corners only feed the smoothing: nothing is drawn for them.
    CAtomGL five;
    five.AddPolygon(Poly({{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}));
    EXPECT_EQ(five.CountPolygonVertices(), 0);
    EXPECT_EQ(five.m_shared.size(), 5u);
}

TEST(AtomGL, CornerNormalsAndAnglesComeFromTheNeighbours)
{
    CAtomGL atom;
    atom.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    ASSERT_EQ(atom.m_quads.size(), 4u);
    for (const CVertexGL& v : atom.m_quads) {
        EXPECT_FLOAT_EQ(v.m_normal.z, 1.0f);  // counter-clockwise seen from +z
        EXPECT_NEAR(v.m_angle, M_PI / 2, 1e-6);
    }
}

TEST(AtomGL, SmoothingMergesFlatNeighboursButNotRightAngles)
{
    CAtomGL flat;
    flat.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    flat.AddPolygon(Poly({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}));
    EXPECT_EQ(flat.m_shared.size(), 6u);  // the common edge's two points are shared
    EXPECT_EQ(flat.m_quads[1].m_sharedIndex, flat.m_quads[4].m_sharedIndex);

    CAtomGL corner;
    corner.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    corner.AddPolygon(Poly({{1, 0, 0}, {1, 0, -1}, {1, 1, -1}, {1, 1, 0}}));
    EXPECT_EQ(corner.m_shared.size(), 8u);  // 90 degrees is not below the crease angle
}

TEST(AtomGL, DrawColourAddsOffsetsAndClamps)
{
    struct Row {
        float atom[4];
        float offset;
        float geometry[4];
        float expect[4];
    };
    const Row rows[] = {
        {{0.5f, 0.5f, 0.5f, 1}, 0, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}},
        {{0.8f, 0.2f, 0.5f, 1}, 0.5f, {0, 0, 0, 1}, {1, 0.7f, 1, 1}},       // sums above 1 clamp
        {{0.5f, 0.5f, 0.5f, 1}, 0, {-1, -1, -1, 1}, {0, 0, 0, 1}},         // the shadow offset
        {{1, 1, 1, 0.5f}, 0, {0, 0, 0, 1}, {1, 1, 1, 0.5f}},               // translucent atom
        {{1, 1, 1, 1}, 0, {0, 0, 0, 0.5f}, {1, 1, 1, 0.5f}},               // translucent geometry
    };
    for (const Row& r : rows) {
        CAtomGL atom;
        for (int i = 0; i < 4; ++i) atom.m_color[i] = r.atom[i];
        float out[4];
        atom.DrawColor(r.offset, r.geometry, out);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], r.expect[i]) << "channel " << i;
    }
}
