#pragma once
// Numbered messages of the world and scene code. A record holds up to eight lines with at most
// two "%s" places in all, filled in order from the two text arguments (so a record that names its
// arguments on two lines shows each once). Printing logs an empty line, then ": " and each
// non-empty line of the record. The fatal forms also mark G.error_bits.
//
// Every printer takes (number, program word, argument 1, argument 2); the program word (callers
// pass "Tovrek") is not printed. Null arguments print as empty texts.

struct error_record {
    const char* line[8];
};

enum zephro_table { ZEPHRO_TABLE_GENERAL = 0, ZEPHRO_TABLE_SETUP = 1, ZEPHRO_TABLE_PORTS = 2 };

// Error bits the fatal forms OR into G.error_bits.
constexpr int ZEPHRO_ERROR_GENERAL = 0x40;
constexpr int ZEPHRO_ERROR_SETUP = 0x4;
constexpr int ZEPHRO_ERROR_PORTS = 0x10;

void zephro_misc(int number, const char* program, const char* a1, const char* a2);
void setup_misc(int number, const char* program, const char* a1, const char* a2);
void ports_misc(int number, const char* program, const char* a1, const char* a2);
void zephro_misc_fatal(int number, const char* program, const char* a1, const char* a2);
void setup_misc_fatal(int number, const char* program, const char* a1, const char* a2);
void ports_misc_fatal(int number, const char* program, const char* a1, const char* a2);

// The common printer.
void zephro_print_record(int number, const char* a1, const char* a2, zephro_table table);

// Hands one line to the log and the message window.
void zephro_log_line(const char* text);

// Called after every fatal message; the program goes on (the error bit is what lasts).
void zephro_fatal_end(int number);

// Sound request by name ("launch", "explode_short", "splash2", "explosion497"): no sound is played.
void zephro_sound(const char* name);

// The record a table prints for a number (record 0 for numbers outside the table); for tests and
// the message window.
const error_record& zephro_error_record(zephro_table table, int number);
