/* The plug-in interface between the Tovrek program and its plug-in libraries.
 *
 * A library offers blocks in one of two forms:
 *  - descriptor form: exports `nBlocks` (const int, at least 1), `pCBlockx` (array of nBlocks
 *    pointers to CBlockDescriptor) and optionally `CBExit`;
 *  - object form: exports `cbUser` (a CUserBlockInterface object) and optionally `cbVersion`,
 *    which must then equal 1.1.
 * The library owns its descriptions, their strings and its interface object for the life of the
 * program; the value arrays handed to its functions belong to the program's block object.
 * Everything else in a library stays hidden (-fvisibility=hidden). */
#ifndef ZIVAZIZEVUZIZ_H
#define ZIVAZIZEVUZIZ_H

#define TOVREK_PLUGIN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Initialise and compute functions: inputs, outputs and parameter values, each an array of
 * doubles in the order of its name list. The result is not used. */
typedef int (*CBlockFunction)(double* inputs, double* outputs, double* parameters);

/* Called at every run stop by each descriptor block of the library, with a pointer nobody reads. */
typedef void (*CBlockExitFunction)(void* exitWord);

typedef struct CBlockDescriptor {
    int nType;                /* 0 flight-control block, 1 aircraft block */
    const char* pLabel;       /* block label */
    const char* pInputs;      /* input names separated by blanks or tabs */
    const char* pOutputs;     /* output names, same form */
    const char* pParameters;  /* parameter (look-up table) names, same form */
    int nRate;                /* update rate in whole hertz; 0 = never due */
    CBlockFunction pInit;     /* called once at run start; may be null */
    CBlockFunction pStep;     /* called once per period; may be null */
} CBlockDescriptor;

/* Interface version the program accepts for the object form. */
#define TOVREK_PLUGIN_INTERFACE_VERSION 1.1

#ifdef __cplusplus
}  /* extern "C" */

#include <ostream>
#include <string>
#include <vector>

/* The object behind a library's `cbUser` export. The program reads the members below and calls the
 * virtual operations; both sides compile this header, so the standard string and vector layouts are
 * shared. Every operation that takes an error stream gets a fresh one; when it returns 0, the stream's
 * text is reported to the user. */
class CUserBlockInterface {
public:
    virtual ~CUserBlockInterface() {}

    virtual int Configure(void* parentWindow, std::ostream& errors) = 0;
    virtual int ReadConfiguration(const std::string& section, const std::string& file, int flag) = 0;
    virtual int WriteConfiguration(const std::string& section, const std::string& file) = 0;
    /* Run operations: block time (s), input array, input count, output array, output count. */
    virtual int Draw(double time, double*& inputs, int inputCount, double*& outputs, int outputCount,
                     std::ostream& errors) = 0;
    virtual int DrawOverlay(double time, double*& inputs, int inputCount, double*& outputs,
                            int outputCount, std::ostream& errors) = 0;
    virtual int Initialize(double time, double*& inputs, int inputCount, double*& outputs,
                           int outputCount, std::ostream& errors) = 0;
    virtual int Step(double time, double*& inputs, int inputCount, double*& outputs, int outputCount,
                     std::ostream& errors) = 0;
    virtual int Terminate(std::ostream& errors) = 0;

    int reserved = 0;                    /* not read by the program */
    std::string label;                   /* block label */
    std::string inputs;                  /* input names; used only when not empty */
    std::string outputs;                 /* output names; used only when not empty */
    double rate = 0.0;                   /* Hz, truncated toward zero */
    int entityIndex = -1;                /* craft type shown in the scene; negative: none */
    double latitude = 0.0;               /* degrees, reference point */
    double longitude = 0.0;              /* degrees, reference point */
    int drawInWorld = 0;                 /* non-zero: Draw runs at the block's position and attitude */
    std::vector<double> position;        /* north, east, down offsets in feet (at least 3) */
    std::vector<double> attitude;        /* roll, pitch, heading in degrees, then hinge angles (64) */
    double viewportWidthFraction = 1.0;  /* 0 < f <= 1 */
    double viewportHeightFraction = 1.0; /* 0 < f <= 1 */
    unsigned char reserved2[16] = {};    /* not read by the program */
    std::vector<double> translucency;    /* 64 values */
    std::vector<double> colorOffsets;    /* 64 values */
    std::vector<int> categoryFlags;      /* 64 flags: non-zero makes category i visible */
};
#endif /* __cplusplus */

#endif /* ZIVAZIZEVUZIZ_H */
