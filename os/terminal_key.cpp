#include "os/terminal_key.h"

#include <termios.h>
#include <unistd.h>

#include "kit/screen.h"

namespace os {

void wait_terminal_key() {
    if (isatty(STDIN_FILENO)) {
        termios old{};
        if (tcgetattr(STDIN_FILENO, &old) != 0) return;
        termios raw = old;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        unsigned char c;
        while (read(STDIN_FILENO, &c, 1) < 0) {
        }
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        return;
    }
    if (kit::Backend* b = kit::backend()) b->read_key();
}

}  // namespace os
