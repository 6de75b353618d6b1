// Day grouping of a whole generated library, as the library list does every minute.
#include "LibraryGenerator.h"
#include "days/LinkDay.h"
#include "days/ReferenceTime.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

const Library& library(int count)
{
    static std::map<int, Library> libraries;
    auto it = libraries.find(count);
    if (it == libraries.end())
        it = libraries.emplace(count, LibraryGenerator(5).library(count)).first;
    return it->second;
}

void BM_LinkDay_group(benchmark::State& state)
{
    const Library& lib = library(int(state.range(0)));
    // "Now" just after the newest link, so Today, Yesterday and both heading forms all occur.
    double newest = 0;
    for (const SavedLink& link : lib.links())
        newest = std::max(newest, link.createdAt);
    const QDateTime now = ReferenceTime::toDateTime(newest + 3600);
    const QTimeZone zone("Europe/Berlin");
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    qsizetype days = 0;
    for (auto _ : state) {
        const QList<LinkDay> groups = LinkDay::group(lib.links(), now, zone, locale);
        days = groups.size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["days"] = double(days);
}
BENCHMARK(BM_LinkDay_group)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
