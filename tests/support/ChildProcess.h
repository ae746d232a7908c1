#pragma once
// Ending the helper programs tests start (servers, the registrar, SIP peers, the sound server).
#include <QtCore/QProcess>

#include <memory>

namespace testsupport {

// Asks the process to end (kills it at once when `hard`), kills it when it has not ended within
// `graceMs`, and lets it go. Nothing happens without a process.
void endChildProcess(std::unique_ptr<QProcess>& process, int graceMs = 10000, bool hard = false);

}  // namespace testsupport
