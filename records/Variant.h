#pragma once
// The two variants of the record, rules and board-view classes: the problem variant answers
// life-and-death and choice problems, the play variant plays and replays games and lessons.

namespace records {

enum class Variant { Problem, Play };

}  // namespace records
