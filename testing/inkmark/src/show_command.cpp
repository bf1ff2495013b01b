// An inkmark file or a signed text's state in text: its records, the chain with each certificate's role and
// dates, the token bindings (types and descriptions, never values) and the history.
#include "commands.h"
#include "corvane/base/text.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/service_objects.h"
#include "corvane/services/common/signer_certificate.h"
#include "headless_runner.h"
#include "state_file.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace corvane::inkmark {

namespace {

// What a record starts with: its class, the private-key tag, a certificate list, or a list's count and
// first class.
std::string RecordKind(const std::vector<BYTE>& bytes) {
    // Reads a class header at offset `at`: two 0xFF bytes, two bytes of schema that are skipped, a
    // two-byte length with the low byte first, then the name. Both size checks come before the
    // bytes they cover are read, so a short or foreign record gives an empty string instead of a
    // read past its end.
    const auto header = [&](size_t at) -> std::string {
        if (bytes.size() < at + 6 || bytes[at] != 0xFF || bytes[at + 1] != 0xFF)
            return {};
        // The shift binds tighter than the OR, so bytes 0A 00 give 10, the length of "CCryptData";
        // such a record needs at least 6 + 10 = 16 bytes.
        const size_t length = bytes[at + 4] | size_t(bytes[at + 5]) << 8;
        return bytes.size() < at + 6 + length
                   ? std::string()
                   : std::string(bytes.begin() + at + 6, bytes.begin() + at + 6 + length);
    };
    // Eleven bytes are just enough for the private-key tag: one byte of value 10, then the ten
    // letters of PRIVATEKEY. The min keeps the range inside a shorter record.
    const std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 11));
    if (!header(0).empty())
        return header(0);
    if (text.starts_with("TABAK"))
        return "certificates";
    if (text == "\x0aPRIVATEKEY")
        return "private key";
    // A list starts with a two-byte count, low byte first, so its first class header sits at
    // offset 2: 02 00 FF FF ... reads as "list of 2" and the class name. An empty list has no
    // class after its count and ends up as "unknown".
    if (bytes.size() >= 2 && !header(2).empty())
        return "list of " + std::to_string(bytes[0] | bytes[1] << 8) + " " + header(2);
    return "unknown";
}

std::string Utf8(const CString& ansi) {
    return corvane::ansiToUtf8(ansi.str());
}

// The time counts seconds from 1970 and is shown in the machine's local time zone, so the same
// certificate can print different hours elsewhere. The text takes 19 characters and its
// terminator, well within the 32.
std::string DateText(DWORD time) {
    const time_t value = time_t(time);
    std::tm local{};
    localtime_r(&value, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void ShowChain(const char* title, IEnumCertificate* list) {
    const ULONG count = CertificateCount(list);
    std::printf("%s: %lu\n", title, static_cast<unsigned long>(count));
    for (ULONG i = 0; i < count; ++i) {
        ICertificate* certificate = CertificateAt(list, i);
        // The results of the field reads below are not checked: a field that is not filled in
        // prints as empty text, and a date left at 0 prints as the start of 1970.
        CString role, name, id;
        DWORD from = 0, to = 0;
        GetCertFieldString(certificate, "Certificate role", &role);
        GetCertFieldString(certificate, "Display name", &name);
        GetCertFieldString(certificate, "Certificate ID", &id);
        GetCertFieldDword(certificate, "Valid From Date:", &from);
        GetCertFieldDword(certificate, "Valid To Date:", &to);
        // The temporary strings from Utf8 and DateText live until the whole printf statement ends,
        // which is what keeps their c_str pointers valid here.
        std::printf("  %lu %s: \"%s\" id \"%s\" valid %s to %s%s\n", static_cast<unsigned long>(i),
                    Utf8(role).c_str(), Utf8(name).c_str(), Utf8(id).c_str(), DateText(from).c_str(),
                    DateText(to).c_str(), IsCertificateSigned(certificate) ? "" : " (unsigned)");
    }
}

void ShowParts(CCryptData& ink) {
    // Whom the issuer certified, and what the inkmark says of its signer: two things, either of which a
    // forger might make up.
    CString certified;
    if (ICertificate* signer = corvane::services::SignerCertificateOf(ink.GetCertificateList()))
        GetCertFieldString(signer, "Display name", &certified);
    std::printf("signer certificate: %s\n", certified.IsEmpty() ? "none (the chain names no signer)"
                                                                : ("\"" + Utf8(certified) + "\"").c_str());
    CUserInfo user;
    if (ink.GetUserData(&user))
        std::printf("user data: \"%s\" description \"%s\"\n", Utf8(user.signerName).c_str(),
                    Utf8(user.description).c_str());
    ShowChain("chain", ink.GetCertificateList());
    // This chain is optional: a null slot prints no heading at all, unlike the main chain, whose
    // count is printed each time.
    if (IEnumCertificate* x509 = *ink.GetX509CertificateSlot())
        ShowChain("signer's X509 chain", x509);
    CCardNumberList* tokens = ink.GetTokens();
    std::printf("tokens: %d\n", tokens->GetCount());
    // The walk moves the list's own cursor, so nothing in the body may move it too. MoveFirst
    // gives false on an empty list, and the body is then skipped.
    for (BOOL more = tokens->MoveFirst(); more; more = tokens->MoveNext()) {
        CString type;
        tokens->GetCurrent()->GetText(0, type);
        std::printf("  %s \"%s\"\n", Utf8(type).c_str(),
                    Utf8(tokens->GetCurrent()->GetDescription()).c_str());
    }
    CSignEventList* events = ink.GetEventList();
    std::printf("events: %zu\n", events->GetCount());
    for (BOOL more = events->MoveFirst(); more; more = events->MoveNext()) {
        CString text;
        events->GetCurrentText(&text);
        std::printf("  %s\n", Utf8(text).c_str());
    }
}

} // namespace

// Works in two stages: first the raw records are listed, then the engine loads them into an object
// for ShowParts. A file that the engine refuses has therefore already shown its record kinds and
// sizes, which helps to find out why.
int ShowFile(const std::string& path) {
    RecordBytes records;
    if (!LoadRecordFile(path, &records)) {
        PrintError("The file " + path + " cannot be read.");
        return kFailed;
    }
    const bool state = IsState(records);
    std::printf("%s: %s, %zu records\n", corvane::ansiToUtf8(path).c_str(),
                state ? "signed text's state" : "inkmark file", records.size());
    for (size_t i = 0; i < records.size(); ++i)
        std::printf("  record %zu: %s, %zu bytes\n", i, RecordKind(records[i]).c_str(), records[i].size());
    CCryptData ink;
    // A state is loaded from the records already in memory, while an inkmark file is opened again
    // by its path. Either way the object keeps the error, so ShowLastError must be called on this
    // same `ink`.
    if (state ? !LoadState(ink, records) : !ink.Open(path.c_str(), FALSE, nullptr)) {
        ink.ShowLastError(nullptr);
        return kFailed;
    }
    ShowParts(ink);
    if (state)
        std::printf("piece signatures: %zu\n", ink.GetPieceSignatures()->GetCount());
    return kDone;
}

} // namespace corvane::inkmark
