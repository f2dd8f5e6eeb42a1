// Every period of the bootstrapper's waits in one place: the engine poll, the
// status-file copy pause, the stall limits, the automatic start, the cancel
// picture's grace, the pace
// of the progress display and of the message handling during long work
// (also while the year list loads), the wait for an engine left running, the
// floor under a transfer's rate. Tests shorten them through Timings().
#pragma once

namespace kv::bootstrap {

struct TBootstrapTimings {
  int enginePollMs = 50;         // sleep before each status poll
  int statusCopyPauseMs = 10;    // pause after copying install.dat
  int unchangedPollLimit = 100;  // usable polls without change before the process test
  int absentPollLimit = 1000;    // polls without a usable reading before the process test
  // Polls in a row without any change of the status file after which an
  // unattended run gives up on a running engine (about 30 minutes): nobody
  // is there to cancel one that hangs.
  int unattendedHangPollLimit = 30000;
  int autoStartMs = 500;         // the one-shot timer of an unattended run
  // The cancel picture that takes Start's place shows disabled this long:
  // the second half of a double click on Start is no cancel, and a click
  // that comes too early is seen not to take.
  int cancelGraceMs = 500;
  // Least time between two changes of the download and unpack progress; a
  // request's wait serves the window (and the progress steps) this often.
  int progressPeriodMs = 100;
  int messagePumpMs = 20;        // window messages are handled this often while the year list is parsed and during the unpacking
  // After the run, an engine left running still holds its temporary folder:
  // whether it has ended is checked this often, for at most this long.
  int heldFolderPollMs = 500;
  int heldFolderWaitMs = 10 * 60 * 1000;
  // A transfer that brings less than this many bytes a second, averaged
  // over the window, ends as a failure (TransferPace.h).
  long long lowSpeedBytesPerSecond = 1024;
  long long lowSpeedWindowMs = 60000;
};

// The one instance the program reads.
TBootstrapTimings& Timings();

}  // namespace kv::bootstrap
