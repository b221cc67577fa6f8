/*
 * Holds the category rows in one constant table and gives access to it as a whole in table order,
 * as sorted lists of pointers, or row by row through the prefix. The pointers and references lead
 * into that static table, so they stay valid while the program runs.
 */
#include "ui/Categories.h"

#include "ui/FrmTavix.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>

namespace tavix {

namespace {

const Category kCategories[] = {
#include "CategoryTable.inc"
};

} // namespace

std::span<const Category> Categories() {
    return kCategories;
}

namespace {

std::vector<const Category*> SortedBy(int Category::*key) {
    std::vector<const Category*> out;
    for (const Category& c : kCategories)
        out.push_back(&c);
    // Rows with equal keys keep their table order.
    std::stable_sort(out.begin(), out.end(),
                     [key](const Category* a, const Category* b) { return a->*key < b->*key; });
    return out;
}

} // namespace

std::vector<const Category*> CategoriesByStack() {
    return SortedBy(&Category::stack);
}

std::vector<const Category*> CategoriesBySaveOrder() {
    return SortedBy(&Category::saveOrder);
}

const Category& CategoryByPrefix(const char* prefix) {
    for (const Category& c : kCategories)
        if (std::strcmp(c.prefix, prefix) == 0)
            return c;
    qFatal("unknown category prefix %s", prefix);
}

} // namespace tavix
