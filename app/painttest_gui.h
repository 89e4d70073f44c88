// Shared by the paint page's screen tests: the rows of the shipped paint menu file with their
// sub-menu page, function name, title and place, so that a test presses a row where the menu
// puts it.
#pragma once

#include "testsupport/testsupport.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace painttest {

struct Row {
    std::string page, name, title;
    int x, y, w, h;
};

inline std::vector<Row> MenuRows() {
    std::ifstream in(testsupport::HomeSourceDir() / "menu" / "default.paint");
    std::vector<Row> rows;
    Row r{};
    static const std::set<std::string> keywords = {"Button", "InActive", "Active",
                                                   "end",    "PushMenu", "PopMenu"};
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Menu ", 0) == 0) {
            r.page = line.substr(5, line.find(',') - 5);
            continue;
        }
        if (line.empty() || line[0] != '\t') continue;
        std::istringstream words(line.substr(1));
        std::string first;
        words >> first;
        if (first == "Size") {
            char comma;
            words >> r.w >> comma >> r.h;
        } else if (first == "Location") {
            char comma;
            words >> r.x >> comma >> r.y;
        } else if (first == "Title") {
            if (r.title.empty()) r.title = line.substr(line.find("Title ") + 6);
        } else if (!keywords.count(first)) {
            r.name = first;
            rows.push_back(r);
            r.title.clear();
        }
    }
    return rows;
}

// The first row of a sub-menu page (any page when empty) calling a function.
inline Row MenuRow(const std::string& name, const std::string& page = "") {
    for (const Row& r : MenuRows())
        if (r.name == name && (page.empty() || r.page == page)) return r;
    return Row{page, name, "", -1, -1, 0, 0};
}

} // namespace painttest
