/* Which call of the program into a plug-in library runs on this thread.
 *
 * The program exports one C function, `tovrek_plugin_call` (no arguments), that returns the serial
 * number of the call into a plug-in block's init, step or exit function running on the calling
 * thread: a new number for every call, 0 outside one. A plug-in that keeps something per step (the
 * shared-memory channel module's wait budget) tells a new step by a new number, without counting
 * steps itself. As with `tovrek_report`, a plug-in looks the function up at run time, so the
 * plug-in interface does not change; where the function is absent (a partner tool built from the
 * same code, a program that does not offer it) the serial is always 0.
 *
 * Header-only (C++): the plug-in libraries link to nothing of the program. */
#ifndef TOVREK_PLUGIN_CALL_H
#define TOVREK_PLUGIN_CALL_H

#include <dlfcn.h>
#include <string.h>

#define TOVREK_PLUGIN_CALL_FUNCTION "tovrek_plugin_call"

typedef unsigned long long (*TovrekPluginCallFunction)(void);

/* The program's function, looked up once; null where there is none. */
static inline TovrekPluginCallFunction tovrek_plugin_call_function(void)
{
    static const TovrekPluginCallFunction function = [] {
        TovrekPluginCallFunction found = nullptr;
        void* symbol = dlsym(RTLD_DEFAULT, TOVREK_PLUGIN_CALL_FUNCTION);
        if (symbol)
            memcpy(&found, &symbol, sizeof found);
        return found;
    }();
    return function;
}

/* The serial number of the program's call into a plug-in running on this thread; 0 outside one or
 * without the program. */
static inline unsigned long long tovrek_plugin_call_serial(void)
{
    const TovrekPluginCallFunction function = tovrek_plugin_call_function();
    return function ? function() : 0;
}

#endif
