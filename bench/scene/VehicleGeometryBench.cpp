// Vehicle geometry: reading a 5,000-polygon geometry from its archive against reading its text
// (the archive must be at least five times faster), and drawing 100 craft of the demo jet in an
// offscreen context.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../tests/support/OffscreenGL.h"
#include "scene/CraftReader.h"
#include "scene/CraftUtility.h"
#include "scene/DrawStateGL.h"
#include "scene/TextureSetGL.h"

namespace {

// A closed tube of 100 x 56 quadrilaterals (5,600 polygons) with texture coordinates.
struct BigGeometry {
    std::string folder;
    std::string path;
    // Writes the text, then loads it once so that the archive stands beside it before a benchmark
    // asks for either.
    BigGeometry()
    {
        folder = (std::filesystem::temp_directory_path() / "tovrek-bench-geometry").string();
        std::filesystem::create_directories(folder);
        path = folder + "/big.txt";
        std::ofstream out(path);
        out << "Big|Benchmark geometry:ID#1 2:XF=skin.bmp:\n :ca=fuselage:XI#0:\n";
        const int around = 100, along = 56;
        // Point i of ring j, on a circle of radius 3 with rings 0.8 apart: i = 25, j = 10 gives
        // the angle pi/2 and the text "pt# 0.0000 8.0000 3.0000". Neighbouring faces call it with
        // the same indices, so their shared corners match exactly.
        auto point = [&](int i, int j) {
            double a = 2 * M_PI * i / around;
            char text[96];
            std::snprintf(text, sizeof text, "pt# %.4f %.4f %.4f", 3 * std::cos(a), j * 0.8, 3 * std::sin(a));
            return std::string(text);
        };
        for (int j = 0; j < along; ++j) {
            // The corners go round each face in order. At i = 99 the far edge uses i = 100, a full
            // turn, which lands on the points of i = 0 and closes the tube without wrapping the
            // index.
            for (int i = 0; i < around; ++i) {
                out << " :XC# " << double(i) / around << ' ' << double(j) / along << " 0:" << point(i, j)
                    << ":XC# 0 1 0:" << point(i, j + 1) << ":XC# 1 1 0:" << point(i + 1, j + 1)
                    << ":XC# 1 0 0:" << point(i + 1, j) << ":cl:\n";
            }
        }
        // Closing flushes the stream; the load below opens the same file by its path and could
        // otherwise find it cut short.
        out.close();
        CCraftUtility warm;
        warm.SetPath(path);
        warm.Load(1);  // writes the archive
    }
    ~BigGeometry()
    {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing, which in a
        // destructor would end the process.
        std::filesystem::remove_all(folder, ec);
    }
};

// Built on the first call and kept until the process exits, so the benchmarks share one folder.
// The timing benchmarks call it ahead of their loops, which keeps the writing out of the measured
// time.
BigGeometry& Big()
{
    static BigGeometry big;
    return big;
}

// Calls the reader directly instead of Load, so the text is parsed in every iteration. The
// geometry is new each time, and its construction and destruction are timed too, as in the archive
// benchmark.
void BM_GeometryFromText(benchmark::State& state)
{
    const std::string path = Big().path;
    for (auto _ : state) {
        CCraftUtility g;
        CCraftReader reader;
        benchmark::DoNotOptimize(reader.craft_read(g, path));
        g.ComputeRadius();
    }
}
BENCHMARK(BM_GeometryFromText)->Unit(benchmark::kMillisecond);

// Relies on Big() having written the archive. The polygon count is copied out inside the loop
// because the geometry ends with its iteration; it shows that the load produced something.
void BM_GeometryFromArchive(benchmark::State& state)
{
    const std::string path = Big().path;
    int64_t polygons = 0;
    for (auto _ : state) {
        CCraftUtility g;
        g.SetPath(path);
        benchmark::DoNotOptimize(g.Load(0));
        polygons = g.PolygonCount();
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_GeometryFromArchive)->Unit(benchmark::kMillisecond);

void BM_Draw100Craft(benchmark::State& state)
{
    // Comes before the textures and the drawing, which need a current context, and as the first
    // local it is destroyed last.
    OffscreenGL gl(640, 480);
    if (!gl.Ok()) {
        state.SkipWithError(("no offscreen OpenGL: " + gl.Why()).c_str());
        return;
    }
    // A copy, so the benchmark leaves no archive in the data folder.
    const std::string data = TOVREK_DATA_DIR;
    const std::string copy = Big().folder + "/demo_jet.txt";
    // The library may call this function several times while it settles the iteration count, so
    // the copy has to accept a file left by an earlier call.
    std::filesystem::copy_file(data + "/craft/demo_jet.txt", copy, std::filesystem::copy_options::overwrite_existing);
    CCraftUtility jet;
    jet.SetPath(copy);
    if (!jet.Load(0)) {
        state.SkipWithError("demo jet did not load (run data/make_demo_aircraft.py)");
        return;
    }
    CTextureSetGL textures;
    textures.Directory() = data + "/textures/";
    // The loop is by reference because each index is stored back in the geometry's own entry. The
    // names must be registered before LoadAll runs.
    for (auto& entry : jet.GetTextureFiles()) entry.textureIndex = textures.FindOrAdd(entry.fileName);
    textures.LoadAll(0);
    const double one[3] = {1, 1, 1};
    jet.SetScale(one);
    jet.SetColorOffset(0xFF000000u, 0);
    jet.m_smooth = 1;
    jet.SetLevel(0, 0);
    double hinge[64] = {}, translucency[64] = {}, offset[64] = {};
    int visibility[64];
    for (int& v : visibility) v = 1;
    CDrawStateGL drawState(hinge, translucency, offset, visibility);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 640.0 / 480.0, 10, 5000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // Under lighting, glColor has no effect on the material unless this is enabled.
    glEnable(GL_COLOR_MATERIAL);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int k = 0; k < 100; ++k) {
            // Starts each craft from the identity, so offsets do not add up. Craft 37 is column 7,
            // row 3: x = 2.5 * 60 = 150, y = -1.5 * 40 = -60. The outermost centres, 270 and 180,
            // stay within the view's half-width of about 387 and half-height of about 290 at
            // distance 700.
            glLoadIdentity();
            glTranslatef(static_cast<float>((k % 10) - 4.5f) * 60, static_cast<float>((k / 10) - 4.5f) * 40, -700);
            glRotatef(-70, 1, 0, 0);
            jet.Draw(drawState, textures);
        }
        // Waits for the drawing to end; without it the loop could time little more than the
        // submission of commands.
        glFinish();
    }
    state.counters["vertices"] = static_cast<double>(jet.CountPolygonVertices()) * 100;
}
BENCHMARK(BM_Draw100Craft)->Unit(benchmark::kMillisecond);

}  // namespace

#include <cstring>
#include <vector>

#include "scene/SceneTransforms.h"
#include "scene/VehicleGeometryManager.h"
#include "world/Craft.h"
#include "world/GlobalState.h"

namespace {

// The whole craft pass of a frame: 100 demo jets in a grid 200 to 1,200 feet ahead of the viewed
// craft, through the manager's level of detail, shadows off.
void BM_DrawOtherCraft100(benchmark::State& state)
{
    OffscreenGL gl(640, 480);
    if (!gl.Ok()) {
        state.SkipWithError(("no offscreen OpenGL: " + gl.Why()).c_str());
        return;
    }
    const std::string data = TOVREK_DATA_DIR;
    // A folder apart from big.txt and the other benchmark's copy, so the manager's folder offers
    // one geometry, as the count check below expects.
    const std::string folder = Big().folder + "/manager";
    std::filesystem::create_directories(folder);
    for (const char* name : {"craftcap.txt", "demo_jet.txt"})
        std::filesystem::copy_file(data + "/craft/" + name, folder + "/" + name, std::filesystem::copy_options::overwrite_existing);

    // Cleared first, so that the settings that follow are not lost.
    zephro_global_clear();
    std::snprintf(G.craft_dir, sizeof G.craft_dir, "%s", folder.c_str());
    G.visibility = 10;
    G.vehicle_smoothing = 1;
    zephro_view_texturing = 1;
    CVehicleGeometryManager manager;
    manager.TextureDirectory() = data + "/textures/";
    manager.Load("", 0);
    if (manager.GeometryCount() != 1) {
        state.SkipWithError("demo jet did not load (run data/make_demo_aircraft.py)");
        return;
    }
    // In OpenGL's column order this keeps x, turns world y (north) into eye -z (ahead) and world z
    // into eye y (up).
    const float lookNorth[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    std::memcpy(G.camera_matrix, lookNorth, sizeof lookNorth);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 640.0 / 480.0, 10, 20000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);

    // Record 0 is the viewed craft and stays at the origin; the other 100 form the grid. They are
    // linked by address below, so the vector must not grow afterwards.
    std::vector<craft> records(101);
    std::memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(craft));
    for (size_t i = 0; i < records.size(); ++i) {
        craft& c = records[i];
        c.coslat = 1;
        for (int k = 0; k < 3; ++k) {
            c.axes[k][k] = 1;
            c.scale[k] = 1;
        }
        c.colors[0] = 0xFF000000u;
        c.system_bits = 0x7FFFFFFF;
        c.system_bits2 = 0xFFFFFFFF;
        c.status = 0x11;
        c.thrust = 200;
        if (i > 0) {
            // Feet times 26.91521512 gives position units, truncated to integers. For k = 37: x =
            // 2.5 * 45 = 112.5 feet, or 3027; y = 200 + 3 * 110 = 530 feet, or 14265; z = 0, since
            // 37 % 3 is 1. The heights cycle through -40, 0 and 40 feet.
            const int k = static_cast<int>(i) - 1;
            c.Ipos_X = static_cast<int32_t>(((k % 10) - 4.5) * 45 * 26.91521512);
            c.Ipos_Y = static_cast<int32_t>((200 + (k / 10) * 110) * 26.91521512);
            c.Ipos_Z = static_cast<int32_t>(((k % 3) - 1) * 40 * 26.91521512);
        }
        c.next = i + 1 < records.size() ? &records[i + 1] : nullptr;
    }
    G.craft_list = &records[0];
    G.view_craft = &records[0];
    G.eye.external = 1;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        manager.DrawOtherCraft();
        glFinish();
    }
    // Counts pixels with a nonzero red, green or blue byte, read once after the timing. The clear
    // colour is left at OpenGL's initial black, so background adds nothing, and a count of 0 means
    // that nothing visible was drawn.
    int covered = 0;
    std::vector<uint8_t> pixels = gl.ReadAll();
    for (size_t i = 0; i < pixels.size(); i += 4) covered += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    state.counters["covered_pixels"] = covered;
    // The globals point into the local vector, which is destroyed before the manager, so they are
    // reset while the records still exist.
    G.view_craft = nullptr;
    G.craft_list = nullptr;
}
BENCHMARK(BM_DrawOtherCraft100)->Unit(benchmark::kMillisecond);

}  // namespace
