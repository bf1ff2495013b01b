// The names of the serial port results.
#pragma once

namespace corvane::smartcard {

// The name of an RS232 result, or null for a value the port family does not define.
const char* rs232ErrorText(int code);
// The name of one of the Windows port's own results, or null.
const char* windowsPortErrorText(int code);

} // namespace corvane::smartcard
