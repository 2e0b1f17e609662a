#pragma once
// The one model-space walk of the drawing access: from the start, erased
// entities skipped, each entity open for read only while `visit` runs.
// `visit` returns false to stop; the walk then returns false too, as it does
// when model space cannot be walked.
#include <functional>

class DbHelp;
class DnDbEntity;

bool WalkModelSpace(DbHelp& drawing, const std::function<bool(DnDbEntity*)>& visit);
