// An outside program the engine starts and waits for, for tests (the
// database server's set-up program, the database settings tool): it records
// how it was started, waits while it is told to hold, and exits with the
// code it was told (StubRecord.h).
#include "StubRecord.h"

int main() {
  kv::stubs::RecordInvocation();
  kv::stubs::WaitWhileHeld();
  return kv::stubs::ToldExitCode();
}
