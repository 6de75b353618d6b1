// Tag suggestions on generated libraries: learning from a library once (the index kept per
// library revision) and suggesting tags for one new link against it.
#include "LibraryGenerator.h"
#include "tags/LinkAutoTagging.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct Fixture {
    Library library;
    QList<SavedLink> newLinks; // links not in the library, as a capture would bring them
};

const Fixture& fixture(int count)
{
    static std::map<int, Fixture> fixtures;
    auto it = fixtures.find(count);
    if (it == fixtures.end()) {
        LibraryGenerator generator(11);
        Fixture f;
        f.library = generator.library(count);
        for (int i = 0; i < 64; ++i) {
            SavedLink link = generator.nextLink();
            link.tags.clear();
            f.newLinks.append(link);
        }
        it = fixtures.emplace(count, std::move(f)).first;
    }
    return it->second;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// What a library change costs: learning the index anew.
void BM_LinkAutoTagging_learn(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    for (auto _ : state) {
        LinkAutoTagging::Index index(f.library.links());
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_LinkAutoTagging_learn)->Apply(sizes)->Iterations(3);

// One new link against the whole library (limit 3, as the model asks).
void BM_LinkAutoTagging_suggestions(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LinkAutoTagging::Index index(f.library.links());
    qsizetype i = 0;
    qsizetype suggested = 0;
    for (auto _ : state) {
        const QStringList tags = index.suggestions(f.newLinks[i++ % f.newLinks.size()], 3);
        suggested += tags.size();
        benchmark::DoNotOptimize(tags);
    }
    state.counters["tags/link"] = double(suggested) / double(state.iterations());
}
BENCHMARK(BM_LinkAutoTagging_suggestions)->Apply(sizes);

// A copy of a link already in the library (its own page is left out of the evidence).
void BM_LinkAutoTagging_suggestionsForStoredPage(benchmark::State& state)
{
    const Fixture& f = fixture(int(state.range(0)));
    const LinkAutoTagging::Index index(f.library.links());
    const QList<SavedLink>& links = f.library.links();
    qsizetype i = 0;
    for (auto _ : state) {
        SavedLink link = links[(i++ * 7919) % links.size()];
        link.tags.clear();
        benchmark::DoNotOptimize(index.suggestions(link, 3));
    }
}
BENCHMARK(BM_LinkAutoTagging_suggestionsForStoredPage)->Apply(sizes);

} // namespace
