// The delay every call of the slow drive waits out.
#pragma once

// Sets the delay, in milliseconds; calls already waiting follow the new one.
void delay_set(long ms);

// Reads the delay from the file `control` every 20 ms, on a thread of its own.
void delay_follow(const char* control);

// Waits out the delay from now: 0, or -EINTR at once when the caller gives up (a signal, the
// process ending), as the kernel asks; otherwise a process with a thread in a hung call could
// never end.
int delay_wait(void);
