#include "app/shell/Launch.h"
#include "core/base/EndProcess.h"
#include "core/base/HeapSettings.h"

int main(int argc, char* argv[])
{
    pelmar::settleHeap();
    pelmar::endProcess(pelmar::runApplication(argc, argv));
}
