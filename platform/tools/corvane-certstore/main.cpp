// corvane-certstore: the user's certificate stores "MY", "ROOT" and "CA" from the command line.
#include "password_input.h"
#include "store_commands.h"

#include <cstdio>
#include <cstring>
#include <openssl/provider.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = R"(usage: corvane-certstore COMMAND
  import MY FILE [--password-stdin]   a PKCS#12 file, or PEM with a certificate and its RSA key: the
                                      certificate goes to MY, its key into its key container, the
                                      file's other certificates to CA; the password is asked at the
                                      terminal, or read as one line of standard input
  import ROOT|CA FILE                 the certificates of a PEM, DER or PKCS#7 file
  list [MY|ROOT|CA]                   each certificate: store, SHA-1 thumbprint, expiry, subject
  remove MY|ROOT|CA THUMBPRINT        delete the certificate's file from the store's folder
The stores are folders in $XDG_DATA_HOME/corvane/certstores/; ROOT also trusts the bundle of
$SSL_CERT_FILE, else the one OpenSSL is built with. A store folder or file that another user owns or
could write is not used (the tool says which); the stores' folders are kept 0700 and their files 0600.
)";

// OpenSSL's legacy provider beside its default one, for as long as the object lives.
class OldCiphers {
public:
    // Once a program loads a provider explicitly, OpenSSL no longer loads the default one by
    // itself. Loading "legacy" alone would therefore take the ordinary algorithms away, so both
    // are loaded.
    OldCiphers()
        : legacy_(OSSL_PROVIDER_load(nullptr, "legacy")), standard_(OSSL_PROVIDER_load(nullptr, "default")) {}
    ~OldCiphers() {
        OSSL_PROVIDER_unload(standard_);
        OSSL_PROVIDER_unload(legacy_);
    }
    // A copy would unload the same two providers a second time.
    OldCiphers(const OldCiphers&) = delete;
    OldCiphers& operator=(const OldCiphers&) = delete;

private:
    OSSL_PROVIDER* legacy_;
    OSSL_PROVIDER* standard_;
};

// Exit code 2 stands for a command line that fits no command; the commands themselves answer 0 or
// 1.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    bool passwordFromStdin = false;
    // The option is taken out wherever it stands, so the counts below concern the remaining words:
    // `import MY a.p12 --password-stdin` leaves three.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--password-stdin") == 0)
            passwordFromStdin = true;
        else
            arguments.push_back(argv[i]);
    }
    if (arguments.empty())
        return usage();
    const std::string& command = arguments[0];
    // Empty both when no store was given and when the name is unknown. The word count tells these
    // apart: `list` alone lists the three stores, while `list TRUST` ends in the usage text.
    const std::string store =
        arguments.size() > 1 ? corvane::certstore::storeName(arguments[1]) : std::string();
    if (command == "list" && arguments.size() <= 2 && (arguments.size() == 1 || !store.empty()))
        return corvane::certstore::listStores(store);
    if (command == "remove" && arguments.size() == 3 && !store.empty())
        return corvane::certstore::removeCertificate(store, arguments[2]);
    if (command != "import" || arguments.size() != 3 || store.empty())
        return usage();
    const std::string& file = arguments[2];
    if (store != "MY")
        return corvane::certstore::importAuthorities(store, file);
    // PKCS#12 files written by older programs are enciphered with ciphers of OpenSSL's legacy provider.
    const OldCiphers oldCiphers;
    // The import gets a function instead of a password, so the user is asked only if it calls for
    // one. `oldCiphers` lives until this call has returned, which keeps the providers loaded
    // during deciphering.
    return corvane::certstore::importPersonalFile(file, [&]() -> std::optional<std::string> {
        if (passwordFromStdin)
            return corvane::certstore::passwordFromStandardInput();
        // Nothing means that no password could be read. An empty line is an answer and is passed
        // on as an empty password.
        auto typed = corvane::certstore::passwordFromTerminal("Password of " + file + ": ");
        if (!typed)
            std::fprintf(stderr,
                         "corvane-certstore: no terminal to ask the password on; use --password-stdin\n");
        return typed;
    });
}
