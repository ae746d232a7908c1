#pragma once
// Plugs the settings screens into the screens that open them from elsewhere: the personal
// settings behind the own user page's settings button. Called once at start-up.
namespace SettingHooks {

void install();

}  // namespace SettingHooks
