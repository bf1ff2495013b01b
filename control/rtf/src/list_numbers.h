// Lists as a reader numbers them: the list table's levels (number format, first number, the text around the
// number and what follows it) and the overrides that paragraphs name, counted paragraph by paragraph. A
// writer also stores each paragraph's number as text (\listtext) for readers that know no lists; a reader
// that knows them shows its own count, whatever that text says.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::rtf {

struct ListLevel {
    int format = 0; // \levelnfc
    int startAt = 1;
    int follow = 0; // 0 a tab, 1 a space, 2 nothing
    bool noRestart = false;
    int font = -1;
    std::u16string text;         // \leveltext as read: its length first, then text and placeholders
    std::u16string numberPlaces; // \levelnumbers as read: where in `text` the placeholders stand
};

// A paragraph's number as the reader shows it.
struct ListNumber {
    std::u16string text;
    int font = -1; // the level's font
    // Number formats this reader does not spell out: their numbers are given in decimal.
    std::vector<int> otherFormats;
};

inline constexpr size_t kListLevels = 9;

class ListTables {
public:
    // The list table: \list starts a list, \listlevel its next level, \listid names it.
    void beginList();
    void setListId(int id);
    // The override table: \listoverride starts an override, \listid names its list, \ls its number, \lfolevel
    // the next level it changes, with a first number (\listoverridestartat, \levelstartat) or a format of its
    // own (a \listlevel inside it).
    void beginOverride();
    void setOverrideListId(int id);
    void setOverrideNumber(int number);
    void beginOverrideLevel();
    void setOverrideStartAt(int startAt);
    // \listlevel: the next level of the current list, or inside an override level the format it gives.
    void beginLevel(bool inOverride);
    // The level whose words are being read, if any.
    ListLevel* level();

    // The number of a paragraph of list override `number` at `level`, counted on from the paragraphs before
    // it; nothing when the document does not define that list or level.
    std::optional<ListNumber> next(int number, int level);

private:
    struct List {
        int id = 0;
        std::vector<ListLevel> levels;
    };
    struct OverrideLevel {
        std::optional<int> startAt;
        std::optional<ListLevel> format;
    };
    struct Override {
        int listId = 0;
        int number = 0;
        std::vector<OverrideLevel> levels;
    };
    // The level a paragraph of `override` at `index` is numbered by, and its first number.
    const ListLevel* levelOf(const Override& override, const List& list, size_t index, int* startAt) const;
    const List* listOf(const Override& override) const;

    std::vector<List> lists_;
    std::vector<Override> overrides_;
    // Where each list id and override number was first defined, so long lists are not searched.
    std::unordered_map<int, size_t> listsById_;
    std::unordered_map<int, size_t> overridesByNumber_;
    enum class Reading { None, ListLevel, OverrideFormat } reading_ = Reading::None;
    // Per override number, the last number shown at each level (nothing: not counted since it restarted).
    std::map<int, std::array<std::optional<int>, kListLevels>> counts_;
};

} // namespace corvane::rtf
