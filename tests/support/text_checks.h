#pragma once
// What the tests look for in a program's output: a part anywhere in it, and a secret (an access
// word) shown in the clear, that is the word standing on its own, between characters that are not
// letters or digits. The same digits inside a longer run of them
// (a SHA-256 in hexadecimal, a time stamp, a backup's UTC name) are not the word: a journal of
// writes holds such runs, and one of them now and then holds the four digits of a word.
#include <cctype>
#include <string>

namespace testing_support {

inline bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

inline bool shows_secret(const std::string& text, const std::string& word) {
    auto part_of_run = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool run_before = at > 0 && part_of_run(text[at - 1]);
        bool run_after = at + word.size() < text.size() && part_of_run(text[at + word.size()]);
        if (!run_before && !run_after) return true;
    }
    return false;
}

}  // namespace testing_support
