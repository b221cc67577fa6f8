#pragma once

// `tavix-pack check`: what a catalog folder or a built package would get wrong in the program.

#include <QList>
#include <QString>

namespace tavix::pack {

struct Finding {
    bool error = false; // an error makes check fail; a warning does not
    QString where;      // the file, resource, item or line concerned
    QString what;
};

// The findings for a catalog folder as `build` takes it, or for a built package, in a stable
// order: pictures, items, descriptions, placements, cursor.
QList<Finding> CheckFolder(const QString& folder);
QList<Finding> CheckPackage(const QString& file);

// Prints the findings one a line, and a count; returns the exit code (1 when there are errors).
int ReportFindings(const QList<Finding>& findings);

} // namespace tavix::pack
