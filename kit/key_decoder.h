#pragma once
// Turns the bytes a terminal sends for its keys (plain characters, UTF-8, control bytes and
// escape sequences) into DOS key codes (kit::keys). It never reads the terminal nor looks at a
// clock: the caller feeds it bytes and tells it when the wait for the rest of a sequence is over.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

class KeyDecoder {
public:
    // Adds bytes as read from the terminal.
    void feed(std::string_view bytes);

    // The next whole key, or nothing when the bytes left are none or only the start of a key
    // (a lone Esc, part of a sequence or of a UTF-8 character). Bytes that stand for no key this
    // program knows (unknown sequences, characters without a CP437 form) are dropped.
    std::optional<int> next();

    // True when bytes are held that could still grow into a key: the caller should wait a short
    // time for more and then call expire().
    bool pending() const { return !buffer_.empty(); }

    // No more bytes came in time: a lone Esc is the Esc key, Esc O is Alt+O, a cut-off sequence
    // is dropped and a cut-off UTF-8 character is taken byte by byte. Returns the key, if any;
    // keys after it are left for next().
    std::optional<int> expire();

    // Teaches the decoder a terminal's own sequence for a key (from its terminfo entry). Only
    // sequences that begin with Esc and have at least two bytes are taken; they win over the
    // built-in decoding.
    void add_sequence(std::string_view sequence, int code);

private:
    enum class Parse { KEY, DROPPED, INCOMPLETE };
    Parse parse_escape(int& code, size_t& used) const;
    Parse parse_utf8(int& code, size_t& used) const;

    std::string buffer_;
    std::vector<std::pair<std::string, int>> sequences_;
};

// The DOS key code for Alt with a letter or digit, or 0 when there is none.
int alt_key_code(char c);

}  // namespace kit
