// Windows language ids of the locales a user is likely to run; the first entry of a language is the one
// a locale of another country falls back to.
#include "corvane/ui/keyboard_layout.h"

#include <algorithm>

namespace corvane::ui {

namespace {

struct LocaleLangId {
    const char* name;
    LANGID id;
};

constexpr LocaleLangId kLangIds[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"de_DE", 0x0407},
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C}, {"it_IT", 0x0410}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"sv_SE", 0x041D}, {"da_DK", 0x0406},
    {"nb_NO", 0x0414}, {"fi_FI", 0x040B}, {"pl_PL", 0x0415}, {"cs_CZ", 0x0405}, {"hu_HU", 0x040E},
    {"ru_RU", 0x0419}, {"uk_UA", 0x0422}, {"el_GR", 0x0408}, {"tr_TR", 0x041F}, {"he_IL", 0x040D},
    {"ar_SA", 0x0401}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"zh_CN", 0x0804}, {"zh_TW", 0x0404},
};

constexpr LANGID kEnglishUs = 0x0409;

} // namespace

LANGID LangIdOfLocale(const std::string& localeName) {
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '-', '_');
    for (const LocaleLangId& entry : kLangIds)
        if (name == entry.name)
            return entry.id;
    const std::string language = name.substr(0, name.find('_'));
    for (const LocaleLangId& entry : kLangIds)
        if (std::string_view(entry.name).substr(0, 2) == language)
            return entry.id;
    return kEnglishUs;
}

} // namespace corvane::ui
