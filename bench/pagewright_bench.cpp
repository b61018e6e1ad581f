// The report engine's own work on a 1,000-page statement with the shipped owner layout:
// emitting the sections, laying them out, and rendering the text and JSON exports.

#include <benchmark/benchmark.h>

#include <string>

#include "pagewright/engine.h"
#include "pagewright/text_renderer.h"

namespace {

using pagewright::Engine;

const std::string kOwnerLayout = BRACKWELL_SOURCE_DIR "/layouts/owner.rdn";
constexpr int kProperties = 1000;

void emit(Engine& engine, const char* section, std::initializer_list<std::pair<const char*, std::string>> texts) {
    brackwell::ReportSection& target = engine.Section(section);
    for (const auto& [control, text] : texts) target.Control(control).Text(text);
    engine.PrintSection(target.Name());
}

// One page per property, as the statement emits it: header, income, expenses with the
// fee line, the property total, depreciation and the total after it; eight lines a
// group keep each property on its page.
void buildStatement(Engine& engine) {
    engine.LoadLayout(kOwnerLayout);
    for (int p = 0; p < kProperties; ++p) {
        if (p > 0) engine.NewPage();
        emit(engine, "Header",
             {{"DateRange", "Transactions From 1 April 2025 to 31 March 2026"}, {"PA1", "P" + std::to_string(p)},
              {"PA2", "12 Harbour View Road"}, {"PA3", "Herne Bay"}, {"PA4", "Auckland 1011"},
              {"OA1", "Harwood Family Trust"}, {"OA2", "PO Box 3381"}, {"OA3", "Shortland Street"},
              {"OA4", "Auckland 1140"}, {"reportlogo", "/opt/brackwell/reportlogo.bmp"}});
        for (const char* group : {"Income", "Expenses"}) {
            emit(engine, "GroupHeader", {{"Group", group}});
            for (int line = 0; line < 8; ++line) {
                emit(engine, "detail", {{"code", std::to_string(100 + line)}, {"group", "Repairs & Maintenance"}, {"value", "1234.56"}});
            }
            emit(engine, "GroupFooter", {{"Value", "9876.48"}});
        }
        emit(engine, "footer", {{"total", "0.00"}});
        emit(engine, "detail", {{"code", "Depreciation"}, {"group", ""}, {"value", "962.63"}});
        emit(engine, "footer", {{"total", "-962.63"}});
    }
}

void BM_EmitAndLayOut(benchmark::State& state) {
    for (auto _ : state) {
        Engine engine(brackwell::EngineOptions{});
        buildStatement(engine);
        benchmark::DoNotOptimize(engine.document());
    }
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_RenderText(benchmark::State& state) {
    Engine engine(brackwell::EngineOptions{});
    buildStatement(engine);
    pagewright::Document document = engine.document();
    state.counters["pages"] = static_cast<double>(document.pages.size());
    for (auto _ : state) benchmark::DoNotOptimize(pagewright::renderText(document));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(document.pages.size()));
}

void BM_RenderJson(benchmark::State& state) {
    Engine engine(brackwell::EngineOptions{});
    buildStatement(engine);
    for (auto _ : state) benchmark::DoNotOptimize(engine.json());
    state.SetItemsProcessed(state.iterations() * kProperties);
}

BENCHMARK(BM_EmitAndLayOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
