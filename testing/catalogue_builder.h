// A catalogue built from file names and (ID, display name) pairs, for the tests of the code that works on
// catalogues (duplicate check, ID export, selection list).
#pragma once

#include "catalogue/catalogue.h"

#include <string>
#include <utility>
#include <vector>

inline Catalogue
MakeCatalogue(const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>& files) {
    Catalogue c;
    for (const auto& [file, models] : files) {
        xlimodels r;
        r.xliFile = file;
        for (const auto& [id, name] : models) {
            xlimodel m;
            m.xliFile = file;
            m.ID = id;
            m.DispName = name;
            r.Models.push_back(m);
        }
        r.NumModels = static_cast<std::int32_t>(r.Models.size());
        c.push_back(std::move(r));
    }
    for (xlimodels& r : c)
        r.NumXLI = static_cast<std::int32_t>(c.size());
    return c;
}
