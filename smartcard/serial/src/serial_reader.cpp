/*
 * Builds each reader's port through one shared, replaceable maker. The constructor calls it with
 * settings made from its arguments, so SetPortMaker affects readers constructed later, not those
 * that already own a port.
 */
#include "serial_reader.h"

#include "windows_port.h"

namespace {

std::unique_ptr<RS232> MakeWindowsPort(unsigned port, const Settings& s) {
    return std::make_unique<WindowsPort>(port, s.BaudRate, s.Parity, s.WordLength, s.StopBits, s.Dtr, s.Rts,
                                         s.XonXoff, s.RtsCts, s.DtrDsr);
}

SerialPortMaker& PortMaker() {
    static SerialPortMaker maker = MakeWindowsPort;
    return maker;
}

} // namespace

SmartcardReader::~SmartcardReader() = default;

SerialReader::SerialReader(unsigned port, long baudRate, char parity, int wordLength, int stopBits, int dtr,
                           int rts, int xonXoff, int rtsCts, int dtrDsr) {
    Settings settings;
    // An argument of -1 leaves the field as Settings starts it, and parity reaches the maker in
    // upper case.
    settings.Adjust(baudRate, parity, wordLength, stopBits, dtr, rts, xonXoff, rtsCts, dtrDsr);
    this->port = PortMaker()(port, settings);
}

SerialReader::~SerialReader() = default;

DWORD SerialReader::GetReaderCaps(DWORD tag, DWORD* value) {
    if (tag != 0)
        return DWORD(-1);
    *value = 0;
    return 0;
}

void SerialReader::SetPortMaker(SerialPortMaker maker) {
    PortMaker() = maker ? std::move(maker) : MakeWindowsPort;
}
