// Work spread over every core: the calling thread and helper threads made once for the process
// share a numbered list of independent pieces of work. Portable: threads and waits come through
// the platform seam, and the helpers call nothing else of it, so window and drawing calls stay
// on the caller's thread.
#pragma once

#include <cstdint>

using WorkersWork = void (*)(void* context, int32_t index);

// Calls work(context, index) once for every index in [0, count), each on whichever taking part
// thread claims it first, and returns when all have finished. At most threadLimit threads take
// part (the caller included); 0 means every one there is. The helpers are made on the first call;
// those the system cannot start leave their share to the others, at worst to the caller alone.
// One run at a time uses the helpers: the program runs the pool from its main thread only. A
// call made while another run is in progress (from another thread, or from inside work) is
// still whole and correct: its caller does all of its work alone.
void WorkersRun(WorkersWork work, void* context, int32_t count, int32_t threadLimit = 0);

// Threads that can take part in a run, the caller included: one per core, fewer when helpers
// could not be started.
int32_t WorkersThreadCount();
