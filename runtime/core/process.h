// The process-wide values every facility may read: the program's module handle and the exit code,
// and the casts between the portable core's text and the platform's. Relies on the platform only;
// start-up (runtime/runtime.h) sets the values before any facility starts.
#pragma once

#include <windows.h>

#include <cstdint>

// Clears the values and takes the module handle; start-up's first step.
void ProcessValuesStart();
// Ends the process with the exit code; the entry point's last step, after shutdown.
[[noreturn]] void ProcessExit();

HINSTANCE RuntimeModule();
// The exit code ProcessExit passes to process exit; 0 unless set.
void RuntimeExitCodeSet(int64_t code);

// Text of the portable core is UTF-16 as char16_t; the platform spells the same as wchar_t.
inline const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const char16_t* AsText(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* AsText(wchar_t* text) { return reinterpret_cast<char16_t*>(text); }
