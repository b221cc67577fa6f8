#include "ui/Categories.h"

#include "ui/FrmTavix.h"

#include <QtGlobal>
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

const Category& CategoryByPrefix(const char* prefix) {
    for (const Category& c : kCategories)
        if (std::strcmp(c.prefix, prefix) == 0)
            return c;
    qFatal("unknown category prefix %s", prefix);
}

} // namespace tavix
