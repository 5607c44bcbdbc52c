#include "scene/ClipVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

const double kCube[8][3] = {{-1, -1, -1}, {-1, -1, 1}, {1, -1, -1}, {1, -1, 1},
                            {1, 1, -1},   {1, 1, 1},   {-1, 1, -1}, {-1, 1, 1}};

// Every face ring closes: each use ends where the next one starts, and the ring holds n uses.
void ExpectClosedRings(const clip_volume* v)
{
    for (const clip_face* f = v->first_face; f; f = f->next) {
        ASSERT_GE(f->n_uses, 3);
        const clip_edge_use* u = f->first_use;
        for (int i = 0; i < f->n_uses; ++i, u = u->next) {
            const clip_node* end = u->reversed ? u->edge->n1 : u->edge->n2;
            const clip_node* nextStart = u->next->reversed ? u->next->edge->n2 : u->next->edge->n1;
            EXPECT_EQ(end, nextStart);
        }
        EXPECT_EQ(u, f->first_use);
    }
}

int CountList(const clip_node* n)
{
    int k = 0;
    for (; n; n = n->next) ++k;
    return k;
}

// Camera at height h looking straight down (north up), square viewport of size pixels, 90 degree
// field of view, near 1 and far 100.
clip_view DownwardView(double h, int size)
{
    clip_view v{};
    for (int i = 0; i < 16; ++i) v.modelview[i] = (i % 5 == 0) ? 1.0 : 0.0;
    v.modelview[14] = -h;
    const double n = 1, f = 100;
    v.projection[0] = 1;
    v.projection[5] = 1;
    v.projection[10] = (f + n) / (n - f);
    v.projection[11] = -1;
    v.projection[14] = 2 * f * n / (n - f);
    v.viewport[0] = 0;
    v.viewport[1] = 0;
    v.viewport[2] = size;
    v.viewport[3] = size;
    return v;
}

}  // namespace

TEST(ClipVolume, CubeCutThroughItsCentreKeepsEightNodesTwelveEdgesSixFaces)
{
    clip_volume* v = clip_volume_from_corners(kCube);
    ASSERT_EQ(v->n_nodes, 8);
    ASSERT_EQ(v->n_edges, 12);
    ASSERT_EQ(v->n_faces, 6);
    ExpectClosedRings(v);

    clip_volume_clip_plane(v, 1, 0, 0, 0);  // keep x >= 0
    EXPECT_EQ(v->n_nodes, 8);
    EXPECT_EQ(v->n_edges, 12);
    EXPECT_EQ(v->n_faces, 6);
    EXPECT_EQ(CountList(v->first_node), 8);
    int onPlane = 0;
    for (const clip_node* n = v->first_node; n; n = n->next) {
        EXPECT_GE(n->x, 0.0);
        if (n->x == 0.0) ++onPlane;
    }
    EXPECT_EQ(onPlane, 4);
    EXPECT_EQ(v->n_created, 4);
    ExpectClosedRings(v);
    // The new face lies on the clipping plane.
    EXPECT_EQ(v->last_face->a, 1.0);
    EXPECT_EQ(v->last_face->n_uses, 4);

    // A second cut across the first leaves a quarter cube, still closed.
    clip_volume_clip_plane(v, 0, -1, 0, 0);  // keep y <= 0
    EXPECT_EQ(v->n_nodes, 8);
    EXPECT_EQ(v->n_faces, 6);
    ExpectClosedRings(v);
    double lo, hi;
    ASSERT_TRUE(clip_volume_extent(v, &lo, &hi));
    EXPECT_EQ(lo, -1.0);
    EXPECT_EQ(hi, 0.0);
    clip_volume_free(v);
}

TEST(ClipVolume, CornerCutMakesATriangleFace)
{
    clip_volume* v = clip_volume_from_corners(kCube);
    clip_volume_clip_plane(v, -1, -1, -1, 2);  // cuts off the (1, 1, 1) corner
    EXPECT_EQ(v->n_nodes, 10);
    EXPECT_EQ(v->n_edges, 15);
    EXPECT_EQ(v->n_faces, 7);
    EXPECT_EQ(v->last_face->n_uses, 3);
    ExpectClosedRings(v);
    clip_volume_free(v);
}

TEST(ClipVolume, PlaneThatMissesKeepsItWholeOrRemovesEverything)
{
    clip_volume* v = clip_volume_from_corners(kCube);
    clip_volume_clip_plane(v, 1, 0, 0, 5);  // x >= -5: all inside
    EXPECT_EQ(v->n_nodes, 8);
    EXPECT_EQ(v->n_edges, 12);
    EXPECT_EQ(v->n_faces, 6);
    ExpectClosedRings(v);

    clip_volume_clip_plane(v, 1, 0, 0, -5);  // x >= 5: all outside
    EXPECT_EQ(v->n_nodes, 0);
    EXPECT_EQ(v->n_edges, 0);
    EXPECT_EQ(v->n_faces, 0);
    EXPECT_EQ(v->first_node, nullptr);
    double lo = 7, hi = 7, x0 = 7, x1 = 7;
    EXPECT_EQ(clip_volume_extent(v, &lo, &hi), 0);
    EXPECT_EQ(lo, 7.0);
    EXPECT_EQ(clip_volume_span(v, 0, &x0, &x1), 0);
    EXPECT_EQ(x0, 0.0);
    EXPECT_EQ(x1, 0.0);
    clip_volume_clip_plane(v, 1, 0, 0, 0);  // an empty volume is left alone
    clip_volume_free(v);
    clip_volume_free(nullptr);
}

TEST(ClipVolume, ClipBoxToACubeInsideKeepsTheInnerBox)
{
    clip_volume* v = clip_volume_from_corners(kCube);
    clip_volume_clip_box(v, -0.5, 0.5, -0.25, 0.75, 0, 2);
    EXPECT_EQ(v->n_nodes, 8);
    EXPECT_EQ(v->n_edges, 12);
    EXPECT_EQ(v->n_faces, 6);
    ExpectClosedRings(v);
    double lo, hi, x0, x1;
    ASSERT_TRUE(clip_volume_extent(v, &lo, &hi));
    EXPECT_DOUBLE_EQ(lo, -0.25);
    EXPECT_DOUBLE_EQ(hi, 0.75);
    ASSERT_TRUE(clip_volume_span(v, 0.1, &x0, &x1));
    EXPECT_DOUBLE_EQ(x0, -0.5);
    EXPECT_DOUBLE_EQ(x1, 0.5);
    clip_volume_free(v);
}

TEST(ClipVolume, DownwardFrustumExtentAndSpans)
{
    const int size = 101;
    const clip_view view = DownwardView(50, size);
    clip_volume* v = clip_volume_create(&view);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->n_nodes, 8);
    EXPECT_EQ(v->n_edges, 12);
    EXPECT_EQ(v->n_faces, 6);
    ExpectClosedRings(v);

    // The last pixel column and row sit one pixel short of the viewport's edge.
    const double farLow = -100.0, farHigh = 100.0 * (1.0 - 2.0 / size);
    const double nearHigh = 1.0 - 2.0 / size;
    double lo, hi;
    ASSERT_TRUE(clip_volume_extent(v, &lo, &hi));
    EXPECT_NEAR(lo, farLow, 1e-6);
    EXPECT_NEAR(hi, farHigh, 1e-6);

    struct Row {
        double y, x0, x1;
    };
    // Through the middle the far edges give the widest span; on the far rectangle's horizontal
    // edge both of its ends are reported.
    const Row rows[] = {{0.0, farLow, farHigh}, {farHigh, farLow, farHigh}, {farLow, farLow, farHigh}};
    for (const Row& r : rows) {
        double x0, x1;
        ASSERT_TRUE(clip_volume_span(v, r.y, &x0, &x1)) << r.y;
        EXPECT_NEAR(x0, r.x0, 1e-6) << r.y;
        EXPECT_NEAR(x1, r.x1, 1e-6) << r.y;
    }
    // Cut 5 below the eye, the volume keeps only its narrow end: the cross-section grows with
    // depth from the near rectangle to the far one.
    clip_volume_clip_plane(v, 0, 0, 1, -45);  // keep z >= 45
    EXPECT_EQ(v->n_nodes, 8);
    ExpectClosedRings(v);
    double x0, x1;
    ASSERT_TRUE(clip_volume_span(v, 0.0, &x0, &x1));
    EXPECT_NEAR(x0, -5.0, 1e-6);
    EXPECT_NEAR(x1, 5.0 * nearHigh, 1e-6);
    ASSERT_TRUE(clip_volume_extent(v, &lo, &hi));
    EXPECT_NEAR(lo, -5.0, 1e-6);
    EXPECT_NEAR(hi, 5.0 * nearHigh, 1e-6);
    EXPECT_FALSE(clip_volume_span(v, 6.0, &x0, &x1));
    clip_volume_free(v);
}

TEST(ClipVolume, FootprintRowsAndRowsBeyondTheExtent)
{
    // A frustum thousands of units wide, so rows 8192 apart cross it.
    const clip_view view = DownwardView(0, 101);
    clip_view wide = view;
    wide.projection[10] = (300000.0 + 1) / (1 - 300000.0);
    wide.projection[14] = 2 * 300000.0 / (1 - 300000.0);
    clip_footprint fp{};
    fp.y_max = 300000;
    ASSERT_EQ(clip_volume_footprint(&fp, &wide), 1);
    EXPECT_NEAR(fp.y_min, -300000, 2);
    EXPECT_NEAR(fp.y_max, 300000 * (1 - 2.0 / 101), 2);
    // Row 0 lies at y = 300000, above the extent: nothing there.
    EXPECT_EQ(fp.width[0], 0);
    EXPECT_EQ(fp.min_x[0], 0);
    EXPECT_EQ(fp.max_x[0], 0);
    // Row 36 lies at y = 300000 - 294912 = 5088: inside, spanning the far rectangle.
    EXPECT_NEAR(fp.min_x[36], -300000, 2);
    EXPECT_NEAR(fp.max_x[36], 300000 * (1 - 2.0 / 101), 2);
    EXPECT_NEAR(fp.width[36], fp.max_x[36] - fp.min_x[36], 1);
    EXPECT_GT(fp.width[36], 590000);
    // Row 63 lies at y = -216096: still inside.
    EXPECT_GT(fp.width[63], 0);
    ASSERT_NE(clip_volume_current(), nullptr);
}

TEST(ClipVolume, UnprojectFailuresAndEmptyViewportsBuildNothing)
{
    clip_view zeroWidth = DownwardView(50, 101);
    zeroWidth.viewport[2] = 0;
    clip_view zeroHeight = DownwardView(50, 101);
    zeroHeight.viewport[3] = -4;
    clip_view singular = DownwardView(50, 101);
    for (double& m : singular.modelview) m = 0.0;
    clip_view nan = DownwardView(50, 101);
    nan.projection[0] = std::nan("");

    for (const clip_view* view : {&zeroWidth, &zeroHeight, &singular, &nan}) {
        EXPECT_EQ(clip_volume_create(view), nullptr);
        clip_footprint fp{};
        fp.y_min = -11;
        fp.y_max = 22;
        fp.width[5] = 33;
        EXPECT_EQ(clip_volume_footprint(&fp, view), 0);
        EXPECT_EQ(fp.y_min, -11);
        EXPECT_EQ(fp.y_max, 22);
        EXPECT_EQ(fp.width[5], 33);
        EXPECT_EQ(clip_volume_current(), nullptr);
    }
}

namespace {
struct ScanHit {
    int row, first, last;
};
void CollectScan(int row, int first, int last, void* context)
{
    static_cast<std::vector<ScanHit>*>(context)->push_back({row, first, last});
}
}  // namespace

TEST(ClipVolume, GridScanCallsBackRowsInsideTheClippedFrustum)
{
    // Eye at (50, 50, 50) over a 10 x 10 grid of 10-unit cells, looking down: the frustum's
    // ground cut covers the whole grid, so every row reports every column.
    clip_view view = DownwardView(50, 101);
    view.modelview[12] = -50;
    view.modelview[13] = -50;
    std::vector<ScanHit> hits;
    clip_volume_scan(0, 100, 10, 1, 10, 10, 1, 10, CollectScan, &hits, &view);
    ASSERT_FALSE(hits.empty());
    std::set<int> rows;
    for (const ScanHit& h : hits) {
        rows.insert(h.row);
        EXPECT_GE(h.first, 0);
        EXPECT_LE(h.last, 9);
        EXPECT_LE(h.first, h.last);
    }
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), 8);

    // A zero-size viewport scans nothing.
    view.viewport[2] = 0;
    hits.clear();
    clip_volume_scan(0, 100, 10, 1, 10, 10, 1, 10, CollectScan, &hits, &view);
    EXPECT_TRUE(hits.empty());
}
