#pragma once

#include <qcorotask.h>

namespace pelmar {

// Lets a started task run to its end with nobody awaiting it; what it
// throws is dropped. The task must re-check its objects after each await.
void runDetached(QCoro::Task<> task);

} // namespace pelmar
