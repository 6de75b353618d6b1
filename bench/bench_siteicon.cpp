// Reading the icons a page declares, on ordinary pages and on hostile ones full of "<link"
// that never close, at several sizes: the time grows in proportion to the page.
#include "browser/SiteIcon.h"

#include <benchmark/benchmark.h>

namespace {

const WebAddress& base()
{
    static const WebAddress address = *WebAddress::parse(QStringLiteral("https://www.example.com/articles/page.html"));
    return address;
}

// An ordinary page: a head with icons, style sheets and preloads, then a long body.
QString ordinaryPage(qsizetype bytes)
{
    QString html = QStringLiteral(
        "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Example article</title>"
        "<link rel=\"stylesheet\" href=\"/assets/site.css?v=42\">"
        "<link rel=\"preload\" as=\"font\" href=\"/fonts/inter.woff2\" crossorigin>"
        "<link rel=\"apple-touch-icon\" sizes=\"180x180\" href=\"/apple-touch-icon.png\">"
        "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"/favicon-32x32.png\">"
        "<link rel=\"icon\" type=\"image/png\" sizes=\"16x16\" href=\"/favicon-16x16.png\">"
        "<link rel=\"mask-icon\" href=\"/safari-pinned-tab.svg\" color=\"#5bbad5\">"
        "<link rel=\"canonical\" href=\"https://www.example.com/articles/page.html\">"
        "<meta property=\"og:title\" content=\"Example article\"></head><body><main>");
    int paragraph = 0;
    while (html.size() < bytes) {
        html += QStringLiteral("<section class=\"block\" id=\"s%1\"><h2>Heading %1</h2><p>Some text of the "
                               "article with <a href=\"/articles/%1\">a link</a> and <em>emphasis</em>, "
                               "long enough to look like prose.</p><link rel=\"prefetch\" href=\"/n/%1\"></section>")
                    .arg(paragraph++);
    }
    return html + QStringLiteral("</main></body></html>");
}

// A hostile page: one real icon, then "<link" after "<link" with no ">" anywhere.
QString hostilePage(qsizetype bytes)
{
    QString html = QStringLiteral("<head><link rel=icon href=/favicon.ico>");
    while (html.size() < bytes)
        html += QStringLiteral("<link rel=icon href=/x.png data-a=aaaaaaaa ");
    return html;
}

// A hostile page that is one enormous element: attribute-like text with quotes that never
// close, then a single ">" at the very end.
QString oneHugeElement(qsizetype bytes)
{
    QString html = QStringLiteral("<link rel=icon href=/favicon.ico ");
    while (html.size() < bytes)
        html += QStringLiteral("aaaa bbbb= 'cccc \"dddd eeee=ffff ");
    return html + u'>';
}

void run(benchmark::State& state, const QString& html)
{
    qsizetype icons = 0;
    for (auto _ : state) {
        const QList<WebAddress> found = SiteIcon::declared(html, base());
        icons = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * html.size());
    state.SetComplexityN(html.size());
    state.counters["icons"] = double(icons);
}

void BM_SiteIcon_declared(benchmark::State& state)
{
    run(state, ordinaryPage(state.range(0) * 1024));
}
BENCHMARK(BM_SiteIcon_declared)->RangeMultiplier(2)->Range(64, 1024)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SiteIcon_declaredHostile(benchmark::State& state)
{
    run(state, hostilePage(state.range(0) * 1024));
}
BENCHMARK(BM_SiteIcon_declaredHostile)->RangeMultiplier(2)->Range(64, 1024)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SiteIcon_declaredOneHugeElement(benchmark::State& state)
{
    run(state, oneHugeElement(state.range(0) * 1024));
}
BENCHMARK(BM_SiteIcon_declaredOneHugeElement)->RangeMultiplier(2)->Range(64, 1024)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
