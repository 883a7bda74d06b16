#pragma once

// A run's plan as people read it: one "old -> new" line for each rename, each entry
// named as it is on disk when its turn comes, and one line for each rename that would
// fail, with the reason. Both front ends show the same lines.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/run_plan.h"

// The paths of a run's entries as they are on disk when each one's turn comes: a
// folder renamed earlier in the run gives every later path below it its new name.
class PathsOnDisk {
  public:
    // Listed as it is on disk now.
    QString Now(const QString& listed) const;
    // Where Listed is once it has the last component of NewPath: only the last
    // component changes on disk.
    QString After(const QString& listed, const QString& newPath) const;
    // Records that Listed got the last component of NewPath.
    void Renamed(const QString& listed, const QString& newPath);

  private:
    QHash<QString, QString> folders_;  // listed path of a renamed folder -> its path now
};

// How a path is written in a line of the plan.
using PathWriter = std::function<QString(const QString&)>;

// The lines of a plan: the renames in the run's order, then the failures in the order
// of the report (refused renames, and what the listing could not read), each with its
// reason in Swedish or English.
struct PlanText {
    QStringList renames;
    QStringList failures;
};

PlanText DescribePlan(const RunPlan& plan, bool swedish, const PathWriter& writePath);

// "Old -> New", each written by WritePath.
QString RenameLine(const QString& oldPath, const QString& newPath, const PathWriter& writePath);
