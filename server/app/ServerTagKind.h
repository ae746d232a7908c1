#pragma once
// The eight tag kinds as requests, replies and the tag tables carry them ("tagType", the
// "kind" column). The app keeps its own list; the server tests hold the two to the same values.

namespace pserver {

enum class TagKind : int {
    Hobby = 1,
    Need = 2,
    Adept = 3,
    TutorDemand = 4,
    TutorSupply = 5,
    ZeltaProblem = 6,  // the Q&A service's problems
    ZeltaAnswer = 7,   // and its experts' answers
    Industry = 8,
};
inline constexpr int kTagKindCount = 8;

// The number on the wire and in the tables.
constexpr int kindValue(TagKind kind) { return static_cast<int>(kind); }
constexpr bool isTagKind(int value) { return value >= kindValue(TagKind::Hobby) && value <= kindValue(TagKind::Industry); }

}  // namespace pserver
