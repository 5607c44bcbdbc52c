/*
 * Turns a message number and up to two text arguments into log lines, using three fixed tables of
 * text. A reporting call picks its table by function, and zephro_print_record replaces unusable
 * numbers, fills the "%s" places and logs the result line by line. The fatal variants go through
 * the same path, then also set their table's bit in G.error_bits. The tables are built once and
 * never change, while the ports path also reads the parser position in G.ports_parse.
 */
#include "world/ErrorCatalogue.h"

#include <string>

#include "engine/MessageReporter.h"
#include "world/GlobalState.h"

namespace {

// Each count is both the array size and the bound that TableSize reports, so it must stay above
// the highest index filled in BuildTables: ports reaches 38, hence at least 39.
constexpr int kGeneralCount = 40;
constexpr int kSetupCount = 55;
constexpr int kPortsCount = 39;

// Slots that BuildTables does not fill stay empty. Their numbers are still in range, so they are
// not redirected to record 0: printing one logs just the leading blank line.
struct CatalogueTables {
    error_record general[kGeneralCount] = {};
    error_record setup[kSetupCount] = {};
    error_record ports[kPortsCount] = {};
};

// The index of a record is the number callers pass, so moving a record changes what existing calls
// print. Record 0 of each table must keep a "%s", because it displays numbers that are out of
// range.
CatalogueTables BuildTables()
{
    CatalogueTables t;
    auto& g = t.general;
    g[0] = {{"Error %s", "This should not happen.",
             "Please fill out the bug report form (found in README file)"}};
    g[8] = {{"Can't access %s", "fix: Set environment variable TOVREK_CRAFT to the craft",
             "fix: directory.", "example: setenv TOVREK_CRAFT /home/bigdisk/tovrek/craft"}};
    g[19] = {{"warning: Someone is running a noncompatible version of", "warning: tovrek.",
              "warning: Network revision number of your program: %s",
              "warning: Network revision number of %s", "fix: Use the same version of tovrek."}};
    g[26] = {{"warning: can't close %s"}};
    g[27] = {{"warning: can't open %s"}};
    g[29] = {{"warning: %s is not a terrain file or is an old format",
              "fix: Remove this file from the terrain directory."}};
    g[30] = {{"Can't malloc internal data structure", "fix: increase swap space"}};
    g[35] = {{"Can't access %s", "fix: Set environment variable TOVREK_PORTS to the ports",
              "fix: directory.", "example: setenv TOVREK_PORTS /home/bigdisk/tovrek/ports"}};
    g[38] = {{"Can't access %s", "fix: Set environment variable TOVREK_MODEL to the model",
              "fix: directory (where modelcap is found).",
              "example: setenv TOVREK_MODEL /home/bigdisk/tovrek/model"}};

    auto& s = t.setup;
    s[0] = {{"Error: %s"}};
    s[36] = {{"Error: PB: Playback Data File not Loaded", "file: %s",
              "TIP: check the playback configuration"}};
    s[41] = {{"Msg: PB: loading file", "FILE: '%s'"}};
    s[42] = {{"Error: PB: could not open file", "FILE: '%s'", "TIP: check filename"}};
    s[43] = {{"Msg: PB: file loaded", "FILE: '%s'"}};
    s[46] = {{"Error:File Parser: Cannot Parse Line", "Error: '%s'", "TIP: check line format",
              "TIP: leading spaces are not allowed"}};
    s[48] = {{"Warning: Auto Camera was selected, but a camera file was not loaded "}};

    auto& p = t.ports;
    p[0] = {{"Error %s", "This should not happen.",
             "Please fill out the bug report form (found in README file)"}};
    p[1] = {{"line %s: Can't open %s"}};
    p[2] = {{"line %s: Missing backslash in previous line or missing |"}};
    p[3] = {{"line %s: Missing :, can't find end of description"}};
    p[4] = {{"line %s: Missing :"}};
    p[5] = {{"line %s: Missing :, extra characters at end of line",
             "fix: Remove this characters including spaces and tabs."}};
    p[7] = {{"line %s: Illegal category type"}};
    p[8] = {{"line %s: Closed polygon is not a triangle or quadrilateral"}};
    p[9] = {{"line %s: Illegal field"}};
    p[14] = {{"line %s: Missing \"", "fix: Add \" to end of filename"}};
    p[15] = {{"line %s: Includes nested too deep", "fix: Move include to portscap file"}};
    p[19] = {{"line %s: Last line of data can't be a continuation \\", "fix: Remove \\."}};
    p[20] = {{"line %s: Extra characters at beginning of line"}};
    p[23] = {{"info: Reading and processing %s"}};
    p[24] = {{"info: %s has been updated."}};
    p[25] = {{"warning: Can't write %s",
              "info: If this is not fixed then Tovrek will reread and",
              "info: reprocess the portscap files every time it is",
              "info: executed, which could take a few minutes.  Once the",
              "info: ???_???.p files have been created, the portscap files",
              "info: are not read or processed unless one of the them is", "info: modified."}};
    p[26] = {{"Can't access %s"}};
    p[27] = {{"info: %s has been modified."}};
    p[28] = {{"warning: Can't open %s"}};
    p[29] = {{"info: %s does not exist yet; it is being compiled."}};
    p[31] = {{"Can't open %s"}};
    p[32] = {{"Can't malloc internal data structure", "fix: increase swap space"}};
    p[34] = {{"line %s: Filename must have .ports suffix"}};
    p[36] = {{"warning: %s is not a ports file or is an old format",
              "fix: Remove this file from the ports directory."}};
    p[37] = {{"warning: Can't close %s"}};
    p[38] = {{"line %s: Too many polygons for one tile file", "fix: Spread the airports over more .ports files."}};
    return t;
}

const CatalogueTables& Tables()
{
    // Built on first use, with the language guaranteeing a single initialization even when threads
    // race here. References into it stay valid until static destruction at program exit.
    static const CatalogueTables tables = BuildTables();
    return tables;
}

int TableSize(zephro_table table)
{
    switch (table) {
    case ZEPHRO_TABLE_GENERAL: return kGeneralCount;
    case ZEPHRO_TABLE_SETUP: return kSetupCount;
    case ZEPHRO_TABLE_PORTS: return kPortsCount;
    }
    // A value outside the three tables gives size 0, so every number counts as out of range.
    return 0;
}

// Fills the "%s" places of a catalogue line. The places of a record take the arguments in order
// across its lines, so a record that names both arguments on two lines shows each once. The
// arguments are inserted as text, never read as formats.
std::string FillLine(const char* format, const std::string& a1, const std::string& a2, int& used)
{
    // used belongs to the caller and carries over from line to line. In general record 19 the
    // third line takes a1 and leaves used at 1, so the fourth takes a2. A third or later place
    // would be dropped from the output.
    std::string out;
    for (const char* c = format; *c; ++c) {
        // Reading c[1] stays within the string, since at worst it is the terminating zero. A '%'
        // not followed by 's' is copied as it is.
        if (c[0] == '%' && c[1] == 's') {
            if (used == 0) out += a1;
            else if (used == 1) out += a2;
            ++used;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

}  // namespace

// Always returns a valid record: a number outside the table gives record 0, and an unknown table
// value ends up at record 0 of ports.
const error_record& zephro_error_record(zephro_table table, int number)
{
    const CatalogueTables& t = Tables();
    const error_record* records = table == ZEPHRO_TABLE_GENERAL ? t.general
                                  : table == ZEPHRO_TABLE_SETUP ? t.setup
                                                                : t.ports;
    if (number < 0 || number >= TableSize(table)) number = 0;
    return records[number];
}

void zephro_log_line(const char* text) { LogLine(text); }

void zephro_print_record(int number, const char* a1, const char* a2, zephro_table table)
{
    // Record 0 is reserved for bad numbers, so asking for it directly logs nothing, not even the
    // blank line.
    if (number == 0) return;
    // Building a std::string from a null pointer is undefined, so null arguments become empty text
    // first.
    std::string first = a1 ? a1 : "";
    const std::string second = a2 ? a2 : "";
    if (number < 1 || number >= TableSize(table)) {
        // The bad number takes the place of the caller's first argument. For example, 60 in the
        // setup table prints ": Error: 60 in zephro_misc".
        first = std::to_string(number) +
                (table == ZEPHRO_TABLE_PORTS ? " in ports_misc" : " in zephro_misc");
        number = 0;
    }
    if (table == ZEPHRO_TABLE_PORTS && first.empty()) {
        int depth = G.ports_parse.depth;
        // The depth is clamped to 0..1 before it is used as an index, so a deeper or negative
        // nesting level reports the nearest of these two entries.
        if (depth < 0) depth = 0;
        if (depth > 1) depth = 1;
        first = std::to_string(G.ports_parse.line[depth]);
    }
    zephro_log_line("");
    const error_record& record = zephro_error_record(table, number);
    int used = 0;
    for (const char* line : record.line) {
        // Records use only as many lines as they need; the unused ones are skipped and take no
        // argument.
        if (!line || !*line) continue;
        zephro_log_line((": " + FillLine(line, first, second, used)).c_str());
    }
}

void zephro_fatal_end(int) {}

void zephro_sound(const char*) {}

// The second parameter, the program name in the fatal variants, is accepted but not printed.
void zephro_misc(int number, const char*, const char* a1, const char* a2)
{
    zephro_print_record(number, a1, a2, ZEPHRO_TABLE_GENERAL);
}

void setup_misc(int number, const char*, const char* a1, const char* a2)
{
    zephro_print_record(number, a1, a2, ZEPHRO_TABLE_SETUP);
}

void ports_misc(int number, const char*, const char* a1, const char* a2)
{
    zephro_print_record(number, a1, a2, ZEPHRO_TABLE_PORTS);
}

// Logs first, then adds the bit with OR so that bits from earlier errors remain. The bit is set
// even for number 0, which logs nothing. Control returns to the caller, which must handle the
// failure itself, as zephro_dbm_add does by returning null.
void zephro_misc_fatal(int number, const char* program, const char* a1, const char* a2)
{
    zephro_misc(number, program, a1, a2);
    G.error_bits |= ZEPHRO_ERROR_GENERAL;
    zephro_fatal_end(number);
}

void setup_misc_fatal(int number, const char* program, const char* a1, const char* a2)
{
    setup_misc(number, program, a1, a2);
    G.error_bits |= ZEPHRO_ERROR_SETUP;
    zephro_fatal_end(number);
}

// An empty a1 is replaced by the parser's line number here too, so G.ports_parse must still
// describe the failing line when this is called.
void ports_misc_fatal(int number, const char* program, const char* a1, const char* a2)
{
    ports_misc(number, program, a1, a2);
    G.error_bits |= ZEPHRO_ERROR_PORTS;
    zephro_fatal_end(number);
}
