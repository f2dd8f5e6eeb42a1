// What every stub of an outside program does: write down how it was
// started and end with the exit code a test chose for it.
//  - Record: one line "<program file name><TAB><arguments as typed>" (UTF-8,
//    CR LF) appended to the file named by %KV_STUB_LOG%, else to
//    "<program path without .exe>.args.log" beside the program.
//  - Exit code: the number in "<program path without .exe>.exitcode" beside
//    the program, else %KV_STUB_EXIT_CODE%, else 0.
//  - A service slow to stop: while "<program path without .exe>.holdstop"
//    exists beside the program, the service stub stays in STOP_PENDING.
//  - A slow program: while "<program path without .exe>.hold" exists beside
//    the program, the recording stub waits after recording its start (a test
//    acts on the waiting engine, then deletes the file).
// The names follow the file the stub was copied to, so one stub serves as
// several programs at once.
#pragma once

#include <string>

namespace kv::stubs {

// The command line after the program itself, as the parent wrote it.
std::wstring ArgumentsAsTyped();
void RecordInvocation();
int ToldExitCode();
bool ToldToHoldStop();
// Returns once "<program path without .exe>.hold" is gone.
void WaitWhileHeld();

}  // namespace kv::stubs
