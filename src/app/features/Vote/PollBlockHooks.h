#pragma once
// Puts the vote, score and sign-up blocks (and what they open) into the announcement detail
// screen. Called once by the shell.
namespace PollBlockHooks {
void install();
}
