/*
 * Checks how an atom sorts the polygons it is given, smooths them, works out its drawing colour
 * and dumps its vertices. AddPolygon decides by the number of corners whether they are drawn as
 * triangles or quads, and merges corners of neighbouring polygons into shared points when their
 * normals are close enough. The drawn corners refer to those points by index. Each test fills
 * atoms of its own, so no state passes between tests.
 */
#include "scene/AtomGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/GeometryFixtures.h"

namespace {

// Gives the corners positions only, in the order listed; that order sets which way the polygon's
// normal points.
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
    // Two corners span no face, so the polygon is dropped whole and leaves no shared point behind.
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
    // Quad corners lie in one list, four to a polygon, so 1 is the first square's second corner
    // and 4 the second square's first. Both are the point (1, 0, 0) and must name the same shared
    // point.
    EXPECT_EQ(flat.m_quads[1].m_sharedIndex, flat.m_quads[4].m_sharedIndex);

    CAtomGL corner;
    corner.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // This square stands in the plane x = 1 with its normal along +x, against +z for the first.
    // The two points on the common edge therefore stay double, 8 instead of 6.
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
    // Each colour channel is atom + offset + geometry, held within 0 to 1: in the second row 0.2 +
    // 0.5 gives 0.7, and in the third 0.5 - 1 gives 0.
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

// The vertex dump goes through the atomic writer: written whole, and never into a FIFO (which has
// a reader here, so that a write into it shows instead of blocking).
TEST(AtomGL, TheVertexDumpIsWrittenWholeAndNeverIntoAFifo)
{
    TempDir dir;
    CAtomGL atom;
    atom.AddPolygon(Poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    const std::string dump = dir.File("atom.txt");
    ASSERT_TRUE(atom.DumpVertices(dump.c_str()));
    const std::string text = ReadFileBytes(dump);
    // rfind from position 0 can only match at the start, so this tests the first vertex's two
    // lines as a prefix.
    EXPECT_EQ(text.rfind("x 0.000000\t y 0.000000\t z 0.000000\nnx 0.000000\t ny 0.000000\t nz 1.000000\n", 0), 0u) << text;
    // Two lines for each of the three vertices; a dump cut short would have fewer.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);

    const std::string pipe = dir.File("pipe.txt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // O_NONBLOCK lets the reading end open at once although nothing has the pipe open for writing.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_FALSE(atom.DumpVertices(pipe.c_str(), &error));
    EXPECT_EQ(error, "\"" + pipe + "\" is not a regular file");
    char byte = 0;
    // An untouched pipe gives 0 for end of file, or -1 if a writer still has it open; only a byte
    // that arrived gives 1.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the dump was written into the FIFO";
    ::close(reader);
}
