#pragma once

namespace db {

// The longest any wait on the server may last, in seconds, whatever the caller asked for;
// 0 (the default) leaves the callers' values alone. Tests that play a server which stops
// answering set it, so that they wait seconds where the program would wait minutes.
void setWaitCeilingForTesting(int seconds);

// `seconds` under the ceiling. A value below 1 means "no limit" and stays so unless a
// ceiling is set.
int ceiledWait(int seconds);

} // namespace db
