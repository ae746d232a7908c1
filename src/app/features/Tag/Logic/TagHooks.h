#pragma once
// Plugs the tag logics into the features that show tags without knowing the logics: the
// server client's full-profile fetch stores a person's tag lists through them, the user
// detail page reads a person's stored entries per kind, and the one-to-one chat reads and
// fetches an expert partner's Q&A tags; the conversation list's tag-map row opens the tag map.
// Called once at start-up.
namespace TagHooks {

void install();

}  // namespace TagHooks
