#pragma once
// A scratch folder made the model directory (G.model_dir), with plug-ins enabled, to hold links to
// the built plug-in libraries and the list "modelcap.txt" that names them. Both settings of G are
// restored at the end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/ScratchDir.h"
#include "world/GlobalState.h"

namespace testsupport {

class PluginModelDir : public ScratchDir {
public:
    PluginModelDir()
    {
        std::memcpy(m_savedModelDir, G.model_dir, sizeof m_savedModelDir);
        m_savedEnabled = G.plugins_enabled;
        std::snprintf(G.model_dir, sizeof G.model_dir, "%s", Path().c_str());
        G.plugins_enabled = 1;
    }
    ~PluginModelDir()
    {
        std::memcpy(G.model_dir, m_savedModelDir, sizeof m_savedModelDir);
        G.plugins_enabled = m_savedEnabled;
    }

    // The built library "<name>.so".
    static std::string Built(const std::string& name) { return std::string(TOVREK_PLUGIN_DIR) + "/" + name + ".so"; }
    // Links the built library "<name>.so" into the folder; false when the link cannot be made.
    bool Link(const std::string& name) const
    {
        return ::symlink(Built(name).c_str(), File(name + ".so").c_str()) == 0;
    }
    void WriteList(const std::string& text) const { Write("modelcap.txt", text); }

private:
    char m_savedModelDir[sizeof G.model_dir];
    int32_t m_savedEnabled;
};

}  // namespace testsupport
