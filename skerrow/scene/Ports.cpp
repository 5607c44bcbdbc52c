#include "scene/Ports.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/MessageReporter.h"
#include "platform/AtomicFile.h"
#include "platform/DataFile.h"
#include "platform/Paths.h"
#include "platform/WorldUnits.h"
#include "world/ErrorCatalogue.h"

namespace {

constexpr const char* kProgram = "Tovrek";
constexpr double kUnitsPerFoot = 26.91521512;
constexpr double kUnitsPerDegree = 9830400.0;
constexpr size_t kMaxLine = 255;

ports_parse_rec& P() { return G.ports_parse; }

void LogSystemError(const std::string& what)
{
    LogLine(std::string(kProgram) + ": " + what + ": " + std::strerror(errno));
}

// One line of at most 255 characters without its line end; the rest of a longer line is dropped.
// False at the end of the file.
bool ReadLine(FILE* file, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool Skipped(const std::string& line) { return line.empty() || line[0] == '#'; }

// A name in a source: '\' and '/' both separate; a leading separator makes it a full path.
std::string SourcePath(const std::string& name)
{
    return platform::ResolveExistingPath(platform::JoinPath(G.ports_dir, platform::ToNativePath(name)));
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool OlderThan(const struct stat& a, const struct stat& b)
{
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// Reads the name of an include line ("include" at position 0, then a blank and a quoted name).
// Returns 0 when the line is no include, 1 with the name, -1 when the closing quote is missing.
int ParseInclude(const std::string& line, std::string& name)
{
    if (line.compare(0, 7, "include") != 0) return 0;
    size_t open = line.find('"', 7);
    if (open == std::string::npos) return -1;
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return -1;
    name = line.substr(open + 1, close - open - 1);
    return 1;
}

void Fatal(int number, const char* a1 = "", const char* a2 = "") { ports_misc_fatal(number, kProgram, a1, a2); }

void ResetCurrentFile()
{
    P().n_records = 0;
    P().n_polygons = 0;
    P().n_edges = 0;
    P().in_record = 0;
}

// Grows one of the compiler's arrays by `step` elements when it is full.
template <typename T>
bool Reserve(T*& array, int32_t count, int32_t& capacity, int32_t step)
{
    if (count < capacity) return true;
    const size_t wanted = static_cast<size_t>(capacity) + static_cast<size_t>(step);
    void* grown = std::realloc(array, wanted * sizeof(T));
    if (!grown) {
        LogSystemError("realloc");
        Fatal(32);
        return false;
    }
    array = static_cast<T*>(grown);
    capacity = static_cast<int32_t>(wanted);
    return true;
}

uint32_t PackChannel(float v)
{
    // Each channel keeps to its own byte even for values outside 0..1.
    double scaled = std::floor(static_cast<double>(v) * 255.999);
    if (!(scaled >= 0)) scaled = 0;
    if (scaled > 255) scaled = 255;
    return static_cast<uint32_t>(scaled);
}

void PackColor()
{
    P().color_word = PackChannel(P().color[0]) | PackChannel(P().color[1]) << 8 | PackChannel(P().color[2]) << 16;
}

void SetDefaultColor()
{
    P().color[0] = 0.62f;
    P().color[1] = 0.659f;
    P().color[2] = 0.824f;
    PackColor();
}

// Up to n numbers of a value text, read as atof would; returns how many were there.
int ReadNumbers(const std::string& text, double* out, int n)
{
    const char* p = text.c_str();
    int k = 0;
    while (k < n) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) break;
        out[k++] = v;
        p = end;
    }
    for (int i = k; i < n; ++i) out[i] = 0.0;
    return k;
}

bool ClosePolygon()
{
    ports_parse_rec& s = P();
    if (s.n_corners < 3) {
        Fatal(8);
        return false;
    }
    if (!ports_tile_fits(s.n_records, int64_t{s.n_polygons} + 1, int64_t{s.n_edges} + 1)) {
        Fatal(38);
        return false;
    }
    if (!Reserve(s.polygons, s.n_polygons, s.polygons_capacity, 512)) return false;
    void* lines = std::realloc(s.polygon_lines, static_cast<size_t>(s.polygons_capacity) * sizeof(int32_t));
    if (!lines) {
        LogSystemError("realloc");
        Fatal(32);
        return false;
    }
    s.polygon_lines = static_cast<int32_t*>(lines);

    port_polygon& poly = s.polygons[s.n_polygons];
    std::memset(&poly, 0, sizeof poly);
    poly.category = static_cast<uint8_t>(s.category);
    poly.color_word = s.color_word | s.translucency_word;
    const bool triangle = s.n_corners == 3;
    for (int i = 0; i < 4; ++i) {
        const int k = triangle && i == 3 ? 2 : i;
        poly.x[i] = s.corner_x[k];
        poly.y[i] = s.corner_y[k];
        poly.z[i] = s.corner_z[k];
    }
    poly.rgb[0] = s.color[0];
    poly.rgb[1] = s.color[1];
    poly.rgb[2] = s.color[2];
    poly.translucency = s.translucency;
    s.polygon_lines[s.n_polygons] = s.line[s.depth];
    ++s.n_polygons;
    ++s.record_polygons;
    s.n_corners = 0;

    if (poly.category == 0 || poly.category == 1) {
        if (!Reserve(s.edges, s.n_edges, s.edges_capacity, 128)) return false;
        s.edges[s.n_edges++] = ports_edge_set(poly, triangle);
        ++s.record_edges;
    }
    return true;
}

bool HandleItem(const std::string& item)
{
    ports_parse_rec& s = P();
    const std::string value = item.size() > 3 ? item.substr(3) : std::string();
    const std::string_view tag3 = std::string_view(item).substr(0, 3);
    if (tag3 == "ca=") {
        if (value == "runway") s.category = 0;
        else if (value == "taxiway") s.category = 1;
        else if (value == "marking") s.category = 2;
        else {
            Fatal(7);
            return false;
        }
    } else if (tag3 == "co#") {
        double v[3];
        ReadNumbers(value, v, 3);
        for (int i = 0; i < 3; ++i) s.color[i] = static_cast<float>(v[i]);
        PackColor();
    } else if (tag3 == "tr#") {
        double v[1];
        ReadNumbers(value, v, 1);
        s.translucency = static_cast<float>(v[0]);
        const int32_t t = platform::WrapToInt32(32.0 * s.translucency);
        s.translucency_word = (static_cast<uint32_t>(t) & 0xFFu) << 24;
    } else if (tag3 == "lo#") {
        double v[2];
        ReadNumbers(value, v, 2);
        port_record& r = s.records[s.n_records - 1];
        r.origin_x = platform::WrapToInt32((v[1] + 180.0) * kUnitsPerDegree);
        r.origin_y = platform::WrapToInt32((v[0] + 90.0) * kUnitsPerDegree);
    } else if (tag3 == "pt#") {
        double v[3];
        ReadNumbers(value, v, 3);
        const int k = s.n_corners < 4 ? s.n_corners : 3;
        s.corner_x[k] = static_cast<float>(v[0]);
        s.corner_y[k] = static_cast<float>(v[1]);
        s.corner_z[k] = static_cast<float>(v[2]);
        if (s.n_corners < 4) ++s.n_corners;
    } else if (item.compare(0, 2, "cl") == 0) {
        return ClosePolygon();
    } else {
        Fatal(9);
        return false;
    }
    return true;
}

// The box of the record's corners in feet, and in world units around its origin.
void RecordBox(port_record& r)
{
    const ports_parse_rec& s = P();
    float x0 = 99999, x1 = -99999, y0 = 99999, y1 = -99999, z0 = 99999, z1 = -99999;
    for (int i = 0; i < r.n_polygons; ++i) {
        const port_polygon& p = s.polygons[r.first_polygon + i];
        for (int k = 0; k < 4; ++k) {
            x0 = std::fmin(x0, p.x[k]);
            x1 = std::fmax(x1, p.x[k]);
            y0 = std::fmin(y0, p.y[k]);
            y1 = std::fmax(y1, p.y[k]);
            z0 = std::fmin(z0, p.z[k]);
            z1 = std::fmax(z1, p.z[k]);
        }
    }
    r.x_min = x0;
    r.x_max = x1;
    r.y_min = y0;
    r.y_max = y1;
    r.z_min = z0;
    r.z_max = z1;
    const double latitude = r.origin_y / kUnitsPerDegree - 90.0;
    const double m = 1.0 / (1.0 - std::fabs(latitude) / 90.0);
    auto offset = [](int32_t origin, double units) {
        return platform::WrapToInt32(static_cast<double>(origin) + std::trunc(units));
    };
    r.box_x_min = offset(r.origin_x, m * x0 * kUnitsPerFoot);
    r.box_x_max = offset(r.origin_x, m * x1 * kUnitsPerFoot);
    r.box_y_min = offset(r.origin_y, y0 * kUnitsPerFoot);
    r.box_y_max = offset(r.origin_y, y1 * kUnitsPerFoot);
}

// Items of one line from `pos` on. Returns false after a fatal message.
bool ParseItems(const std::string& body, size_t pos)
{
    while (pos < body.size()) {
        size_t colon = body.find(':', pos);
        if (colon == std::string::npos) {
            Fatal(5);
            return false;
        }
        const std::string item = body.substr(pos, colon - pos);
        if (!item.empty() && !HandleItem(item)) return false;
        pos = colon + 1;
    }
    return true;
}

// One line of a source inside or at the start of a record.
bool ParseRecordLine(const std::string& line)
{
    ports_parse_rec& s = P();
    const bool ends = !line.empty() && line.back() == ':';
    const bool continues = !ends && line.size() >= 2 && line[line.size() - 2] == ':';
    const std::string body = continues ? line.substr(0, line.size() - 1) : line;
    size_t pos;
    if (!s.in_record) {
        if (!ports_tile_fits(int64_t{s.n_records} + 1, s.n_polygons, s.n_edges)) {
            Fatal(38);
            return false;
        }
        if (!Reserve(s.records, s.n_records, s.records_capacity, 8)) return false;
        port_record& r = s.records[s.n_records++];
        std::memset(&r, 0, sizeof r);
        r.n_polygons = -1;
        r.first_polygon = s.n_polygons;
        r.first_edge = s.n_edges;
        s.record_polygons = 0;
        s.record_edges = 0;
        SetDefaultColor();
        s.category = 0;
        s.in_record = 1;
        const size_t bar = body.find_first_of("|:");
        if (bar == std::string::npos || body[bar] != '|') {
            Fatal(2);
            return false;
        }
        const size_t colon = body.find_first_of("|:", bar + 1);
        if (colon == std::string::npos || body[colon] != ':') {
            Fatal(3);
            return false;
        }
        std::strncpy(r.id, body.substr(0, bar).c_str(), 7);
        std::strncpy(r.description, body.substr(bar + 1, colon - bar - 1).c_str(), 47);
        pos = colon + 1;
        if (pos < body.size() && body.find(':', pos) == std::string::npos) {
            Fatal(4);
            return false;
        }
        ports_misc(23, kProgram, r.id, "");
    } else {
        const size_t colon = body.find(':');
        if (colon == std::string::npos) {
            Fatal(5);
            return false;
        }
        if (body.find_first_not_of(" \t") < colon) {
            Fatal(20);
            return false;
        }
        pos = colon + 1;
    }
    if (!ParseItems(body, pos)) return false;
    if (ends) {
        port_record& r = s.records[s.n_records - 1];
        r.n_polygons = s.record_polygons;
        RecordBox(r);
        s.in_record = 0;
    }
    return true;
}

// The tile file of a source: the same name with ".ports" cut to ".p".
std::string TilePath(const std::string& source) { return source.substr(0, source.size() - 6) + ".p"; }

void WriteTile(const std::string& source)
{
    const ports_parse_rec& s = P();
    const std::string path = TilePath(source);
    port_file_header h{};
    h.format = kPortsFormat;
    h.n_records = s.n_records;
    h.n_polygons = s.n_polygons;
    h.n_edges = s.n_edges;
    h.records_offset = 32;
    h.polygons_offset = 32 + 132 * s.n_records;
    h.edges_offset = h.polygons_offset + 192 * s.n_polygons;
    h.total_size = h.edges_offset + 64 * s.n_edges;
    std::string data(static_cast<size_t>(h.total_size), '\0');
    std::memcpy(data.data(), &h, sizeof h);
    if (s.n_records) std::memcpy(data.data() + h.records_offset, s.records, 132u * s.n_records);
    if (s.n_polygons) std::memcpy(data.data() + h.polygons_offset, s.polygons, 192u * s.n_polygons);
    if (s.n_edges) std::memcpy(data.data() + h.edges_offset, s.edges, 64u * s.n_edges);
    // Written whole under a temporary name and renamed, so a tile file is never seen half written
    // with a time stamp that makes it look up to date.
    std::string error;
    if (!platform::WriteFileAtomically(path, data, &error)) {
        LogLine(std::string(kProgram) + ": " + error);
        ports_misc(25, kProgram, path.c_str(), "");
        return;
    }
    ports_misc(24, kProgram, path.c_str(), "");
}

// The check pass: true when every tile file is newer than its source and "portscap.txt".
// *stop is set after a fatal message.
bool UpToDate(FILE* cap, const struct stat& cap_stat, bool* stop)
{
    bool up_to_date = true;
    std::string line, name;
    P().depth = 0;
    P().line[0] = 0;
    while (ReadLine(cap, line)) {
        ++P().line[0];
        if (Skipped(line)) continue;
        const int include = ParseInclude(line, name);
        if (include == 0) continue;
        if (include < 0) {
            Fatal(14);
            *stop = true;
            return false;
        }
        if (!EndsWith(name, ".ports")) {
            Fatal(34);
            *stop = true;
            return false;
        }
        const std::string source = SourcePath(name);
        const std::string tile = TilePath(source);
        struct stat tile_stat{}, source_stat{};
        const bool have_tile = ::stat(tile.c_str(), &tile_stat) == 0;
        if (!have_tile) {
            // A tile not made yet is simply compiled now; only a tile that is there but cannot be
            // examined is a fault.
            ports_misc(errno == ENOENT ? 29 : 26, kProgram, tile.c_str(), "");
            up_to_date = false;
        }
        if (::stat(source.c_str(), &source_stat) != 0) {
            Fatal(26, source.c_str());
            *stop = true;
            return false;
        }
        if (have_tile && OlderThan(tile_stat, source_stat)) {
            ports_misc(27, kProgram, source.c_str(), "");
            up_to_date = false;
        } else if (have_tile && OlderThan(tile_stat, cap_stat)) {
            ports_misc(27, kProgram, "portscap.txt", "");
            up_to_date = false;
        }
    }
    return up_to_date;
}

// The compile pass over "portscap.txt" and its included files.
void CompileAll(FILE* cap)
{
    ports_parse_rec& s = P();
    FILE* files[2] = {cap, nullptr};
    std::string sources[2];
    s.depth = 0;
    s.line[0] = s.line[1] = 0;
    ResetCurrentFile();
    std::string line, name;
    for (;;) {
        if (!ReadLine(files[s.depth], line)) {
            // A record still open at the end of a file ends in a continuation.
            if (s.in_record) {
                Fatal(19);
                break;
            }
            if (s.depth == 0) break;
            WriteTile(sources[1]);
            std::fclose(files[1]);
            files[1] = nullptr;
            s.depth = 0;
            ResetCurrentFile();
            continue;
        }
        ++s.line[s.depth];
        if (Skipped(line)) continue;
        const int include = s.in_record ? 0 : ParseInclude(line, name);
        if (include != 0) {
            if (s.depth == 1) {
                Fatal(15);
                break;
            }
            if (include < 0) {
                Fatal(14);
                break;
            }
            if (!EndsWith(name, ".ports")) {
                Fatal(34);
                break;
            }
            sources[1] = SourcePath(name);
            std::string why;
            files[1] = platform::OpenDataFile(sources[1], platform::kMaxTextDataFileBytes, &why);
            if (!files[1]) {
                LogLine(std::string(kProgram) + ": " + why);
                Fatal(1, "", sources[1].c_str());
                break;
            }
            std::snprintf(s.file[1], sizeof s.file[1], "%s", sources[1].c_str());
            s.depth = 1;
            s.line[1] = 0;
            ResetCurrentFile();
            continue;
        }
        if (!ParseRecordLine(line)) break;
    }
    if (files[1]) std::fclose(files[1]);
    s.depth = 0;
}

}  // namespace

bool ports_tile_fits(int64_t records, int64_t polygons, int64_t edges)
{
    return records >= 0 && polygons >= 0 && edges >= 0 &&
           32 + 132 * records + 192 * polygons + 64 * edges <= int64_t{INT32_MAX};
}

port_edge_set ports_edge_set(const port_polygon& polygon, bool triangle)
{
    port_edge_set e{};
    const float* x = polygon.x;
    const float* y = polygon.y;
    for (int k = 0; k < 4; ++k) {
        const int a = k, b = (k + 1) % 4;
        float dx = x[b] - x[a], dy = y[b] - y[a];
        float c = x[a] * dy - y[a] * dx;
        // The corner after the edge's end tells the inner side. In a triangle that corner of
        // edge 1 is the repeated third corner, on the edge itself, so corner 0 decides.
        const int t = triangle && k == 1 ? 0 : (k + 2) % 4;
        if (dy * x[t] - dx * y[t] < c) {
            dx = -dx;
            dy = -dy;
            c = -c;
        }
        e.edge[k][0] = dx;
        e.edge[k][1] = dy;
        e.edge[k][2] = c;
    }
    const double x0 = x[0], x1 = x[1], x2 = x[2];
    const double y0 = y[0], y1 = y[1], y2 = y[2];
    const double z0 = polygon.z[0], z1 = polygon.z[1], z2 = polygon.z[2];
    const double det = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    if (det == 0.0) {
        // Corners on one line span no plane: take the surface as level with corner 0.
        e.sx = 0;
        e.sy = 0;
        e.z0 = polygon.z[0];
        return e;
    }
    e.sx = static_cast<float>((z0 * (y1 - y2) + z1 * (y2 - y0) + z2 * (y0 - y1)) / det);
    e.sy = static_cast<float>((x0 * (z1 - z2) + x1 * (z2 - z0) + x2 * (z0 - z1)) / det);
    e.z0 = static_cast<float>((x0 * (y1 * z2 - y2 * z1) + x1 * (y2 * z0 - y0 * z2) + x2 * (y0 * z1 - y1 * z0)) / det);
    return e;
}

void ports_free_parse()
{
    ports_parse_rec& s = P();
    std::free(s.records);
    std::free(s.polygons);
    std::free(s.edges);
    std::free(s.polygon_lines);
    s.records = nullptr;
    s.polygons = nullptr;
    s.edges = nullptr;
    s.polygon_lines = nullptr;
    s.n_records = s.records_capacity = 0;
    s.n_polygons = s.polygons_capacity = 0;
    s.n_edges = s.edges_capacity = 0;
}

void ports_menu_read()
{
    G.n_ports = 0;
    const std::string path = platform::ResolveExistingPath(platform::JoinPath(G.ports_dir, "PortsMenu.txt"));
    std::string why;
    FILE* file = platform::OpenDataFile(path, platform::kMaxListFileBytes, &why);
    if (!file) {
        if (errno != ENOENT) LogLine(std::string(kProgram) + ": " + why);
        setup_misc(42, kProgram, path.c_str(), "");
        return;
    }
    std::string line;
    while (ReadLine(file, line)) {
        if (Skipped(line)) continue;
        if (line.size() < 3 || line.compare(1, 2, "PO") != 0) {
            setup_misc(46, kProgram, line.c_str(), "");
            continue;
        }
        if (G.n_ports >= 40) continue;
        std::string fields[6];
        int n = 0;
        size_t pos = 0;
        while (n < 6) {
            size_t colon = line.find(':', pos);
            fields[n++] = line.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
            if (colon == std::string::npos) break;
            pos = colon + 1;
        }
        if (n < 6) {
            // An entry without its three numbers would place the craft at 0, 0: left out.
            setup_misc(46, kProgram, line.c_str(), "");
            continue;
        }
        ports_menu_entry& e = G.ports[G.n_ports];
        std::snprintf(e.code, sizeof e.code, "%s", fields[1].c_str());
        std::snprintf(e.description, sizeof e.description, "%s", fields[2].c_str());
        e.latitude = static_cast<float>(std::atof(fields[3].c_str()));
        e.longitude = static_cast<float>(std::atof(fields[4].c_str()));
        e.elevation = static_cast<float>(std::atof(fields[5].c_str()));
        ++G.n_ports;
    }
    std::fclose(file);
}

void ports_compile()
{
    const std::string cap_path = platform::ResolveExistingPath(platform::JoinPath(G.ports_dir, "portscap.txt"));
    std::string why;
    FILE* cap = platform::OpenDataFile(cap_path, platform::kMaxTextDataFileBytes, &why);
    if (!cap) {
        if (errno != ENOENT) LogLine(std::string(kProgram) + ": " + why);
        ports_misc_fatal(31, kProgram, cap_path.c_str(), "");
        return;
    }
    ports_parse_rec& s = P();
    std::snprintf(s.file[0], sizeof s.file[0], "%s", cap_path.c_str());
    struct stat cap_stat{};
    ::fstat(fileno(cap), &cap_stat);
    bool stop = false;
    const bool up_to_date = UpToDate(cap, cap_stat, &stop);
    std::fclose(cap);
    if (stop || up_to_date) return;

    cap = platform::OpenDataFile(cap_path, platform::kMaxTextDataFileBytes);
    if (!cap) {
        ports_misc_fatal(31, kProgram, cap_path.c_str(), "");
        return;
    }
    ports_free_parse();
    CompileAll(cap);
    std::fclose(cap);
    std::free(s.polygon_lines);
    s.polygon_lines = nullptr;
}

void ports_reset_tiles()
{
    for (auto& row : G.port_tiles)
        for (ports_tile& slot : row) {
            std::free(slot.image);
            std::free(slot.palette_index);
            slot = ports_tile{};
        }
}

namespace {

// The header's counts and offsets must describe arrays inside the file, aligned for reading in
// place, and every record's polygon and edge ranges must lie inside those arrays.
bool TileImageValid(const uint8_t* image, size_t size, port_file_header& h)
{
    if (size < sizeof h) return false;
    std::memcpy(&h, image, sizeof h);
    if (h.format != kPortsFormat) return false;
    if (h.total_size < 32 || static_cast<size_t>(h.total_size) > size) return false;
    if (h.n_records < 0 || h.n_polygons < 0 || h.n_edges < 0) return false;
    auto fits = [&](int32_t offset, int32_t count, int64_t element) {
        return offset >= 32 && offset % 4 == 0 &&
               static_cast<int64_t>(offset) + count * element <= static_cast<int64_t>(h.total_size);
    };
    if (!fits(h.records_offset, h.n_records, 132) || !fits(h.polygons_offset, h.n_polygons, 192) ||
        !fits(h.edges_offset, h.n_edges, 64))
        return false;
    for (int32_t i = 0; i < h.n_records; ++i) {
        port_record r;
        std::memcpy(&r, image + h.records_offset + 132 * static_cast<int64_t>(i), sizeof r);
        if (r.n_polygons < 0 || r.first_polygon < 0 ||
            static_cast<int64_t>(r.first_polygon) + r.n_polygons > h.n_polygons)
            return false;
        if (r.first_edge < 0 || r.first_edge > h.n_edges) return false;
    }
    return true;
}

}  // namespace

void ports_load_tile(int tile_x, int tile_y)
{
    const int rows = G.tile_rows, cols = G.tile_cols;
    if (rows <= 0 || cols <= 0 || rows > 4 || cols > 4) return;
    ports_tile& slot = G.port_tiles[((tile_y % rows) + rows) % rows][((tile_x % cols) + cols) % cols];
    std::free(slot.image);
    std::free(slot.palette_index);
    slot = ports_tile{};

    char name[32];
    std::snprintf(name, sizeof name, "%03d_%03d.p", tile_x, tile_y);
    const std::string path = platform::ResolveExistingPath(platform::JoinPath(G.ports_dir, name));
    std::string content;
    std::string why;
    if (!platform::ReadDataFile(path, platform::kMaxTileFileBytes, content, &why)) {
        if (errno == ENOENT) return;
        LogLine(std::string(kProgram) + ": " + why);
        ports_misc(28, kProgram, path.c_str(), "");
        return;
    }
    port_file_header h{};
    if (!TileImageValid(reinterpret_cast<const uint8_t*>(content.data()), content.size(), h)) {
        ports_misc(36, kProgram, path.c_str(), "");
        return;
    }
    auto* image = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(h.total_size)));
    auto* palette = static_cast<int32_t*>(std::calloc(static_cast<size_t>(h.n_polygons) + 1, sizeof(int32_t)));
    if (!image || !palette) {
        std::free(image);
        std::free(palette);
        LogSystemError("malloc");
        ports_misc_fatal(32, kProgram, "", "");
        return;
    }
    std::memcpy(image, content.data(), static_cast<size_t>(h.total_size));
    slot.image = image;
    slot.records = reinterpret_cast<port_record*>(image + h.records_offset);
    slot.polygons = reinterpret_cast<port_polygon*>(image + h.polygons_offset);
    slot.edges = reinterpret_cast<port_edge_set*>(image + h.edges_offset);
    slot.palette_index = palette;
    for (int32_t i = 0; i < h.n_records; ++i) slot.records[i].elevation_done = 0;
}

int32_t ports_tile_records(const ports_tile& slot)
{
    if (!slot.image) return 0;
    port_file_header h;
    std::memcpy(&h, slot.image, sizeof h);
    return h.n_records;
}
