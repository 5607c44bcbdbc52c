// Drawing of the head-up display: the symbol tables, the stroke font and the draw pass.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/WorldUnits.h"
#include "scene/Hud.h"
#include "scene/SceneTransforms.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Point = std::array<int, 2>;
using Strip = std::vector<Point>;

// A symbol in the strip format: strip count, then per strip its segment count and its points.
class Symbol {
public:
    Symbol& Add(const Strip& strip)
    {
        // A strip of one point draws nothing, and an empty one would give a segment count of -1 in
        // the packed table.
        if (strip.size() < 2) return *this;
        m_strips.push_back(strip);
        return *this;
    }
    Symbol& Add(const Symbol& other)
    {
        // other must be a different symbol, because the loop runs over its strips while this list
        // grows.
        for (const Strip& s : other.m_strips) m_strips.push_back(s);
        return *this;
    }
    Symbol& Line(int x1, int y1, int x2, int y2) { return Add(Strip{{x1, y1}, {x2, y2}}); }
    // Mirrors every strip at x = 0 and keeps both.
    Symbol& Mirrored()
    {
        // The count is fixed before the loop, which would otherwise go on mirroring its own
        // copies. The strip is copied first because push_back may move the list.
        const size_t n = m_strips.size();
        for (size_t i = 0; i < n; ++i) {
            Strip s = m_strips[i];
            for (Point& p : s) p[0] = -p[0];
            m_strips.push_back(s);
        }
        return *this;
    }
    // Builds the packed table once all strips are in.
    const int16_t* Data()
    {
        // The table is packed at the first call and kept, so a strip added or changed later has no
        // effect. Coordinates must fit int16; the farthest ladder rungs reach about 19,120 from
        // the horizon.
        if (m_data.empty()) {
            m_data.push_back(static_cast<int16_t>(m_strips.size()));
            for (const Strip& s : m_strips) {
                m_data.push_back(static_cast<int16_t>(s.size() - 1));
                for (const Point& p : s) {
                    m_data.push_back(static_cast<int16_t>(p[0]));
                    m_data.push_back(static_cast<int16_t>(p[1]));
                }
            }
        }
        return m_data.data();
    }
    // Gives write access for reshaping a symbol; use it before the first call of Data.
    std::vector<Strip>& Strips() { return m_strips; }

private:
    std::vector<Strip> m_strips;
    std::vector<int16_t> m_data;
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Gives segments + 1 points, both ends included, at degrees counted counterclockwise from the
// right. Over a full turn the last point repeats the first and closes the circle.
Strip Arc(int r, double fromDeg, double toDeg, int segments, int cx = 0, int cy = 0)
{
    Strip s;
    for (int i = 0; i <= segments; ++i) {
        const double a = (fromDeg + (toDeg - fromDeg) * i / segments) * kPi / 180.0;
        s.push_back({cx + Round(r * std::cos(a)), cy + Round(r * std::sin(a))});
    }
    return s;
}

Strip Circle(int r, int segments, int cx = 0, int cy = 0) { return Arc(r, 0.0, 360.0, segments, cx, cy); }

// Parses "x,y x,y|x,y x,y" into strips.
std::vector<Strip> ParseStrokes(const char* text)
{
    // Starts with one open strip, and each bar opens another: "40,120 40,90|0,0 80,0" yields two
    // strips of two points. Reading ends quietly at the first malformed pair and keeps what came
    // before it.
    std::vector<Strip> out(1);
    const char* p = text;
    while (*p) {
        if (*p == '|') {
            out.emplace_back();
            ++p;
            continue;
        }
        if (*p == ' ') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const long x = std::strtol(p, &end, 10);
        if (end == p || *end != ',') break;
        p = end + 1;
        const long y = std::strtol(p, &end, 10);
        if (end == p) break;
        p = end;
        out.back().push_back({static_cast<int>(x), static_cast<int>(y)});
    }
    return out;
}

struct GlyphSource {
    unsigned char code;
    const char* strokes;
};

// Capitals, figures and signs in the 80 x 120 cell.
const GlyphSource kGlyphs[] = {
    {'!', "40,120 40,30|40,10 40,0"},
    {'#', "20,0 30,120|50,0 60,120|0,40 80,40|0,80 80,80"},
    {'%', "0,0 80,120|0,120 10,120 10,110 0,110 0,120|70,0 80,0 80,10 70,10 70,0"},
    {'\'', "40,120 40,90"},
    {'(', "50,120 30,90 30,30 50,0"},
    {')', "30,120 50,90 50,30 30,0"},
    {'*', "40,30 40,90|10,45 70,75|10,75 70,45"},
    {'+', "10,60 70,60|40,30 40,90"},
    {',', "40,10 30,-20"},
    {'-', "10,60 70,60"},
    {'.', "35,0 45,0 45,10 35,10 35,0"},
    {'/', "0,0 80,120"},
    {'0', "0,0 80,0 80,120 0,120 0,0"},
    {'1', "20,100 40,120 40,0|20,0 60,0"},
    {'2', "0,120 80,120 80,60 0,60 0,0 80,0"},
    {'3', "0,120 80,120 80,0 0,0|0,60 80,60"},
    {'4', "0,120 0,60 80,60|80,120 80,0"},
    {'5', "80,120 0,120 0,60 80,60 80,0 0,0"},
    {'6', "80,120 0,120 0,0 80,0 80,60 0,60"},
    {'7', "0,120 80,120 30,0"},
    {'8', "0,0 80,0 80,120 0,120 0,0|0,60 80,60"},
    {'9', "80,60 0,60 0,120 80,120 80,0 0,0"},
    {':', "40,20 40,30|40,80 40,90"},
    {'<', "80,120 0,60 80,0"},
    {'=', "10,40 70,40|10,80 70,80"},
    {'>', "0,120 80,60 0,0"},
    {'?', "0,90 0,120 80,120 80,70 40,50 40,30|40,10 40,0"},
    {'@', "60,40 20,40 20,80 60,80 60,20 80,20 80,120 0,120 0,0 80,0"},
    {'A', "0,0 0,80 40,120 80,80 80,0|0,60 80,60"},
    {'B', "0,0 0,120 60,120 80,100 80,80 60,60 0,60|60,60 80,40 80,20 60,0 0,0"},
    {'C', "80,0 0,0 0,120 80,120"},
    {'D', "0,0 0,120 50,120 80,90 80,30 50,0 0,0"},
    {'E', "80,0 0,0 0,120 80,120|0,60 60,60"},
    {'F', "0,0 0,120 80,120|0,60 60,60"},
    {'G', "80,100 80,120 0,120 0,0 80,0 80,60 40,60"},
    {'H', "0,0 0,120|80,0 80,120|0,60 80,60"},
    {'I', "20,0 60,0|40,0 40,120|20,120 60,120"},
    {'J', "0,30 0,0 80,0 80,120"},
    {'K', "0,0 0,120|80,120 0,60 80,0"},
    {'L', "0,120 0,0 80,0"},
    {'M', "0,0 0,120 40,60 80,120 80,0"},
    {'N', "0,0 0,120 80,0 80,120"},
    {'O', "0,0 80,0 80,120 0,120 0,0"},
    {'P', "0,0 0,120 80,120 80,60 0,60"},
    {'Q', "0,0 80,0 80,120 0,120 0,0|50,30 83,-10"},
    {'R', "0,0 0,120 80,120 80,60 0,60 80,0"},
    {'S', "80,120 0,120 0,60 80,60 80,0 0,0"},
    {'T', "0,120 80,120|40,120 40,0"},
    {'U', "0,120 0,0 80,0 80,120"},
    {'V', "0,120 40,0 80,120"},
    {'W', "0,120 20,0 40,60 60,0 80,120"},
    {'X', "0,0 80,120|0,120 80,0"},
    {'Y', "0,120 40,60 80,120|40,60 40,0"},
    {'Z', "0,120 80,120 0,0 80,0"},
    {'[', "60,120 20,120 20,0 60,0"},
    {']', "20,120 60,120 60,0 20,0"},
    {'^', "10,90 40,120 70,90"},
    {'_', "0,-10 80,-10"},
    {161, "40,0 40,90|40,110 40,120"},
    {162, "80,0 0,0 0,80 80,80|40,-10 40,90"},
    {163, "80,0 0,0 20,20 20,100 40,120 70,120|0,60 50,60"},
    {165, "0,120 40,60 80,120|40,60 40,0|10,40 70,40"},
    {180, "30,100 50,120"},
    {191, "80,30 80,0 0,0 0,50 40,70 40,90|40,110 40,120"},
};

// The base letter of the accented capitals 192..221 (lower case: the same, 32 higher).
const char kAccentBase[] = "AAAAAAACEEEEIIIIDNOOOOOXOUUUUY";

// One glyph per byte value, with Latin-1 codes above 127. The constructor's order matters: the
// capitals are parsed first, then the small letters are made from them, then the accented ones
// from both steps.
class StrokeFont {
public:
    StrokeFont()
    {
        std::vector<Strip> underline = {Strip{{0, 0}, {80, 0}}};
        // A code without a drawing of its own shows as an underline, which keeps it noticeable;
        // the space and the non-breaking space (160) are cleared to draw nothing.
        for (auto& g : m_glyphs) g = underline;
        m_glyphs[32].clear();
        m_glyphs[160].clear();
        for (const GlyphSource& g : kGlyphs) m_glyphs[g.code] = ParseStrokes(g.strokes);
        for (int c = 'a'; c <= 'z'; ++c) m_glyphs[c] = Small(m_glyphs[c - 32]);
        for (int i = 0; i < 30; ++i) {
            // Accented capitals are drawn as their plain base letter. Their small forms get one
            // and the same slanted stroke at 95 to 110, just above the 80 units a small letter
            // reaches.
            m_glyphs[192 + i] = m_glyphs[static_cast<unsigned char>(kAccentBase[i])];
            std::vector<Strip> small = Small(m_glyphs[192 + i]);
            small.push_back(Strip{{30, 95}, {50, 110}});
            m_glyphs[224 + i] = small;
        }
        // 255 has no capital 32 places lower in the table, so it borrows the small letter at 253.
        m_glyphs[255] = m_glyphs[253];
    }
    const std::vector<Strip>& Glyph(unsigned char c) const { return m_glyphs[c]; }

private:
    // Lower case: the capital at two thirds of its height.
    static std::vector<Strip> Small(std::vector<Strip> strips)
    {
        // Integer division cuts toward zero: the height of 120 becomes 80, and a tail at -10
        // becomes -6.
        for (Strip& s : strips)
            for (Point& p : s) p[1] = p[1] * 2 / 3;
        return strips;
    }
    std::array<std::vector<Strip>, 256> m_glyphs;
};

const StrokeFont& Font()
{
    // Built at the first use and then shared by every text.
    static const StrokeFont font;
    return font;
}

// The symbol shapes in HUD units, each about the origin it is drawn from. Entry k of the two rung
// arrays stands for a pitch of 5k - 95 degrees.
struct Symbols {
    Symbol frame, crossHairs, alpha, beta, waterline, bankScale, fpm, smallCross, targetBox;
    Symbol emptyBottom, emptyRight, gunReticle, dashedCircle, smallCircle, rangeCircle, missileArcs;
    Symbol rungs[39], landingRungs[39];

    Symbols()
    {
        frame.Add(Strip{{-80, 340}, {0, 440}, {80, 340}});
        frame.Add(Strip{{-1900, -100}, {-1100, -100}, {-1100, 80}, {-1900, 80}, {-1900, -100}});
        frame.Add(Strip{{830, -100}, {1650, -100}, {1650, 80}, {830, 80}, {830, -100}});
        crossHairs.Line(0, 1800, 0, -1800).Line(1800, -500, -1800, -500);
        alpha.Add(Strip{{-1500, -690}, {-1596, -794}, {-1624, -810}, {-1656, -810}, {-1684, -794}, {-1700, -766},
                        {-1700, -734}, {-1684, -706}, {-1656, -690}, {-1624, -690}, {-1596, -706}, {-1500, -810}});
        beta.Add(Strip{{-1660, -600}, {-1660, -440}, {-1640, -420}, {-1600, -420}, {-1580, -440}, {-1580, -480},
                       {-1600, -500}, {-1580, -520}, {-1580, -570}, {-1600, -590}, {-1650, -590}, {-1660, -580}});
        waterline.Add(Strip{{-200, 80}, {-120, 80}, {-60, -40}, {0, 80}, {60, -40}, {120, 80}, {200, 80}});
        bankScale.Line(0, -2140, 0, -2240);
        // The inner ends of the ticks lie 2900 from (0, 760), the circle on which the update moves
        // the tip of the bank pointer; changing one means changing the other.
        const int ticks[4][4] = {{216, -2132, 221, -2202}, {642, -2068, 664, -2166}, {1252, -1856, 1295, -1943},
                                 {1800, -1513, 1862, -1592}};
        for (const auto& t : ticks) bankScale.Line(t[0], t[1], t[2], t[3]).Line(-t[0], t[1], -t[2], t[3]);
        fpm.Add(Circle(75, 20)).Line(75, 0, 280, 0).Line(-75, 0, -280, 0).Line(0, 75, 0, 180);
        smallCross.Line(-5, 0, 5, 0).Line(0, -5, 0, 5);
        targetBox.Add(Strip{{-150, -150}, {-150, 150}, {150, 150}, {150, -150}, {-150, -150}});
        // A cross in one strip: after the first diagonal the pen goes back to the middle, so no
        // edge line joins the two.
        emptyBottom.Add(Strip{{-210, -1620}, {210, -1460}, {0, -1540}, {210, -1620}, {-210, -1460}});
        emptyRight.Add(Strip{{1100, -810}, {1480, -690}, {1290, -750}, {1480, -810}, {1100, -690}});
        gunReticle.Add(Circle(350, 36));
        // Twelve marks 30 degrees apart, matching the range tick, which turns 30 degrees per mile.
        for (int i = 0; i < 12; ++i) {
            const double a = i * 30.0 * kPi / 180.0;
            gunReticle.Line(Round(350 * std::cos(a)), Round(350 * std::sin(a)), Round(450 * std::cos(a)),
                            Round(450 * std::sin(a)));
        }
        gunReticle.Add(Strip{{275, -215}, {356, -234}, {314, -288}, {275, -215}});
        // Eighteen arcs of 10 degrees leave gaps of the same width.
        for (int i = 0; i < 18; ++i) dashedCircle.Add(Arc(350, 20.0 * i, 20.0 * i + 10.0, 2));
        smallCircle.Add(Circle(150, 24));
        rangeCircle.Add(Circle(700, 72));
        rangeCircle.Add(Strip{{689, 122}, {743, 163}, {754, 102}, {689, 122}});
        rangeCircle.Add(Strip{{122, -689}, {163, -743}, {102, -754}, {122, -689}});
        missileArcs.Add(Arc(1400, 3.0, 177.0, 36)).Add(Arc(1400, -176.0, -4.0, 36));
        // The two ladders differ only in how far the horizon line reaches to each side, 880 or
        // 1800.
        BuildLadder(rungs, 880);
        BuildLadder(landingRungs, 1800);
    }

    // 200 units per degree: k = 19 is the horizon, 20 lies at 1000, and 1 and 37 are straight down
    // and straight up at -18000 and 18000.
    static int RungY(int k) { return 200 * (5 * k - 95); }

    // The dashed half rung below the horizon, right side: dashes 51 long every 85 from the inner end.
    static void DashedHalf(Symbol& s, int y)
    {
        // The inner end lies slightly nearer the horizon, so the rung slants. For y = -1000 the
        // line is about 390 long and takes five dashes, the last cut from 51 to what is left.
        const double x0 = 260, y0 = 0.982 * y, x1 = 650, y1 = y;
        const double length = std::hypot(x1 - x0, y1 - y0);
        for (double t = 0; t < length; t += 85) {
            const double e = std::min(length, t + 51);
            s.Line(Round(x0 + (x1 - x0) * t / length), Round(y0 + (y1 - y0) * t / length),
                   Round(x0 + (x1 - x0) * e / length), Round(y0 + (y1 - y0) * e / length));
        }
        // The end tick points to the horizon, which lies above these rungs.
        s.Line(650, y + 120, 650, y);
    }

    // The figure 5 turned by 180 degrees, placed in the first character cell of a label.
    static Strip TurnedFive(int ox, int oy)
    {
        // The last points form the square foot, which is the top of the 5 when seen upright.
        const int pts[16][2] = {{80, 88}, {74, 103}, {63, 114}, {48, 120}, {32, 120}, {17, 114}, {6, 103}, {0, 88},
                                {0, 72},  {6, 57},   {17, 46},  {32, 40},  {48, 40},  {80, 48},  {80, 0},  {0, 0}};
        Strip s;
        for (const auto& p : pts) s.push_back({ox + p[0], oy + p[1]});
        return s;
    }

    static void BuildLadder(Symbol (&set)[39], int horizonX)
    {
        // Rungs below the horizon are dashed and those above are solid. Only the right half is
        // described; Mirrored adds the left.
        for (int k = 2; k <= 18; ++k) {
            DashedHalf(set[k], RungY(k));
            set[k].Mirrored();
        }
        for (int k = 20; k <= 36; ++k) {
            const int y = RungY(k);
            set[k].Add(Strip{{650, y - 120}, {650, y}, {260, Round(0.982 * y)}}).Mirrored();
        }
        set[19].Add(Strip{{horizonX, -120}, {horizonX, 0}, {260, 0}}).Mirrored();
        // Straight down is a circle with a cross through it, straight up a plain circle.
        set[1].Add(Circle(150, 20, 0, -18000)).Line(-102, -18102, 102, -17898).Line(102, -18102, -102, -17898);
        set[37].Add(Circle(150, 20, 0, 18000));
        // Beyond the vertical: the 85-degree rungs seen through the 90-degree line.
        set[0].Add(set[2]);
        // Mirrors the copied rung at -18000: y -17000 becomes -19000. Without it the ladder would
        // end at the vertical while the view still reaches beyond it.
        for (Strip& s : set[0].Strips())
            for (Point& p : s) p[1] = -36000 - p[1];
        set[38].Add(set[36]);
        for (Strip& s : set[38].Strips())
            for (Point& p : s) p[1] = 36000 - p[1];
        const int y0 = RungY(0), y38 = RungY(38);
        // These rungs belong to the upside-down side, so 85 has to read correctly when turned by
        // half a turn: the turned 5 fills the blank cell of the label " 8", and the 8 looks the
        // same both ways.
        set[0].Add(TurnedFive(700, y0 - 120)).Add(TurnedFive(-880, y0 - 120));
        set[38].Add(TurnedFive(700, y38)).Add(TurnedFive(-880, y38));
    }
};

Symbols& Syms()
{
    // Not const, because Data packs each table at its first use.
    static Symbols symbols;
    return symbols;
}

struct LadderLabel {
    std::string left, right;
    int y;
};

const std::array<LadderLabel, 39>& LadderLabels()
{
    static const std::array<LadderLabel, 39> labels = [] {
        std::array<LadderLabel, 39> out{};
        for (int k = 0; k < 39; ++k) {
            const int pitch = 5 * k - 95;
            const int mag = std::abs(pitch);
            if (mag == 95) {
                out[k] = {" 8", " 8", 0};
            } else if (mag == 90 || mag == 0) {
                out[k] = {"", "", 0};
            } else if (mag == 5) {
                // The left label is padded so that its digit stands next to the rung; the right
                // one starts there.
                out[k] = {" 5", "5", 0};
            } else {
                const std::string t = std::to_string(mag);
                out[k] = {t, t, 0};
            }
            // A label fills the 120 units of its rung's end tick. Below the horizon it starts at
            // the rung and goes up; above it starts 120 lower, so that 5 degrees gives 880 and the
            // text ends at 1000.
            if (k == 0)
                out[k].y = -19120;
            else if (k <= 18)
                out[k].y = 200 * pitch;
            else if (k == 19)
                out[k].y = 0;
            else if (k <= 37)
                out[k].y = 880 + 1000 * (k - 20);
            else
                out[k].y = 19000;
        }
        return out;
    }();
    return labels;
}

std::string HeadingLabel(int i)
{
    char b[12];
    // Label 1 is north. Label 0 comes out as (-10 + 360) % 360 = "350", and label 38 as "010", so
    // the tape runs on past north at both ends.
    std::snprintf(b, sizeof b, "%03d", ((i - 1) * 10 + 360) % 360);
    return b;
}

// A work-area text from character i on (nothing when the text is shorter).
const char* From(const char* text, size_t size, size_t i)
{
    return std::strlen(text) > i && i < size ? text + i : "";
}
// Takes the size from the field itself, so it works for arrays but not for pointers.
#define HUD_FROM(field, i) From(field, sizeof(field), i)

// Returns to the HUD frame that zephro_hud_draw pushed and saves it again, keeping the stack
// depth. Without it the shift of the previous symbol would add to the next one.
void BackToPushed()
{
    glPopMatrix();
    glPushMatrix();
}

void DrawSymbology(const craft* rec)
{
    Symbols& sym = Syms();
    const int mode = G.weapon_mode;
    const bool modeling = G.mode == 3;

    hud_strips(sym.frame.Data(), 0, 0);
    if (G.hud_cross_hairs) hud_strips(sym.crossHairs.Data(), 0, 0);
    if (!modeling && mode >= 1 && mode <= 3) {
        hud_strips(sym.bankScale.Data(), 0, 0);
        if (G.hud_bank_visible) {
            const int32_t* p = G.hud_bank_pointer;
            hud_line(p[0], p[1], p[2], p[3]);
            hud_line(p[2], p[3], p[4], p[5]);
            hud_line(p[4], p[5], p[0], p[1]);
        }
    }
    if (mode == 9 || mode == 10) {
        hud_text(HUD_FROM(G.hud_station_text, 2), -190, -1600, 80);
        if (mode == 9) {
            hud_strips(sym.smallCircle.Data(), 0, 0);
        } else {
            hud_strips(sym.rangeCircle.Data(), 0, 0);
            hud_line(G.hud_range_tick[0], G.hud_range_tick[1], G.hud_range_tick[2], G.hud_range_tick[3]);
        }
    } else if (mode == 11 || mode == 12) {
        hud_text(HUD_FROM(G.hud_station_text, 2), -190, -1600, 80);
        hud_strips(sym.missileArcs.Data(), 0, 0);
    } else if (mode == 7 || mode == 8) {
        hud_text("GUN", -140, -1600, 80);
        hud_text(HUD_FROM(G.hud_station_text, 3), -240, -1750, 80);
        if (mode == 7) hud_strips(sym.dashedCircle.Data(), 0, 0);
    }

    hud_text(G.hud_speed_text, -2050, -85, 125);
    hud_text(G.hud_agl <= 5000 ? "R" : "B", 1700, -70, 100);
    // From 1000 up the thousands are drawn larger than the rest: " 12340" splits into " 12" at
    // size 125 and "340" at size 100.
    if (G.hud_alt_text[2] != ' ' && G.hud_alt_text[2] != '-' && G.hud_alt_text[2] != '\0') {
        hud_text(HUD_FROM(G.hud_alt_text, 3), 1330, -70, 100);
        char big[4] = {G.hud_alt_text[0], G.hud_alt_text[1], G.hud_alt_text[2], '\0'};
        hud_text(big, 940, -85, 125);
    } else if (mode == 3 || G.hud_agl > 0 || G.hud_data.vertical_speed >= -9 || G.blink_fast) {
        hud_text(G.hud_alt_text, 850, -85, 125);
    }
    if (mode >= 1 && mode <= 3) hud_text(G.hud_vs_text, 1050, 200, 100);
    if (!modeling) {
        if (G.hud_beta_shown) {
            hud_strips(sym.beta.Data(), 0, 0);
            hud_text(HUD_FROM(G.hud_beta_text, 1), -1600, -590, 100);
        }
        if (G.hud_alpha_shown) {
            hud_strips(sym.alpha.Data(), 0, 0);
            hud_text(HUD_FROM(G.hud_alpha_text, 1), -1600, -810, 100);
        }
    }
    if (mode != 3) hud_text(G.hud_mach_text, -1600, -1030, 100);
    if (!modeling) {
        hud_text(HUD_FROM(G.hud_g_text, 1), -1600, -1250, 100);
        for (int i = 0; i < 4; ++i) hud_text(HUD_FROM(rec->hud_entry_text[i], 1), 1100, -810 - 220 * i, 100);
    }
    hud_text(HUD_FROM(G.hud_clock_text, 2), 1000, -645, 100);
    if (mode == 10 || mode == 12) {
        hud_text(HUD_FROM(G.hud_closure_text, 3), 1000, -810, 100);
        hud_text("Vc", 1500, -810, 100);
    } else if (mode == 4) {
        hud_text("CCIP", 1100, -810, 100);
    } else if (mode == 2) {
        hud_text("RDR", 1100, -810, 100);
    }
    if (mode == 8 || mode == 10 || mode == 12) {
        hud_text(HUD_FROM(G.hud_range_text, 3), 1000, -975, 100);
        hud_text("RNG", 1500, -975, 100);
    } else if (mode == 4) {
        hud_text(G.hud_station_text, 1100, -975, 100);
    }

    // Heading tape: a tick every 5 degrees within 15 degrees of the heading, labelled every 10.
    const int32_t a = G.hud_heading_offset;
    // Position of tick 0, at 80 units per degree with the 2730 adding 15 degrees. At an offset of
    // 0 this is -1199, so tick 3 falls at 1 and carries "000"; at 16384 it is tick 21 that stands
    // there, with "090".
    const int32_t x0 = static_cast<int32_t>(((a & 0xFFFF) + 2730) * 0.005493164 * -80);
    if (G.magnetic_correction != 0.0f) hud_text("mag", 0, 200, 100);
    for (int j = 0; j < 78; ++j) {
        const int32_t x = x0 + 400 * j;
        // Keeps ticks in a window of 5461 units, or 30 degrees. Masking to 16 bits makes the test
        // work across north, where the plain difference would jump by a full turn.
        if ((platform::WrapInt32(int64_t{a} + 5461 - 910 * j) & 0xFFFF) >= 5461) continue;
        if (j % 2 == 0) {
            hud_line(x, 440, x, 480);
        } else {
            hud_line(x, 440, x, 510);
            hud_text(HeadingLabel(j / 2).c_str(), x - 140, 540, 100);
        }
    }
    G.triangle_count += 6;

    // Crosses out the weapon label when the selected station is empty; in mode 4 that label stands
    // at the right instead of at the bottom.
    if (rec->station >= 0 && rec->station < 10 && rec->station_count[rec->station] == 0)
        hud_strips(mode == 4 ? sym.emptyRight.Data() : sym.emptyBottom.Data(), 0, 0);
    if (G.show_waterline) hud_strips(sym.waterline.Data(), 0, G.waterline_offset);
    if (mode == 4) {
        // Starts at the lower edge of the flight path marker's circle, which has a radius of 75,
        // and runs to the impact point.
        hud_line(G.hud_fpm_x, G.hud_fpm_y - 75, G.hud_pipper_x, G.hud_pipper_y);
        hud_line(G.hud_pipper_x - 300, G.hud_pipper_y, G.hud_pipper_x + 300, G.hud_pipper_y);
        hud_line(G.hud_pipper_x, G.hud_pipper_y - 300, G.hud_pipper_x, G.hud_pipper_y + 300);
    }
    if (!modeling && (G.hud_fpm_visible || G.blink_slow)) {
        glTranslatef(static_cast<float>(G.hud_fpm_x), static_cast<float>(G.hud_fpm_y + G.piper_offset), 0.0f);
        hud_strips(sym.fpm.Data(), 0, 0);
        if (mode == 4) hud_strips(sym.smallCross.Data(), 0, 0);
        if (mode == 3) {
            // The bracket is centred on the marker at 7 degrees, since 1400 / 200 = 7, and its 200
            // units to either side are one degree. It thus spans the band from 6 to 8 in which the
            // update hides the figure.
            const int32_t d = static_cast<int32_t>(1400 - G.hud_data.alpha * 11459.15625);
            hud_line(-280, d - 200, -320, d - 200);
            hud_line(-320, d - 200, -320, d + 200);
            hud_line(-320, d + 200, -280, d + 200);
            hud_line(-320, d, -300, d);
        }
    }
    // Target box and aiming reticles sit at their HUD-unit positions in the HUD frame.
    if ((mode == 2 || mode == 8 || mode == 10 || mode == 12) && (G.hud_target_visible || G.blink_slow)) {
        BackToPushed();
        glTranslatef(static_cast<float>(G.hud_target_x), static_cast<float>(G.hud_target_y), 0.0f);
        hud_strips(sym.targetBox.Data(), 0, 0);
    }
    if (mode == 8) {
        BackToPushed();
        glTranslatef(static_cast<float>(G.hud_pipper_x), static_cast<float>(G.hud_pipper_y), 0.0f);
        hud_strips(sym.gunReticle.Data(), 0, 0);
        if (G.hud_shoot) hud_text("SHOOT", -240, 400, 100);
        hud_text(HUD_FROM(G.hud_closure_text, 3), 250, -470, 100);
        hud_text("Vc", 650, -470, 100);
        // Drawn in the pipper's frame here, while mode 10 draws the tick about the HUD centre,
        // inside its large circle.
        hud_line(G.hud_range_tick[0], G.hud_range_tick[1], G.hud_range_tick[2], G.hud_range_tick[3]);
    }
    if (mode == 10) {
        BackToPushed();
        glTranslatef(static_cast<float>(G.hud_pipper_x), static_cast<float>(G.hud_pipper_y), 0.0f);
        hud_strips(sym.smallCircle.Data(), 0, 0);
        if (G.hud_shoot) hud_text("SHOOT", -240, 200, 100);
    }
    if (!modeling) {
        BackToPushed();
        // The shift comes before the rotation because Ladder computed it along the HUD's own axes;
        // swapped, it would be turned a second time.
        glTranslatef(hud_ladder_shift_x, hud_ladder_shift_y, 0.0f);
        glRotatef(hud_ladder_roll, 0.0f, 0.0f, 1.0f);
        const auto& labels = LadderLabels();
        for (int k = 0; k < 39; ++k) {
            // Rungs within about 20 degrees of the pitch are drawn: 910 is 5 degrees, 20935 is 115
            // and 7282 is 40. In level flight k = 16 gives 6375 and k = 23 gives 5, so the rungs
            // from -15 to 20 appear, while k = 15 with 7285 is left out.
            const int32_t d = G.hud_ladder_pitch - 910 * k + 20935;
            if ((d & 0x7FFF) >= 7282) continue;
            hud_strips(mode == 3 ? sym.landingRungs[k].Data() : sym.rungs[k].Data(), 0, 0);
            hud_text(labels[k].left.c_str(), -880, labels[k].y, 100);
            hud_text(labels[k].right.c_str(), 700, labels[k].y, 100);
        }
        if (mode == 4) {
            // Still in the ladder's frame, so the cue height is a ladder position and moves and
            // turns with the rungs.
            const int32_t c = G.hud_release_cue_y;
            hud_line(-450, c + 100, -350, c);
            hud_line(-350, c, -75, c);
            hud_line(450, c + 100, 350, c);
            hud_line(350, c, 75, c);
        }
    }
}

}  // namespace

// Opens and closes its own primitive, so it must not be called between another glBegin and glEnd.
void hud_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    glBegin(GL_LINES);
    glVertex2i(x1, y1);
    glVertex2i(x2, y2);
    glEnd();
}

void hud_strips(const int16_t* symbol, int32_t dx, int32_t dy)
{
    if (!symbol) return;
    const int n = symbol[0];
    const int16_t* p = symbol + 1;
    for (int i = 0; i < n; ++i) {
        // k counts segments, so k + 1 points follow; the inner loop therefore includes k and
        // leaves p at the next strip's count.
        const int k = *p++;
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j <= k; ++j, p += 2) glVertex2i(dx + p[0], dy + p[1]);
        glEnd();
        G.triangle_count += k;
    }
}

void hud_text(const char* text, int32_t x, int32_t y, int32_t size)
{
    if (!text) return;
    const StrokeFont& font = Font();
    // The step is in the loop header so that a skipped blank still advances. Whole-number
    // arithmetic makes it 110 at size 100 and 137 at size 125.
    for (const char* c = text; *c; ++c, x += size * 110 / 100) {
        // A plain char may be negative for codes above 127, which would index outside the glyph
        // table.
        const unsigned char code = static_cast<unsigned char>(*c);
        if (code == ' ') continue;
        for (const Strip& s : font.Glyph(code)) {
            glBegin(GL_LINE_STRIP);
            for (const Point& p : s) glVertex2i(x + size * p[0] / 100, y + size * p[1] / 100);
            glEnd();
            G.triangle_count += static_cast<int32_t>(s.size()) - 1;
        }
    }
}

hud_window hud_settings_window(double size, double x, double y)
{
    // The window grows with the size, starting from 0.0002: there, centred at 0, it runs from
    // -0.35 to 0.35 across and from -0.8 to 0.3 up. hud_fit_window restates the same bounds as
    // reaches from the centre, so both have to change together.
    const double e = size - 0.0002;
    return hud_window{size, x, y,
                      x / 100 - 0.35 - 1000 * e, x / 100 + 0.35 + 1000 * e,
                      y / 100 - 0.8 - 2000 * e, y / 100 + 0.3 + 1500 * e};
}

hud_window hud_fit_window(double size, double x, double y, double aspect)
{
    // Written so that a NaN fails the test as well; a zero, negative or endless aspect counts as a
    // square view.
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    if (!(size > 0.0) || !std::isfinite(size)) return hud_settings_window(size, x, y);
    // How far the fixed symbology reaches from the centre, in HUD units: the speed text to the
    // left (and as far to the right, where the bank scale and the readouts end), the bank scale
    // below. Above, the settings' window (1500 units) already holds the heading tape's labels.
    // The ladder and the moving markers are clipped by the window as they always are.
    constexpr double kSymbolsHalfWidth = 2050, kSymbolsBelow = 2240;
    // The window keeps off the view's edges, so that where it cuts the ladder shows as a cut.
    constexpr double kRoom = 1.0 - kHudViewMargin;
    // The window about the centre at size s: the settings' window, widened to the symbology (a
    // HUD unit spans size / aspect across and size up the view: hud_units_scale).
    struct Reach {
        double half, below, above;
    };
    // At size 0.0004 and aspect 1 the symbology decides the width (0.82 against 0.55) and the
    // settings' window the lower reach (1.2 against 0.896); the upper reach is 0.6.
    auto reach = [aspect](double s) {
        return Reach{std::max(0.15 + 1000 * s, kSymbolsHalfWidth * s / aspect), std::max(0.4 + 2000 * s, kSymbolsBelow * s),
                     1500 * s};
    };
    // The largest size, at most the set one, whose window fits the view less its margins (each
    // reach grows with the size, so every pairing of its terms must fit).
    const double fits[] = {size,
                           (kRoom - 0.15) / 1000,
                           kRoom * aspect / kSymbolsHalfWidth,
                           (2 * kRoom - 0.4) / 3500,
                           2 * kRoom / (kSymbolsBelow + 1500)};
    // The limits after the first come from setting a reach, or the lower and upper reach together,
    // equal to the room: 0.4 + 2000 s + 1500 s = 2 kRoom gives the fourth.
    const double s = *std::min_element(std::begin(fits), std::end(fits));
    const Reach r = reach(s);
    // The centre moves in just far enough for the window to lie inside the view's margins (a
    // window that fills the room exactly may find its bounds crossed by a rounding).
    auto between = [](double v, double lo, double hi) { return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) / 2; };
    const double cx = between(x / 100, -kRoom + r.half, kRoom - r.half);
    // At size 0.0004 and aspect 1 the centre may lie between 0.23 and 0.37, so a setting of 0
    // moves up to 0.23 and the window runs from -0.97 to 0.83.
    const double cy = between(y / 100, -kRoom + r.below, kRoom - r.above);
    // The centre goes back to hundredths, the unit the drawing expects.
    return hud_window{s, cx * 100, cy * 100, cx - r.half, cx + r.half, cy - r.below, cy + r.above};
}

hud_scale hud_units_scale(double size, double aspect)
{
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    // Normalised coordinates span the view's width across and its height up: a unit across is
    // shortened by the aspect so that it covers as many pixels as a unit up, at any window shape.
    return hud_scale{size / aspect, size};
}

// Sets up the clip window and the HUD frame, has DrawSymbology draw inside them, and then undoes
// both. It relies on the update having run for this frame, as it computes no figures itself.
void zephro_hud_draw()
{
    const craft* rec = G.view_craft;
    if (!rec) return;
    zephro_gl_identity();
    glLineWidth(G.hud_line_width);
    // The update leaves mode 0 when no part of the HUD is visible. This exit makes the same
    // texture call as the normal end.
    if (G.weapon_mode == 0) {
        zephro_gl_texture_on();
        return;
    }
    const double aspect = zephro_view_aspect();
    // The pilot's HUD stays where its settings put it; an outside view's is kept whole in the view.
    const hud_window w = G.eye.external ? hud_fit_window(G.hud_size, G.hud_x, G.hud_y, aspect)
                                        : hud_settings_window(G.hud_size_pilot, G.hud_x_pilot, G.hud_y_pilot);

    const GLdouble planes[4][4] = {
        {1, 0, 0, -w.left}, {-1, 0, 0, w.right}, {0, 1, 0, -w.bottom}, {0, -1, 0, w.top}};
    for (int i = 0; i < 4; ++i) {
        // OpenGL fixes a clip plane with the modelview matrix in force at this call, so the planes
        // are set before the HUD's shift and scale and stay in view units. A plane keeps the
        // points where its sum is not negative: the first keeps x >= left.
        glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
        glEnable(GL_CLIP_PLANE0 + i);
    }
    glColor4fv(G.hud_color);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The shift comes before the scale so that the centre is measured in view units and not in HUD
    // units.
    glTranslatef(static_cast<float>(w.x / 100), static_cast<float>(w.y / 100), 0.0f);
    const hud_scale scale = hud_units_scale(w.size, aspect);
    glScalef(static_cast<float>(scale.x), static_cast<float>(scale.y), 1.0f);
    // This saved matrix is the frame that BackToPushed returns to; the pop below balances it.
    glPushMatrix();
    if ((G.hud_parts & 1) && G.hud_mode) DrawSymbology(rec);
    glLineWidth(1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    zephro_gl_texture_on();
    // Left enabled, the planes would cut whatever is drawn next to the HUD window.
    for (int i = 0; i < 4; ++i) glDisable(GL_CLIP_PLANE0 + i);
}
