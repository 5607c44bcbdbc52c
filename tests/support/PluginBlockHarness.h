// Test helpers for plug-in model libraries: load "<name>.so" from the build's plug-in folder, pick a
// description by label and drive its init and step functions with name-addressed value arrays, as
// the program's plug-in block does. Header-only.
#ifndef TOVREK_TESTS_SUPPORT_PLUGINBLOCKHARNESS_H
#define TOVREK_TESTS_SUPPORT_PLUGINBLOCKHARNESS_H

#include "ZivaZizevUziz.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plugintest {

// Names of a blank- or tab-separated list; runs of separators and separators at either end give no name.
inline std::vector<std::string> SplitNames(const char* list)
{
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list ? list : ""; *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty())
        names.push_back(current);
    return names;
}

// The descriptions a library exports, looked up as the program does (libraries stay loaded).
inline std::vector<CBlockDescriptor*> LoadDescriptions(const std::string& library)
{
    const std::string path = std::string(TOVREK_PLUGIN_DIR) + "/" + library + ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error("cannot load " + path + ": " + dlerror());
    auto* count = static_cast<const int*>(dlsym(handle, "nBlocks"));
    auto* table = static_cast<CBlockDescriptor**>(dlsym(handle, "pCBlockx"));
    if (!count || !table)
        throw std::runtime_error(path + " lacks nBlocks or pCBlockx");
    return std::vector<CBlockDescriptor*>(table, table + *count);
}

// One block made from a description: value arrays sized by the name lists, addressed by name.
class PluginBlock {
public:
    PluginBlock(const std::string& library, const std::string& label)
    {
        for (CBlockDescriptor* d : LoadDescriptions(library))
            if (label == d->pLabel)
                desc_ = d;
        if (!desc_)
            throw std::runtime_error(library + " has no block " + label);
        inputNames_ = SplitNames(desc_->pInputs);
        outputNames_ = SplitNames(desc_->pOutputs);
        parameterNames_ = SplitNames(desc_->pParameters);
        inputs.assign(inputNames_.size(), 0.0);
        outputs.assign(outputNames_.size(), 0.0);
        parameters.assign(parameterNames_.size(), 0.0);
    }

    const CBlockDescriptor& Descriptor() const { return *desc_; }

    double& In(const std::string& name) { return inputs.at(IndexOf(inputNames_, name)); }
    double& Out(const std::string& name) { return outputs.at(IndexOf(outputNames_, name)); }
    double& Par(const std::string& name) { return parameters.at(IndexOf(parameterNames_, name)); }

    void Init() { Call(desc_->pInit); }
    void Step() { Call(desc_->pStep); }

    std::vector<double> inputs, outputs, parameters;

private:
    static size_t IndexOf(const std::vector<std::string>& names, const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        throw std::runtime_error("no signal named " + name);
    }
    void Call(CBlockFunction f)
    {
        ASSERT_NE(f, nullptr);
        f(inputs.data(), outputs.data(), parameters.data());
    }

    CBlockDescriptor* desc_ = nullptr;
    std::vector<std::string> inputNames_, outputNames_, parameterNames_;
};

// Makes a fresh temporary directory the current one for the fixture's life, then restores the old one.
class ScopedTempCwd {
public:
    ScopedTempCwd()
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "tovrek-plugin-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    ~ScopedTempCwd()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ScopedTempCwd(const ScopedTempCwd&) = delete;
    ScopedTempCwd& operator=(const ScopedTempCwd&) = delete;

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path previous_, dir_;
};

}  // namespace plugintest

#endif
