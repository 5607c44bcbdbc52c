// Loads built plug-in libraries and drives a descriptor block the way the program does: value
// arrays in name-list order, outputs zeroed before init, then step once per period.
#ifndef TOVREK_TESTS_SUPPORT_PLUGINHARNESS_H
#define TOVREK_TESTS_SUPPORT_PLUGINHARNESS_H

#include "ZivaZizevUziz.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// Names in a list separated by blanks and tabs; runs of separators and separators at either end
// yield no name.
inline std::vector<std::string> SplitPluginNames(const char* list)
{
    std::vector<std::string> names;
    if (!list)
        return names;
    std::string current;
    for (const char* c = list;; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\0') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        } else {
            current += *c;
        }
    }
    return names;
}

inline std::string PluginPath(const std::string& name)
{
    return std::string(TOVREK_PLUGIN_DIR) + "/" + name + ".so";
}

inline bool PluginBuilt(const std::string& name)
{
    return access(PluginPath(name).c_str(), F_OK) == 0;
}

// Opens a built plug-in the way the program does; like the program, never closes it.
inline void* OpenPlugin(const std::string& name)
{
    void* handle = dlopen(PluginPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        ADD_FAILURE() << "cannot load " << PluginPath(name) << ": " << dlerror();
    return handle;
}

inline const CBlockDescriptor* PluginDescriptor(void* handle, int index)
{
    if (!handle)
        return nullptr;
    const int* count = static_cast<const int*>(dlsym(handle, "nBlocks"));
    auto table = static_cast<const CBlockDescriptor* const*>(dlsym(handle, "pCBlockx"));
    if (!count || !table || index < 0 || index >= *count)
        return nullptr;
    return table[index];
}

// One descriptor block with its value arrays, addressed by signal name.
class PluginBlock {
public:
    explicit PluginBlock(const CBlockDescriptor& descriptor)
        : desc(descriptor),
          inputNames(SplitPluginNames(descriptor.pInputs)),
          outputNames(SplitPluginNames(descriptor.pOutputs)),
          parameterNames(SplitPluginNames(descriptor.pParameters)),
          inputs(inputNames.size(), 0.0),
          outputs(outputNames.size(), 0.0),
          parameters(parameterNames.size(), 0.0)
    {
    }

    double& In(const std::string& name) { return inputs[IndexOf(inputNames, name)]; }
    double& Par(const std::string& name) { return parameters[IndexOf(parameterNames, name)]; }
    double Out(const std::string& name) const { return outputs[IndexOf(outputNames, name)]; }

    void Init()
    {
        std::fill(outputs.begin(), outputs.end(), 0.0);
        if (desc.pInit)
            desc.pInit(inputs.data(), outputs.data(), parameters.data());
    }
    void Step()
    {
        if (desc.pStep)
            desc.pStep(inputs.data(), outputs.data(), parameters.data());
    }

    const CBlockDescriptor& desc;
    std::vector<std::string> inputNames, outputNames, parameterNames;
    std::vector<double> inputs, outputs, parameters;

private:
    static size_t IndexOf(const std::vector<std::string>& names, const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        throw std::out_of_range("no signal named " + name);
    }
};

#endif
