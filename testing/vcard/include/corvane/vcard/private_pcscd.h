// A pcscd of the test's own, started in the foreground in private namespaces with its socket in the test's
// temp folder, optionally with vsmartcard's virtual reader (two slots); stopped by its process id.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>

namespace corvane::vcard {

class PrivatePcscd {
public:
    // The reader names pcscd gives the virtual reader's two slots.
    static std::string SlotName(int slot);

    // Null with *error saying why (pcscd or the virtual reader missing, no namespaces, pcscd not starting).
    // Points this process's PC/SC client at the new daemon; one daemon at a time per process.
    static std::unique_ptr<PrivatePcscd> Start(bool virtualReader, std::string* error);
    ~PrivatePcscd();
    PrivatePcscd(const PrivatePcscd&) = delete;
    PrivatePcscd& operator=(const PrivatePcscd&) = delete;

    pid_t Pid() const { return m_pcscd; }
    // A socket connected to the virtual reader's slot, for a VpcdLink; -1 with *error when it cannot be had.
    int ConnectSlot(int slot, std::string* error);
    // Waits until pcscd sees a card in the slot (or sees none); false on timeout.
    bool WaitForCard(int slot, bool present, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    PrivatePcscd(pid_t sandbox, pid_t pcscd, int control, std::string workdir);

    pid_t m_sandbox;
    pid_t m_pcscd;
    int m_control;
    std::string m_workdir;
};

} // namespace corvane::vcard
