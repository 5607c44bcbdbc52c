// What the three shared-memory link blocks (mirrorcraft, bridgefcs, bridgecraft) have in common:
// sending an array of values into a channel and taking the partner's values as outputs.
#ifndef TOVREK_PLUGINS_SHAREDLINK_H
#define TOVREK_PLUGINS_SHAREDLINK_H

// Sets elements first .. first + count - 1 of channel `index` to values and writes the channel.
void SharedSend(int index, int first, const double* values, int count);

// Takes a block's outputs from the channel its partner fills. A partner's value that is not a
// finite number (before or after scaling) is refused: the output keeps its last good value and
// the block says so on stderr, once a run.
class SharedPartnerOutputs {
public:
    // block: the block's label; outputNames: its output name list, for the report.
    SharedPartnerOutputs(const char* block, const char* outputNames) : block_(block), outputNames_(outputNames) {}

    // A new run: a refused value is reported again.
    void NewRun() { reported_ = false; }

    // Reads channel `index`; output k = element k times scale(k) (1 without a scale function).
    void Take(int index, double* outputs, int count, double (*scale)(int) = nullptr);

private:
    const char* block_;
    const char* outputNames_;
    bool reported_ = false;
};

// The two bridge blocks (bridgefcs, bridgecraft): a run flag and the block's inputs go to the
// partner in one channel (flag at element 0, input k at element k + 1), the outputs come back in
// another (element k, scaled). The flag is 1.0 at init and every step, 0.0 once the run stops.
class SharedBridge {
public:
    struct Layout {
        const char* block;        // block label, for the reports
        const char* outputNames;  // output name list, for the reports
        int fromPartnerChannel, outputCount;
        int toPartnerChannel, inputCount;
        double (*scale)(int output);  // null: outputs unscaled
    };

    explicit SharedBridge(const Layout& layout) : layout_(layout), outputs_(layout.block, layout.outputNames) {}

    // Closes the channels of a previous run, opens this run's (incoming first) and makes one
    // exchange; 1 without touching the outputs when the channels could not be listed.
    int Init(const double* in, double* out);
    // One exchange; 1 and nothing done when Init could not list the channels.
    int Step(const double* in, double* out);
    // Run flag 0.0 and zeroed inputs to the partner, then the channels closed. Does nothing when
    // the channels are not open.
    void Exit();

private:
    void Exchange(const double* in, double* out);

    Layout layout_;
    SharedPartnerOutputs outputs_;
    int fromPartner_ = -1;
    int toPartner_ = -1;
    int failed_ = 0;
};

#endif
