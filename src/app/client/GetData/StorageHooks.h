#pragma once
// Plugs the object-store look-ups into the session client, and the session's uid into the
// stores. Called once at start-up, on the main thread; installing again does no harm.

namespace StorageHooks {

void install();

}  // namespace StorageHooks
