#pragma once
// The caption style that craft received from other stations draw their names with. The style is
// kept here, in the world layer; the drawable caption (CEntityCaption) belongs to the scene, which
// installs the hooks below (program assembly). Without hooks there is no drawable caption and received
// craft carry a null caption pointer (nothing draws their names).
#include <string>

class CEntityCaption;

struct NetworkCaptionStyle {
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // red, green, blue, alpha (0..1)
    int horizontal_position = 0;
    int vertical_position = 0;
    int spacing_vertical = 1;
    double scale = 1.0;
    int font_size = 30;
    std::string font_name = "arial";
    int rendering_enabled = 0;
};

struct NetworkCaptionHooks {
    // A new caption (font kind 0); released with destroy.
    CEntityCaption* (*create)() = nullptr;
    void (*destroy)(CEntityCaption*) = nullptr;
    // Copies the style into the caption; its font renderer is made anew when the font changes.
    void (*apply)(CEntityCaption*, const NetworkCaptionStyle&) = nullptr;
    // Re-creates the caption's font renderer for its stored font name.
    void (*reload_font)(CEntityCaption*) = nullptr;
};

void SetNetworkCaptionHooks(const NetworkCaptionHooks& hooks);
const NetworkCaptionHooks& GetNetworkCaptionHooks();
