#pragma once

#include "doc/LookFile.h"

#include <QString>
#include <vector>

namespace tavix {

// A customer's saved looks: the look files of the save folder whose member name is theirs.

struct SavedLook {
    QString path;
    LookHeader header; // without its thumbnail: read it for the entries shown
};

// The looks in `folder` saved for `member` (names matched without case), newest first by the
// date they were saved; among equal dates the later of the series first. Files that cannot be
// read as looks are left out, as a list of pictures leaves out what it cannot show; so are files
// cut short, found by their chunks' heads without reading the pictures.
std::vector<SavedLook> MemberLooks(const QString& folder, const QString& member);

// Gives every look of `from` in `folder` the member name `to`, each file replaced whole or not
// at all; a rename of the customer's photo carries their looks along this way. Returns how many
// looks were changed; one that cannot be rewritten keeps its old name.
int RenameMemberLooks(const QString& folder, const QString& from, const QString& to);

} // namespace tavix
