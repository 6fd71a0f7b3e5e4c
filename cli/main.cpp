/*
 * Runs the command-line tool with the default router timing.
 */
#include "cli/CliMain.h"

#include "connection/RouterTiming.h"

int main(int argc, char** argv)
{
    return CliMain(argc, argv, RouterTiming());
}
