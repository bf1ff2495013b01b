// The mail extension's string table.
#include "corvane/base/strings.h"

namespace {

constexpr corvane::StringResource kExchStrings[] = {
    {1, "Inkmark ..."},
    {2, "Inserts a Inkmark at the insertion point"},
    {4, "4.0;%s;1;00000111100000"},
    {5, "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions"},
    {6, "Signature Exchange Extension"},
    {7, "Insert Inkmark"},
};

const corvane::StringTable exchStrings(kExchStrings);

} // namespace
