/*
 * Reads a password as one line, either from standard input or from the controlling terminal, even
 * when standard input is redirected. Both ways share a reader that takes single bytes, so input
 * after the line stays unread; end of input also ends the line. On the terminal, echo goes off
 * before the prompt and the saved settings return after reading.
 */
#include "password_input.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace corvane::certstore {

namespace {

// One line from `fd` without its line end.
std::optional<std::string> readLine(int fd) {
    std::string line;
    char c = 0;
    ssize_t got = 0;
    while ((got = ::read(fd, &c, 1)) == 1 && c != '\n')
        line += c;
    if (got < 0)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<std::string> passwordFromStandardInput() {
    return readLine(STDIN_FILENO);
}

std::optional<std::string> passwordFromTerminal(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved{};
    const bool canHide = ::tcgetattr(tty, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &hidden);
    }
    if (::write(tty, prompt.data(), prompt.size()) < 0) {
        ::close(tty);
        return std::nullopt;
    }
    auto password = readLine(tty);
    if (canHide)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    // With echo off the typed Enter does not show, so the line is ended here.
    if (::write(tty, "\n", 1) < 0)
        password.reset();
    ::close(tty);
    return password;
}

} // namespace corvane::certstore
