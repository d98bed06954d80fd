// The program's entry: system DLLs from the system folder only, then clear the application's
// state, start the runtime, run Whirlway, shut everything down and end the process.
#include <windows.h>

#include <cstring>

#include "app/main_loop.h"
#include "app/parameters.h"
#include "runtime/core/process.h"
#include "runtime/core/system_library.h"
#include "runtime/runtime.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SystemLibrariesOnly();
    std::memset(&gParameters, 0, sizeof(gParameters));
    RuntimeStart();
    WhirlwayRun();
    RuntimeEnd();
    ProcessExit();
}
