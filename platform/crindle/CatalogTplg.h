#pragma once
// The textbook catalogue: grades in order, each with its classes in order. The shell fills it;
// the rule head reads it for its grade and class lists.
#include <string>
#include <vector>

struct CatalogTplg {
    struct Class {
        std::wstring name;
    };
    struct Grade {
        std::wstring name;
        std::vector<Class> classes;
    };
    std::vector<Grade> grades;
};
