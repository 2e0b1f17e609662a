#pragma once

// The host's plug-in interface: everything a plug-in calls of the host.

#include "platform/host/DnApDocManager.h"
#include "platform/host/DnEdJig.h"
#include "platform/host/DnEditor.h"
#include "platform/host/DnRxServices.h"
#include "platform/host/dnMainWnd.h"
#include "platform/host/dned.h"
#include "platform/host/dnrxEntry.h"
