// The natural order of table labels, the same rule as the hub's: "T2" before
// "T10", "25" before "T1", "Bar" after the numbered tables of its prefix. It
// orders the floor's list view; the room plan places tables by coordinates.
#pragma once

#include <string_view>

namespace kavrol {

// Text order of labels the way people read them: letters compare without
// regard to case first (a lower-case letter goes first on an otherwise equal
// text), then code point by code point.
int compareLabelText(std::string_view a, std::string_view b);

// Negative, zero or positive. Each label splits into a prefix and its
// trailing digits (the longest digit run at the end). Different prefixes
// compare as text. Equal prefixes: a label without digits sorts after one with
// digits (both without: whole labels as text); otherwise the digit runs
// compare as numbers and, when equal ("T5", "T05"), the whole labels as text.
int compareTableNumber(std::string_view a, std::string_view b);

}  // namespace kavrol
