// Shared by the particle suites: a clean particle engine outside layer mode, the debug console
// captured, and the process generator seeded so that a copy of it can say what each draw gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "core/hooks.h"
#include "core/path_text.h"
#include "core/random.h"
#include "core/runtime_error.h"
#include "draw/particle.h"

namespace particle_test {

inline std::string& Console() {
    static std::string text;
    return text;
}

class ParticleTest : public ::testing::Test {
public:
    // One r in [0, 1) from the copy of the generator, as the engine draws it.
    double R() { return mirror_.Real(1.0); }

protected:
    static constexpr uint32_t kSeed = 20261228;

    void SetUp() override {
        Particle_FreeAll();
        GameDataV2 = false;
        Console().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Console() += text; };
        consoleWasOn_ = Console_LogFile(1).enabled;
        Console_LogFile(1).enabled = true;
        Random_Seed(kSeed);
        mirror_.Seed(kSeed);
    }
    void TearDown() override {
        Particle_FreeAll();
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        Console_LogFile(1).enabled = consoleWasOn_;
        g_RuntimeErrorsSuppressed = false;
        g_RuntimeErrorFlag = false;
        Random_Seed(0);
    }

    // The live particles of a system, copied.
    static std::vector<CParticle> Particles(int32_t system) {
        std::vector<CParticle> out;
        const CParticleSystem* s = ParticleSystem_Get(system);
        for (int32_t i = 0; s && i < s->count; ++i) out.push_back(*s->particles[i]);
        return out;
    }
    // A system with one emitter over a region.
    static int32_t SystemWithEmitter(float x_min, float x_max, float y_min, float y_max, int32_t shape,
                                     int32_t distribution, int32_t* emitter) {
        const int32_t system = ParticleSystem_Create(-1, true);
        *emitter = ParticleEmitter_Create(system);
        ParticleEmitter_Region(system, *emitter, x_min, x_max, y_min, y_max, shape, distribution);
        return system;
    }

    // A copy of the process generator that the tests step through by hand.
    Well512 mirror_{};
    bool consoleWasOn_ = false;
};

}  // namespace particle_test
