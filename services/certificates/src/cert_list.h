// CCertList: the certificates of a list in chain order and its built-in master. The list owns one
// reference to each entry and to the master. Pointers it hands out carry no reference, so a certificate
// that leaves the list (removed, cleared, a master replaced) is kept alive until the list itself goes:
// a pointer a caller received never dangles while the list lives.
#pragma once

#include "corvane/com/object.h"
#include "corvane/services/certificates.h"
#include "corvane/services/common/linked_list.h"
#include "stored_certificate.h"

#include <vector>

namespace corvane::services {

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
    // Lets every entry and the master go.
    void clear();

    ICertificate* master() const { return master_; }
    // Replaces the master by the built-in (or configured) one of `type`; on failure the list has none.
    HRESULT loadMaster(MASTER_TYPE type);

    // A new, empty certificate of this server.
    HRESULT create(ComPtr<ICertificate>& certificate);
    // A new certificate holding `stored`, with its older-layout flag and, for an X509 one, its context.
    HRESULT createFrom(const StoredCertificate& stored, ComPtr<ICertificate>& certificate);

private:
    void retire(ICertificate* certificate);

    ModuleLock* module_;
    CLinkedList entries_;
    ICertificate* master_ = nullptr;
    std::vector<ICertificate*> retired_;
};

} // namespace corvane::services
