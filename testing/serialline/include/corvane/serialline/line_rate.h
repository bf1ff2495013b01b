// A terminal's rate as the kernel keeps it (its own rate fields, read with TCGETS2), so that a test sees
// rates that termios's fixed list lacks. Apart from pseudo_terminal.h: the kernel's terminal header and the
// C library's cannot meet in one file.
#pragma once

namespace corvane::serialline {

// The output rate of the terminal open as `fd`, in baud; 0 when it cannot be read.
unsigned long kernelLineRate(int fd);

} // namespace corvane::serialline
