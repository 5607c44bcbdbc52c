/*
 * Checks how a component picks the atom that receives geometry, how it stores its hinge, and how
 * it survives an archive. The first tests work in memory: selecting a colour or texture decides
 * which atom later AddPolygon calls fill. The archive tests write a component to a file in a
 * temporary directory and load it into a fresh one, either intact or after its bytes have been
 * altered, so they depend on the exact record layout.
 */
#include "scene/ComponentGL.h"

#include <gtest/gtest.h>

#include "scene/Archive.h"
#include "support/GeometryFixtures.h"

TEST(ComponentGL, SelectColourRecoloursAnEmptyAtomAndReusesMatches)
{
    CComponentGL c(10);
    EXPECT_EQ(c.SelectColor(1, 0, 0), 0);  // the empty first atom takes the colour
    EXPECT_EQ(c.m_atoms.size(), 1u);
    c.AddPolygon({CVertexGL(0, 0, 0), CVertexGL(1, 0, 0), CVertexGL(0, 1, 0)});
    // Atom 0 now holds a triangle, so a new colour can't simply recolour it and a second atom is
    // added at index 1.
    EXPECT_EQ(c.SelectColor(0, 1, 0), 1);
    // Red matches atom 0, so its index comes back and the count stays at two.
    EXPECT_EQ(c.SelectColor(1, 0, 0), 0);
    EXPECT_EQ(c.m_atoms.size(), 2u);
}

TEST(ComponentGL, EmptyAtomsAreRemovedAndTheCurrentOneFollows)
{
    CComponentGL c;
    c.SelectColor(1, 0, 0);
    c.AddPolygon({CVertexGL(0, 0, 0), CVertexGL(1, 0, 0), CVertexGL(0, 1, 0)});
    c.SelectColor(0, 1, 0);  // a second atom that stays empty
    // The current atom, index 1, is the one removed, so the current position has to move to the
    // survivor. The translucency call below proves it did: the alpha must land in atom 0.
    c.RemoveEmptyAtoms();
    ASSERT_EQ(c.m_atoms.size(), 1u);
    ASSERT_NE(c.CurrentAtom(), nullptr);
    c.SetTranslucency(0.5f);
    EXPECT_FLOAT_EQ(c.m_atoms[0].m_color[3], 0.5f);
}

TEST(ComponentGL, HingeAxisRunsThroughItsFirstPoint)
{
    CComponentGL c;
    // Arguments come in pairs per axis: both x values, then both y values, then both z values.
    c.SetHinge(0, 1, 0, 0, 0, 0);  // (0,0,0) to (1,0,0)
    EXPECT_EQ(c.m_hasHinge, 1);
    EXPECT_FLOAT_EQ(c.m_hinge.m_normal.x, 1);
    EXPECT_FLOAT_EQ(c.m_hinge.m_position.x, 0);
    c.SetHinge(2, 2, 3, 3, 4, 4);  // both points equal: the axis stays zero
    EXPECT_FLOAT_EQ(c.m_hinge.m_normal.Length(), 0);
    // The first point is (2, 3, 4), and the position holds its y negated.
    EXPECT_FLOAT_EQ(c.m_hinge.m_position.y, -3);
}

TEST(ComponentGL, ArchiveRoundTripKeepsEveryRecordAndLongNames)
{
    TempDir dir;
    // 254 and 255 sit at the top of what one length byte can hold, and 70000 is more than 16 bits
    // can hold.
    for (size_t nameLength : {size_t(0), size_t(254), size_t(255), size_t(70000)}) {
        CComponentGL c(17);
        c.m_name = std::string(nameLength, 'n');
        c.SelectColor(0.25f, 0.5f, 0.75f);
        c.AddPolygon({CVertexGL(0, 0, 0, 1, CVectorGL(0.5f, 1, 0)), CVertexGL(1, 0, 0), CVertexGL(1, 1, 0), CVertexGL(0, 1, 0)});
        // Choosing a texture starts a second atom, so the quad stays in atom 0 and the triangle
        // goes to atom 1.
        c.SelectTexture(3);
        c.AddPolygon({CVertexGL(0, 0, 1), CVertexGL(1, 0, 1), CVertexGL(1, 1, 1)});
        c.m_atoms[1].m_creaseAngle = 0.5f;
        c.AddChild(4);
        c.AddChild(2);
        c.SetHinge(0, 0, 0, 1, 0, 0);
        c.m_parent = 10;
        {
            CArchive out(dir.File("c.bin"), CArchive::store);
            c.Serialize(out);
            ASSERT_TRUE(out.Close());
        }
        CArchive in(dir.File("c.bin"), CArchive::load);
        CComponentGL back;
        back.Serialize(in);
        ASSERT_FALSE(in.Failed()) << nameLength;
        // Loading must consume exactly the bytes that storing wrote; a leftover would mean the two
        // directions disagree on the layout.
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(back.m_name, c.m_name);
        EXPECT_EQ(back.m_category, 17);
        EXPECT_EQ(back.m_parent, 10);
        EXPECT_EQ(back.m_children, (std::vector<int>{4, 2}));
        EXPECT_EQ(back.m_hinge.m_normal, c.m_hinge.m_normal);
        ASSERT_EQ(back.m_atoms.size(), 2u);
        for (size_t a = 0; a < 2; ++a) {
            EXPECT_EQ(back.m_atoms[a].m_textureIndex, c.m_atoms[a].m_textureIndex);
            EXPECT_EQ(back.m_atoms[a].m_creaseAngle, c.m_atoms[a].m_creaseAngle);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(back.m_atoms[a].m_color[i], c.m_atoms[a].m_color[i]);
            ASSERT_EQ(back.m_atoms[a].m_quads.size(), c.m_atoms[a].m_quads.size());
            ASSERT_EQ(back.m_atoms[a].m_triangles.size(), c.m_atoms[a].m_triangles.size());
            ASSERT_EQ(back.m_atoms[a].m_shared.size(), c.m_atoms[a].m_shared.size());
            for (size_t v = 0; v < c.m_atoms[a].m_quads.size(); ++v) {
                const CVertexGL& x = c.m_atoms[a].m_quads[v];
                const CVertexGL& y = back.m_atoms[a].m_quads[v];
                EXPECT_EQ(x.m_position, y.m_position);
                EXPECT_EQ(x.m_normal, y.m_normal);
                EXPECT_EQ(x.m_angle, y.m_angle);
                EXPECT_EQ(x.m_sharedIndex, y.m_sharedIndex);
                EXPECT_EQ(x.m_hasTexCoord, y.m_hasTexCoord);
                EXPECT_EQ(x.m_texCoord, y.m_texCoord);
            }
        }
    }
}

TEST(ComponentGL, DamagedRecordsFailInsteadOfAllocatingOrIndexingWildly)
{
    TempDir dir;
    CComponentGL c(3);
    // An empty name takes a single byte, which keeps the fixed offsets below valid.
    c.m_name.clear();
    c.AddPolygon({CVertexGL(0, 0, 0), CVertexGL(1, 0, 0), CVertexGL(0, 1, 0)});
    {
        CArchive out(dir.File("c.bin"), CArchive::store);
        c.Serialize(out);
        out.Close();
    }
    const std::string good = ReadFileBytes(dir.File("c.bin"));
    struct Row {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Offsets: children count 0, atom count 4, category 28; the atom starts after the name byte
    // and the hinge (41 + 52 = 93): its triangle count at 97, and the first triangle vertex's
    // shared index at 93 + 44 + 8.
    const Row rows[] = {
        {"huge child count", 0, 0x7FFFFFFF},
        {"negative atom count", 4, 0xFFFFFFFF},
        {"category out of range", 28, 64},
        {"triangle count beyond the data", 97, 3000},
        {"shared index out of range", 93 + 44 + 8, 9},
    };
    for (const Row& r : rows) {
        std::string bad = good;
        // Writes the value low byte first over four bytes: 3000 is 0x0BB8, so the bytes become B8
        // 0B 00 00.
        for (int i = 0; i < 4; ++i) bad[r.offset + static_cast<size_t>(i)] = static_cast<char>(r.value >> (8 * i));
        WriteFile(dir.File("bad.bin"), bad);
        CArchive in(dir.File("bad.bin"), CArchive::load);
        CComponentGL back;
        back.Serialize(in);
        EXPECT_TRUE(in.Failed()) << r.what;
    }
    // Every count is intact here, but the data ends five bytes early, so the failure comes from
    // running out of input.
    WriteFile(dir.File("short.bin"), good.substr(0, good.size() - 5));
    CArchive in(dir.File("short.bin"), CArchive::load);
    CComponentGL back;
    back.Serialize(in);
    EXPECT_TRUE(in.Failed());
}
