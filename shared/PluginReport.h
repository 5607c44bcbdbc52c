/* Reporting from a plug-in library into the program's log and message window.
 *
 * The program exports one C function, `tovrek_report` (kind, text), that hands the text to its
 * message reporter: kinds as the reporter's (1 an exclamation box and the log, 2 an information
 * box and the log, 7 the log only; a box asked for off the window thread is shown later, never
 * waited for). A plug-in looks the function up when it reports, so the plug-in interface itself
 * does not change: a library that reports this way still loads into a program without the
 * function, and the program loads libraries that never call it. Where the function is absent (a
 * partner tool built from the same code, a test program) the text goes to the standard error
 * stream, one line.
 *
 * Header-only: the plug-in libraries link to nothing of the program. */
#ifndef TOVREK_PLUGIN_REPORT_H
#define TOVREK_PLUGIN_REPORT_H

#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#define TOVREK_REPORT_FUNCTION "tovrek_report"

typedef int (*TovrekReportFunction)(int kind, const char* text);

/* Reports text with kind; the answer of the box (1 for the log only, or without the program). */
static inline int tovrek_plugin_report(int kind, const char* text)
{
    void* symbol = dlsym(RTLD_DEFAULT, TOVREK_REPORT_FUNCTION);
    if (symbol) {
        TovrekReportFunction report;
        memcpy(&report, &symbol, sizeof report);
        return report(kind, text ? text : "");
    }
    fprintf(stderr, "%s\n", text ? text : "");
    return 1;
}

/* The same with a printf format; the text is cut at 4 KB. */
__attribute__((format(printf, 2, 3))) static inline int tovrek_plugin_reportf(int kind, const char* format, ...)
{
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return tovrek_plugin_report(kind, text);
}

#endif
