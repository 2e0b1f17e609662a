#pragma once
#include "core/HrString.h"

// The folder browser "选择保存文件夹", starting in the current sample's folder; the
// folder chosen ends in "/".
bool ChooseSaveFolder(HrString& folder);
