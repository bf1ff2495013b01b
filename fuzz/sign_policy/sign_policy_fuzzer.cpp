// Reads arbitrary bytes as a certificate's sign policy: the part that applies, the organisation's part and
// the values read both ways; every value lies within its digits and the text built from them reads back
// the same.
#include "corvane/engine/sign_policy.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void CheckValues(const SignPolicyValues& v) {
    const bool inRange = v.doc >= 0 && v.doc <= 1 && v.norm >= 1 && v.norm <= 2 && v.foot >= 0 &&
                         v.foot <= 2 && v.header >= 0 && v.header <= 2 && v.footer >= 0 && v.footer <= 2 &&
                         v.letSigner >= 0 && v.letSigner <= 1;
    const std::string built = BuildSignPolicyOrganisationPart(v) + BuildSignPolicySignerPart(v);
    if (!inRange || built.size() != 90 || !(ParseSignPolicy(built, true) == v) ||
        !(ParseSignPolicy(built, false) == v))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The certificate's bytes as the terminated text the engine reads.
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::string policy(chars, strnlen(chars, size));
    const std::string applying = SignPolicyPartThatApplies(policy);
    const std::string organisation = SignPolicyOrganisationPart(policy);
    if (applying.size() > policy.size() || organisation.size() > policy.size())
        std::abort();
    CheckValues(ParseSignPolicy(policy, true));
    CheckValues(ParseSignPolicy(policy, false));
    CheckValues(ParseSignPolicy(applying, false));
    FindTagValueChar(policy.c_str(), "LetSigner:");
    return 0;
}
