// A request from outside the engine's own flow to end the run: SIGTERM, SIGHUP or SIGINT
// (a logout, `kill`, Ctrl+C), or --max-time reached in the headless host. The request
// only notes the exit status and makes the engine's steps due (StepCount); the engine
// ends the run at its next step, where its state is whole, as closing the window does.
#pragma once

// After this a second signal of the same kind ends the process at once, in case the
// engine never reaches a step.
void CatchEndSignals();
// Notes `status` (not 0) unless an earlier request stands. Safe in a signal handler.
void RequestEnd(int status);
// The exit status asked for; 0 while nothing has asked.
int EndRequested();
// A new run in the same process (the tests, the fuzzer) starts without a request.
void ForgetEndRequest();
