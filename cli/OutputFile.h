#pragma once
// Output files and signals: what an interrupted command leaves behind.
namespace ocli {

// Installed once at start-up, before any output is written: the command stops on SIGINT, SIGTERM
// and SIGHUP with the usual status, leaving no temporary file behind.
void guardOutputsAgainstSignals();

}  // namespace ocli
