#include "wiring.h"

int main(int argc, char **argv)
{
    return qvpvr::runProgram(argc, argv);
}
