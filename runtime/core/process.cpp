// The process-wide values: the module handle and the exit code, cleared and taken at start-up and
// read by every facility that registers a class, makes a window or asks for a resource.
#include "runtime/core/process.h"

namespace {

struct ProcessValues {
    HINSTANCE module;  // the program's own executable image
    int64_t exitCode;  // passed to process exit; 0 unless the program could not start
};

ProcessValues gProcess;

}  // namespace

void ProcessValuesStart() {
    gProcess = {};
    gProcess.module = ::GetModuleHandleW(nullptr);
}

void ProcessExit() { ::ExitProcess(static_cast<UINT>(gProcess.exitCode)); }

HINSTANCE RuntimeModule() { return gProcess.module; }

void RuntimeExitCodeSet(int64_t code) { gProcess.exitCode = code; }
