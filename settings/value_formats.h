#pragma once
// How item values are written as text wherever they are shown, printed or listed: the printf
// format of a number under its rule, and an option's label without its bracketed short form.
#include <cstddef>
#include <string>
#include <string_view>

// The printf format of a number of `kind` (1, 2, 3 or 12) under `rule` into `out` (another kind
// leaves it as it is). A real rule whose min is at most 0.2 takes a third decimal, in one more
// column when `small_min_widens` (the group display) or in the same width (record views).
void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens);

// An option's label as the bit editor hands it back: cut at the first '['.
std::string option_text_before_bracket(std::string_view label);
