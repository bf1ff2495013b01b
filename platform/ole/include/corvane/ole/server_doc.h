// A local server's documents: each is one object a container or an automation client holds, and each holds
// the application for as long as it lives; the program's loop serves other processes until the last goes.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/com/persist.h"
#include "corvane/ole/object_root.h"
#include "corvane/ui/document.h"

// Each object the program serves holds one lock; when the last goes, the server's loop ends.
void AfxOleLockApp();
void AfxOleUnlockApp();
LONG AfxOleGetLockCount();

// The loop of a program started by a container or an automation client: answers other processes' calls
// (and runs the program's windows) until the last lock goes. A program nobody asks for an object within
// `firstObjectMilliseconds` ends too, so a server whose client gave up does not linger.
void AfxOleRunServer(DWORD firstObjectMilliseconds = 60000);

class COleServerDoc : public CDocument, public COleObjectRoot {
public:
    COleServerDoc();
    ~COleServerDoc() override;

    // The class the document is an object of (the template server sets it when it makes the document).
    void SetClassID(REFCLSID clsid) { m_clsid = clsid; }
    REFCLSID GetClassID() const { return m_clsid; }

protected:
    // IPersist; a derived document adds its own interfaces before these.
    IUnknown* GetInterface(REFIID riid) override;
    // The last reference gone, the document closes (and goes with its frames).
    void OnFinalRelease() override;

private:
    class XPersist : public InterfacePart<IPersist, COleServerDoc> {
    public:
        using InterfacePart::InterfacePart;
        HRESULT GetClassID(CLSID* clsid) override;
    };

    XPersist m_xPersist{*this};
    CLSID m_clsid{};
};
