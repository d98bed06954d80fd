// Start-up and shutdown: every facility's initialisation and end procedure in their fixed orders.
// The top of the runtime: it calls down into every facility and nothing below includes it.
#pragma once

// Clears the process-wide values, creates the runtime heap, starts every facility.
void RuntimeStart();
// Ends every facility and destroys the heaps, then returns: ending the process is the caller's
// last step (ProcessExit), so tests can start and end the runtime as the program does.
void RuntimeEnd();
