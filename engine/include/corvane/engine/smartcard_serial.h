// The smart-card reader's way into Kestrin32: its factory functions, which GetSmartcardSerial calls
// through this table so that a test can put its own in place.
#pragma once

class CSmartcardTerminalAPI;
class CSmartcardTokenAPI;

namespace corvane::engine {

struct SmartcardFactory {
    CSmartcardTerminalAPI* (*createTerminal)(long id, unsigned short port);
    CSmartcardTokenAPI* (*createToken)(long type, CSmartcardTerminalAPI* reader);
    void (*deleteTerminal)(CSmartcardTerminalAPI* reader);
    void (*deleteToken)(CSmartcardTokenAPI* card);
};

// Kestrin32's own until replaced.
SmartcardFactory& CurrentSmartcardFactory();

} // namespace corvane::engine
