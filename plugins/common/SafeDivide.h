// Division by model parameters. A plug-in cannot report through the program, so a parameter table
// that leaves a divisor (a mass, an inertia, a length) at zero is named once per run on stderr and
// every quotient that divides by it becomes zero: the outputs stay finite. Header-only so that each
// plug-in stays one self-contained library.
#ifndef TOVREK_PLUGINS_SAFEDIVIDE_H
#define TOVREK_PLUGINS_SAFEDIVIDE_H

#include <cstdio>
#include <initializer_list>
#include <string>

#include "PluginReport.h"

// numerator / divisor, or zero when the divisor is zero.
inline double SafeQuotient(double numerator, double divisor)
{
    return divisor != 0.0 ? numerator / divisor : 0.0;
}

struct NamedDivisor {
    const char* name;
    double value;
};

// Tells once per run which divisors are zero. Reset it (or make it anew) at every run start.
class DivisorGuard {
public:
    void Reset() { reported_ = false; }

    // Writes one stderr line naming every zero divisor of the list, unless this run has had one.
    void Check(const char* model, std::initializer_list<NamedDivisor> divisors)
    {
        if (reported_)
            return;
        std::string names;
        for (const NamedDivisor& d : divisors) {
            if (d.value != 0.0)
                continue;
            if (!names.empty())
                names += ", ";
            names += d.name;
        }
        if (names.empty())
            return;
        reported_ = true;
        tovrek_plugin_reportf(7, "%s: %s at zero: the quotients that divide by it are set to zero", model,
                     names.c_str());
    }

private:
    bool reported_ = false;
};

#endif
