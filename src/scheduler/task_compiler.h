#pragma once

#include "model/device_type.h"
#include "model/project.h"

// The task compiler: each task's block header and parameter bytes, kept in its own record and
// copied unchanged into a task record of the controller image.
namespace qvr {

// Characters of a task's directory that reach the controller; the panel refuses more.
inline constexpr int kTaskDirectoryChars = 12;

// Compiles one task. Every kind starts from cleared parameter bytes, so nothing of a task that
// was in the record before survives. Trend and SMS tasks get block code 0 and length 0, keeping
// their place in the image. The repeat number goes in as the panel stored it: the compile never
// changes it, so compiling again gives the same bytes. A CSV logger's record is cut to
// MaxVariables items; the task keeps them all, as the project holds them (a type with more
// variables compiles them again).
void CompileTask(SchedulerTask& task, const DeviceType& device);

// How many of a CSV logger's items its compiled record holds: no more than `device` takes.
int CompiledItemCount(const SchedulerTask& task, const DeviceType& device);

// Compiles tasks 1..TaskCount.
void CompileTasks(ProjectTables& project, const DeviceType& device);

}  // namespace qvr
