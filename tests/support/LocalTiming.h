#pragma once

#include "connection/RouterTiming.h"

// The program's timing with the fixed pauses shortened for the local router
// simulator, and a short wait for the CLI prompt after a refused password.
inline RouterTiming LocalTiming()
{
    RouterTiming timing;
    timing.afterConnectMs = 10;
    timing.afterUserNameMs = 10;
    timing.afterFailedCommandMs = 10;
    timing.afterPasswordMs = 500;
    return timing;
}
