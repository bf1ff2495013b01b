// The mail extension's string table.
#include "corvane/base/strings.h"
#include "corvane/mailext/exch_ids.h"

namespace {

using namespace vexel::exch;

// Pairs the text numbers of exch_ids.h with their texts and wraps them in one table; registration
// replaces the "%s" of the registry format with the library's path.
constexpr corvane::StringResource kExchStrings[] = {
    {kMenuText, "Inkmark ..."},
    {kStatusHelp, "Inserts a Inkmark at the insertion point"},
    {kRegistryValueFormat, "4.0;%s;1;00000111100000"},
    {kExtensionsKey, kMailClientExtensionsKey},
    {kRegistryValueName, "Signature Exchange Extension"},
    {kOpenTitle, "Insert Inkmark"},
};

const corvane::StringTable exchStrings(kExchStrings);

} // namespace
