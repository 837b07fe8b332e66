// TIOCMIWAIT has no time-out and neither closing the descriptor nor an eventfd wakes it; a
// signal does. The connector claims one real-time signal with an empty handler (without
// SA_RESTART) for that, and only when nobody else has a handler on it.
#pragma once

namespace connector {

int ModemWakeSignal();
// Claims the signal on first use; false when another handler already has it, in which case
// modem lines are not watched.
bool ModemWakeSignalReady();
// Unblocks the signal on the calling thread, for the thread that waits.
void UnblockModemWakeSignal();

}  // namespace connector
