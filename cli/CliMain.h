#pragma once

struct RouterTiming;

// The whole of brisel-cli: parses the command line and runs the command with
// the router jobs' `timing`; returns the exit code. The program passes its
// own timing; a test build of the program passes shorter pauses.
int CliMain(int argc, char** argv, const RouterTiming& timing);
