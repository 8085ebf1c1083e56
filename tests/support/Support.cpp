// Anchors the support library; its helpers are mostly header-only.
#include "support/EventLoop.h"
#include "support/TempDir.h"
