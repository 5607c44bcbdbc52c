// "Feedback Gains": stick commands mixed with rate feedback through parameter gains. Stateless.
#include "ZivaZizevUziz.h"

#include <algorithm>

namespace {

enum Input { StickPitch, StickRoll, StickYaw, StickThrottle, P, Q, R, ThrottleFeedback };
enum Output { dElevator, dAileron, dRudder, dThrottle };
enum Parameter { cmd1, cmd2, cmd3, cmd4, fb_k1, fb_k2, fb_k3, fb_k4, fwd_k1, fwd_k2, fwd_k3, fwd_k4 };

void MixGains(const double* in, double* out, const double* par)
{
    out[dElevator] = (par[cmd1] * in[StickPitch] + par[fb_k1] * in[Q]) * par[fwd_k1];
    out[dAileron] = (par[cmd2] * in[StickRoll] + par[fb_k2] * in[P]) * par[fwd_k2];
    out[dRudder] = (par[cmd3] * in[StickYaw] + par[fb_k3] * in[R]) * par[fwd_k3];
    out[dThrottle] = (par[cmd4] * in[StickThrottle] + par[fb_k4] * in[ThrottleFeedback]) * par[fwd_k4];
}

}  // namespace

// The initial outputs are left unclamped; only the step limits the surfaces.
int FeedbackGainsInit(double* inputs, double* outputs, double* parameters)
{
    MixGains(inputs, outputs, parameters);
    return 0;
}

int FeedbackGainsStep(double* inputs, double* outputs, double* parameters)
{
    MixGains(inputs, outputs, parameters);
    // The limits apply after the forward gain, so that 1.2 leaves as 1.05. dThrottle has no limit
    // and passes as mixed.
    outputs[dElevator] = std::clamp(outputs[dElevator], -1.05, 1.05);
    outputs[dAileron] = std::clamp(outputs[dAileron], -1.31, 1.31);
    outputs[dRudder] = std::clamp(outputs[dRudder], -0.19, 0.19);
    return 0;
}

namespace {
// The name lists must keep the order of the enums above, which index the arrays by position.
CBlockDescriptor feedbackGainsBlock = {
    0,
    "Feedback Gains",
    "StickPitch StickRoll StickYaw StickThrottle P Q R ThrottleFeedback",
    "dElevator dAileron dRudder dThrottle",
    "cmd1 cmd2 cmd3 cmd4 fb_k1 fb_k2 fb_k3 fb_k4 fwd_k1 fwd_k2 fwd_k3 fwd_k4",
    20,
    FeedbackGainsInit,
    FeedbackGainsStep,
};
}  // namespace

extern "C" {
TOVREK_PLUGIN_EXPORT extern const int nBlocks;
TOVREK_PLUGIN_EXPORT extern CBlockDescriptor* pCBlockx[];
// Counts the entries of pCBlockx and must change with them.
const int nBlocks = 1;
CBlockDescriptor* pCBlockx[] = {&feedbackGainsBlock};
}
