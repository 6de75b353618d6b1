// Loading the library file: LibraryFile::load beside simdjson parsing the same bytes into
// strings, and the memory a loaded library holds. The baseline is built as any program that
// uses simdjson is, for no processor in particular: simdjson picks the best kernels this
// processor has at run time (the label names them).
#include "library/LibraryFile.h"
#include "LibraryGenerator.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray json;
};

const Fixture& fixture(int count)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[count];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->json = LibraryGenerator::json(LibraryGenerator(7).library(count));
        slot->path = slot->dir.filePath(QStringLiteral("library.json"));
        QFile file(slot->path);
        file.open(QIODevice::WriteOnly);
        file.write(slot->json);
    }
    return *slot;
}

template <typename F>
double seconds(F work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace od = simdjson::ondemand;

// Copies the key and every string of a value out, as std::string, and reads every number and
// literal.
void visit(od::value value, std::vector<std::string>& strings)
{
    switch (value.type()) {
    case od::json_type::object:
        for (auto field : value.get_object()) {
            strings.emplace_back(field.unescaped_key().value());
            visit(field.value(), strings);
        }
        break;
    case od::json_type::array:
        for (auto element : value.get_array())
            visit(element.value(), strings);
        break;
    case od::json_type::string:
        strings.emplace_back(value.get_string().value());
        break;
    case od::json_type::number:
        benchmark::DoNotOptimize(value.get_double().value());
        break;
    case od::json_type::boolean:
        benchmark::DoNotOptimize(value.get_bool().value());
        break;
    case od::json_type::null:
        break;
    }
}

// Parses the document with simdjson (On Demand) and copies every string value out, as
// std::string: the baseline of LibraryFile::load. One parser and one list of strings serve every
// call, as they would in a program that reads many documents.
std::size_t parseIntoStrings(od::parser& parser, const simdjson::padded_string& json,
                             std::vector<std::string>& strings)
{
    strings.clear();
    od::document document = parser.iterate(json);
    for (auto field : document.get_object()) {
        strings.emplace_back(field.unescaped_key().value());
        visit(field.value(), strings);
    }
    return strings.size();
}

// The processor time this process has used, on all of its threads.
double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the heap holds: the bytes in use, mapped blocks included.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// LibraryFile::load from a file of the fixture's bytes, interleaved with the baseline: simdjson
// parsing the same bytes into strings. "x_simdjson" is the load's time over the baseline's
// (wall), "x_simdjson_cpu" the same for the processor time of all threads; "MB_per_s" the
// load's speed, "held_x_file" the heap a loaded library holds over the file's size.
void BM_Load(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LibraryFile libraryFile(f.path);
    const simdjson::padded_string padded(f.json.constData(), std::size_t(f.json.size()));
    std::vector<std::string> strings;
    od::parser parser;
    double loadTotal = 0;
    double baselineTotal = 0;
    double loadCpu = 0;
    double baselineCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double baselineStart = processSeconds();
        baselineTotal +=
            seconds([&] { benchmark::DoNotOptimize(parseIntoStrings(parser, padded, strings)); });
        baselineCpu += processSeconds() - baselineStart;
        state.ResumeTiming();
        const double loadStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto loaded = libraryFile.load();
        loadTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        loadCpu += processSeconds() - loadStart;
        if (!loaded.ok())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(&loaded);
    }
    malloc_trim(0);
    const std::size_t before = heapInUse();
    auto held = libraryFile.load();
    const std::size_t after = heapInUse();
    state.counters["MB"] = double(f.json.size()) / 1e6;
    state.counters["MB_per_s"] = double(f.json.size()) / 1e6 / (loadTotal / double(state.iterations()));
    state.counters["simdjson_ms"] = baselineTotal * 1000 / double(state.iterations());
    state.counters["x_simdjson"] = loadTotal / baselineTotal;
    state.counters["x_simdjson_cpu"] = loadCpu / baselineCpu;
    state.SetLabel(simdjson::get_active_implementation()->name());
    state.counters["held_MB"] = double(after - before) / 1e6;
    state.counters["held_x_file"] = double(after - before) / double(f.json.size());
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();


} // namespace
