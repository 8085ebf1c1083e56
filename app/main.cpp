#include "app/shell/Launch.h"

int main(int argc, char* argv[])
{
    return pelmar::runApplication(argc, argv);
}
