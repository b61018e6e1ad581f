// A 1,000-page statement-like document drawn to PDF by renderPdf, against a bare cairo
// and pango program that draws the same texts at the same places with the same fonts.
// The bare program is the floor: what drawing these texts costs at the least.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "pagewright/drawing.h"
#include "pagewright/picture.h"

namespace {

constexpr int kPages = 1000;
constexpr double kPointsPerMm = 72.0 / 25.4;

const std::vector<pagewright::FontSpec> kFonts = {
    {"DejaVu Sans", 9, false, false},
    {"DejaVu Sans", 9, true, false},
    {"DejaVu Sans", 14, true, false},
    {"DejaVu Sans", 8, false, true},
};

// One text of the statement: where, what, in which of kFonts, how aligned.
struct Placed {
    double x, y, width, height;  // mm
    std::string text;
    std::size_t font;
    pagewright::Align align;
};

// printf-style text of up to two numbers.
template <typename... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, numbers...);
    return buffer;
}

std::string amount(int page, int row) { return format("%.2f", ((page * 7919 + row * 104729) % 250000 - 20000) / 100.0); }

// About 40 texts a page: heading, period, property and owner addresses, an income and
// an expense block of label and amount pairs with totals, and a footer.
std::vector<std::vector<Placed>> statementTexts() {
    using pagewright::Align;
    std::vector<std::vector<Placed>> pages(kPages);
    for (int page = 0; page < kPages; ++page) {
        std::vector<Placed>& texts = pages[static_cast<std::size_t>(page)];
        const std::string code = format("P%d", 1000 + page);
        texts.push_back({20, 15, 120, 8, "Owner Statement", 2, Align::Left});
        texts.push_back({20, 25, 170, 5, "Transactions From 1/04/2004 to 31/03/2005", 0, Align::Left});
        texts.push_back({20, 32, 40, 5, code, 1, Align::Left});
        texts.push_back({60, 32, 80, 5, format("%d Harbour View Road", page % 200 + 1), 0, Align::Left});
        texts.push_back({60, 37, 80, 5, "Northcote Point", 0, Align::Left});
        texts.push_back({120, 32, 70, 5, format("Owner %d", page / 3), 1, Align::Right});
        texts.push_back({120, 37, 70, 5, format("PO Box %d", 4000 + page), 0, Align::Right});
        texts.push_back({20, 48, 80, 5, "Income", 1, Align::Left});
        double y = 54;
        for (int row = 0; row < 12; ++row, y += 5) {
            texts.push_back({25, y, 100, 5, format("Rent received week %d", row + 1), 0, Align::Left});
            texts.push_back({150, y, 40, 5, amount(page, row), 0, Align::Right});
        }
        texts.push_back({25, y, 100, 5, "Total income", 1, Align::Left});
        texts.push_back({150, y, 40, 5, amount(page, 99), 1, Align::Right});
        y += 10;
        texts.push_back({20, y, 80, 5, "Expenses", 1, Align::Left});
        y += 6;
        for (int row = 0; row < 4; ++row, y += 5) {
            texts.push_back({25, y, 100, 5, format("Repairs and maintenance %d", row + 1), 0, Align::Left});
            texts.push_back({150, y, 40, 5, amount(page, row + 20), 0, Align::Right});
        }
        texts.push_back({25, y, 100, 5, "Property total", 1, Align::Left});
        texts.push_back({150, y, 40, 5, amount(page, 98), 1, Align::Right});
        texts.push_back({20, 285, 170, 4, format("Page %d of %d", page + 1, kPages), 3,
                         Align::Centre});
    }
    return pages;
}

pagewright::Document asDocument(const std::vector<std::vector<Placed>>& pages) {
    pagewright::Document document;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        pagewright::Page drawn{static_cast<int>(page) + 1, {}};
        for (const Placed& placed : pages[page]) {
            pagewright::TextItem item;
            item.box = {placed.x, placed.y, placed.width, placed.height};
            item.text = placed.text;
            item.font = kFonts[placed.font];
            item.align = placed.align;
            drawn.items.emplace_back(std::move(item));
        }
        document.pages.push_back(std::move(drawn));
    }
    return document;
}

std::string outputPath(const char* name) { return format("/tmp/bench_drawing-%d-", ::getpid()) + name; }

PangoLayout* newLayout(PangoContext* context, const pagewright::FontSpec& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_size(description, static_cast<gint>(font.sizePt * PANGO_SCALE));
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    return layout;
}

// The logo of the shipped layout, decoded once: a 200 x 125 pixel picture drawn 40 x 25 mm
// at the top right of every page. Each caller gets a surface of its own over the pixels,
// as each render of the engine does, since cairo keeps state in a surface it draws from.
cairo_surface_t* shippedLogo() {
    static cairo_surface_t* const pixels = pagewright::loadPicture(BRACKWELL_SOURCE_DIR "/layouts/reportlogo.bmp");
    return cairo_image_surface_create_for_data(
        cairo_image_surface_get_data(pixels), cairo_image_surface_get_format(pixels),
        cairo_image_surface_get_width(pixels), cairo_image_surface_get_height(pixels),
        cairo_image_surface_get_stride(pixels));
}

// The floor: straight cairo and pango, one context, one layout per font, no page model.
// With `layoutPerText` it makes a font description and layout for every text instead,
// the cost that reusing them saves. Pages [first, last) go into one file; with `logo`, every
// page shows that picture as the statement's header does.
void drawBare(const std::vector<std::vector<Placed>>& pages, std::size_t first, std::size_t last,
              const std::string& path, bool layoutPerText, cairo_surface_t* logo) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 210 * kPointsPerMm, 297 * kPointsPerMm);
    cairo_t* cairo = cairo_create(surface);
    PangoContext* context = pango_cairo_create_context(cairo);
    // The same text settings as renderPdf: points as units, unhinted, unrounded.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    std::vector<PangoLayout*> layouts;
    for (const pagewright::FontSpec& font : kFonts) layouts.push_back(newLayout(context, font));
    for (std::size_t index = first; index < last; ++index) {
        for (const Placed& placed : pages[index]) {
            PangoLayout* layout = layoutPerText ? newLayout(context, kFonts[placed.font]) : layouts[placed.font];
            pango_layout_set_text(layout, placed.text.c_str(), static_cast<int>(placed.text.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            const double width = static_cast<double>(logical.width) / PANGO_SCALE;
            double x = placed.x * kPointsPerMm;
            if (placed.align == pagewright::Align::Right) x += placed.width * kPointsPerMm - width;
            if (placed.align == pagewright::Align::Centre) x += (placed.width * kPointsPerMm - width) / 2;
            cairo_set_source_rgb(cairo, 0, 0, 0);
            cairo_move_to(cairo, x, placed.y * kPointsPerMm);
            pango_cairo_show_layout(cairo, layout);
            if (layoutPerText) g_object_unref(layout);
        }
        if (logo != nullptr) {
            cairo_save(cairo);
            cairo_translate(cairo, 150 * kPointsPerMm, 10 * kPointsPerMm);
            cairo_scale(cairo, 40 * kPointsPerMm / 200, 40 * kPointsPerMm / 200);
            cairo_set_source_surface(cairo, logo, 0, 0);
            cairo_paint(cairo);
            cairo_restore(cairo);
        }
        cairo_show_page(cairo);
    }
    for (PangoLayout* layout : layouts) g_object_unref(layout);
    g_object_unref(context);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

void BM_BareCairoPango(benchmark::State& state, bool layoutPerText) {
    const auto pages = statementTexts();
    const std::string path = outputPath("bare.pdf");
    for (auto _ : state) drawBare(pages, 0, pages.size(), path, layoutPerText, nullptr);
    std::remove(path.c_str());
    state.counters["pages"] = kPages;
}

// The floor of a file per owner: the same pages drawn by plain cairo and pango into files of
// state.range(0) pages each (one file of all pages when 0), with or without the logo, shared
// out among state.range(1) threads, each writing its files one after another. Against the
// one file of all pages it shows what cairo spends once a file (the fonts subset and
// embedded, the logo's pixels compressed); against one thread, what drawing side by side
// costs in cairo itself.
void BM_BareFiles(benchmark::State& state, bool withLogo) {
    const auto pages = statementTexts();
    const std::size_t perFile = state.range(0) > 0 ? static_cast<std::size_t>(state.range(0)) : pages.size();
    const std::size_t files = (pages.size() + perFile - 1) / perFile;
    const std::size_t threads = static_cast<std::size_t>(state.range(1));
    auto drawShare = [&](std::size_t thread) {
        cairo_surface_t* logo = withLogo ? shippedLogo() : nullptr;
        const std::string path = outputPath(("owner-" + std::to_string(thread) + ".pdf").c_str());
        for (std::size_t file = thread; file < files; file += threads) {
            const std::size_t first = file * perFile;
            drawBare(pages, first, std::min(first + perFile, pages.size()), path, false, logo);
        }
        std::remove(path.c_str());
        if (logo != nullptr) cairo_surface_destroy(logo);
    };
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (std::size_t thread = 0; thread < threads; ++thread) workers.emplace_back(drawShare, thread);
        for (std::thread& worker : workers) worker.join();
    }
    state.counters["files"] = static_cast<double>(files);
}

void BM_RenderPdf(benchmark::State& state) {
    const pagewright::Document document = asDocument(statementTexts());
    const std::string path = outputPath("pagewright.pdf");
    for (auto _ : state) pagewright::renderPdf(document, path);
    std::remove(path.c_str());
    state.counters["pages"] = kPages;
}

}  // namespace

BENCHMARK_CAPTURE(BM_BareCairoPango, LayoutPerFont, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BareCairoPango, LayoutPerText, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
// One file of all pages, and files of two pages on one thread and on eight.
void fileShapes(benchmark::internal::Benchmark* files) {
    files->Args({0, 1})->Args({2, 1})->Args({2, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK_CAPTURE(BM_BareFiles, Text, false)->Apply(fileShapes);
BENCHMARK_CAPTURE(BM_BareFiles, TextAndLogo, true)->Apply(fileShapes);

BENCHMARK_MAIN();
