#pragma once
// Where the marked copy of a scored exam paper lives: the output folder followed by
// "匹配查询-" and the paper's file name. While no output folder is set, the folder (with
// its trailing "/") of the first exam paper of the list. Used by everything that writes,
// offers or opens the copy, so they always agree.
#include "core/HrString.h"

// The folder with its trailing "/"; empty when neither folder is known.
HrString MarkedCopyFolder();
// The folder of the first paper of the exam list, with its trailing "/"; empty when
// the list is empty or the path is not absolute.
HrString ExamListFolder();
// Empty when the folder is unknown or the paper path has no file name. A name too long
// for a file name is cut by whole characters before its extension; papers of the exam
// list cut to one name get "(2)", "(3)" ... in byte order of their names.
HrString MarkedCopyPath(const HrString& paperPath);
// The file is itself a marked copy: its file name begins with "匹配查询-".
bool IsMarkedCopy(const HrString& path);
