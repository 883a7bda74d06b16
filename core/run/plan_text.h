// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A run's plan as people read it: one "old -> new" line for each rename, each entry
// named as it is on disk when its turn comes, and one line for each rename that would
// fail, with the reason. Both front ends show the same lines.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/run/run_plan.h"

// How a path is written in a line of the plan.
using PathWriter = std::function<QString(const QString&)>;

// Receives the lines of a plan's renames one at a time, so that no list of them all is
// kept beside whatever they are written to.
using RenameLineSink = std::function<void(const QString&)>;

// Receives the old and the new path of each rename of a plan, one rename at a time.
using RenamePathsSink = std::function<void(const QString& oldPath, const QString& newPath)>;

// The lines of a plan: each rename's line goes to Renamed, in the run's order; the
// failures are returned: what the listing could not read, then the refused renames in
// the run's order, each with its reason in Swedish or English.
QStringList DescribePlan(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                         const RenameLineSink& renamed);
// As DescribePlan, each rename's two paths going to Renamed as they are, for a front end
// that writes them in a form of its own.
QStringList DescribePlanPaths(const RunPlan& plan, bool swedish, const PathWriter& writePath,
                              const RenamePathsSink& renamed);

// Why the rename of Entry would fail, as a phrase in Swedish or English: the entry of
// the run that takes the name first (written by WritePath), the name taken on disk, or
// FailureReasonText of its result.
QString PlannedFailureReason(const RunPlan& plan, const PlannedEntry& entry, bool swedish,
                             const PathWriter& writePath);

// "Old -> New", each written by WritePath.
QString RenameLine(const QString& oldPath, const QString& newPath, const PathWriter& writePath);
