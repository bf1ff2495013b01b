// CCertList: the certificates of a list in chain order and its built-in master. The list owns one
// reference to each entry and to the master. Pointers it hands out carry no reference, so a certificate
// that leaves the list (removed, cleared, a master replaced) is kept alive until the list itself goes:
// a pointer a caller received never dangles while the list lives.
#pragma once

#include "corvane/com/object.h"
#include "corvane/services/certificates.h"
#include "corvane/services/common/linked_list.h"
#include "stored_certificate.h"
#include "x509_stores.h"

#include <memory>
#include <set>
#include <vector>

namespace corvane::services {

// The fields and the older-layout flag of `certificate` as they are stored.
HRESULT captureCertificate(ICertificate* certificate, StoredCertificate& stored);

class CCertList {
public:
    explicit CCertList(ModuleLock* module) : module_(module) {}
    ~CCertList();
    CCertList(const CCertList&) = delete;
    CCertList& operator=(const CCertList&) = delete;

    ULONG count() const { return entries_.count(); }
    // Null past the end.
    ICertificate* at(ULONG index);
    // Takes over the caller's reference; E_FAIL when the list is full.
    HRESULT append(ICertificate* certificate);
    HRESULT removeAt(ULONG index);
    // Lets every entry and the master go, and frees the contexts its certificates stand for.
    void clear();

    ICertificate* master() const { return master_; }
    // Replaces the master by the built-in (or configured) one of `type`; on failure the list has none.
    HRESULT loadMaster(MASTER_TYPE type);

    // A new, empty certificate of this server.
    HRESULT create(ComPtr<ICertificate>& certificate);
    // A new certificate holding `stored`, with its older-layout flag.
    HRESULT createFrom(const StoredCertificate& stored, ComPtr<ICertificate>& certificate);
    // Such a certificate appended to the list.
    HRESULT appendFrom(const StoredCertificate& stored);

    // A context one of the list's certificates stands for: the list frees it when it is emptied or goes.
    void ownContext(PCCERT_CONTEXT context) { contexts_.push_back(context); }
    // A context handed to a caller, who gives it back with giveBack (or leaves it to the list's end).
    BYTE* handOut(PCCERT_CONTEXT context);
    // Frees a context that the list handed out; anything else is left alone.
    void giveBack(BYTE* context);
    // The system stores, opened on first use; null when they cannot be opened.
    CX509Stores* stores();
    void dropStores() { stores_.reset(); }

private:
    void retire(ICertificate* certificate);
    void freeContexts();

    ModuleLock* module_;
    CLinkedList entries_;
    ICertificate* master_ = nullptr;
    std::vector<ICertificate*> retired_;
    std::vector<PCCERT_CONTEXT> contexts_;
    std::set<PCCERT_CONTEXT> handedOut_;
    std::unique_ptr<CX509Stores> stores_;
};

} // namespace corvane::services
