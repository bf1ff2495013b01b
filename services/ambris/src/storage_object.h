// CSignatureStorage, the object behind the SignatureStorage class: moves an ordered array of records
// between memory and one medium (a flat file, a compound file or inkmark file by name, a caller's storage,
// stream or property bag, or a file that is itself one record), giving the records no meaning.
#pragma once

#include "corvane/services/common/free_threaded.h"
#include "corvane/services/signature.h"

namespace corvane::services {

// LoadDataSingle: fewer bytes than the wanted body's length, and an index not below the count.
inline constexpr HRESULT AMBR_STG_E_BODY_SHORT = hresult(0x80200200);
inline constexpr HRESULT AMBR_STG_E_INDEX_PAST_END = hresult(0x80200201);

class CSignatureStorage : public FreeThreadedObject<ISignatureStorage> {
public:
    explicit CSignatureStorage(ModuleLock* module) : FreeThreadedObject(module) {}

    HRESULT LoadData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG* pdwCount) override;
    HRESULT LoadDataSingle(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA** ppSignData, ULONG dwIndex) override;
    HRESULT SaveData(AMBRSTGMEDIUM* pMedium, RAW_SIGNDATA* pSignData, ULONG dwCount) override;
};

} // namespace corvane::services
