#include "app/shell/Launch.h"
#include "core/base/HeapSettings.h"

int main(int argc, char* argv[])
{
    pelmar::settleHeap();
    return pelmar::runApplication(argc, argv);
}
