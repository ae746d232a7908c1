#pragma once
// Plugs the industry store into the session: the look-up of an industry by id and person and
// the storing of a person's industries from a detailed profile. Called once at start-up.
namespace IndustryHooks {

void install();

}  // namespace IndustryHooks
