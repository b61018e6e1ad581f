#include "pagewright/json_renderer.h"

#include <nlohmann/json.hpp>

namespace pagewright {

std::string renderJson(const std::vector<EmittedPage>& pages) {
    using Json = nlohmann::ordered_json;
    Json pageList = Json::array();
    for (const EmittedPage& page : pages) {
        Json sections = Json::array();
        for (const EmittedSection& section : page.sections) {
            Json controls = Json::object();
            for (const EmittedControl& control : section.controls) controls[control.name] = control.text;
            sections.push_back(Json{{"name", section.name}, {"controls", std::move(controls)}});
        }
        pageList.push_back(Json{{"number", page.number}, {"sections", std::move(sections)}});
    }
    // Invalid UTF-8 from the database is written as U+FFFD rather than failing the export.
    return Json{{"pages", std::move(pageList)}}.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace pagewright
