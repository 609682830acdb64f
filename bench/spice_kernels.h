#pragma once

#include "SpiceUsr.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Kernels from the shared data beside the repository (../shared/data/spice),
// where the tests find them, loaded for one benchmark and unloaded after it.
// When one is absent the benchmark is skipped with a message saying which.
class SharedKernels {
public:
    SharedKernels(benchmark::State& state, const std::vector<const char*>& files)
    {
        char returnAction[] = "RETURN";
        char noMessages[] = "NONE";
        erract_c("SET", 0, returnAction);
        errprt_c("SET", 0, noMessages);
        for (const char* file : files) {
            const std::string path = std::string(ORRELIS_SHARED_DATA_DIR) + "/spice/" + file;
            if (!std::filesystem::exists(path)) {
                state.SkipWithError(("the shared kernel " + path + " is absent").c_str());
                return;
            }
            furnsh_c(path.c_str());
            m_paths.push_back(path);
            if (failed_c()) {
                state.SkipWithError(("the shared kernel " + path + " could not be loaded").c_str());
                reset_c();
                return;
            }
        }
        m_loaded = true;
    }

    ~SharedKernels()
    {
        for (auto path = m_paths.rbegin(); path != m_paths.rend(); ++path) {
            unload_c(path->c_str());
        }
    }

    SharedKernels(const SharedKernels&) = delete;
    SharedKernels& operator=(const SharedKernels&) = delete;

    bool loaded() const { return m_loaded; }

private:
    std::vector<std::string> m_paths;
    bool m_loaded = false;
};

// How a benchmark walks through a time span: in order (37 s steps, as many
// frames drawn one after another ask) or at random times spread over the span
// (as after jumps in time, when nearly every call needs data not read before).
enum class TimeOrder { InOrder, Random };

class TimeSequence {
public:
    TimeSequence(TimeOrder order, double start, double stop)
        : m_start(start)
        , m_stop(stop)
        , m_time(start)
    {
        if (order == TimeOrder::Random) {
            std::mt19937_64 generator(31);
            std::uniform_real_distribution<double> uniform(start, stop);
            m_random.resize(8192);
            for (double& time : m_random) {
                time = uniform(generator);
            }
        }
    }

    double next()
    {
        if (!m_random.empty()) {
            m_next = (m_next + 1) % m_random.size();
            return m_random[m_next];
        }
        const double time = m_time;
        m_time += 37.0;
        if (m_time > m_stop) {
            m_time = m_start;
        }
        return time;
    }

private:
    double m_start;
    double m_stop;
    double m_time;
    std::vector<double> m_random;
    std::size_t m_next = 0;
};

// Reports a toolkit error left by the timed calls, and clears it.
inline void reportFailure(benchmark::State& state, const char* routine)
{
    if (failed_c()) {
        SpiceChar message[1841];
        getmsg_c("LONG", sizeof message, message);
        state.SkipWithError((std::string(routine) + " failed: " + message).c_str());
        reset_c();
    }
}

} // namespace bench
