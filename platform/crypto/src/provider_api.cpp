// Providers: opening, making and deleting key containers, and random bytes.
#include "corvane/crypto/cryptoapi.h"
#include "failure.h"
#include "objects.h"

#include <openssl/rand.h>
#include <pwd.h>
#include <unistd.h>

using namespace corvane::crypto;

namespace {

// A null or empty container name stands for the user's own default container.
std::string containerNameOf(LPCSTR container) {
    if (container && *container)
        return container;
    // The strings of `entry` point into `buffer`, so the name is copied into the returned string
    // before both go away. The effective user is the one looked up; if that fails, a fixed name is
    // used.
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return "Default";
}

} // namespace

// Opens, creates or deletes a container depending on the flags. The output handle is zeroed first,
// so later failures and a successful deletion both leave it 0.
BOOL CryptAcquireContextA(HCRYPTPROV* prov, LPCSTR container, LPCSTR /*provider*/, DWORD provType,
                          DWORD flags) {
    if (!prov)
        return fail(ERROR_INVALID_PARAMETER);
    *prov = 0;
    if (provType != PROV_RSA_FULL)
        return fail(NTE_BAD_PROV_TYPE);
    // Compared for equality, so this flag combined with any other falls through and is refused
    // below.
    if (flags == CRYPT_VERIFYCONTEXT) {
        if (container && *container)
            return fail(NTE_BAD_FLAGS);
        auto provider = std::make_shared<Provider>();
        // Nameless, without a file and unknown to the ContainerStore, so its keys vanish with the
        // last provider reference.
        provider->container = std::make_shared<KeyContainer>(std::string(), std::nullopt);
        *prov = Handles::instance().add(std::move(provider));
        return TRUE;
    }
    // Creating and deleting may each be asked for alone; both together or any other bit is an
    // error, and zero means open.
    if (flags & ~(CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET) || flags == (CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET))
        return fail(NTE_BAD_FLAGS);
    const std::string name = containerNameOf(container);
    auto& store = ContainerStore::instance();
    if (flags & CRYPT_DELETEKEYSET) {
        const HRESULT hr = store.remove(name);
        return SUCCEEDED(hr) ? TRUE : fail(hr);
    }
    // Filled in by the store before it gets a handle, so a failure leaves nothing to release.
    auto provider = std::make_shared<Provider>();
    const HRESULT hr = (flags & CRYPT_NEWKEYSET) ? store.create(name, provider->container)
                                                 : store.open(name, provider->container);
    if (FAILED(hr))
        return fail(hr);
    *prov = Handles::instance().add(std::move(provider));
    return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV prov, DWORD flags) {
    if (flags != 0)
        return fail(NTE_BAD_FLAGS);
    // Keys and hashes made from the provider hold their own reference and stay usable. Releasing
    // the same handle twice fails the second time.
    return Handles::instance().removeProvider(prov) ? TRUE : fail(NTE_BAD_UID);
}

// The provider only has to exist; the bytes come from OpenSSL's generator and not from its
// container.
BOOL CryptGenRandom(HCRYPTPROV prov, DWORD length, BYTE* buffer) {
    if (!Handles::instance().provider(prov))
        return fail(NTE_BAD_UID);
    // A null buffer is accepted when no bytes are wanted.
    if (!buffer && length)
        return fail(ERROR_INVALID_PARAMETER);
    return RAND_bytes(buffer, int(length)) == 1 ? TRUE : fail(NTE_FAIL);
}
