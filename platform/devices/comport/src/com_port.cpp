// The COM port calls on a terminal device.
#include "corvane/devices/com_port.h"

#include "arbitrary_rate.h"
#include "corvane/base/last_error.h"
#include "port_names.h"
#include "termios_settings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using corvane::devices::applyDcb;
using corvane::devices::arbitraryRate;
using corvane::devices::comPortDevicePath;
using corvane::devices::makeRawLine;
using corvane::devices::readDcb;
using corvane::devices::sameFraming;
using corvane::devices::setArbitraryRate;
using corvane::devices::speedOfRate;

namespace {

using Clock = std::chrono::steady_clock;

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The errors a device gives for a request it has no hardware for (a pseudo-terminal's modem lines).
bool LacksFeature(int error) {
    return error == ENOTTY || error == EINVAL;
}

// Waits until the descriptor is ready for `events` or the deadline passes (no deadline: without limit).
void AwaitReady(int fd, short events, const Clock::time_point* deadline) {
    // A negative wait makes poll wait without limit.
    int wait = -1;
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        // A deadline already passed must become 0, since a negative number would wait for ever.
        wait = static_cast<int>(std::max<long long>(0, left.count()));
    }
    pollfd ready{fd, events, 0};
    // The result is not needed: the read and write loops try again and look at the clock
    // themselves, so a wait cut short by a signal does no harm.
    poll(&ready, 1, wait);
}

// The line-error bits of the counts that grew from `before` to `now`.
DWORD GrownErrors(const serial_icounter_struct& before, const serial_icounter_struct& now) {
    // Tells which counts changed, not by how much: parity errors going from 3 to 5 set CE_RXPARITY
    // once.
    DWORD errors = 0;
    if (now.buf_overrun != before.buf_overrun)
        errors |= CE_RXOVER;
    if (now.overrun != before.overrun)
        errors |= CE_OVERRUN;
    if (now.parity != before.parity)
        errors |= CE_RXPARITY;
    if (now.frame != before.frame)
        errors |= CE_FRAME;
    if (now.brk != before.brk)
        errors |= CE_BREAK;
    return errors;
}

} // namespace

// An open port: its descriptor, what it was like when opened, and the block's fields termios lacks.
struct ComPort::Line {
    // Line has no destructor that closes this, so the descriptor must be closed before a Line is
    // dropped.
    int fd = -1;
    // The settings before Open made the line raw; Close puts them back.
    termios found{};
    bool hasModemLines = false;
    int foundModemLines = 0;
    // The counts already reported. Open fills them, so errors from before that are not reported.
    serial_icounter_struct counted{};
    // The block last accepted by SetCommState, from which GetCommState answers what termios cannot
    // tell.
    DCB kept;
};

ComPort::ComPort() = default;

// On a closed port Close changes only the last error. In a destructor the call reaches ComPort's
// own Close, not an override.
ComPort::~ComPort() {
    Close();
}

bool ComPort::IsOpen() const {
    return m_line != nullptr;
}

// Builds the Line aside and hands it to m_line only when every step has worked, so a failed Open
// leaves the port closed. Until then each failing step has to close the descriptor itself.
BOOL ComPort::Open(const char* name) {
    if (m_line)
        return Fail(ERROR_ACCESS_DENIED);
    const auto path = comPortDevicePath(name);
    if (!path)
        return Fail(ERROR_FILE_NOT_FOUND);
    // O_NONBLOCK keeps the open from waiting for a carrier and makes reads and writes answer
    // EAGAIN, on which the time-out loops depend. O_NOCTTY keeps the device from becoming the
    // controlling terminal.
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno == EBUSY || errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED
                                                                        : ERROR_FILE_NOT_FOUND);
    auto line = std::make_unique<Line>();
    line->fd = fd;
    struct stat info {};
    // tcgetattr does two jobs here: it fails on a device that is no terminal, and it saves the
    // settings while they are still untouched.
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || tcgetattr(fd, &line->found) != 0) {
        ::close(fd);
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    // The lock keeps out other processes that lock; exclusive mode keeps out every later open of the device.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    // Where this fails, as on a pseudo-terminal, Close leaves the modem lines alone.
    line->hasModemLines = ioctl(fd, TIOCMGET, &line->foundModemLines) == 0;
    ioctl(fd, TIOCGICOUNT, &line->counted);
    termios raw = line->found;
    makeRawLine(raw);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        // Exclusive mode belongs to the terminal, not to this descriptor, so it could outlast the
        // close while another process has the device open.
        ioctl(fd, TIOCNXCL);
        ::close(fd);
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    m_line = std::move(line);
    // Time-outs do not carry over from an earlier Open. All zero means that reads and writes wait
    // without limit until SetCommTimeouts is called.
    m_timeouts = {};
    return TRUE;
}

BOOL ComPort::Close() {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    const Line& line = *m_line;
    tcsetattr(line.fd, TCSANOW, &line.found);
    if (line.hasModemLines) {
        // Only these two lines are put back. With DTR found on and RTS off, `on` is DTR and `off`
        // is RTS, so one is set and the other cleared.
        const int lines = TIOCM_DTR | TIOCM_RTS;
        const int on = line.foundModemLines & lines;
        const int off = ~line.foundModemLines & lines;
        ioctl(line.fd, TIOCMBIS, &on);
        ioctl(line.fd, TIOCMBIC, &off);
    }
    ioctl(line.fd, TIOCNXCL);
    ::close(line.fd);
    m_line.reset();
    return TRUE;
}

BOOL ComPort::GetCommState(DCB* dcb) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    termios now{};
    if (tcgetattr(m_line->fd, &now) != 0)
        return Fail(ERROR_READ_FAULT);
    *dcb = m_line->kept;
    // Laid over the kept block, so the fields that termios has no place for keep the values last
    // set.
    readDcb(now, *dcb);
    if (dcb->BaudRate == 0) // a rate termios does not list
        dcb->BaudRate = arbitraryRate(m_line->fd).value_or(0);
    return TRUE;
}

// Changes a copy of the current settings, so a block that applyDcb refuses never reaches the
// device. The block is kept only at the end, after every step has worked.
BOOL ComPort::SetCommState(const DCB* dcb) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    termios line{};
    if (tcgetattr(m_line->fd, &line) != 0)
        return Fail(ERROR_READ_FAULT);
    if (!applyDcb(*dcb, line))
        return Fail(ERROR_INVALID_PARAMETER);
    if (tcsetattr(m_line->fd, TCSANOW, &line) != 0) {
        // The C library says EINVAL when the device kept none of the changes, as a device without parity
        // does when only the parity changes; the line is good when its rate and framing are as asked.
        const int error = errno;
        // errno was saved above because this tcgetattr may overwrite it.
        termios now{};
        if (error != EINVAL || tcgetattr(m_line->fd, &now) != 0 || !sameFraming(line, now))
            return Fail(ERROR_WRITE_FAULT);
    }
    // A rate outside the fixed list, such as 14400, goes in by number. This has to follow
    // tcsetattr, which writes a rate of its own.
    if (!speedOfRate(dcb->BaudRate) && !setArbitraryRate(m_line->fd, dcb->BaudRate))
        return Fail(ERROR_WRITE_FAULT);
    m_line->kept = *dcb;
    return TRUE;
}

BOOL ComPort::SetCommTimeouts(const COMMTIMEOUTS* timeouts) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    m_timeouts = *timeouts;
    return TRUE;
}

// Takes what has arrived before it looks at the clock, so waiting bytes are delivered even when
// the time is up. The limit covers the whole call: multiplier 10, constant 100 and count 5 give
// 150 ms. The read interval matters only for the at-once case.
BOOL ComPort::ReadFile(void* buffer, DWORD count, DWORD* done) {
    *done = 0;
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    const bool atOnce = m_timeouts.ReadIntervalTimeout == MAXDWORD &&
                        m_timeouts.ReadTotalTimeoutMultiplier == 0 &&
                        m_timeouts.ReadTotalTimeoutConstant == 0;
    // Widened before multiplying, so that large DWORD settings do not wrap at 32 bits.
    const uint64_t total =
        uint64_t(m_timeouts.ReadTotalTimeoutMultiplier) * count + m_timeouts.ReadTotalTimeoutConstant;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
    auto* bytes = static_cast<BYTE*>(buffer);
    while (*done < count) {
        const ssize_t got = ::read(m_line->fd, bytes + *done, count - *done);
        if (got > 0) {
            *done += static_cast<DWORD>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A result of 0 passes this test and counts as nothing there yet, like EAGAIN. After a
        // real error *done still tells how many bytes came before it.
        if (got < 0 && errno != EAGAIN)
            return Fail(ERROR_READ_FAULT);
        if (atOnce || (total != 0 && Clock::now() >= deadline))
            break;
        AwaitReady(m_line->fd, POLLIN, total != 0 ? &deadline : nullptr);
    }
    return TRUE;
}

// Works like ReadFile, without an at-once mode. *done counts bytes the driver has taken, which may
// still be waiting in the output queue.
BOOL ComPort::WriteFile(const void* buffer, DWORD count, DWORD* done) {
    *done = 0;
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    const uint64_t total =
        uint64_t(m_timeouts.WriteTotalTimeoutMultiplier) * count + m_timeouts.WriteTotalTimeoutConstant;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(total);
    const auto* bytes = static_cast<const BYTE*>(buffer);
    while (*done < count) {
        const ssize_t sent = ::write(m_line->fd, bytes + *done, count - *done);
        if (sent > 0) {
            *done += static_cast<DWORD>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN)
            return Fail(ERROR_WRITE_FAULT);
        if (total != 0 && Clock::now() >= deadline)
            break;
        AwaitReady(m_line->fd, POLLOUT, total != 0 ? &deadline : nullptr);
    }
    return TRUE;
}

// Moves the stored counts up to the present, so each error is reported once. Either pointer may be
// null, but a call without `errors` still uses up the errors counted so far.
BOOL ComPort::ClearCommError(DWORD* errors, COMSTAT* status) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    serial_icounter_struct now{};
    DWORD grown = 0;
    if (ioctl(m_line->fd, TIOCGICOUNT, &now) == 0) {
        grown = GrownErrors(m_line->counted, now);
        m_line->counted = now;
    }
    if (errors)
        *errors = grown;
    if (status) {
        int waiting = 0;
        int unsent = 0;
        if (ioctl(m_line->fd, FIONREAD, &waiting) != 0)
            waiting = 0;
        if (ioctl(m_line->fd, TIOCOUTQ, &unsent) != 0)
            unsent = 0;
        status->cbInQue = static_cast<DWORD>(std::max(waiting, 0));
        status->cbOutQue = static_cast<DWORD>(std::max(unsent, 0));
    }
    return TRUE;
}

BOOL ComPort::GetCommModemStatus(DWORD* status) {
    *status = 0;
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    int lines = 0;
    // A device without modem lines is no failure: the status stays 0.
    if (ioctl(m_line->fd, TIOCMGET, &lines) != 0)
        return TRUE;
    if (lines & TIOCM_CTS)
        *status |= MS_CTS_ON;
    if (lines & TIOCM_DSR)
        *status |= MS_DSR_ON;
    if (lines & TIOCM_RI)
        *status |= MS_RING_ON;
    if (lines & TIOCM_CD)
        *status |= MS_RLSD_ON;
    return TRUE;
}

// A modem-line or break request; accepted where the device has no such line.
BOOL ComPort::LineRequest(unsigned long request, int lines) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    // The modem requests read the line bits through this pointer; the break requests take no
    // argument and are passed 0.
    if (ioctl(m_line->fd, request, &lines) == 0 || LacksFeature(errno))
        return TRUE;
    return Fail(ERROR_WRITE_FAULT);
}

// The lines are set and cleared by bit, so changing RTS leaves DTR as it is, and the other way
// round.
BOOL ComPort::EscapeCommFunction(DWORD function) {
    switch (function) {
    case SETRTS:
        return LineRequest(TIOCMBIS, TIOCM_RTS);
    case CLRRTS:
        return LineRequest(TIOCMBIC, TIOCM_RTS);
    case SETDTR:
        return LineRequest(TIOCMBIS, TIOCM_DTR);
    case CLRDTR:
        return LineRequest(TIOCMBIC, TIOCM_DTR);
    case SETBREAK:
        return SetCommBreak();
    case CLRBREAK:
        return ClearCommBreak();
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
}

// Abort and clear are treated alike: either one empties the queue of its direction. Flags 0x09
// (TXABORT and RXCLEAR) flush both, and 0 flushes nothing and succeeds.
BOOL ComPort::PurgeComm(DWORD flags) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    if ((flags & (PURGE_RXABORT | PURGE_RXCLEAR)) && tcflush(m_line->fd, TCIFLUSH) != 0)
        return Fail(ERROR_WRITE_FAULT);
    if ((flags & (PURGE_TXABORT | PURGE_TXCLEAR)) && tcflush(m_line->fd, TCOFLUSH) != 0)
        return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

BOOL ComPort::SetCommBreak() {
    return LineRequest(TIOCSBRK, 0);
}

BOOL ComPort::ClearCommBreak() {
    return LineRequest(TIOCCBRK, 0);
}

// TRUE does not say that a byte came, since a time-out gives the same answer; the caller has to
// read to find out. With 0 milliseconds it looks once and does not wait.
BOOL ComPort::WaitForInput(DWORD milliseconds) {
    if (!m_line)
        return Fail(ERROR_INVALID_HANDLE);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    AwaitReady(m_line->fd, POLLIN, &deadline);
    return TRUE;
}
