#pragma once
// The dialog tests answer dialogs as the host's script mode does.
#include "tests/platform/ui/modal_fixture.h"

namespace dialogtest {
using DialogTest = ModalFixture;
} // namespace dialogtest
