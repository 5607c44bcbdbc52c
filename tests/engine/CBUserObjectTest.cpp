/*
 * Drives a block that wraps a user object and shows that object as a craft in the simulated world.
 * Reset initializes the object and, if it has an entity index, attaches a craft; FrameDraw then
 * copies the object's position, angles and flags to that craft, or lets the object draw itself if
 * it has none. The object is a fake that counts calls and fails on request, and the world
 * functions are replaced by stubs that log their names. The world state G and the stubs are
 * global, so the fixture sets them up afresh for each test and puts the world calls back
 * afterwards.
 */
#include "engine/CBUserObject.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "manager/CodeBlocks.h"
#include "support/FakeClockSource.h"
#include "support/FakeUiPort.h"
#include "support/OffscreenGL.h"
#include "world/Craft.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "support/FreshWorld.h"

namespace {

// An interface object whose operations count their calls and fail on request.
class FakeObject : public CUserBlockInterface {
public:
    // Position has three values and the other arrays 64, one for each index the tests write. The
    // 64 flags fill two 32-bit words of the craft.
    FakeObject()
    {
        label = "Fake Object";
        rate = 25.0;
        position.assign(3, 0.0);
        attitude.assign(64, 0.0);
        translucency.assign(64, 0.0);
        colorOffsets.assign(64, 0.0);
        categoryFlags.assign(64, 0);
    }
    int Configure(void*, std::ostream&) override { return 1; }
    // Adding 40 shows that the flag passed through and the result came back: 2 gives 42.
    int ReadConfiguration(const std::string&, const std::string&, int flag) override { return flag + 40; }
    int WriteConfiguration(const std::string&, const std::string&) override { return 1; }
    // The text is written on success as well. The tests can thus show that the block puts it in a
    // box only when the result is 0.
    int Draw(double, double*&, int, double*&, int, std::ostream& errors) override
    {
        ++draws;
        errors << "draw failed";
        return drawResult;
    }
    int DrawOverlay(double, double*&, int, double*&, int, std::ostream& errors) override
    {
        ++overlays;
        errors << "overlay failed";
        return overlayResult;
    }
    int Initialize(double, double*&, int, double*&, int, std::ostream& errors) override
    {
        errors << "init failed";
        return initResult;
    }
    int Step(double, double*&, int, double*&, int, std::ostream& errors) override
    {
        errors << "step failed";
        return stepResult;
    }
    int Terminate(std::ostream&) override { return 1; }

    int draws = 0, overlays = 0;
    // 1 is success and 0 is failure. A test changes one of these between calls to make a single
    // operation fail.
    int drawResult = 1, overlayResult = 1, initResult = 1, stepResult = 1;
};

// Which world calls the frame draw made.
std::vector<std::string> g_calls;
// Read by the terrain stub at each call, so a test can change the ground between two resets.
int32_t g_terrainHeight = 0;

class UserObjectBlock : public ::testing::Test {
protected:
    // The block takes its clock from the manager, so manager must stay declared before block. G is
    // given pointers to the fixture's own craft types, which the fixture keeps for the length of
    // the test.
    UserObjectBlock() : manager(nullptr, &source), block(&manager, &manager.GetClock())
    {
        testsupport::FreshWorld();
        for (craft_type_rec& t : types) craft_type_defaults(t);
        table[0] = &types[0];
        table[1] = &types[1];
        G.craft_types = table;
        G.n_craft_types = 2;

        g_calls.clear();
        g_terrainHeight = 120;
        // The world calls are static and shared by all blocks. Resetting them first means that a
        // call not replaced below has its default and not a stub from another test.
        CBUserObject::ResetWorldCalls();
        UserObjectWorldCalls& calls = CBUserObject::WorldCalls();
        calls.terrain_height = [](craft* rec) { rec->ground_height = g_terrainHeight; };
        calls.craft_systems_frame = [](craft*) { g_calls.push_back("systems"); };
        calls.chase_update = [](craft*, camera_rec*, hud_data_rec*) { g_calls.push_back("chase"); };
        calls.orbit_update = [](craft*, camera_rec*, hud_data_rec*) { g_calls.push_back("orbit"); };
        calls.tower_update = [](craft*, camera_rec*, hud_data_rec*) { g_calls.push_back("tower"); };

        block.SetUserStruct(&object);
        block.SetType(11);
        // At 25 steps a second one frame lasts 1000 / 25 = 40 ms, the value the frame draw test
        // expects in the HUD data.
        block.SetRate(25);
        block.ParseSignalNames();
    }
    ~UserObjectBlock() override
    {
        // The stubs would outlive the fixture, because the table they sit in does not belong to
        // the block.
        CBUserObject::ResetWorldCalls();
        zephro_dbm_reset_hooks();
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const FakeUiPort::Box& box : port.Boxes()) texts.push_back(box.text);
        return texts;
    }

    FakeUiPort port;
    FakeUiPort::Installed installed{port};
    FakeClockSource source;
    craft_type_rec types[2];
    craft_type_rec* table[2];
    CCodeBlocks manager;
    FakeObject object;
    CBUserObject block;
};

}  // namespace

TEST_F(UserObjectBlock, AttachingPlacesANewOwnCraftAboveTheTerrain)
{
    object.position = {100.0, 50.0, -20.0};
    object.attitude[1] = 5.0;  // pitch, degrees
    // Only indexes 0 and 1 have a craft type. An index beyond them does not fail the attach but
    // falls back to type 0.
    object.entityIndex = 5;    // beyond the craft types
    ASSERT_EQ(block.Reset(), 1);

    craft* rec = block.GetCraft();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(G.own_craft, rec);
    EXPECT_EQ(block.GetCreatedCraft(), std::vector<craft*>{rec});
    EXPECT_EQ(rec->craft_type, 0);
    EXPECT_EQ(rec->geom, &types[0]);
    EXPECT_EQ(rec->station, -1);
    // The flags of the object are all 0 here, so these bits come from the attach itself. They mark
    // a craft that was just set up, which a later test relies on.
    EXPECT_EQ(rec->system_bits, 0x7FFFFFFFu);
    EXPECT_EQ(rec->system_bits2, 0xFFFFFFFFu);
    EXPECT_TRUE(rec->status & 0x1000);
    EXPECT_FLOAT_EQ(rec->fuel_weight, 1.0f);
    EXPECT_EQ(rec->Ipos_Y, 884738691);
    EXPECT_FLOAT_EQ(rec->coslat, 0.99999696f);
    EXPECT_EQ(rec->Ipos_X, 1769473345);
    // A negative z is height: -20 becomes 538, about 26.9 for each unit. The frame draw test has
    // the same scale, with 2691 for -100.
    EXPECT_EQ(rec->Ipos_Z, 538);
    // A full turn is 65536 steps, so 5 degrees are 5 * 65536 / 360 = 910.2, stored as 910.
    EXPECT_EQ(rec->ang[0], 910);
    EXPECT_EQ(rec->ground_height, 120);

    // Terrain below the floor value (or none at all) leaves the floor.
    g_terrainHeight = -20000;
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_EQ(block.GetCraft()->ground_height, -9999);
}

TEST_F(UserObjectBlock, ViewportFractionsOutsideTheRangeAreIgnored)
{
    manager.SetViewportWidthFraction(0.5);
    manager.SetViewportHeightFraction(0.5);
    // A fraction must be above 0 and at most 1. Here 0.0 and 1.5 leave the manager's 0.5 in place,
    // while 1.0, the upper limit, is accepted further down. Width and height are checked
    // separately from a craft, as this object has none.
    object.viewportWidthFraction = 0.0;
    object.viewportHeightFraction = 1.5;
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_DOUBLE_EQ(manager.GetViewportWidthFraction(), 0.5);
    EXPECT_DOUBLE_EQ(manager.GetViewportHeightFraction(), 0.5);
    object.viewportWidthFraction = 1.0;
    object.viewportHeightFraction = 0.25;
    ASSERT_EQ(block.Reset(), 1);
    EXPECT_DOUBLE_EQ(manager.GetViewportWidthFraction(), 1.0);
    EXPECT_DOUBLE_EQ(manager.GetViewportHeightFraction(), 0.25);
    EXPECT_EQ(block.GetCraft(), nullptr);  // no entity index, no craft
}

TEST_F(UserObjectBlock, FailedOperationsReportTheObjectsText)
{
    EXPECT_EQ(block.ReadConfiguration("Block 1", "x.cfg", 2), 42);
    object.initResult = 0;
    EXPECT_EQ(block.Reset(), 0);
    // The failed Reset leaves the block usable: once the object succeeds, the next Reset returns 1
    // and adds no box, although the fake writes its text again.
    object.initResult = 1;
    ASSERT_EQ(block.Reset(), 1);
    object.stepResult = 0;
    EXPECT_EQ(block.Step(0.04, 0.04), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"init failed", "step failed"}));
}

// The context is built after the base fixture and destroyed before it. The check sits in SetUp
// because a fatal failure there skips the test body, and ASSERT macros cannot be used in a
// constructor.
class UserObjectDrawing : public UserObjectBlock {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    }
    static GLint Get(GLenum what)
    {
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }
    OffscreenGL gl{1, 1};
};

// With no craft of its own the object draws twice: once in the world frame, once in the current one.
TEST_F(UserObjectDrawing, DrawInWorldWithoutACraftDrawsTwice)
{
    object.drawInWorld = 1;
    ASSERT_EQ(block.Reset(), 1);
    // The depth is noted before drawing, so a push without its pop shows up. The stack is small,
    // and one lost level a frame would soon overflow it.
    const GLint depth = Get(GL_PROJECTION_STACK_DEPTH);
    EXPECT_EQ(block.FrameDraw(), 1);
    EXPECT_EQ(object.draws, 2);
    EXPECT_EQ(object.overlays, 1);
    EXPECT_EQ(Get(GL_PROJECTION_STACK_DEPTH), depth);
    EXPECT_EQ(Get(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // A failed world draw stops there, with the lighting off again; a failed overlay still
    // restores the projection.
    object.drawResult = 0;
    EXPECT_EQ(block.FrameDraw(), 0);
    // Two draws came from the first frame and one from this one, so the failed draw in the world
    // frame kept the second from being made.
    EXPECT_EQ(object.draws, 3);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    object.drawResult = 1;
    object.overlayResult = 0;
    EXPECT_EQ(block.FrameDraw(), 0);
    EXPECT_EQ(Get(GL_PROJECTION_STACK_DEPTH), depth);
    EXPECT_EQ(Get(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"draw failed", "overlay failed"}));
}

TEST_F(UserObjectDrawing, FrameDrawMovesTheCraftAndItsCamera)
{
    object.entityIndex = 1;
    ASSERT_EQ(block.Reset(), 1);
    craft* rec = block.GetCraft();
    ASSERT_NE(rec, nullptr);
    // The camera is updated because this craft is the one being viewed, from outside. Camera type
    // 4 picks the tower update, and the chase and orbit stubs must stay silent.
    G.view_craft = rec;
    G.eye.external = 1;
    G.camera_type = 4;
    G.hud_data.speed = 300.0f;
    G.hud_data.vertical_speed = 1200;

    // These are the first and last bits of both words. Flags 0 and 31 go to system_bits, 32 and 63
    // to system_bits2, and each word becomes 0x80000001. A shift that is off by one or a swapped
    // word would change the result.
    for (int bit : {0, 31, 32, 63}) object.categoryFlags[static_cast<size_t>(bit)] = 1;
    object.attitude[7] = 12.5;
    object.translucency[3] = 0.5;
    object.position = {0.0, 0.0, -100.0};
    // Read before the frame, as prev_pos must hold the x and y the craft had before it was moved.
    // The height differs: prev_pos[2] already has the new value.
    const int32_t x = rec->Ipos_X, y = rec->Ipos_Y;
    block.FrameUpdate();
    EXPECT_EQ(block.FrameDraw(), 1);

    EXPECT_EQ(block.GetCraft(), rec);
    EXPECT_EQ(rec->system_bits, 0x80000001u);
    EXPECT_EQ(rec->system_bits2, 0x80000001u);
    EXPECT_EQ(rec->craft_type, 1);
    EXPECT_DOUBLE_EQ(rec->draw_arrays.hinge_angle[7], 12.5);
    EXPECT_DOUBLE_EQ(rec->draw_arrays.translucency[3], 0.5);
    EXPECT_EQ(rec->prev_pos[0], x);
    EXPECT_EQ(rec->prev_pos[1], y);
    EXPECT_EQ(rec->Ipos_Z, 2691);  // the frame places the craft without the terrain height
    EXPECT_EQ(rec->prev_pos[2], 2691);
    // The terrain height goes to the floor value and is kept out of Ipos_Z.
    EXPECT_EQ(rec->dynamics.env.floor_pub, 120);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"systems", "tower"}));
    EXPECT_EQ(G.hud_data.frame_msec, 40);
    // The speed set above is cleared by the frame, but the vertical speed is kept.
    EXPECT_EQ(G.hud_data.speed, 0.0f);
    EXPECT_EQ(G.hud_data.vertical_speed, 1200);
    // With a craft of its own the object's Draw is not called, since the craft stands for it in
    // the world. The overlay is still drawn once.
    EXPECT_EQ(object.draws, 0);
    EXPECT_EQ(object.overlays, 1);
}

// After a run stop the entity database takes the craft back and may hand the record out again:
// the block must not keep writing to it, and attaches a fresh craft instead.
TEST_F(UserObjectDrawing, CraftTakenBackAtRunStopIsNotWrittenAgain)
{
    object.entityIndex = 0;
    // With all flags set, moving an old craft would give 0xFFFFFFFF in system_bits. A fresh attach
    // gives 0x7FFFFFFF, so the last check can tell the two apart.
    object.categoryFlags.assign(64, 1);
    ASSERT_EQ(block.Reset(), 1);
    ASSERT_NE(block.GetCraft(), nullptr);
    zephro_dbm_delete_local();
    // The block learns that its craft is gone and returns null. Callers should ask GetCraft again
    // after a run stop instead of keeping the pointer.
    EXPECT_EQ(block.GetCraft(), nullptr);

    EXPECT_EQ(block.FrameDraw(), 1);
    craft* fresh = block.GetCraft();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(G.own_craft, fresh);
    EXPECT_EQ(fresh->system_bits, 0x7FFFFFFFu);  // set up by attaching, not moved as an old one
}

TEST_F(UserObjectDrawing, ViewportFollowsTheFractions)
{
    // The rectangle is left, top, right, bottom, so the window is 400 x 300. Half the width is 200
    // and three quarters of the height 225. The window's offset of 10, 20 is not carried into the
    // viewport, which starts at 0, 0.
    manager.GetHooks().viewWindowRect = [](int rect[4]) {
        rect[0] = 10;
        rect[1] = 20;
        rect[2] = 410;
        rect[3] = 320;
        return true;
    };
    object.viewportWidthFraction = 0.5;
    object.viewportHeightFraction = 0.75;
    ASSERT_EQ(block.Reset(), 1);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 225);
}
