// brisel-cli as the tests run it: the same program with the short pauses of
// the local router simulator.
#include "cli/CliMain.h"
#include "tests/support/LocalTiming.h"

int main(int argc, char** argv)
{
    return CliMain(argc, argv, LocalTiming());
}
