// Reading large station files. The reader turns every separator into a tab in one pass before it
// splits lines and fields; the baselines are the nine replacements made as nine separate linear
// passes, the same nine made in place with find and replace (quadratic, shown on small files
// only), and reading the bytes alone.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "records/NumberText.h"
#include "records/TextFile.h"
#include "stationfiles/StationFileReader.h"
#include "stationfiles/StationText.h"

namespace ostrel {
namespace {

// A 2DXe file in longitude and latitude with `lines` stations, fields separated by single spaces
// (so that the normalisation has work to do), as GNSS velocity tables are often written.
std::string stationFile(std::int64_t lines, const char* lineEnd = "\n") {
    // The fixed seed gives every benchmark the same text, run after run, so their times compare.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lon(-124.5, -119.0), lat(37.0, 43.0), v(-0.03, 0.03), e(0.0001, 0.002);
    std::string text = "Xe 2 LL\n";
    // The reservation guesses 64 bytes a station line, so the text regrows seldom while the loop
    // appends.
    text.reserve(static_cast<std::size_t>(lines) * 64);
    for (std::int64_t i = 0; i < lines; ++i) {
        // The index is cast to long long to match %lld, and %06lld pads it to six digits: S000000
        // up to S999999, one distinct name each for the 10^6 lines of the largest run.
        text += cformat("S%06lld %.7f %.7f %.6f %.6f %.6f %.6f%s", static_cast<long long>(i), lon(random), lat(random),
                        v(random), e(random), v(random), e(random), lineEnd);
    }
    return text;
}

std::string ninePasses(std::string text) {
    // The order matters. "\r\n" goes before "\r", or a CR LF would become two line ends. Longer
    // runs of spaces go before shorter ones, so three spaces become one tab at the "   " step
    // rather than three tabs at the last step. ", " goes before ",", so a comma and its space
    // become a single tab.
    const std::pair<std::string, std::string> steps[] = {{"\r\n", "\n"}, {"\r", "\n"},  {"     ", "\t"},
                                                         {"    ", "\t"}, {"   ", "\t"}, {"  ", "\t"},
                                                         {", ", "\t"},   {",", "\t"},   {" ", "\t"}};
    for (const auto& [from, to] : steps) {
        std::string out;
        out.reserve(text.size());
        std::size_t start = 0;
        // Each match appends the untouched stretch before it and then the replacement, and the
        // search resumes after the matched text. For ", " over "a, b" that gives "a", then a tab,
        // then "b". Each pass reads the text once, so one step is linear.
        for (std::size_t pos; (pos = text.find(from, start)) != std::string::npos; start = pos + from.size()) {
            out.append(text, start, pos - start);
            out += to;
        }
        // This is the tail after the last match, or the whole text when nothing matched.
        out.append(text, start, std::string::npos);
        // The next step reads this output, so later patterns see the tabs and line ends already
        // put in.
        text = std::move(out);
    }
    return text;
}

std::string ninePassesInPlace(std::string text) {
    const std::pair<std::string, std::string> steps[] = {{"\r\n", "\n"}, {"\r", "\n"},  {"     ", "\t"},
                                                         {"    ", "\t"}, {"   ", "\t"}, {"  ", "\t"},
                                                         {", ", "\t"},   {",", "\t"},   {" ", "\t"}};
    for (const auto& [from, to] : steps) {
        // The search resumes after the inserted text. A "\r\n" at offset 10 becomes "\n" at 10,
        // and the next search starts at 11. Every replace that changes the length moves the whole
        // remainder of the string.
        for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
            text.replace(pos, from.size(), to);
        }
    }
    return text;
}

void setLines(benchmark::State& state, const std::string& text) {
    // The throughput is the text's size, header line included, times the iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    // The lines counter is the benchmark's argument, the number of station lines without the
    // header.
    state.counters["lines"] = static_cast<double>(state.range(0));
}

void BM_StationsFromText(benchmark::State& state) {
    const std::string text = stationFile(state.range(0));
    for (auto _ : state) {
        StationsReadResult r = stationsFromText(text);
        // The header line is not a station, so the count must equal the argument exactly. Any
        // other count stops the run with an error.
        if (r.readStations.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("count");
        benchmark::DoNotOptimize(r);
    }
    setLines(state, text);
}

void BM_StationsFromTextFile(benchmark::State& state) {
    // The process id in the name gives two processes running at once different files.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(::getpid()) + ".txt")).string();
    const std::string text = stationFile(state.range(0));
    if (!writeFileAtomically(path, text).ok) state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        StationsReadResult r = stationsFromTextFile(path);
        benchmark::DoNotOptimize(r);
    }
    // The file is removed only after the timing loop, so each iteration reads the same file.
    std::filesystem::remove(path);
    setLines(state, text);
}

void BM_ReadBytesOnly(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostrel-bench-b" + std::to_string(::getpid()) + ".txt")).string();
    const std::string text = stationFile(state.range(0));
    if (!writeFileAtomically(path, text).ok) state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        // Only the file's bytes are read, with no parsing.
        ReadFileResult r = readWholeFile(path);
        benchmark::DoNotOptimize(r);
    }
    std::filesystem::remove(path);
    setLines(state, text);
}

void BM_NormaliseOnePass(benchmark::State& state) {
    const std::string text = stationFile(state.range(0));
    // DoNotOptimize on the returned text keeps the call from being dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(normaliseSeparators(text));
    setLines(state, text);
}

void BM_NormaliseOnePassCrLf(benchmark::State& state) {
    const std::string text = stationFile(state.range(0), "\r\n");
    for (auto _ : state) benchmark::DoNotOptimize(normaliseSeparators(text));
    setLines(state, text);
}

void BM_NormaliseNineLinearPasses(benchmark::State& state) {
    const std::string text = stationFile(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ninePasses(text));
    setLines(state, text);
}

// With CR LF line ends every replacement shortens the text and moves all that follows it.
void BM_NormaliseNineInPlaceReplaceLoopsCrLf(benchmark::State& state) {
    const std::string text = stationFile(state.range(0), "\r\n");
    for (auto _ : state) benchmark::DoNotOptimize(ninePassesInPlace(text));
    setLines(state, text);
}

BENCHMARK(BM_StationsFromText)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StationsFromTextFile)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBytesOnly)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The linear variants run at 10^4 and 10^6 lines.
BENCHMARK(BM_NormaliseOnePass)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NormaliseNineLinearPasses)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NormaliseOnePassCrLf)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The in-place loops stop at 30'000 lines because their time grows with the square of the size.
BENCHMARK(BM_NormaliseNineInPlaceReplaceLoopsCrLf)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ostrel
