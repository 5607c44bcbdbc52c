/*
 * Turns the OpenGL view volume into a closed solid of nodes, edges and faces, cuts it with planes,
 * and reads y ranges and x spans off the result. Faces hold rings of uses that point to edges
 * shared with the neighbouring face, so moving an edge's end changes both faces at once. A cut
 * marks nodes and edges, puts in crossing nodes, closes the cut faces, caps the hole and only then
 * frees what lies outside. The footprint and scan calls each build a fresh volume, keep it as the
 * current one and measure it through span queries.
 */
#include "scene/ClipVolume.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/MessageReporter.h"

namespace {

// Owned here: the volume of the last footprint or scan call, or null when that call could not
// build one.
clip_volume* g_current = nullptr;

// Clipping inconsistencies: the standard error stream, and the log, where a windowed program's
// user can see them.
void ReportClipError(const char* text)
{
    std::fputs(text, stderr);
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    LogLine(line);
}

// Truncation toward zero that saturates instead of overflowing: far frustum corners can lie
// beyond the int range.
int32_t TruncSaturate(double value)
{
    // NaN fails both comparisons below, so without this test it would reach the cast, whose result
    // is undefined for it.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Appends a node that starts as inside, so a crossing node made in the middle of a cut survives
// the Sweep that ends it.
clip_node* AddNode(clip_volume* v, double x, double y, double z)
{
    auto* n = new clip_node{x, y, z, 1, nullptr, v->last_node};
    if (v->last_node) v->last_node->next = n;
    else v->first_node = n;
    v->last_node = n;
    ++v->n_nodes;
    return n;
}

void AppendFace(clip_volume* v, clip_face* f)
{
    f->prev = v->last_face;
    f->next = nullptr;
    if (v->last_face) v->last_face->next = f;
    else v->first_face = f;
    v->last_face = f;
    ++v->n_faces;
}

// The ring is circular and has no null end, so the count stops the walk. Only the uses are freed;
// their edges belong to the volume and may still serve another face.
void FreeUses(clip_face* f)
{
    clip_edge_use* u = f->first_use;
    for (int i = 0; u && i < f->n_uses; ++i) {
        clip_edge_use* next = u->next;
        delete u;
        u = next;
    }
    f->first_use = nullptr;
    f->n_uses = 0;
}

// Start and end node of a use, in the face's direction.
clip_node* UseStart(const clip_edge_use* u) { return u->reversed ? u->edge->n2 : u->edge->n1; }
clip_node* UseEnd(const clip_edge_use* u) { return u->reversed ? u->edge->n1 : u->edge->n2; }

// The edge's state as the face runs along it.
int UseState(const clip_edge_use* u)
{
    int s = u->edge->state;
    // An edge that enters from n1 to n2 leaves when walked from n2 to n1, so 2 and 3 swap. States
    // 0 (inside) and 1 (outside) read the same both ways.
    if (u->reversed && s == 2) return 3;
    if (u->reversed && s == 3) return 2;
    return s;
}

// Face through P0..P3 with the ring P0-P1, P1-P2, P2-P3, P3-P0.
void AddQuadFace(clip_volume* v, clip_node* p0, clip_node* p1, clip_node* p2, clip_node* p3)
{
    const double ux = p1->x - p0->x, uy = p1->y - p0->y, uz = p1->z - p0->z;
    const double wx = p3->x - p0->x, wy = p3->y - p0->y, wz = p3->z - p0->z;
    double plane[4];
    // The normal is the cross product of the two sides that meet at p0, not scaled to unit length.
    // Sides (0,1,0) and (0,0,1) give (1,0,0). The fourth term makes the plane pass through p0.
    plane[0] = uy * wz - uz * wy;
    plane[1] = uz * wx - ux * wz;
    plane[2] = ux * wy - uy * wx;
    plane[3] = -(p0->x * plane[0] + p0->y * plane[1] + p0->z * plane[2]);
    clip_face* f = clip_volume_face(4, plane);
    clip_node* ring[5] = {p0, p1, p2, p3, p0};
    clip_edge_use* u = f->first_use;
    for (int i = 0; i < 4; ++i, u = u->next) {
        // The neighbouring face finds the edge made by the first one, and runs along it the other
        // way if its ring asks for the opposite order; the flag records that for this face alone.
        u->edge = clip_volume_edge(v, ring[i], ring[i + 1]);
        u->reversed = u->edge->n1 == ring[i] ? 0 : 1;
    }
    AppendFace(v, f);
}

// Replaces the uses strictly between `from` and `to` (ring order) by one use of the edge that
// joins from's end to to's start.
void CloseGap(clip_volume* v, clip_face* f, clip_edge_use* from, clip_edge_use* to)
{
    // When the two uses are already neighbours, as when a single corner is cut off, nothing is
    // deleted and the ring just gains the joining use.
    clip_edge_use* u = from->next;
    while (u != to) {
        clip_edge_use* next = u->next;
        // The face's entry into the ring may be among the deleted uses. It is cleared here and set
        // to `from`, which stays, once the ring is whole again.
        if (f->first_use == u) f->first_use = nullptr;
        delete u;
        --f->n_uses;
        u = next;
    }
    // Both ends are crossing nodes by now, because the cut replaced the outside ends of these
    // edges before any face was clipped.
    clip_node* a = UseEnd(from);
    clip_node* b = UseStart(to);
    clip_edge* e = clip_volume_edge(v, a, b);
    auto* joined = new clip_edge_use{e, e->n1 == a ? 0 : 1, to, from};
    from->next = joined;
    to->prev = joined;
    ++f->n_uses;
    if (!f->first_use) f->first_use = from;
}

// Cuts one face against the marked edges; a face wholly outside loses all its uses.
void ClipFace(clip_volume* v, clip_face* f)
{
    clip_edge_use* first = f->first_use;
    if (!first || f->n_uses == 0) return;
    // States 0 and 3 mean that the ring starts at an inside node, so the leaving use is looked for
    // first; otherwise the entering one is. Either way the second search starts after the first
    // hit and goes round the ring, so the uses from leaving to entering are the outside stretch.
    const int s0 = UseState(first);
    clip_edge_use* leaving = nullptr;
    clip_edge_use* entering = nullptr;
    if (s0 == 0 || s0 == 3) {
        clip_edge_use* u = first;
        for (int i = 0; i < f->n_uses; ++i, u = u->next)
            if (UseState(u) == 3) {
                leaving = u;
                break;
            }
        if (!leaving) return;  // wholly inside
        u = leaving->next;
        for (int i = 0; i < f->n_uses; ++i, u = u->next)
            if (UseState(u) == 2) {
                entering = u;
                break;
            }
        if (!entering) {
            ReportClipError("ERROR: ClipVolume: unable to clip face\n");
            return;
        }
    } else {
        clip_edge_use* u = first;
        for (int i = 0; i < f->n_uses; ++i, u = u->next)
            if (UseState(u) == 2) {
                entering = u;
                break;
            }
        if (!entering) {  // wholly outside
            // With its count at zero the face stays in the list until Sweep removes it.
            FreeUses(f);
            return;
        }
        u = entering->next;
        for (int i = 0; i < f->n_uses; ++i, u = u->next)
            if (UseState(u) == 3) {
                leaving = u;
                break;
            }
        if (!leaving) {
            ReportClipError("ERROR: ClipVolume: unable to clip face\n");
            return;
        }
    }
    CloseGap(v, f, leaving, entering);
}

// The face on the clipping plane from the edges the clip created, its ring put in order.
void AddCapFace(clip_volume* v, double a, double b, double c, double d)
{
    const double plane[4] = {a, b, c, d};
    clip_face* f = clip_volume_face(v->n_created, plane);
    clip_edge_use* u = f->first_use;
    clip_edge* e = v->first_created;
    // New edges go to the tail of the edge list, so those of this cut are one unbroken run from
    // first_created.
    for (int i = 0; i < v->n_created; ++i, u = u->next, e = e->next) {
        u->edge = e;
        u->reversed = 0;
    }
    // Order the ring: after each use comes the one that continues from its end.
    clip_edge_use* cur = f->first_use;
    // The first use fixes the direction of the ring. Edges created as ab, cd, bc, da become ab,
    // bc, cd, da: from b the search finds bc and moves it up, and cd then follows from c.
    for (int i = 0; i + 1 < f->n_uses; ++i, cur = cur->next) {
        clip_node* end = UseEnd(cur);
        clip_edge_use* found = nullptr;
        clip_edge_use* w = cur->next;
        // Looks only at uses not placed yet, so the ones already in order are neither found again
        // nor moved.
        for (int j = i + 1; j < f->n_uses; ++j, w = w->next)
            if (w->edge->n1 == end || w->edge->n2 == end) {
                found = w;
                break;
            }
        if (!found) {
            ReportClipError("ERROR::ClipVolume:: unable to close new face\n");
            break;
        }
        found->reversed = found->edge->n1 == end ? 0 : 1;
        if (found != cur->next) {
            // Unlink and reinsert right after cur.
            found->prev->next = found->next;
            found->next->prev = found->prev;
            found->next = cur->next;
            found->prev = cur;
            cur->next->prev = found;
            cur->next = found;
        }
    }
    AppendFace(v, f);
}

// Removes nodes not inside, edges outside and faces without uses.
void Sweep(clip_volume* v)
{
    for (clip_node* n = v->first_node; n;) {
        clip_node* next = n->next;
        if (!n->inside) {
            (n->prev ? n->prev->next : v->first_node) = n->next;
            (n->next ? n->next->prev : v->last_node) = n->prev;
            delete n;
            --v->n_nodes;
        }
        n = next;
    }
    for (clip_edge* e = v->first_edge; e;) {
        clip_edge* next = e->next;
        // Cut edges keep state 2 or 3 and new ones have 0, so only edges with both ends outside
        // go.
        if (e->state == 1) {
            if (v->first_created == e) v->first_created = e->next;
            (e->prev ? e->prev->next : v->first_edge) = e->next;
            (e->next ? e->next->prev : v->last_edge) = e->prev;
            delete e;
            --v->n_edges;
        }
        e = next;
    }
    for (clip_face* f = v->first_face; f;) {
        clip_face* next = f->next;
        if (f->n_uses == 0) {
            (f->prev ? f->prev->next : v->first_face) = f->next;
            (f->next ? f->next->prev : v->last_face) = f->prev;
            delete f;
            --v->n_faces;
        }
        f = next;
    }
}

// Takes ownership of v, which may be null, and frees the volume before it; pointers to the old one
// end here.
void ReplaceCurrent(clip_volume* v)
{
    clip_volume_free(g_current);
    g_current = v;
}

}  // namespace

// Needs a current OpenGL context on the calling thread. The matrices stay in OpenGL's column
// order, which gluUnProject expects.
clip_view clip_volume_current_view()
{
    clip_view view{};
    glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
    glGetIntegerv(GL_VIEWPORT, view.viewport);
    return view;
}

// Even corners are near and odd ones far, in pairs round the window: 0 and 1 lower left, 2 and 3
// lower right, 4 and 5 upper right, 6 and 7 upper left. The six rings make 24 uses of 12 shared
// edges. The caller owns the result.
clip_volume* clip_volume_from_corners(const double corners[8][3])
{
    auto* v = new clip_volume{};
    clip_node* n[8];
    for (int i = 0; i < 8; ++i) n[i] = AddNode(v, corners[i][0], corners[i][1], corners[i][2]);
    AddQuadFace(v, n[1], n[7], n[6], n[0]);  // left
    AddQuadFace(v, n[3], n[2], n[4], n[5]);  // right
    AddQuadFace(v, n[0], n[6], n[4], n[2]);  // near
    AddQuadFace(v, n[1], n[0], n[2], n[3]);  // bottom
    AddQuadFace(v, n[7], n[5], n[4], n[6]);  // top
    AddQuadFace(v, n[1], n[3], n[5], n[7]);  // far
    return v;
}

clip_volume* clip_volume_create(const clip_view* view)
{
    const clip_view current = view ? *view : clip_volume_current_view();
    const int* vp = current.viewport;
    if (vp[2] <= 0 || vp[3] <= 0) return nullptr;
    // The far sides are the last pixel, not one past it: a viewport at 0 that is 640 wide gives 0
    // and 639. Window depth 0 is the near plane and 1 the far one.
    const double x0 = vp[0], x1 = vp[0] + vp[2] - 1.0;
    const double y0 = vp[1], y1 = vp[1] + vp[3] - 1.0;
    const double window[8][3] = {{x0, y0, 0}, {x0, y0, 1}, {x1, y0, 0}, {x1, y0, 1},
                                 {x1, y1, 0}, {x1, y1, 1}, {x0, y1, 0}, {x0, y1, 1}};
    double corners[8][3];
    for (int i = 0; i < 8; ++i) {
        // Fails when the combined matrix cannot be inverted; the caller then gets null rather than
        // a volume with meaningless corners.
        if (gluUnProject(window[i][0], window[i][1], window[i][2], current.modelview, current.projection, vp,
                         &corners[i][0], &corners[i][1], &corners[i][2]) != GL_TRUE)
            return nullptr;
        if (!std::isfinite(corners[i][0]) || !std::isfinite(corners[i][1]) || !std::isfinite(corners[i][2]))
            return nullptr;
    }
    return clip_volume_from_corners(corners);
}

void clip_volume_free(clip_volume* volume)
{
    if (!volume) return;
    for (clip_node* n = volume->first_node; n;) {
        clip_node* next = n->next;
        delete n;
        n = next;
    }
    for (clip_edge* e = volume->first_edge; e;) {
        clip_edge* next = e->next;
        delete e;
        e = next;
    }
    for (clip_face* f = volume->first_face; f;) {
        clip_face* next = f->next;
        FreeUses(f);
        delete f;
        f = next;
    }
    delete volume;
}

// Finds the edge between two nodes in either order, or appends a new one. Nodes are matched by
// address, so two nodes at the same place still count as different. Each new edge also counts as
// created, which is how a cut collects the sides of its cap.
clip_edge* clip_volume_edge(clip_volume* volume, clip_node* n1, clip_node* n2)
{
    for (clip_edge* e = volume->first_edge; e; e = e->next)
        if ((e->n1 == n1 && e->n2 == n2) || (e->n1 == n2 && e->n2 == n1)) return e;
    auto* e = new clip_edge{n1, n2, 0, nullptr, volume->last_edge};
    if (volume->last_edge) volume->last_edge->next = e;
    else volume->first_edge = e;
    volume->last_edge = e;
    ++volume->n_edges;
    if (volume->n_created++ == 0) volume->first_created = e;
    return e;
}

// Makes a ring of n_uses blank uses; the caller fills in their edges and appends the face to a
// volume. A count of zero or less gives a face without a ring.
clip_face* clip_volume_face(int n_uses, const double* plane)
{
    auto* f = new clip_face{};
    if (plane) {
        f->a = plane[0];
        f->b = plane[1];
        f->c = plane[2];
        f->d = plane[3];
    }
    clip_edge_use* last = nullptr;
    for (int i = 0; i < n_uses; ++i) {
        auto* u = new clip_edge_use{nullptr, 0, nullptr, last};
        if (last) last->next = u;
        else f->first_use = u;
        last = u;
    }
    if (last) {
        last->next = f->first_use;
        f->first_use->prev = last;
    }
    f->n_uses = n_uses > 0 ? n_uses : 0;
    return f;
}

// The extremes of a solid with flat faces lie at its nodes, so no edge is looked at. On 0 the
// outputs are left untouched.
int clip_volume_extent(const clip_volume* volume, double* y_min, double* y_max)
{
    if (!volume || !volume->first_node) return 0;
    double lo = volume->first_node->y, hi = lo;
    for (const clip_node* n = volume->first_node; n; n = n->next) {
        if (n->y < lo) lo = n->y;
        if (n->y > hi) hi = n->y;
    }
    *y_min = lo;
    *y_max = hi;
    return 1;
}

// Gives the x range of the edges that meet the level y, whatever their z. Without any, it returns
// 0 and sets both outputs to 0.
int clip_volume_span(const clip_volume* volume, double y, double* x_min, double* x_max)
{
    bool found = false;
    double lo = 0, hi = 0;
    auto widen = [&](double x) {
        if (!found) {
            lo = hi = x;
            found = true;
        } else {
            if (x < lo) lo = x;
            if (x > hi) hi = x;
        }
    };
    if (volume) {
        // Levels are compared in single precision so that rounding in a node's y does not make a
        // row miss it. Edges level at that precision give both ends, which also keeps the division
        // below from a zero height.
        const float yf = static_cast<float>(y);
        for (const clip_edge* e = volume->first_edge; e; e = e->next) {
            const float y0 = static_cast<float>(e->n1->y), y1 = static_cast<float>(e->n2->y);
            if (y0 == y1) {
                if (y0 == yf) {
                    widen(e->n1->x);
                    widen(e->n2->x);
                }
            } else if ((y0 <= yf && yf <= y1) || (y1 <= yf && yf <= y0)) {
                // From (x 0, y 0) to (x 10, y 4), level 1 gives 0 + 1/4 * 10 = 2.5.
                widen(e->n1->x + (y - e->n1->y) / (e->n2->y - e->n1->y) * (e->n2->x - e->n1->x));
            }
        }
    }
    *x_min = lo;
    *x_max = hi;
    return found ? 1 : 0;
}

// Keeps the part where a*x + b*y + c*z + d >= 0. If all of it lies outside, the lists end up empty
// and later cuts return at once.
void clip_volume_clip_plane(clip_volume* volume, double a, double b, double c, double d)
{
    if (!volume || !volume->first_node || !volume->first_edge || !volume->first_face) return;
    auto f = [&](const clip_node* n) { return a * n->x + b * n->y + c * n->z + d; };
    // Building the volume counted its own edges as created; without this reset they would end up
    // in the cap.
    volume->n_created = 0;
    volume->first_created = nullptr;
    // A node exactly on the plane counts as inside.
    for (clip_node* n = volume->first_node; n; n = n->next) n->inside = f(n) >= 0 ? 1 : 0;
    for (clip_edge* e = volume->first_edge; e; e = e->next) {
        const int in1 = e->n1->inside, in2 = e->n2->inside;
        e->state = in1 && in2 ? 0 : !in1 && !in2 ? 1 : in2 ? 2 : 3;
    }
    // A crossing node replaces the outside end of each entering or leaving edge.
    for (clip_edge* e = volume->first_edge; e; e = e->next) {
        if (e->state != 2 && e->state != 3) continue;
        const double f1 = f(e->n1), f2 = f(e->n2);
        clip_node* p = e->n1;
        clip_node* q = e->n2;
        clip_node* crossing;
        // Only a leaving edge gets here, since n1 on the plane is inside. The edge shrinks to zero
        // length but stays in its rings, so they remain linked.
        if (f1 == 0) {
            crossing = AddNode(volume, p->x, p->y, p->z);
        } else {
            // The ends lie on different sides, so the divisor is not zero and t stays within 0 to
            // 1: f1 = 3 and f2 = -1 give 0.75.
            const double t = f1 / (f1 - f2);
            crossing = AddNode(volume, p->x + t * (q->x - p->x), p->y + t * (q->y - p->y), p->z + t * (q->z - p->z));
        }
        if (e->state == 2) e->n1 = crossing;
        else e->n2 = crossing;
    }
    for (clip_face* face = volume->first_face; face; face = face->next) ClipFace(volume, face);
    if (volume->n_created > 0) AddCapFace(volume, a, b, c, d);
    // Comes last because the crossing step still reads outside nodes and ClipFace the states of
    // outside edges.
    Sweep(volume);
}

// Six cuts, each on what the last one left. An upper bound uses a negated axis: with x_max 100, a
// node at 120 gives -120 + 100 = -20 and is outside.
void clip_volume_clip_box(clip_volume* volume, double x_min, double x_max, double y_min, double y_max,
                          double z_min, double z_max)
{
    clip_volume_clip_plane(volume, 1, 0, 0, -x_min);
    clip_volume_clip_plane(volume, -1, 0, 0, x_max);
    clip_volume_clip_plane(volume, 0, 1, 0, -y_min);
    clip_volume_clip_plane(volume, 0, -1, 0, y_max);
    clip_volume_clip_plane(volume, 0, 0, 1, -z_min);
    clip_volume_clip_plane(volume, 0, 0, -1, z_max);
}

int clip_volume_footprint(clip_footprint* record, const clip_view* view)
{
    ReplaceCurrent(clip_volume_create(view));
    double lo = 0, hi = 0;
    if (!clip_volume_extent(g_current, &lo, &hi)) return 0;
    // y_max is input as well as output: it gives the level of the first row and must be read
    // before it is overwritten.
    const float top = static_cast<float>(record->y_max);
    record->y_min = TruncSaturate(lo);
    record->y_max = TruncSaturate(hi);
    for (int i = 0; i < 64; ++i) {
        // Rows go down from the top in steps of 8192, the last at top - 516096. Rows that miss the
        // volume get zeros.
        const double y = static_cast<double>(top - 8192.0f * static_cast<float>(i));
        double x0 = 0, x1 = 0;
        clip_volume_span(g_current, y, &x0, &x1);
        record->max_x[i] = TruncSaturate(x1);
        record->min_x[i] = TruncSaturate(x0);
        // Truncated after subtracting, so it can differ from max_x - min_x: 0.6 to 2.4 gives a
        // width of 1 but bounds of 0 and 2.
        record->width[i] = TruncSaturate(x1 - x0);
    }
    return 1;
}

void clip_volume_scan(double y_min, double y_max, int rows, int row_step, double cell_height, int columns,
                      int column_step, double cell_width, clip_scan_callback callback, void* context,
                      const clip_view* view)
{
    ReplaceCurrent(clip_volume_create(view));
    if (!g_current || rows <= 0 || columns <= 0 || row_step <= 0 || column_step <= 0 || cell_height <= 0 ||
        cell_width <= 0)
        return;
    clip_volume_clip_box(g_current, 0, columns * cell_width, y_min, y_max, 0, rows * cell_height);
    double e0 = 0, e1 = 0;
    if (!clip_volume_extent(g_current, &e0, &e1)) return;
    const double row_size = cell_height * row_step;
    const double column_size = cell_width * column_step;
    // The last whole step that fits: 10 rows in steps of 4 give 2, so the callback can get rows 0
    // and 4.
    const int row_limit = (rows - 1) / row_step;
    const int column_limit = (columns - 1) / column_step;
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    const int t0 = clamp(TruncSaturate(e0 / row_size), row_limit);
    // Adding one takes in the strip that the top lies in: 2.3 gives 3, and the loop ends with
    // strip 2.
    const int t1 = clamp(TruncSaturate(e1 / row_size) + 1, row_limit);
    auto range = [&](double y, int& start, int& end) {
        double x0, x1;
        if (clip_volume_span(g_current, y, &x0, &x1)) {
            start = clamp(TruncSaturate(x0 / column_size), column_limit);
            end = clamp(TruncSaturate(x1 / column_size) + 1, column_limit);
        } else {
            start = end = -1;
        }
    };
    int prev_start, prev_end;
    range(t0 * row_size, prev_start, prev_end);
    for (int i = t0; i < t1; ++i) {
        int start, end;
        range((i + 1) * row_size, start, end);
        // A strip spans the union of its two bounding levels: 3 to 7 and 5 to 9 give 3 to 9. A
        // level that missed the volume is -1 and leaves the choice to the other; if both missed,
        // there is no callback.
        int s = start < 0 ? prev_start : prev_start < 0 ? start : (start < prev_start ? start : prev_start);
        int e = end < 0 ? prev_end : prev_end < 0 ? end : (end > prev_end ? end : prev_end);
        if (s >= 0 && e >= 0 && callback) callback(row_step * i, column_step * s, column_step * e, context);
        prev_start = start;
        prev_end = end;
    }
}

// The volume stays owned here and is freed by the next footprint or scan call. After a scan it is
// the one already cut to the box.
const clip_volume* clip_volume_current() { return g_current; }
