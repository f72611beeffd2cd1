// Speed of the picker's per-key work with 200 windows and 2,000 applications: what is visible, a key press, the
// ranking; each beside a plain baseline of the same size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/KeyPress.h"
#include "core/PickerKeys.h"
#include "core/PickerRanking.h"

namespace {

using halvorin::PickerKeys;
namespace PickerRanking = halvorin::PickerRanking;

constexpr int kWindows = 200;
constexpr int kApps = 2000;

// Deterministic names from syllables; one label in ten carries accents,
// another script or emoji, so the Unicode paths are part of the cost.
std::string name(int i) {
    static const char* syllables[] = {"ma", "ri", "to", "ne", "su", "ka", "lo", "pe", "di", "ve", "sha", "qu"};
    std::string out;
    for (int n = i, k = 0; k < 3; ++k, n /= 12) out += syllables[n % 12];
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    static const char* extras[] = {" Café", " Überblick", " 東京", " 👨‍👩‍👧", " Straße"};
    if (i % 10 == 9) out += extras[(i / 10) % 5];
    return out;
}

struct Labels {
    std::vector<std::string> labels;
    std::set<int> searchOnly;
    int browseTile = 0;
};

const Labels& labels() {
    static const Labels l = [] {
        Labels out;
        for (int i = 0; i < kWindows; ++i) out.labels.push_back(name(i * 7) + " Document " + std::to_string(i));
        for (int i = 0; i < kApps; ++i) {
            out.searchOnly.insert(static_cast<int>(out.labels.size()));
            out.labels.push_back(name(i));
        }
        out.browseTile = static_cast<int>(out.labels.size());
        out.labels.push_back("Open an app…");
        return out;
    }();
    return l;
}

PickerKeys makeKeys() {
    const Labels& l = labels();
    return PickerKeys(l.labels, l.searchOnly, 4, l.browseTile, 12);
}

const char* kQueries[] = {"", "m", "ma", "mar", "mari"};

// What is visible for a query of 0 to 4 characters: the work behind every
// redraw after a key press.
void BM_Visible(benchmark::State& state) {
    PickerKeys keys = makeKeys();
    keys.query = kQueries[state.range(0)];
    state.SetLabel("query \"" + keys.query + "\"");
    for (auto _ : state) {
        auto v = keys.visible();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Visible)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_VisibleBrowsing(benchmark::State& state) {
    PickerKeys keys = makeKeys();
    keys.startBrowsing();
    for (auto _ : state) {
        auto v = keys.visible();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VisibleBrowsing)->Unit(benchmark::kMicrosecond);

// Baseline for BM_Visible: the same scan with ASCII-only lower-casing and a
// byte search, no Unicode rules, no prefix ordering; the floor of the work.
void BM_BaselineAsciiScan(benchmark::State& state) {
    const Labels& l = labels();
    std::vector<std::string> lowered;
    for (const auto& s : l.labels) {
        std::string t = s;
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
        lowered.push_back(t);
    }
    std::string query = kQueries[state.range(0)];
    state.SetLabel("query \"" + query + "\"");
    for (auto _ : state) {
        std::string q = query;
        std::transform(q.begin(), q.end(), q.begin(), [](unsigned char c) { return std::tolower(c); });
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(lowered.size()); ++i)
            if (i != l.browseTile && lowered[static_cast<std::size_t>(i)].find(q) != std::string::npos)
                out.push_back(i);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BaselineAsciiScan)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One key press as the model makes it, followed by the `visible` the view
// reads: four letters typed, then Escape, round and round.
void BM_KeyPress(benchmark::State& state) {
    PickerKeys keys = makeKeys();
    const char* letters[] = {"m", "a", "r", "i"};
    int step = 0;
    for (auto _ : state) {
        if (step == 4) keys.handle({halvorin::keycode::kEscape, 0, std::nullopt});
        else keys.handle({1, 0, std::string(letters[step])});
        step = (step + 1) % 5;
        auto v = keys.visible();
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_KeyPress)->Unit(benchmark::kMicrosecond);

// Preparing the 2,201 labels for search, once per showing of the picker.
void BM_BuildKeys(benchmark::State& state) {
    for (auto _ : state) {
        PickerKeys keys = makeKeys();
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_BuildKeys)->Unit(benchmark::kMicrosecond);

std::vector<PickerRanking::Candidate> candidates() {
    std::vector<PickerRanking::Candidate> out;
    for (int i = 0; i < kWindows; ++i)
        out.push_back({"org.example.app" + std::to_string(i % 60), i % 7 == 0 ? i % 5 : 0, (i * 37 % 100) / 10.0});
    return out;
}

// The ranking of 200 window candidates, once per showing.
void BM_Rank(benchmark::State& state) {
    const auto input = candidates();
    for (auto _ : state) {
        auto result = PickerRanking::rank(input);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Rank)->Unit(benchmark::kMicrosecond);

// Baseline for BM_Rank: a plain copy of the candidate list.
void BM_BaselineCopyCandidates(benchmark::State& state) {
    const auto input = candidates();
    for (auto _ : state) {
        auto copy = input;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BaselineCopyCandidates)->Unit(benchmark::kMicrosecond);

} // namespace
