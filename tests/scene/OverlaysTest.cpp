/*
 * Draws the scene overlays (earth, body and stability axes, velocity vector, flight path, ribbons)
 * into GL feedback mode and compares the returned corners and colours with worked numbers. The
 * fixture builds a fresh world with one viewed craft and the switches off; a test then sets
 * switches or fills trail rings and passes a drawing function to the feedback reader. The reader
 * turns the token stream into primitives, which helpers reduce to point sets or quads. An
 * offscreen context must exist before a reader runs, and the drawings take their input from global
 * state, so the setup has to come before the draw.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "scene/Overlays.h"
#include "support/OffscreenGL.h"
#include "world/EntityDatabase.h"
#include "world/GlobalState.h"
#include "world/Trails.h"
#include "support/FreshWorld.h"

namespace {

using Point = std::array<int, 3>;

struct Primitive {
    int vertices = 0;          // 2 for a line segment, n for a polygon
    bool strip_start = false;  // a line segment that starts a new strip
    std::vector<Point> points;
    // Overwritten by each vertex in turn, so it ends up as the colour of the last one.
    std::array<float, 4> color{};
};

// Captures what a drawing sends to GL through feedback mode, with the projection set to an
// orthographic box of +-kHalf on every axis, so that vertices come back in the coordinates the
// drawing gave them (after its own modelview).
class Feedback {
public:
    // The box must hold whatever a test draws, because GL clips before feedback. On a 64 pixel
    // viewport one unit is 1/128 pixel, which a float holds exactly.
    static constexpr double kHalf = 4096.0;

    // Keeps a reference only, so the context must outlive this object.
    explicit Feedback(const OffscreenGL& gl) : m_gl(gl) {}

    // Room counts floats, not bytes. A line segment takes 15 of them: one token and two vertices
    // of seven values.
    std::vector<Primitive> Run(const std::function<void()>& draw, size_t room = 1u << 22)
    {
        std::vector<GLfloat> buffer(room);
        glViewport(0, 0, m_gl.Width(), m_gl.Height());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-kHalf, kHalf, -kHalf, kHalf, -kHalf, kHalf);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With lighting off the fed back colour is the one the drawing set, not a lit result.
        glDisable(GL_LIGHTING);
        // The buffer has to be registered before feedback mode is entered, or GL raises an error.
        // GL_3D_COLOR yields x, y, z and four colour components per vertex, hence the step of 7
        // below.
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        // Leaving feedback mode returns the number of floats written, or a negative number when
        // the buffer overflowed. In that case the loop does not run and the result is empty, but
        // the failed expectation still marks the test.
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GE(n, 0) << "feedback buffer too small";
        std::vector<Primitive> out;
        for (GLint i = 0; i < n;) {
            const auto token = static_cast<GLint>(buffer[i++]);
            Primitive p;
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                p.vertices = 2;
                p.strip_start = token == GL_LINE_RESET_TOKEN;
            } else if (token == GL_POLYGON_TOKEN) {
                p.vertices = static_cast<int>(buffer[i++]);
            } else if (token == GL_PASS_THROUGH_TOKEN) {
                // A pass-through token carries one value and no vertex.
                ++i;
                continue;
            } else {
                // The remaining tokens (point, bitmap, pixel operations) carry a single vertex.
                p.vertices = 1;
            }
            for (int v = 0; v < p.vertices; ++v, i += 7) {
                // Depth runs against z: the near plane is at -kHalf, so depth 0 is z = 4096, depth
                // 0.5 is z = 0 and depth 1 is z = -4096.
                p.points.push_back({Object(buffer[i], m_gl.Width()), Object(buffer[i + 1], m_gl.Height()),
                                    static_cast<int>(std::lround(-(2.0 * buffer[i + 2] - 1.0) * kHalf))});
                p.color = {buffer[i + 3], buffer[i + 4], buffer[i + 5], buffer[i + 6]};
            }
            out.push_back(p);
        }
        return out;
    }

private:
    // Undoes projection and viewport. For x = 10 on 64 pixels the window value is 32.078125;
    // divided by 64, doubled and less 1 it is 0.00244140625, and times 4096 it is 10 again.
    static int Object(float window, int size) { return static_cast<int>(std::lround((window / size * 2.0 - 1.0) * kHalf)); }
    const OffscreenGL& m_gl;
};

std::set<Point> PointsOf(const std::vector<Primitive>& prims)
{
    std::set<Point> s;
    for (const Primitive& p : prims) s.insert(p.points.begin(), p.points.end());
    return s;
}

// The corners of each quad drawn, whether GL hands a quad back whole or as two triangles.
std::vector<std::set<Point>> Quads(const std::vector<Primitive>& prims)
{
    std::vector<std::set<Point>> out;
    for (size_t i = 0; i < prims.size(); ++i) {
        std::set<Point> q(prims[i].points.begin(), prims[i].points.end());
        // Two triangles of one quad share two corners, so the union of their sets has the four
        // corners. This relies on the drawing holding nothing but quads: a genuine triangle would
        // be merged with whatever follows it.
        if (prims[i].vertices == 3 && i + 1 < prims.size()) {
            ++i;
            q.insert(prims[i].points.begin(), prims[i].points.end());
        }
        out.push_back(q);
    }
    return out;
}

void ExpectColor(const Primitive& p, std::array<float, 4> want)
{
    // The tolerance leaves room for colours kept in 8 bits, where 0.5 may come back as 128/255 =
    // 0.502.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.color[k], want[k], 0.01) << "component " << k;
}

class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::FreshWorld();
        // These switches are globals that outlive a single test, so they are put back to off here.
        earth_axes_on = body_axes_on = stability_axes_on = velocity_vector_on = 0;
        path_shown = ribbons_shown = 0;
        viewed_ = zephro_dbm_add(1);
        viewed_->status = kStatusLocal;
        G.view_craft = viewed_;
        // The axes overlays draw nothing from the pilot's camera, so the tests start with an
        // external one.
        G.eye.external = 1;
        // Indices 0, 5, 10 and 15 are the diagonal, which makes this the identity matrix.
        for (int i = 0; i < 16; ++i) G.view_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        G.flight_path_width = 2;
        G.ribbons_width = 3;
    }

    // A craft with trails of its own, every point of every ring at the viewed craft's position.
    craft* TrailCraft()
    {
        craft* c = zephro_dbm_add(1);
        // The craft gets a bare pointer; the fixture holds the ownership until it is destroyed.
        owned_.push_back(std::make_unique<craft_trails>());
        craft_trails* t = owned_.back().get();
        for (int k = 0; k < 3; ++k) {
            // The position is copied now, so a test that moves the viewed craft must do so before
            // calling this. Points a test leaves alone then come out at (0, 0, 0) relative to the
            // viewed craft.
            const int32_t at = k == 0 ? viewed_->Ipos_X : k == 1 ? viewed_->Ipos_Y : viewed_->Ipos_Z;
            // Rows 0 to 2 of the ribbons are x, y, z of the starboard tip, rows 3 to 5 those of
            // the port tip.
            for (int i = 0; i < kTrailPoints; ++i) t->path[k][i] = t->ribbons[k][i] = t->ribbons[k + 3][i] = at;
        }
        t->path_on = t->ribbons_on = 1;
        for (int k = 0; k < 4; ++k) {
            // Port is red and starboard green, both with alpha 0.5, so that a test can tell these
            // colours from a craft's own opaque ones.
            t->port_color[k] = k == 0 ? 1.0f : k == 3 ? 0.5f : 0.0f;
            t->starboard_color[k] = k == 1 ? 1.0f : k == 3 ? 0.5f : 0.0f;
        }
        c->trails = t;
        c->status = kStatusLocal | kStatusPathOn;
        c->show_path = c->show_port_ribbon = c->show_starboard_ribbon = 1;
        // Colour words hold alpha in the top byte and red in the lowest. Entry 1 colours the path,
        // 2 the port ribbon and 3 the starboard ribbon; 0xFF000000 stands for no colour of its
        // own.
        c->colors[1] = 0xFF0000FFu;  // red
        c->colors[2] = c->colors[3] = 0xFF000000u;
        return c;
    }

    void TearDown() override
    {
        // The craft list is global and outlives the fixture, while the trails are freed with it,
        // so the pointers are cleared first.
        for (craft* c = G.craft_list; c; c = c->next) c->trails = nullptr;
    }

    craft* viewed_ = nullptr;
    std::vector<std::unique_ptr<craft_trails>> owned_;
};

}  // namespace

TEST_F(OverlaysTest, EarthAxesAreSixWedgesPerStationCraft)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    Feedback fb(gl);
    earth_axes_on = 1;
    auto prims = fb.Run(zephro_draw_earth_axes);
    ASSERT_EQ(Quads(prims).size(), 6u);
    ExpectColor(prims[0], {0, 0, 0.5f, 0.5f});
    // Two wedges share the vertical line x = y = 0. One widens in y and the other in x, from 2
    // units at the top to 20 at the bottom.
    const std::set<Point> vertical = {{0, 0, 2000}, {0, 2, 2000}, {0, 20, -2000}, {0, 0, -2000},
                                      {2, 0, 2000}, {20, 0, -2000}};
    const std::set<Point> all = PointsOf(prims);
    for (const Point& p : vertical) EXPECT_TRUE(all.count(p)) << p[0] << " " << p[1] << " " << p[2];
    // The horizontal axes taper the same way: 2 wide at +x, 20 wide at -x and at -y.
    EXPECT_TRUE(all.count({2000, 0, 2}) && all.count({-2000, 20, 0}) && all.count({0, -2000, 20}));

    // Another station craft repeats the set; a craft of no station adds nothing.
    zephro_dbm_add(1)->status = kStatusFromStation;
    // Six wedges for the viewed craft, which is local, and six for the one from a station make 12;
    // status 0 contributes none.
    zephro_dbm_add(1)->status = 0;
    EXPECT_EQ(Quads(fb.Run(zephro_draw_earth_axes)).size(), 12u);
}

TEST_F(OverlaysTest, AxesOverlaysNeedTheirSwitchAndAnExternalCamera)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    Feedback fb(gl);
    auto all = [this] {
        zephro_draw_earth_axes();
        zephro_craft_overlays(*viewed_);
    };
    viewed_->dynamics.env.state_pub[1] = 100.0f;
    EXPECT_TRUE(fb.Run(all).empty());  // every switch off
    earth_axes_on = body_axes_on = stability_axes_on = velocity_vector_on = 1;
    // Three sets of six quads give 36 triangles, and the velocity vector adds 4 primitives, 40 in
    // all.
    EXPECT_EQ(fb.Run(all).size(), 2 * (6u + 6u + 6u) + 4u);  // quads come back as triangle pairs
    G.eye.external = 0;  // the pilot's camera
    EXPECT_TRUE(fb.Run(all).empty());
}

TEST_F(OverlaysTest, BodyAxesAreCrossedStripsAlongEachAxis)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    body_axes_on = 1;
    auto prims = Feedback(gl).Run(zephro_draw_body_axes);
    const auto quads = Quads(prims);
    ASSERT_EQ(quads.size(), 6u);
    ExpectColor(prims[0], {0.5f, 0, 0, 0.5f});
    // The first two strips run from -100 to 100 along x, one unit wide in y and in z respectively,
    // so that the axis shows from more than one side.
    EXPECT_EQ(quads[0], (std::set<Point>{{-100, 0, 0}, {-100, 1, 0}, {100, 1, 0}, {100, 0, 0}}));
    EXPECT_EQ(quads[1], (std::set<Point>{{-100, 0, 0}, {-100, 0, 1}, {100, 0, 1}, {100, 0, 0}}));
    const std::set<Point> all = PointsOf(prims);
    EXPECT_TRUE(all.count({1, -100, 0}) && all.count({0, 100, 1}) && all.count({1, 0, 100}) && all.count({0, 1, -100}));
}

TEST_F(OverlaysTest, StabilityAxesAndVelocityVectorFollowAlphaAndBeta)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    Feedback fb(gl);
    stability_axes_on = velocity_vector_on = 1;

    // Level flight from the HUD: the wind axis is the body y axis; the vector's length comes
    // from the forward body speed (100 ft/s = 59.25 kt, L = 12.85, length 0.8 L = 10).
    viewed_->dynamics.env.state_pub[1] = 100.0f;
    auto stability = fb.Run([this] { zephro_draw_stability_axes(viewed_); });
    ASSERT_EQ(Quads(stability).size(), 6u);
    ExpectColor(stability[0], {0, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(Quads(stability)[0], (std::set<Point>{{0, -100, 0}, {1, -100, 0}, {1, 100, 0}, {0, 100, 0}}));
    EXPECT_TRUE(PointsOf(stability).count({0, 0, 100}));   // normal axis
    EXPECT_TRUE(PointsOf(stability).count({-100, 1, 0}));  // lateral axis, strip in y
    auto vector = fb.Run([this] { zephro_draw_velocity_vector(viewed_); });
    ASSERT_EQ(vector.size(), 4u);
    ExpectColor(vector[0], {0.7f, 0.7f, 0.4f, 0.5f});
    EXPECT_TRUE(PointsOf(vector).count({0, 10, 0}));

    // In playback the craft's own HUD values count: 90 degrees of alpha turn the wind axis onto
    // the vertical (100 sin a truncates to 99 with the degree factor) and the vector below the
    // nose (speed 45: L = 10, length 8).
    G.mode = 5;
    viewed_->hud_values.alpha_deg = 90.0f;
    viewed_->hud_values.speed = 45.0f;
    stability = fb.Run([this] { zephro_draw_stability_axes(viewed_); });
    ASSERT_EQ(Quads(stability).size(), 6u);
    // The end that was at y = -100 is now at z = 99, and the strip keeps its unit width in x.
    EXPECT_EQ(Quads(stability)[0], (std::set<Point>{{0, 0, 99}, {1, 0, 99}, {1, 0, -99}, {0, 0, -99}}));
    vector = fb.Run([this] { zephro_draw_velocity_vector(viewed_); });
    EXPECT_TRUE(PointsOf(vector).count({0, 0, -8}));
}

TEST_F(OverlaysTest, FlightPathRunsFromTheNewestPointRelativeToTheViewedCraft)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    viewed_->Ipos_X = 1000000;
    viewed_->Ipos_Y = 2000000;
    viewed_->Ipos_Z = 30000;
    // A factor other than 1 shows that x alone is scaled: the newest point is 600 units east,
    // which is drawn as 300, while y and z stay at -300 and 30.
    viewed_->coslat = 0.5f;
    craft* c = TrailCraft();
    craft_trails* t = c->trails;
    for (int i = 0; i <= 3; ++i) {
        t->path[0][i] = viewed_->Ipos_X + 200 * i;
        t->path[1][i] = viewed_->Ipos_Y - 100 * i;
        t->path[2][i] = viewed_->Ipos_Z + 10 * i;
    }
    t->path_index = 3;
    // The count is of segments: 3 means four points, positions 3 down to 0.
    t->path_count = 3;
    G.flight_path_active = 1;
    path_shown = 1;
    G.triangle_count = 0;

    auto prims = Feedback(gl).Run(zephro_path_draw);
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].points, (std::vector<Point>{{300, -300, 30}, {200, -200, 20}}));
    EXPECT_EQ(prims[2].points.back(), (Point{0, 0, 0}));
    ExpectColor(prims[0], {1, 0, 0, 1});
    // This is the drawing's own tally in G, which differs from the three primitives GL returned.
    EXPECT_EQ(G.triangle_count, 18);
}

TEST_F(OverlaysTest, FlightPathColourWord)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    static const float kEdge[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    struct Case {
        uint32_t word;
        const float* geometry;
        bool drawn;
        std::array<float, 4> color;
    } cases[] = {
        {0xFF000000u, kEdge, true, {0, 0, 1, 1}},      // no colour of its own: the geometry's
        {0xFF000000u, nullptr, true, {0, 0, 0, 1}},    // ...and without one, the word itself
        {0xFF00FF00u, kEdge, true, {0, 1, 0, 1}},      // a colour of its own wins
        {0x00FF0000u, kEdge, false, {}},               // not fully opaque: hidden
    };
    craft* c = TrailCraft();
    // Both points coincide, yet GL still returns the zero-length segment, and that is enough to
    // read a colour from.
    c->trails->path_index = 1;
    c->trails->path_count = 1;
    G.flight_path_active = 1;
    path_shown = 1;
    for (const Case& k : cases) {
        // One craft serves all cases, so both the word and the geometry colour are set anew each
        // time.
        c->colors[1] = k.word;
        c->path_color = k.geometry;
        auto prims = Feedback(gl).Run(zephro_path_draw);
        ASSERT_EQ(prims.size(), k.drawn ? 1u : 0u) << std::hex << k.word;
        if (k.drawn) ExpectColor(prims[0], k.color);
    }
}

TEST_F(OverlaysTest, WrappedPathIsDrawnInTwoStripsCoveringTheRing)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    craft* c = TrailCraft();
    viewed_->coslat = 1.0f;
    // Quotient and remainder by 4 give each ring position its own point, for example position 5 at
    // (1, 1), while x stays within the feedback box.
    for (int i = 0; i < kTrailPoints; ++i) c->trails->path[0][i] = viewed_->Ipos_X + i / 4;
    for (int i = 0; i < kTrailPoints; ++i) c->trails->path[1][i] = viewed_->Ipos_Y + i % 4;
    c->trails->path_count = kTrailPoints - 1;
    G.flight_path_active = 1;
    path_shown = 1;
    Feedback fb(gl);
    auto at = [](int i) { return Point{i / 4, i % 4, 0}; };
    // The newest point in mid-ring, in the last slot and in the first slot: the last slot needs no
    // wrap, the other two do.
    for (int index : {5000, kTrailPoints - 1, 0}) {
        c->trails->path_index = index;
        auto prims = fb.Run(zephro_path_draw, 1u << 24);
        // Every ring position once: newest to position 0, then 9,999 back to the newest.
        EXPECT_EQ(prims.size(), static_cast<size_t>(kTrailPoints - 1)) << index;
        std::set<std::pair<Point, Point>> segments;
        for (const Primitive& p : prims) segments.insert({p.points[0], p.points[1]});
        // The step from position 0 back to the last slot joins the two strips. With the newest
        // point in the last slot, position 0 is the oldest, and this step would wrongly close the
        // ring.
        EXPECT_EQ(segments.count({at(0), at(kTrailPoints - 1)}), index == kTrailPoints - 1 ? 0u : 1u) << index;
        // The oldest point, just after the newest in the ring, must not be joined to it.
        EXPECT_EQ(segments.count({at(index + 1), at(index)}), 0u) << index;
        EXPECT_EQ(segments.count({at((index + 2) % kTrailPoints), at(index + 1)}), index == kTrailPoints - 1 ? 0u : 1u) << index;
    }
}

TEST_F(OverlaysTest, HiddenTrailsDrawNothing)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    craft* c = TrailCraft();
    // Two segments for the path and for each of the two ribbons make the 6 primitives expected
    // below.
    c->trails->path_index = c->trails->ribbons_index = 2;
    c->trails->path_count = c->trails->ribbons_count = 2;
    const std::vector<std::function<void()>> hide = {
        [] { G.flight_path_active = G.ribbons_active = 0; },
        [] { path_shown = ribbons_shown = 0; },
        [c] { c->status = kStatusLocal; },
        [c] { c->trails->path_on = c->trails->ribbons_on = 0; },
        [c] { c->show_path = c->show_port_ribbon = c->show_starboard_ribbon = 0; },
        [] { G.view_craft = nullptr; },
    };
    auto both = [] {
        zephro_path_draw();
        zephro_ribbons_draw();
    };
    Feedback fb(gl);
    for (size_t i = 0; i < hide.size(); ++i) {
        // Everything is switched on again before each round, so one condition alone is tested. The
        // count of 6 proves that the trails were visible before they were hidden.
        G.flight_path_active = G.ribbons_active = 1;
        path_shown = ribbons_shown = 1;
        c->status = kStatusLocal | kStatusPathOn;
        c->trails->path_on = c->trails->ribbons_on = 1;
        c->show_path = c->show_port_ribbon = c->show_starboard_ribbon = 1;
        G.view_craft = viewed_;
        EXPECT_EQ(fb.Run(both).size(), 6u) << i;
        hide[i]();
        EXPECT_TRUE(fb.Run(both).empty()) << i;
    }
}

TEST_F(OverlaysTest, RibbonsDrawEachTipInItsColour)
{
    OffscreenGL gl{64, 64};
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
    craft* c = TrailCraft();
    craft_trails* t = c->trails;
    t->ribbons[0][1] = viewed_->Ipos_X + 40;  // starboard tip, newest point
    t->ribbons[3][1] = viewed_->Ipos_X - 40;  // port tip
    t->ribbons_index = 1;
    t->ribbons_count = 1;
    c->colors[3] = 0xFF00FF00u;  // starboard: green of its own
    G.ribbons_active = 1;
    ribbons_shown = 1;
    G.triangle_count = 0;
    // A factor of 1 keeps the 40 units in x unscaled.
    viewed_->coslat = 1.0f;

    auto prims = Feedback(gl).Run(zephro_ribbons_draw);
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].points.front(), (Point{-40, 0, 0}));  // port first, in the craft's red
    // The port word has no colour of its own, so the trail's red with alpha 0.5 is used; the
    // starboard word below brings its own opaque green.
    ExpectColor(prims[0], {1, 0, 0, 0.5f});
    EXPECT_EQ(prims[1].points.front(), (Point{40, 0, 0}));
    ExpectColor(prims[1], {0, 1, 0, 1});
    EXPECT_EQ(G.triangle_count, 6);

    c->show_port_ribbon = 0;
    EXPECT_EQ(Feedback(gl).Run(zephro_ribbons_draw).size(), 1u);
}

TEST_F(OverlaysTest, TogglesMirrorIntoGAndDisplayOptionsTurnSwitchesOn)
{
    zephro_toggle_body_axes();
    zephro_toggle_earth_axes();
    zephro_toggle_earth_axes();
    EXPECT_EQ(body_axes_on, 1);
    EXPECT_EQ(G.body_axes, 1);
    EXPECT_EQ(earth_axes_on, 0);
    EXPECT_EQ(G.earth_axes, 0);

    // Installs the hook called two lines below, so it has to come first.
    zephro_overlays_install();
    G.velocity_vector = 1;
    EntityDatabaseHooks().axes_overlays(G.body_axes, G.stability_axes, G.earth_axes, G.velocity_vector);
    EXPECT_EQ(velocity_vector_on, 1);
    // The hook gets the values held in G, so the body axes stay on because their toggle had copied
    // a 1 there.
    EXPECT_EQ(body_axes_on, 1);
    EXPECT_EQ(stability_axes_on, 0);
}
