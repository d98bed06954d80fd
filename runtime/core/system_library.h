// System DLLs from the system folder only. A DLL named like a system one and left beside the
// program (a download folder holds anything) or in the current folder must never be loaded.
// Also the one way to take an entry point from a loaded library.
#pragma once

#include <windows.h>

// Makes the system folder the only place the process looks for DLLs loaded by name, for the
// program and for the system DLLs that load others. Must be the process's first act.
void SystemLibrariesOnly();

// Loads a system DLL from the system folder; null when it is not there.
HMODULE SystemLibraryLoad(const wchar_t* name);

// Takes the named entry point of a loaded library as the procedure type it is declared with;
// false, and the entry null, when the library is null or lacks it.
template <typename Entry>
bool SystemLibraryEntry(HMODULE library, const char* name, Entry& entry) {
    // Through the generic function pointer type: a FARPROC is not the entry's own type.
    entry = library != nullptr ? reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)))
                               : nullptr;
    return entry != nullptr;
}
