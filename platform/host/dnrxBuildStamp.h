#pragma once

// This build's identity (DNRX_BUILD_IDENTITY, made by the build in DnBuildIdentity.h) and the
// stamp that writes it into a module: a plug-in places DNRX_DEFINE_BUILD_STAMP() once, beside
// DNRX_DEFINE_API_VERSION(), and the host loads only a plug-in of its own build.

#include "DnBuildIdentity.h"
#include "platform/host/dnrxBuildNote.h"

#define DNRX_DEFINE_BUILD_STAMP() DNRX_BUILD_NOTE(DNRX_BUILD_IDENTITY)
