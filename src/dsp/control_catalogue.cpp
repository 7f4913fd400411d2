/*
 * Holds one descriptor per live control (id, caption, group, range, default, scale, unit suffix
 * and two further fields) and answers lookups over it. A compile-time index maps each id to its
 * row. Static assertions stop the build unless the row count matches kDescribedControlCount and
 * every id below kControlCount is either described or listed in kRetiredControls, but not both.
 * Panel lists copy rows by id, optionally under a new caption and group, and are gathered into
 * kSurfaces in ControlSurface order. The public functions only read these constant tables.
 */
#include "dsp/control_catalogue.h"

#include <array>
#include <cstddef>

#include "dsp/patch.h"

namespace vantorel::dsp {
namespace {

// One row per live control, in id order.
constexpr auto kDescriptors = std::to_array<ControlDescriptor>({
    {0, "GAIN", "OUTPUT", 0.0f, 1.0f, 0.24f, ControlScale::Linear, "", 1.0f, true},
    {1, "VELOCITY", "EXPRESSION", 0.0f, 1.0f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {2, "SINE", "OSC", 0.0f, 1.0f, 0.08f, ControlScale::Linear, "", 1.0f, true},
    {3, "SAW", "OSC", 0.0f, 1.0f, 0.86f, ControlScale::Linear, "", 1.0f, true},
    {4, "SQUARE", "OSC", 0.0f, 1.0f, 0.06f, ControlScale::Linear, "", 1.0f, true},
    {5, "TRIANGLE", "OSC", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {6, "NOISE", "OSC", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {7, "PULSE", "OSC", 0.02f, 0.98f, 0.5f, ControlScale::Linear, "", 1.0f, true},
    {8, "DRIFT", "OSC", 0.0f, 20.0f, 0.8f, ControlScale::Linear, " ct", 1.0f, true},
    {9, "CUTOFF", "FILTER", 20.0f, 24000.0f, 5200.0f, ControlScale::Log, " Hz", 1.0f, true},
    {10, "RESONANCE", "FILTER", 0.0f, 0.995f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {11, "DRIVE", "FILTER", 0.0f, 1.0f, 0.04f, ControlScale::Linear, "", 1.0f, true},
    {12, "KEYTRACK", "FILTER", -1.0f, 2.0f, 0.2f, ControlScale::Linear, "", 1.0f, true},
    {13, "ENV→FILTER", "FILTER", -1.0f, 1.0f, 0.28f, ControlScale::Linear, "", 1.0f, true},
    {14, "ATTACK", "ENVELOPE", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {15, "DECAY", "ENVELOPE", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {16, "SUSTAIN", "ENVELOPE", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {17, "RELEASE", "ENVELOPE", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {18, "OP1 RATIO", "OPERATORS", 0.0625f, 32.0f, 1.0f, ControlScale::LogRatio, "x", 0.58f, true},
    {19, "OP1 LEVEL", "OPERATORS", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {20, "OP1 FB", "OPERATORS", 0.0f, 6.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {21, "ATTACK", "OP1 ENV", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {22, "DECAY", "OP1 ENV", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {23, "SUSTAIN", "OP1 ENV", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {24, "RELEASE", "OP1 ENV", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {25, "OP2 RATIO", "OPERATORS", 0.0625f, 32.0f, 2.0f, ControlScale::LogRatio, "x", 0.58f, true},
    {26, "OP2 LEVEL", "OPERATORS", 0.0f, 2.0f, 0.55f, ControlScale::Linear, "", 1.0f, true},
    {27, "OP2 FB", "OPERATORS", 0.0f, 6.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {28, "ATTACK", "OP2 ENV", 0.0001f, 10.0f, 0.003f, ControlScale::Log, " s", 1.0f, true},
    {29, "DECAY", "OP2 ENV", 0.0001f, 20.0f, 0.2f, ControlScale::Log, " s", 1.0f, true},
    {30, "SUSTAIN", "OP2 ENV", 0.0f, 1.0f, 0.4f, ControlScale::Linear, "", 1.0f, true},
    {31, "RELEASE", "OP2 ENV", 0.0001f, 30.0f, 0.22f, ControlScale::Log, " s", 1.0f, true},
    {32, "OP3 RATIO", "OPERATORS", 0.0625f, 32.0f, 3.0f, ControlScale::LogRatio, "x", 0.58f, true},
    {33, "OP3 LEVEL", "OPERATORS", 0.0f, 2.0f, 0.2f, ControlScale::Linear, "", 1.0f, true},
    {34, "OP3 FB", "OPERATORS", 0.0f, 6.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {35, "ATTACK", "OP3 ENV", 0.0001f, 10.0f, 0.002f, ControlScale::Log, " s", 1.0f, true},
    {36, "DECAY", "OP3 ENV", 0.0001f, 20.0f, 0.12f, ControlScale::Log, " s", 1.0f, true},
    {37, "SUSTAIN", "OP3 ENV", 0.0f, 1.0f, 0.2f, ControlScale::Linear, "", 1.0f, true},
    {38, "RELEASE", "OP3 ENV", 0.0001f, 30.0f, 0.16f, ControlScale::Log, " s", 1.0f, true},
    {39, "OP4 RATIO", "OPERATORS", 0.0625f, 32.0f, 1.0f, ControlScale::LogRatio, "x", 0.58f, true},
    {40, "OP4 LEVEL", "OPERATORS", 0.0f, 2.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {41, "OP4 FB", "OPERATORS", 0.0f, 6.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {42, "ATTACK", "OP4 ENV", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {43, "DECAY", "OP4 ENV", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {44, "SUSTAIN", "OP4 ENV", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {45, "RELEASE", "OP4 ENV", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {46, "2 → 1", "FM MATRIX", 0.0f, 20.0f, 1.5f, ControlScale::Linear, "", 1.0f, true},
    {47, "3 → 1", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {48, "4 → 1", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {49, "1 → 2", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {50, "3 → 2", "FM MATRIX", 0.0f, 20.0f, 0.5f, ControlScale::Linear, "", 1.0f, true},
    {51, "4 → 2", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {52, "1 → 3", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {53, "2 → 3", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {54, "4 → 3", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {55, "1 → 4", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {56, "2 → 4", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {57, "3 → 4", "FM MATRIX", 0.0f, 20.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {58, "PARTIALS", "HARMONICS", 1.0f, 48.0f, 18.0f, ControlScale::Integer, "", 1.0f, true},
    {59, "SLOPE", "HARMONICS", 0.05f, 6.0f, 1.15f, ControlScale::Log, "", 1.0f, true},
    {60, "ODD / EVEN", "HARMONICS", -1.0f, 1.0f, 0.05f, ControlScale::Linear, "", 1.0f, true},
    {61, "STRETCH", "HARMONICS", -0.95f, 4.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {62, "SHIMMER", "MOTION", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {69, "SUBTRACTIVE", "SOURCES", 0.0f, 2.0f, 0.48f, ControlScale::Linear, "", 1.0f, true},
    {70, "FM", "SOURCES", 0.0f, 2.0f, 0.22f, ControlScale::Linear, "", 1.0f, true},
    {71, "ADDITIVE", "SOURCES", 0.0f, 2.0f, 0.3f, ControlScale::Linear, "", 1.0f, true},
    {73, "SUB LEVEL", "ENGINE MIX", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {74, "FM LEVEL", "ENGINE MIX", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {75, "ADD LEVEL", "ENGINE MIX", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {77, "SUB DRIVE", "ENGINE COLOR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {78, "FM DRIVE", "ENGINE COLOR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {79, "ADD DRIVE", "ENGINE COLOR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {81, "SUB TONE", "ENGINE COLOR", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {82, "FM TONE", "ENGINE COLOR", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {83, "ADD TONE", "ENGINE COLOR", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {85, "ATTACK", "AMP ADSR", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {86, "DECAY", "AMP ADSR", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {87, "SUSTAIN", "AMP ADSR", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {88, "RELEASE", "AMP ADSR", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {89, "FILTER", "FILTER ADSR", 20.0f, 24000.0f, 18000.0f, ControlScale::Log, " Hz", 1.0f, true},
    {90, "RESONANCE", "FILTER ADSR", 0.0f, 0.995f, 0.08f, ControlScale::Linear, "", 1.0f, true},
    {91, "F ATTACK", "FILTER ADSR", 0.0001f, 10.0f, 0.002f, ControlScale::Log, " s", 1.0f, true},
    {92, "F DECAY", "FILTER ADSR", 0.0001f, 20.0f, 0.24f, ControlScale::Log, " s", 1.0f, true},
    {93, "F SUSTAIN", "FILTER ADSR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {94, "F RELEASE", "FILTER ADSR", 0.0001f, 30.0f, 0.2f, ControlScale::Log, " s", 1.0f, true},
    {95, "FILTER AMT", "FILTER ADSR", -1.0f, 1.0f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {96, "ATTACK", "AMP ADSR", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {97, "DECAY", "AMP ADSR", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {98, "SUSTAIN", "AMP ADSR", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {99, "RELEASE", "AMP ADSR", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {100, "FILTER", "FILTER ADSR", 20.0f, 24000.0f, 18000.0f, ControlScale::Log, " Hz", 1.0f, true},
    {101, "RESONANCE", "FILTER ADSR", 0.0f, 0.995f, 0.08f, ControlScale::Linear, "", 1.0f, true},
    {102, "F ATTACK", "FILTER ADSR", 0.0001f, 10.0f, 0.002f, ControlScale::Log, " s", 1.0f, true},
    {103, "F DECAY", "FILTER ADSR", 0.0001f, 20.0f, 0.24f, ControlScale::Log, " s", 1.0f, true},
    {104, "F SUSTAIN", "FILTER ADSR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {105, "F RELEASE", "FILTER ADSR", 0.0001f, 30.0f, 0.2f, ControlScale::Log, " s", 1.0f, true},
    {106, "FILTER AMT", "FILTER ADSR", -1.0f, 1.0f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {107, "ATTACK", "AMP ADSR", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {108, "DECAY", "AMP ADSR", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {109, "SUSTAIN", "AMP ADSR", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {110, "RELEASE", "AMP ADSR", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {111, "FILTER", "FILTER ADSR", 20.0f, 24000.0f, 18000.0f, ControlScale::Log, " Hz", 1.0f, true},
    {112, "RESONANCE", "FILTER ADSR", 0.0f, 0.995f, 0.08f, ControlScale::Linear, "", 1.0f, true},
    {113, "F ATTACK", "FILTER ADSR", 0.0001f, 10.0f, 0.002f, ControlScale::Log, " s", 1.0f, true},
    {114, "F DECAY", "FILTER ADSR", 0.0001f, 20.0f, 0.24f, ControlScale::Log, " s", 1.0f, true},
    {115, "F SUSTAIN", "FILTER ADSR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {116, "F RELEASE", "FILTER ADSR", 0.0001f, 30.0f, 0.2f, ControlScale::Log, " s", 1.0f, true},
    {117, "FILTER AMT", "FILTER ADSR", -1.0f, 1.0f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {129, "SUB → DELAY", "DELAY SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {130, "FM → DELAY", "DELAY SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {131, "ADD → DELAY", "DELAY SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {133, "SUB → VERB", "REVERB SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {134, "FM → VERB", "REVERB SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {135, "ADD → VERB", "REVERB SEND", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {137, "UNISON", "VOICE", 1.0f, 8.0f, 1.0f, ControlScale::Integer, "", 1.0f, true},
    {138, "DETUNE", "VOICE", 0.0f, 80.0f, 8.0f, ControlScale::Linear, " ct", 1.0f, true},
    {139, "WIDTH", "VOICE", 0.0f, 1.0f, 0.78f, ControlScale::Linear, "", 1.0f, true},
    {140, "PHASE", "UNISON", 0.0f, 1.0f, 0.35f, ControlScale::Linear, "", 1.0f, true},
    {141, "SATURATION", "OUTPUT", 0.0f, 1.0f, 0.03f, ControlScale::Linear, "", 1.0f, true},
    {142, "TONE", "COLOR", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {143, "CHORUS", "CHORUS", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {144, "RATE", "CHORUS", 0.01f, 20.0f, 0.27f, ControlScale::Log, " Hz", 1.0f, true},
    {145, "CHORUS DEPTH", "CHORUS", 0.0f, 30.0f, 3.5f, ControlScale::Linear, " ms", 1.0f, true},
    {146, "DELAY", "DELAY", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {147, "TIME", "DELAY", 0.001f, 4.0f, 0.31f, ControlScale::Log, " s", 1.0f, true},
    {148, "FEEDBACK", "DELAY", 0.0f, 0.98f, 0.28f, ControlScale::Linear, "", 1.0f, true},
    {149, "SPACE", "OUTPUT", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {150, "SIZE", "REVERB", 0.0f, 1.0f, 0.62f, ControlScale::Linear, "", 1.0f, true},
    {151, "DECAY", "REVERB", 0.1f, 30.0f, 2.8f, ControlScale::Log, " s", 1.0f, true},
    {152, "DAMPING", "REVERB", 0.0f, 1.0f, 0.48f, ControlScale::Linear, "", 1.0f, true},
    {153, "WIDTH", "REVERB", 0.0f, 1.0f, 0.92f, ControlScale::Linear, "", 1.0f, true},
    {154, "LFO 1 RATE", "MODULATION", 0.01f, 40.0f, 1.0f, ControlScale::Log, " Hz", 0.62f, true},
    {155, "LFO 1 DEPTH", "MODULATION", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 0.9f, true},
    {156, "LFO 2 RATE", "MODULATION", 0.01f, 40.0f, 0.17f, ControlScale::Log, " Hz", 0.62f, true},
    {157, "LFO 2 DEPTH", "MODULATION", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 0.9f, true},
    {158, "OSC 1 LEVEL", "CLASSIC", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {159, "OSC 1 TUNE", "CLASSIC", -24.0f, 24.0f, 0.0f, ControlScale::Integer, " st", 1.0f, true},
    {160, "OSC 1 FINE", "CLASSIC", -100.0f, 100.0f, 0.0f, ControlScale::Fine, " ct", 1.0f, true},
    {161, "OSC 2 LEVEL", "CLASSIC", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {162, "OSC 2 TUNE", "CLASSIC", -24.0f, 24.0f, 0.0f, ControlScale::Integer, " st", 1.0f, true},
    {163, "OSC 2 FINE", "CLASSIC", -100.0f, 100.0f, 0.0f, ControlScale::Fine, " ct", 1.0f, true},
    {164, "OSC 2 PULSE", "CLASSIC", 0.02f, 0.98f, 0.5f, ControlScale::Linear, "", 1.0f, true},
    {176, "WARMTH", "OUTPUT COLOR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {177, "MACRO 1", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {178, "MACRO 2", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {179, "MACRO 3", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {180, "MACRO 4", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {181, "MACRO 5", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {182, "MACRO 6", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {183, "MACRO 7", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {184, "MACRO 8", "RELATIVE MACROS", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, false},
    {185, "BRIGHT", "WHOLE SOUND / FILTER", 20.0f, 24000.0f, 24000.0f, ControlScale::Log, " Hz",
     1.0f, true},
    {186, "RATE", "SUB / VIBRATO", 0.01f, 40.0f, 5.0f, ControlScale::Log, " Hz", 1.0f, true},
    {187, "DEPTH", "SUB / VIBRATO", 0.0f, 200.0f, 0.0f, ControlScale::Linear, " ct", 1.0f, true},
    {188, "RATE", "FM / VIBRATO", 0.01f, 40.0f, 5.0f, ControlScale::Log, " Hz", 1.0f, true},
    {189, "DEPTH", "FM / VIBRATO", 0.0f, 200.0f, 0.0f, ControlScale::Linear, " ct", 1.0f, true},
    {190, "RATE", "ADD / VIBRATO", 0.01f, 40.0f, 5.0f, ControlScale::Log, " Hz", 1.0f, true},
    {191, "DEPTH", "ADD / VIBRATO", 0.0f, 200.0f, 0.0f, ControlScale::Linear, " ct", 1.0f, true},
    {194, "GAIN", "MASTER OUTPUT", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {195, "RESONANCE", "MASTER OUTPUT", 0.0f, 0.995f, 0.1f, ControlScale::Linear, "", 1.0f, true},
    {196, "TONE", "MASTER OUTPUT", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {197, "WIDTH", "MASTER OUTPUT", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {198, "OP1 OUTPUT", "FM OUTPUT", 0.0f, 1.0f, 1.0f, ControlScale::Integer, "", 1.0f, true},
    {199, "OP2 OUTPUT", "FM OUTPUT", 0.0f, 1.0f, 0.0f, ControlScale::Integer, "", 1.0f, true},
    {200, "OP3 OUTPUT", "FM OUTPUT", 0.0f, 1.0f, 0.0f, ControlScale::Integer, "", 1.0f, true},
    {201, "OP4 OUTPUT", "FM OUTPUT", 0.0f, 1.0f, 0.0f, ControlScale::Integer, "", 1.0f, true},
    {202, "TABLE", "WAVETABLE", 0.0f, 11.0f, 0.0f, ControlScale::Integer, "", 1.0f, true},
    {203, "POSITION", "WAVETABLE", 0.0f, 1.0f, 0.35f, ControlScale::Linear, "", 1.0f, true},
    {204, "WEIGHT", "WAVETABLE", 0.0f, 2.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {205, "LEVEL", "WAVETABLE", 0.0f, 2.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {206, "DRIVE", "WAVETABLE", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {207, "TONE", "WAVETABLE", -1.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {208, "ATTACK", "AMP ADSR", 0.0001f, 10.0f, 0.008f, ControlScale::Log, " s", 1.0f, true},
    {209, "DECAY", "AMP ADSR", 0.0001f, 20.0f, 0.18f, ControlScale::Log, " s", 1.0f, true},
    {210, "SUSTAIN", "AMP ADSR", 0.0f, 1.0f, 0.72f, ControlScale::Linear, "", 1.0f, true},
    {211, "RELEASE", "AMP ADSR", 0.0001f, 30.0f, 0.28f, ControlScale::Log, " s", 1.0f, true},
    {212, "FILTER", "FILTER ADSR", 20.0f, 24000.0f, 18000.0f, ControlScale::Log, " Hz", 1.0f, true},
    {213, "RESONANCE", "FILTER ADSR", 0.0f, 0.995f, 0.08f, ControlScale::Linear, "", 1.0f, true},
    {214, "F ATTACK", "FILTER ADSR", 0.0001f, 10.0f, 0.002f, ControlScale::Log, " s", 1.0f, true},
    {215, "F DECAY", "FILTER ADSR", 0.0001f, 20.0f, 0.24f, ControlScale::Log, " s", 1.0f, true},
    {216, "F SUSTAIN", "FILTER ADSR", 0.0f, 1.0f, 0.0f, ControlScale::Linear, "", 1.0f, true},
    {217, "F RELEASE", "FILTER ADSR", 0.0001f, 30.0f, 0.2f, ControlScale::Log, " s", 1.0f, true},
    {218, "FILTER AMT", "FILTER ADSR", -1.0f, 1.0f, 0.18f, ControlScale::Linear, "", 1.0f, true},
    {219, "DELAY SEND", "WAVETABLE", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {220, "REVERB SEND", "WAVETABLE", 0.0f, 1.0f, 1.0f, ControlScale::Linear, "", 1.0f, true},
    {221, "VIBRATO RATE", "WAVETABLE", 0.01f, 40.0f, 5.0f, ControlScale::Log, " Hz", 1.0f, true},
    {222, "VIBRATO DEPTH", "WAVETABLE", 0.0f, 200.0f, 0.0f, ControlScale::Linear, " ct", 1.0f,
     true},
    {223, "ENABLED", "WAVETABLE", 0.0f, 1.0f, 1.0f, ControlScale::Integer, "", 1.0f, true},
    {224, "FILTER TYPE", "WAVETABLE", 0.0f, 5.0f, 1.0f, ControlScale::Integer, "", 1.0f, true},
    {225, "PITCH", "WAVETABLE", -24.0f, 24.0f, 0.0f, ControlScale::Linear, " st", 1.0f, true},
});

// Adding or removing a row has to be matched by a change to kDescribedControlCount, or this
// assertion stops the build.
static_assert(kDescriptors.size() == kDescribedControlCount);

// A linear scan of kRetiredControls that runs both inside the constant evaluation of the checks
// below and at run time for IsRetiredControl. The parameter is size_t so the loop counter in
// EveryIdRetiredOrDescribed passes without a cast.
constexpr bool IsRetiredId(std::size_t id) {
  for (std::uint16_t retired : kRetiredControls) {
    if (retired == id) return true;
  }
  return false;
}

// Position of each id's row in kDescriptors, or -1 for a retired id.
constexpr std::array<std::int16_t, kControlCount> BuildRowIndex() {
  // Built at compile time into kRowIndex, so DescriptorFor needs only two array reads and no
  // search.
  std::array<std::int16_t, kControlCount> index{};
  // Zero-initialising alone would not do, because 0 is a valid row (GAIN). Every slot is therefore
  // set to −1 first, and only described ids overwrite it.
  for (auto& entry : index) entry = -1;
  for (std::size_t row = 0; row < kDescriptors.size(); ++row) {
    // The index does not depend on the order of rows in kDescriptors. An id at or past
    // kControlCount would index outside the array, which constant evaluation rejects, and a
    // repeated id keeps only its last row.
    index[kDescriptors[row].id] = static_cast<std::int16_t>(row);
  }
  return index;
}

// Evaluated once at compile time; DescriptorFor, Row and the consistency check all read this one
// table.
constexpr auto kRowIndex = BuildRowIndex();

// Walks every id below kControlCount, so the check covers gaps in the numbering as well as the ids
// that have rows.
constexpr bool EveryIdRetiredOrDescribed() {
  for (std::size_t id = 0; id < kControlCount; ++id) {
    // The equality holds both for an id that is retired yet has a row and for one that has
    // neither, so either case makes the assertion below fail.
    if (IsRetiredId(id) == (kRowIndex[id] >= 0)) return false;
  }
  return true;
}
// Because this runs at compile time, retiring an id means removing its row and listing it in
// kRetiredControls in the same change.
static_assert(EveryIdRetiredOrDescribed(), "each id has exactly one of a row or retirement");

// Returns a copy. Every call sits in a constexpr initializer, so naming a retired id, whose index
// entry is −1, makes that initializer fail to compile instead of reading some other row.
constexpr ControlDescriptor Row(std::uint32_t id) {
  return kDescriptors[kRowIndex[id]];
}

// The canonical row shown under a panel's own caption.
constexpr ControlDescriptor Row(std::uint32_t id, std::string_view name, std::string_view group) {
  // Works on a copy, so renaming here leaves kDescriptors and DescriptorFor unchanged. Range,
  // default and scale stay those of the canonical row, and only name and group differ.
  ControlDescriptor row = Row(id);
  row.name = name;
  row.group = group;
  return row;
}

// Each entry in these panel lists is a copy of a catalogue row, and ControlsFor hands the entries
// back in the order written. A control can sit on several panels: id 141 appears in six lists, so
// its range and default change on all of them by editing its single catalogue row.
constexpr auto kSubtractive =
    std::to_array<ControlDescriptor>({Row(3), Row(4), Row(2), Row(7), Row(8), Row(6), Row(9),
                                      Row(10), Row(11), Row(13), Row(12), Row(141)});
// Shows only ratio, level and feedback for each operator under their catalogue captions; the
// per-operator lists below add the envelopes.
constexpr auto kFm =
    std::to_array<ControlDescriptor>({Row(18), Row(19), Row(20), Row(25), Row(26), Row(27), Row(32),
                                      Row(33), Row(34), Row(39), Row(40), Row(41)});
// Each operator list renames the ratio, level and feedback rows to short captions under an OP
// group, while its four envelope rows keep their catalogue captions and groups.
constexpr auto kFmOp1 = std::to_array<ControlDescriptor>(
    {Row(18, "RATIO", "OP1"), Row(19, "LEVEL", "OP1"), Row(20, "FEEDBACK", "OP1"), Row(21), Row(22),
     Row(23), Row(24)});
constexpr auto kFmOp2 = std::to_array<ControlDescriptor>(
    {Row(25, "RATIO", "OP2"), Row(26, "LEVEL", "OP2"), Row(27, "FEEDBACK", "OP2"), Row(28), Row(29),
     Row(30), Row(31)});
constexpr auto kFmOp3 = std::to_array<ControlDescriptor>(
    {Row(32, "RATIO", "OP3"), Row(33, "LEVEL", "OP3"), Row(34, "FEEDBACK", "OP3"), Row(35), Row(36),
     Row(37), Row(38)});
constexpr auto kFmOp4 = std::to_array<ControlDescriptor>(
    {Row(39, "RATIO", "OP4"), Row(40, "LEVEL", "OP4"), Row(41, "FEEDBACK", "OP4"), Row(42), Row(43),
     Row(44), Row(45)});
// All twelve matrix cells in id order, which is the order of their "source → target" captions.
constexpr auto kFmRouting =
    std::to_array<ControlDescriptor>({Row(46), Row(47), Row(48), Row(49), Row(50), Row(51), Row(52),
                                      Row(53), Row(54), Row(55), Row(56), Row(57)});
// Reuses the drift, main envelope, unison width and saturation ids, so moving one of them on this
// panel moves the same patch field as it does on the panels that also list it.
constexpr auto kAdditive = std::to_array<ControlDescriptor>(
    {Row(58), Row(59), Row(60), Row(61), Row(62), Row(8, "DRIFT", "MOTION"), Row(14), Row(15),
     Row(16), Row(17), Row(139), Row(141)});
// Puts the subtractive cutoff, resonance and drive rows under SHAPE captions beside the three
// source weights and the unison rows.
constexpr auto kHybrid = std::to_array<ControlDescriptor>(
    {Row(69), Row(70), Row(71), Row(9, "CUTOFF", "SHAPE"), Row(10, "RESONANCE", "SHAPE"),
     Row(11, "DRIVE", "SHAPE"), Row(137), Row(138), Row(139), Row(141), Row(149)});
// The level, drive and tone rows for the three engines addressed as slots 0 to 2, grouped by kind
// of setting rather than by engine.
constexpr auto kMixer = std::to_array<ControlDescriptor>(
    {Row(73), Row(74), Row(75), Row(77), Row(78), Row(79), Row(81), Row(82), Row(83)});
// Repeats the three engine levels under the DRY group next to the delay and reverb sends, so a
// level can be set from either panel.
constexpr auto kBus = std::to_array<ControlDescriptor>(
    {Row(73, "SUB LEVEL", "DRY"), Row(74, "FM LEVEL", "DRY"), Row(75, "ADD LEVEL", "DRY"), Row(129),
     Row(130), Row(131), Row(133), Row(134), Row(135)});
// Each performance list starts with its engine's level, renamed, followed by that engine's eleven
// amp and filter envelope rows in id order.
constexpr auto kPerfSub = std::to_array<ControlDescriptor>(
    {Row(73, "LEVEL", "ENGINE"), Row(85), Row(86), Row(87), Row(88), Row(89), Row(90), Row(91),
     Row(92), Row(93), Row(94), Row(95)});
constexpr auto kPerfFm = std::to_array<ControlDescriptor>(
    {Row(74, "LEVEL", "ENGINE"), Row(96), Row(97), Row(98), Row(99), Row(100), Row(101), Row(102),
     Row(103), Row(104), Row(105), Row(106)});
constexpr auto kPerfAdd = std::to_array<ControlDescriptor>(
    {Row(75, "LEVEL", "ENGINE"), Row(107), Row(108), Row(109), Row(110), Row(111), Row(112),
     Row(113), Row(114), Row(115), Row(116), Row(117)});
// Takes the main envelope under an AMP ENV group and the envelope-to-filter amount under ROUTING,
// then velocity, gain and saturation under their own captions.
constexpr auto kEnvelope = std::to_array<ControlDescriptor>(
    {Row(14, "ATTACK", "AMP ENV"), Row(15, "DECAY", "AMP ENV"), Row(16, "SUSTAIN", "AMP ENV"),
     Row(17, "RELEASE", "AMP ENV"), Row(13, "FILTER AMT", "ROUTING"), Row(1), Row(0), Row(141)});
// The unison count is renamed VOICES; since it is an Integer row, ControlFromNormalized lands it
// on whole voice counts from 1 to 8.
constexpr auto kVoice = std::to_array<ControlDescriptor>(
    {Row(137, "VOICES", "UNISON"), Row(138, "DETUNE", "UNISON"), Row(139, "WIDTH", "UNISON"),
     Row(140), Row(8, "DRIFT", "VOICE"), Row(1, "VELOCITY", "VOICE"), Row(0), Row(141)});
// clang-format off
constexpr auto kEffects = std::to_array<ControlDescriptor>({
    Row(177), Row(178), Row(179), Row(180), Row(181), Row(182), Row(183), Row(184),
    Row(194), Row(195), Row(196), Row(197), Row(185), Row(176), Row(141, "OVERDRIVE", "COLOR"),
    Row(142), Row(143), Row(144), Row(146), Row(147), Row(148), Row(149, "REVERB", "REVERB"),
    Row(150), Row(151), Row(152), Row(153)});
// clang-format on
constexpr auto kModulation =
    std::to_array<ControlDescriptor>({Row(154), Row(155), Row(156), Row(157)});
// The two TUNE rows use the Integer scale and so step in whole semitones, while the FINE rows use
// the Fine scale and take the linear branch of the conversions.
constexpr auto kClassic = std::to_array<ControlDescriptor>(
    {Row(158), Row(159), Row(160), Row(161), Row(162), Row(163), Row(164)});
// Rate and depth pairs for the three engines, in engine order.
constexpr auto kVibrato =
    std::to_array<ControlDescriptor>({Row(186), Row(187), Row(188), Row(189), Row(190), Row(191)});
// Lists pitch ahead of the table. The TABLE, ENABLED and FILTER TYPE rows use the Integer scale,
// so ControlFromNormalized lands them on whole numbers: filter type 0..5 at t = 0.5 gives 2.5,
// which rounds to 3.
constexpr auto kWavetable = std::to_array<ControlDescriptor>(
    {Row(225), Row(202), Row(203), Row(204), Row(205), Row(206), Row(207), Row(219), Row(220),
     Row(221), Row(222), Row(223), Row(224)});
// Same layout as the other performance lists: the wavetable level renamed, then its eleven amp and
// filter envelope rows.
constexpr auto kPerfWavetable = std::to_array<ControlDescriptor>(
    {Row(205, "LEVEL", "ENGINE"), Row(208), Row(209), Row(210), Row(211), Row(212), Row(213),
     Row(214), Row(215), Row(216), Row(217), Row(218)});

// Position i serves the ControlSurface whose value is i, so this order has to follow that enum.
// Entries 8 and 15 are empty spans and yield no controls. An initializer shorter than
// kControlSurfaceCount would also compile, leaving the trailing entries empty.
constexpr std::array<std::span<const ControlDescriptor>, kControlSurfaceCount> kSurfaces = {
    kSubtractive, kFm,     kFmOp1,   kFmOp2,      kFmOp3,   kFmOp4,   kFmRouting, kAdditive,
    {},           kHybrid, kMixer,   kBus,        kPerfSub, kPerfFm,  kPerfAdd,   {},
    kEnvelope,    kVoice,  kEffects, kModulation, kClassic, kVibrato, kWavetable, kPerfWavetable,
};

}  // namespace

// The bounds test runs first, so kRowIndex is never read past its end. The returned pointer refers
// into the static table and stays valid for the whole program.
const ControlDescriptor* DescriptorFor(ControlId id) {
  if (id >= kControlCount || kRowIndex[id] < 0) return nullptr;
  return &kDescriptors[static_cast<std::size_t>(kRowIndex[id])];
}

// The bounds test keeps ids beyond the table from counting as retired, even if such a value
// appeared in kRetiredControls.
bool IsRetiredControl(ControlId id) {
  return id < kControlCount && IsRetiredId(id);
}

std::span<const ControlDescriptor> ControlsFor(ControlSurface surface) {
  // A surface value outside kSurfaces, such as one cast from stored data, gives an empty span
  // rather than an out-of-range read.
  const auto index = static_cast<std::size_t>(surface);
  if (index >= kSurfaces.size()) return {};
  return kSurfaces[index];
}

// Maps each architecture to its main panel. Architecture::Retired gets RetiredPrimary, so what
// that panel shows is whatever kSurfaces holds at that enumerator's position.
ControlSurface PrimarySurface(Architecture architecture) {
  switch (architecture) {
    case Architecture::Subtractive:
      return ControlSurface::Subtractive;
    case Architecture::Fm:
      return ControlSurface::Fm;
    case Architecture::Additive:
      return ControlSurface::Additive;
    case Architecture::Retired:
      return ControlSurface::RetiredPrimary;
    case Architecture::Hybrid:
      return ControlSurface::Hybrid;
  }
  // Reached only for a value outside the listed enumerators, such as one cast from stored data; it
  // falls back to the subtractive panel.
  return ControlSurface::Subtractive;
}

ControlSurface PerformanceSurface(Architecture architecture) {
  // Adds the architecture's numeric value to PerfSub, so the performance surfaces must follow
  // PerfSub in the same order as the Architecture enumerators up to Retired. Example: an
  // architecture whose value is 2 gets the surface two places after PerfSub.
  const auto a = static_cast<std::uint8_t>(architecture);
  // The hybrid and any unknown family show the subtractive performance panel.
  if (a > static_cast<std::uint8_t>(Architecture::Retired)) return ControlSurface::PerfSub;
  return static_cast<ControlSurface>(static_cast<std::uint8_t>(ControlSurface::PerfSub) + a);
}

// True for the output gain, ids 69 to 76 inclusive, the two classic oscillator levels (158 and
// 161), and the wavetable weight and level (204 and 205). Any other id, including one past
// kControlCount, gives false.
bool IsLevelControl(ControlId id) {
  return id == 0 || (id >= 69 && id <= 76) || id == 158 || id == 161 || id == 204 || id == 205;
}

}  // namespace vantorel::dsp
