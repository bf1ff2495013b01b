/*
 * Turns the bytes of an RTF document into marked text in a single forward pass. The main loop
 * hands braces, control words and text bytes to handlers that change `state_`, which an opening
 * brace saves and a closing one restores. The destination in that state decides whether a
 * character becomes body text, table data or nothing. Text bytes wait in `pendingBytes_` and are
 * flushed before a brace or control word can change the font they are decoded with. Open fields
 * and parts live outside the saved state and are matched to their closing brace by group depth.
 */
#include "rtf_reader.h"

#include "corvane/base/code_pages.h"
#include "corvane/base/hex.h"
#include "corvane/base/text.h"

#include <algorithm>
#include <limits>

namespace corvane::rtf {

namespace {

bool isLetter(BYTE c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(BYTE c) {
    return c >= '0' && c <= '9';
}

// Parameters beyond the 32-bit range are held at its ends rather than wrapping.
constexpr long long kParameterLimit = std::numeric_limits<int32_t>::max();

// A run shows nothing when it is a point or less high or wide.
constexpr long long kInvisibleHalfPoints = 2;
// A point is 20 twips, so half a point is 10 and a quarter point is 5.
constexpr long long kTwipsPerHalfPoint = 10;
constexpr int kTwipsPerQuarterPoint = 5;
constexpr unsigned kShiftJis = 932;
constexpr unsigned kMacRoman = 10000;
constexpr unsigned kPc437 = 437;
constexpr unsigned kPc850 = 850;
// Word processors make rows of at most 63 cells; more are no row a reader lays out.
constexpr size_t kMaxRowCells = 64;

// The trailing space separates the word from the field instruction that showField appends to it.
constexpr std::u16string_view kFieldMark = u"field ";
constexpr std::u16string_view kShapePart = u"shape";
constexpr std::u16string_view kBackgroundFill = u"fillColor";
constexpr std::u16string_view kShapeText = u"gtextUNICODE";

// Widens byte by byte, which is right for ASCII but for no other encoding; callers pass control
// words.
std::u16string ascii(std::string_view word) {
    return {word.begin(), word.end()};
}

// A shape's colour value (0x00BBGGRR) as RGB; a value with higher bits names no plain colour.
Rgb shapeColour(Rgb value) {
    if (value > 0xFFFFFF)
        return kWhite;
    // Red and blue change places while green stays: 0xFF8000 has blue FF, green 80 and red 00, and
    // becomes 0x0080FF.
    return (value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF);
}

} // namespace

// Resets the whole reader first, so one object can read several documents in turn. `input_` is a
// view of the caller's bytes, which must stay alive during the call. The first error ends the pass
// before `text_` is set, so a failed read leaves no partial text there.
ReadError RtfReader::read(std::span<const BYTE> input) {
    *this = RtfReader();
    input_ = input;
    marked_.reserve(input.size() / 4); // RTF spends most of its bytes on words, not text
    while (pos_ < input_.size()) {
        const BYTE c = input_[pos_++];
        // Inside binary data a brace, a backslash or a line break is just a byte, so this test has
        // to come before the ones that give them a meaning.
        if (inputState_ == InputState::Binary) {
            parseChar(c);
            continue;
        }
        // Line breaks in RTF source are not text. As they are dropped before the hexadecimal state
        // is looked at, one may even stand between the two digits of an escape.
        if (c == '\r' || c == '\n')
            continue;
        ReadError error = ReadError::None;
        if (inputState_ == InputState::Hex)
            error = hexDigit(c);
        else if (c == '{')
            error = pushGroup();
        else if (c == '}')
            error = popGroup();
        else if (c == '\\')
            error = parseControl();
        else
            parseChar(c);
        if (error != ReadError::None)
            return error;
    }
    // Input that stops inside binary data or a hexadecimal escape is reported as cut short, even
    // when groups are open as well.
    if (inputState_ != InputState::Normal)
        return ReadError::EndOfFile;
    if (!saved_.empty())
        return ReadError::UnmatchedBrace;
    // Bytes outside any group have had no brace to flush them, so the last run is converted here,
    // before the paragraph holding it is ended.
    flushBytes();
    endParagraph(true);
    text_ = marked_.finish();
    return ReadError::None;
}

// Waiting bytes are converted first because they belong to the text before the brace. The new
// group begins with a copy of the current state, so the cached look stays valid.
ReadError RtfReader::pushGroup() {
    flushBytes();
    fallbackLeft_ = 0; // a fallback never runs past a brace
    if (saved_.size() >= kMaxGroupDepth)
        return ReadError::StackOverflow;
    saved_.push_back(state_);
    return ReadError::None;
}

// The order of steps matters. Waiting bytes, the last paragraph and an undecided field are all
// written in the closing group's own state, which is then restored from `saved_`. A link's target
// comes after that, in the formatting of the surrounding text.
ReadError RtfReader::popGroup() {
    flushBytes();
    fallbackLeft_ = 0;
    if (saved_.empty())
        return ReadError::StackUnderflow;
    // Taken before the pop, so it equals the size of `saved_` seen by words inside the group. A
    // header group opened within the document's outermost group has depth 2: `parts_` received 2
    // when its word was read, and the brace that closes it finds 2 here.
    const size_t depth = saved_.size();
    if (!parts_.empty() && parts_.back() == depth) {
        // A part's last paragraph ends with it, in the part's own formatting.
        endParagraph(true);
        marked_.endPart();
        parts_.pop_back();
    } else if (depth == 1) {
        // So does the document's, when its outermost group closes.
        endParagraph(true);
    }
    // A field without a result group has not been shown by the time its group closes, so it is
    // shown now, while its instruction is still at hand.
    const bool fieldEnds = !fields_.empty() && fields_.back().depth == depth;
    if (fieldEnds && !fields_.back().shownAs)
        showField(fields_.back());
    state_ = saved_.back();
    saved_.pop_back();
    look_.reset();
    if (fieldEnds) {
        // A link's target is part of what its reader sees: it follows the shown text.
        const OpenField& field = fields_.back();
        // The target is copied out before the field is popped, since `field` refers into
        // `fields_`. Writing it after the pop turns a link shown as "Site" with target T into
        // "Site <T>".
        const std::u16string target =
            field.shownAs == FieldShown::Link ? HyperlinkTarget(field.instruction) : std::u16string();
        fields_.pop_back();
        if (!target.empty()) {
            for (const char16_t c : u" <" + target + u">")
                writeChar(c);
        }
    }
    return ReadError::None;
}

// A control word (letters, an optional '-' and digits, then one optional delimiting space) or a control
// symbol (one non-letter).
ReadError RtfReader::parseControl() {
    if (pos_ >= input_.size())
        return ReadError::EndOfFile;
    // An escape adds a byte to the run; anything else ends it.
    if (input_[pos_] != '\'')
        flushBytes();
    const size_t start = pos_;
    // A control symbol takes neither a parameter nor a delimiting space, so a space after it is
    // text. For an escape, translate switches the input state and the main loop then feeds the two
    // digits to hexDigit.
    if (!isLetter(input_[pos_])) {
        ++pos_;
        const std::string_view symbol(reinterpret_cast<const char*>(&input_[start]), 1);
        translate(symbol, symbol, 0, false);
        look_.reset();
        return ReadError::None;
    }
    while (pos_ < input_.size() && isLetter(input_[pos_]))
        ++pos_;
    const std::string_view word(reinterpret_cast<const char*>(&input_[start]), pos_ - start);

    bool negative = false;
    if (pos_ < input_.size() && input_[pos_] == '-') {
        negative = true;
        if (++pos_ >= input_.size())
            return ReadError::EndOfFile;
    }
    bool hasParameter = false;
    // Clamping at each digit keeps the product far inside 64 bits however many digits follow:
    // 99999999999 ends as 2147483647. The negated limit fits an int too, so the cast below loses
    // nothing.
    long long magnitude = 0;
    while (pos_ < input_.size() && isDigit(input_[pos_])) {
        hasParameter = true;
        magnitude = std::min(magnitude * 10 + (input_[pos_] - '0'), kParameterLimit);
        ++pos_;
    }
    // The word with its sign and digits, taken before the delimiter is passed, for table entries
    // that themselves end in digits.
    const std::string_view spelled(reinterpret_cast<const char*>(&input_[start]), pos_ - start);
    // One space belongs to the control word and is swallowed; a second one would be text.
    if (pos_ < input_.size() && input_[pos_] == ' ')
        ++pos_;
    const int parameter = static_cast<int>(negative ? -magnitude : magnitude);
    translate(word, spelled, parameter, hasParameter);
    // Whatever the word changed, the next character's look is made anew.
    look_.reset();
    return ReadError::None;
}

void RtfReader::translate(std::string_view word, std::string_view spelled, int parameter, bool hasParameter) {
    // "private1" is a word of the table although its digits read as a parameter.
    const Keyword* keyword = findKeyword(word);
    // A control word counts as one fallback character and is passed over whole; an escape's character is
    // counted when it is written.
    const bool escape = keyword && keyword->kind == KeywordKind::Special &&
                        static_cast<SpecialKeyword>(keyword->index) == SpecialKeyword::Hex;
    if (fallbackLeft_ > 0 && !escape) {
        --fallbackLeft_;
        return;
    }
    if (unicodeWord(word, parameter, hasParameter))
        return;
    if (!keyword && hasParameter)
        keyword = findKeyword(spelled);
    // The flag is taken and cleared before the word acts. "\*" can therefore set it again through
    // applySpecial, and it then holds for the next word that gets this far.
    const bool skipIfUnknown = skipIfUnknown_;
    skipIfUnknown_ = false;
    if (!keyword) {
        // An unknown word after "\*" starts a destination this reader does not know; others are ignored.
        if (skipIfUnknown)
            state_.destination = Destination::Skip;
        return;
    }
    // Property, format and reading words are held back here in a skipped group. Characters and
    // marks need no test, because writeChar, endParagraph and writeMark drop them there. Special
    // words are tested in applySpecial, since binary data has to be counted even when skipped.
    const bool skipped = state_.destination == Destination::Skip;
    switch (keyword->kind) {
    case KeywordKind::Property:
        if (!skipped) {
            const bool useDefault = keyword->alwaysDefault || !hasParameter;
            state_.properties[keyword->index] = useDefault ? keyword->defaultValue : parameter;
        }
        break;
    case KeywordKind::Character:
        // The character goes out before the paragraph ends, so it still belongs to the paragraph
        // it closes. With `false`, a paragraph is ended even when it is empty.
        writeChar(static_cast<char16_t>(keyword->index));
        if (keyword->endsParagraph)
            endParagraph(false);
        break;
    case KeywordKind::Destination:
        state_.destination = Destination::Skip;
        break;
    case KeywordKind::Special:
        applySpecial(static_cast<SpecialKeyword>(keyword->index), parameter, hasParameter);
        break;
    case KeywordKind::Format:
        if (!skipped)
            applyFormat(static_cast<FormatWord>(keyword->index),
                        hasParameter ? parameter : keyword->defaultValue);
        break;
    case KeywordKind::Reading:
        if (!skipped)
            beginReading(static_cast<ReadingGroup>(keyword->index), word);
        break;
    case KeywordKind::Computed:
        writeMark(ascii(word));
        break;
    }
}

void RtfReader::applySpecial(SpecialKeyword which, int parameter, bool hasParameter) {
    // Binary data is passed over even in a skipped group, so its bytes are never read as RTF.
    if (state_.destination == Destination::Skip && which != SpecialKeyword::Binary)
        return;
    switch (which) {
    case SpecialKeyword::Binary:
        // A count of zero or less must not enter the binary state: parseChar leaves that state
        // when the count reaches exactly zero, which such a count would step past.
        if (hasParameter && parameter > 0) {
            inputState_ = InputState::Binary;
            binaryLeft_ = parameter;
        }
        break;
    case SpecialKeyword::SkipUnknownDestination:
        skipIfUnknown_ = true;
        break;
    // This is not reached in a skipped group. There the two digits arrive as plain characters and
    // are dropped, so a malformed escape in such a group raises no InvalidHex.
    case SpecialKeyword::Hex:
        inputState_ = InputState::Hex;
        hexValue_ = 0;
        hexDigits_ = 0;
        break;
    case SpecialKeyword::Field:
        // The depth of the group holding the word, by which popGroup knows which brace closes the
        // field. Fields nest, and the innermost one is at the back.
        fields_.push_back(OpenField{.depth = saved_.size()});
        break;
    case SpecialKeyword::FieldInstruction:
        // An instruction outside any field has nothing to go with.
        if (fields_.empty()) {
            state_.destination = Destination::Skip;
        } else {
            state_.destination = Destination::Instruction;
            // An index stays valid when `fields_` grows, where a pointer might not. Being part of
            // the group state, it is restored after a nested field, so the rest of the outer
            // instruction goes to the outer field again.
            state_.instructionOf = fields_.size() - 1;
        }
        break;
    case SpecialKeyword::FieldResult:
        if (!fields_.empty()) {
            // Showing the field here puts its mark ahead of the stored result. If it was shown
            // before, the earlier decision is reused and no second mark is written.
            OpenField& field = fields_.back();
            const FieldShown shown = field.shownAs ? *field.shownAs : showField(field);
            // The reader shows what it computes, or the instruction's character, not the stored result.
            if (shown == FieldShown::Computed || shown == FieldShown::Symbol)
                state_.destination = Destination::Skip;
        }
        break;
    case SpecialKeyword::FieldLocked:
        if (!fields_.empty())
            fields_.back().locked = true;
        break;
    case SpecialKeyword::CellEnd:
        // The tab and the paragraph end come before the index moves on, so that they take this
        // cell's shading. The look is dropped after the word, and the next character then sees the
        // next cell.
        writeChar('\t');
        endParagraph(false);
        ++cellIndex_;
        break;
    case SpecialKeyword::RowEnd:
        // The merge mark has to precede the row's line break to stand inside the row it describes.
        // Resetting the index makes the next text match the first cell definition again.
        markMergedCells();
        writeChar('\n');
        endParagraph(false);
        cellIndex_ = 0;
        break;
    }
}

// The current destination has the first claim on a word. Inside a list level, for example, a font
// word sets the level's font and leaves the text's font alone. A word the destination does not
// claim falls through to the general formatting below.
void RtfReader::applyFormat(FormatWord which, int parameter) {
    using enum FormatWord;
    // The tables read some words as their own.
    switch (state_.destination) {
    case Destination::FontTable:
        if (which == Font)
            return fonts_.define(parameter);
        if (which == FontCharacterSet)
            return fonts_.setCharacterSet(parameter);
        if (which == FontCodePage)
            return fonts_.setCodePage(parameter);
        break;
    case Destination::ColourTable:
        if (which == Red)
            return colours_.setRed(parameter);
        if (which == Green)
            return colours_.setGreen(parameter);
        if (which == Blue)
            return colours_.setBlue(parameter);
        break;
    case Destination::ListTable:
        if (which == List)
            return lists_.beginList();
        if (which == ListId)
            return lists_.setListId(parameter);
        break;
    case Destination::ListOverrideTable:
        if (which == Override)
            return lists_.beginOverride();
        if (which == ListId)
            return lists_.setOverrideListId(parameter);
        if (which == ListOverride)
            return lists_.setOverrideNumber(parameter);
        break;
    case Destination::OverrideLevel:
        if (which == LevelStartAt)
            return lists_.setOverrideStartAt(parameter);
        break;
    case Destination::ListLevel:
        // Without a current level there is nothing to fill in, and the word is treated as ordinary
        // formatting.
        if (ListLevel* level = lists_.level()) {
            switch (which) {
            case LevelFormat:
                level->format = parameter;
                return;
            case LevelStartAt:
                level->startAt = parameter;
                return;
            case LevelFollow:
                level->follow = parameter;
                return;
            case LevelNoRestart:
                level->noRestart = parameter != 0;
                return;
            case Font:
                level->font = parameter;
                return;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }

    ParaFormat& paragraph = state_.paragraph;
    switch (which) {
    case AnsiCodePage:
        // A code page of zero or less is ignored, and the one already set stays in force.
        if (parameter > 0)
            documentCodePage_ = unsigned(parameter);
        break;
    case MacCharacterSet:
        documentCodePage_ = kMacRoman;
        break;
    case PcCharacterSet:
        documentCodePage_ = kPc437;
        break;
    case Pc850CharacterSet:
        documentCodePage_ = kPc850;
        break;
    case DefaultFont:
        defaultFont_ = parameter;
        break;
    case ParagraphDefaults:
        // Drops all paragraph settings at once, list membership and the in-table flag included.
        // Character formatting is kept apart and does not change.
        paragraph = {};
        break;
    case RightToLeftParagraph:
    case LeftToRightParagraph:
        paragraph.rightToLeft = which == RightToLeftParagraph;
        break;
    case InTable:
        paragraph.inTable = true;
        break;
    case ListOverride:
        paragraph.list = parameter;
        break;
    case ParagraphLevel:
        paragraph.level = parameter;
        break;
    case ParagraphShading:
        paragraph.shading = parameter;
        break;
    case RowDefaults:
    case MergeFirst:
    case Merged:
    case MergeFirstVertical:
    case MergedVertical:
    case CellShading:
    case CellBoundary:
        applyTableWord(which, parameter);
        break;
    default:
        applyCharacterFormat(which, parameter);
        break;
    }
}

void RtfReader::applyCharacterFormat(FormatWord which, int parameter) {
    using enum FormatWord;
    CharFormat& format = state_.character;
    switch (which) {
    case Plain:
        format = {};
        break;
    case Font:
        format.font = parameter;
        break;
    case FontSize:
        format.halfPoints = parameter;
        break;
    case Scale:
        format.scale = parameter;
        break;
    case Expand:
        // Widened before multiplying, because a parameter near the 32-bit limit times five would
        // overflow an int. A parameter of -4, four quarter points closer, gives -20 twips.
        format.spacingTwips = int(std::clamp(static_cast<long long>(parameter) * kTwipsPerQuarterPoint,
                                             -kParameterLimit, kParameterLimit));
        break;
    case ExpandTwips:
        format.spacingTwips = parameter;
        break;
    case Colour:
        format.colour = parameter;
        break;
    case Highlight:
        format.highlight = parameter;
        break;
    case CharShading:
        format.shading = parameter;
        break;
    case Hidden:
        format.hidden = parameter != 0;
        break;
    case Strike:
        format.strike = parameter != 0;
        break;
    case DoubleStrike:
        format.doubleStrike = parameter != 0;
        break;
    case Deleted:
        format.deleted = parameter != 0;
        break;
    case Super:
    case Sub:
    case NoSuperSub:
        // Both flags are set from the one word, so they are never on together, and NoSuperSub
        // clears both. The offsets from Up and Down are separate and remain.
        format.super = which == Super;
        format.sub = which == Sub;
        break;
    case Up:
        format.up = parameter;
        break;
    case Down:
        format.down = parameter;
        break;
    case Caps:
        format.caps = parameter != 0;
        break;
    case SmallCaps:
        format.smallCaps = parameter != 0;
        break;
    case RightToLeftRun:
    case LeftToRightRun:
        format.rightToLeft = which == RightToLeftRun;
        break;
    default:
        // A table's word outside its table.
        break;
    }
}

// Merge and shading words describe the cell whose boundary comes next, so they gather in
// `nextCell_` until CellBoundary stores it. MergeFirst, CellBoundary, Merged, CellBoundary thus
// gives two cells, the second merged into the first. The definitions are not part of the group
// state: they outlast a closing brace and serve later rows until RowDefaults clears them.
void RtfReader::applyTableWord(FormatWord which, int parameter) {
    using enum FormatWord;
    switch (which) {
    case RowDefaults:
        rowCells_.clear();
        nextCell_ = {};
        break;
    case MergeFirst:
        nextCell_.mergeFirst = true;
        break;
    case Merged:
        nextCell_.merged = true;
        break;
    case MergeFirstVertical:
        nextCell_.mergeFirstVertical = true;
        break;
    case MergedVertical:
        nextCell_.mergedVertical = true;
        break;
    case CellShading:
        nextCell_.shading = parameter;
        break;
    case CellBoundary:
        // Cells past the limit are not stored, but `nextCell_` is still cleared so that their
        // settings cannot leak into another cell.
        if (rowCells_.size() < kMaxRowCells)
            rowCells_.push_back(nextCell_);
        nextCell_ = {};
        break;
    default:
        break;
    }
}

// Chooses where the rest of the group's text goes. `next` starts as Skip and changes when the
// group stands where it has a meaning, so level text outside a list level, for example, is
// skipped.
void RtfReader::beginReading(ReadingGroup group, std::string_view word) {
    using enum ReadingGroup;
    const Destination current = state_.destination;
    // Silent counts as well, because a shape writes nothing itself but may hold a text box whose
    // content is shown.
    const bool reading = current == Destination::Normal || current == Destination::Silent;
    Destination next = Destination::Skip;
    switch (group) {
    case FontTable:
        next = reading ? Destination::FontTable : next;
        break;
    case ColourTable:
        next = reading ? Destination::ColourTable : next;
        break;
    case ListTable:
        next = reading ? Destination::ListTable : next;
        break;
    case ListOverrideTable:
        next = reading ? Destination::ListOverrideTable : next;
        break;
    case ListLevel:
        if (current == Destination::ListTable || current == Destination::OverrideLevel) {
            lists_.beginLevel(current == Destination::OverrideLevel);
            next = Destination::ListLevel;
        }
        break;
    case LevelText:
    case LevelNumbers:
        // Clearing first means that a repeated group replaces the level's text or places instead
        // of adding to them.
        if (auto* level = current == Destination::ListLevel ? lists_.level() : nullptr) {
            (group == LevelText ? level->text : level->numberPlaces).clear();
            next = group == LevelText ? Destination::LevelText : Destination::LevelNumbers;
        }
        break;
    case OverrideLevel:
        if (current == Destination::ListOverrideTable) {
            lists_.beginOverrideLevel();
            next = Destination::OverrideLevel;
        }
        break;
    case ListText:
        next = current == Destination::Normal ? Destination::StoredNumber : next;
        break;
    case Part:
        if (reading) {
            // Both text box words share one part name; other parts are named after their control
            // word.
            const bool shape = word == "shptxt" || word == "dptxbxtext";
            marked_.beginPart(shape ? kShapePart : ascii(word));
            // popGroup ends the part when the group at this depth closes. The destination becomes
            // Normal even inside a silent shape, which is what lets the text through.
            parts_.push_back(saved_.size());
            next = Destination::Normal;
        }
        break;
    case ShapeInstance:
        next = reading ? Destination::Silent : next;
        break;
    case ShapeName:
        if (current == Destination::Silent) {
            // A property's name and value are sibling groups, so the name is kept in the reader
            // and not in the group state, which is restored between the two. Without clearing, it
            // would run on from the previous property's name.
            shapeName_.clear();
            next = Destination::ShapeName;
        }
        break;
    case ShapeValue:
        // The name read just before decides what the value means. Values of other properties keep
        // `next` at Skip.
        if (current == Destination::Silent && state_.inBackground && shapeName_ == kBackgroundFill) {
            backgroundValue_ = 0;
            next = Destination::BackgroundColour;
        } else if (current == Destination::Silent && shapeName_ == kShapeText) {
            // Word art: text the shape draws.
            marked_.beginPart(kShapePart);
            parts_.push_back(saved_.size());
            next = Destination::Normal;
        }
        break;
    case ShapeResult:
        // The picture a writer stores for readers without shapes; a reader with them shows the shape.
        break;
    case Background:
        if (reading) {
            // The flag is part of the group state, so nested shape groups inherit it and it ends
            // with the background group.
            state_.inBackground = true;
            next = Destination::Silent;
        }
        break;
    }
    state_.destination = next;
}

// Builds the byte from its high digit and then its low one: "e9" gives 14 * 16 + 9 = 233. The
// normal state returns after the second digit, and the byte joins the run or counts as fallback in
// writeByte.
ReadError RtfReader::hexDigit(BYTE c) {
    const int value = hexDigitValue(c);
    if (value < 0)
        return ReadError::InvalidHex;
    hexValue_ = hexValue_ * 16 + value;
    if (++hexDigits_ == 2) {
        inputState_ = InputState::Normal;
        writeByte(static_cast<BYTE>(hexValue_));
    }
    return ReadError::None;
}

bool RtfReader::unicodeWord(std::string_view word, int parameter, bool hasParameter) {
    if (!hasParameter || (word != "u" && word != "uc"))
        return false;
    if (word == "uc") {
        // The length is part of the group state, so a closing brace brings back the outer value.
        // Negative lengths are ignored.
        if (state_.destination != Destination::Skip && parameter >= 0)
            state_.fallbackLength = parameter;
        return true;
    }
    // A character outside the code page, held only as \uN (signed 16-bit), and its fallback after it: the
    // character itself is what the document says, so two documents differing only there differ in text.
    writeChar(static_cast<char16_t>(static_cast<uint16_t>(parameter)));
    fallbackLeft_ = state_.fallbackLength;
    return true;
}

// Plain bytes and decoded escapes count alike towards the fallback, one for each byte. The others
// are collected, because a double-byte character can be decoded only when both its bytes are
// there.
void RtfReader::writeByte(BYTE c) {
    if (fallbackLeft_ > 0) {
        --fallbackLeft_;
        return;
    }
    pendingBytes_ += static_cast<char>(c);
}

// Decodes the waiting run with the current font's code page, so it has to be called before the
// font or group changes. In code page 932 the bytes 82 A0 form one character, which converting
// them one at a time would lose.
void RtfReader::flushBytes() {
    if (pendingBytes_.empty())
        return;
    const std::u16string chars =
        codePageToWide(pendingBytes_, fonts_.codePageOf(currentFont(), documentCodePage_));
    pendingBytes_.clear();
    for (const char16_t c : chars)
        writeChar(c);
}

// The one place where a character's destination is decided. Body text takes the current look,
// tables and instructions take the bare character, and destinations without a case of their own
// drop it.
void RtfReader::writeChar(char16_t c) {
    switch (state_.destination) {
    case Destination::Normal:
        marked_.character(c, look());
        break;
    case Destination::StoredNumber:
        marked_.storedNumberCharacter(c, look());
        break;
    case Destination::Instruction:
        if (state_.instructionOf < fields_.size())
            fields_[state_.instructionOf].instruction += c;
        break;
    case Destination::FontTable:
        fonts_.nameCharacter(c);
        break;
    case Destination::ColourTable:
        colours_.character(c);
        break;
    case Destination::LevelText:
    case Destination::LevelNumbers:
        if (ListLevel* level = lists_.level())
            (state_.destination == Destination::LevelText ? level->text : level->numberPlaces) += c;
        break;
    case Destination::ShapeName:
        shapeName_ += c;
        break;
    case Destination::BackgroundColour:
        if (c >= u'0' && c <= u'9') {
            // The value is decimal and the background is set again after each digit, so the last
            // one leaves the full value: "255" passes through 2 and 25 and ends as 0x0000FF, which
            // shapeColour turns into red. The cap prevents overflow on long numbers and still lies
            // above 0xFFFFFF, so those come out white.
            backgroundValue_ = std::min<Rgb>(backgroundValue_ * 10 + Rgb(c - u'0'), 0x10000000);
            marked_.setPageBackground(shapeColour(backgroundValue_));
        }
        break;
    default:
        break;
    }
}

void RtfReader::parseChar(BYTE c) {
    if (inputState_ == InputState::Binary && --binaryLeft_ == 0)
        inputState_ = InputState::Normal;
    writeByte(c);
}

int RtfReader::currentFont() const {
    // A negative font number means the run has chosen none, so the document's default applies.
    return state_.character.font >= 0 ? state_.character.font : defaultFont_;
}

// Works out the formatting once and keeps it until `look_` is reset. Whatever changes character
// formatting, table shading or the cell index has to reset it, or later text would keep the old
// look.
const Look& RtfReader::look() {
    if (look_)
        return *look_;
    const CharFormat& format = state_.character;
    Look& look = look_.emplace();
    // Held in 64 bits because the products below could overflow an int. A 10-point run (20 half
    // points) at 10 percent scale is one point wide, 200 <= 200, and counts as hidden. A 12-point
    // run is 240 twips high, so a spacing of -120 twips hides it and -119 does not.
    const long long height = format.halfPoints;
    const bool tiny = height <= kInvisibleHalfPoints || height * format.scale <= kInvisibleHalfPoints * 100;
    // Characters squeezed by half their size or more are drawn over each other.
    const bool squeezed = format.spacingTwips < 0 &&
                          -static_cast<long long>(format.spacingTwips) * 2 >= height * kTwipsPerHalfPoint;
    const std::pair<bool, ReadingFlag> flags[] = {
        {format.hidden || tiny || squeezed, kHidden},
        {format.strike || format.doubleStrike || format.deleted, kStruck},
        {format.super || format.up > 0, kRaised},
        {format.sub || format.down > 0, kLowered},
        {format.caps, kCaps},
        {format.smallCaps, kSmallCaps},
        {format.rightToLeft, kRightToLeftRun},
    };
    for (const auto& [set, flag] : flags) {
        if (set)
            look.flags |= flag;
    }
    if (const std::u16string* name = fonts_.symbolFontName(currentFont()))
        look.font = marked_.symbolFont(*name);
    look.colour = colours_.colour(format.colour);
    // Highlighting wins over character shading, and an index of zero in either means that it is
    // not used.
    if (format.highlight > 0)
        look.background = colours_.colour(format.highlight);
    else if (format.shading > 0)
        look.background = colours_.colour(format.shading);
    // A row may have more cells than definitions, hence the bounds test before its shading is
    // read.
    if (state_.paragraph.inTable && cellIndex_ < rowCells_.size() && rowCells_[cellIndex_].shading > 0)
        look.cellBackground = colours_.colour(rowCells_[cellIndex_].shading);
    return look;
}

ParagraphEnd RtfReader::paragraphEnd() const {
    const ParaFormat& paragraph = state_.paragraph;
    return {paragraph.rightToLeft, paragraph.shading > 0 ? colours_.colour(paragraph.shading) : kNoColour};
}

// Gives no number for a paragraph without a list or with a list that `lists_` has no number for.
// endParagraph is its one caller and asks once for each paragraph it ends, so numbers are taken in
// text order.
std::optional<ShownNumber> RtfReader::shownNumber() {
    const ParaFormat& paragraph = state_.paragraph;
    if (paragraph.list <= 0)
        return std::nullopt;
    std::optional<ListNumber> number = lists_.next(paragraph.list, paragraph.level);
    if (!number)
        return std::nullopt;
    ShownNumber shown;
    shown.text = std::move(number->text);
    shown.otherFormats = std::move(number->otherFormats);
    if (const std::u16string* name = fonts_.symbolFontName(number->font))
        shown.look.font = marked_.symbolFont(*name);
    return shown;
}

// Formatting and number are read when the paragraph ends, so a word late in the paragraph still
// applies to all of it. `onlyWithContent` is for the end of a part or document, where no empty
// paragraph should be added. Outside body text nothing happens and no list number is used up.
void RtfReader::endParagraph(bool onlyWithContent) {
    if (state_.destination != Destination::Normal || (onlyWithContent && marked_.paragraphEmpty()))
        return;
    marked_.endParagraph(paragraphEnd(), shownNumber());
}

// Within a field's instruction the mark's name becomes part of the instruction text, so a nested
// field still shows in the outer one. In other destinations it is dropped.
void RtfReader::writeMark(std::u16string_view name) {
    if (state_.destination == Destination::Normal) {
        marked_.mark(name);
    } else if (state_.destination == Destination::Instruction) {
        for (const char16_t c : name)
            writeChar(c);
    }
}

// Decides how the field is shown and records it in `shownAs`, which keeps popGroup from showing it
// again. The instruction must be complete by now. A link gets no mark here, since popGroup adds
// its target after the shown text.
FieldShown RtfReader::showField(OpenField& field) {
    const FieldShown shown = FieldShownBy(field.instruction, field.locked);
    field.shownAs = shown;
    switch (shown) {
    case FieldShown::Link:
        break;
    case FieldShown::Stored:
    case FieldShown::Computed:
        writeMark(std::u16string(kFieldMark) + std::u16string(TrimmedInstruction(field.instruction)));
        break;
    case FieldShown::Symbol:
        // Dereferenced without a test, so this relies on SymbolOf yielding a value whenever
        // FieldShownBy answers Symbol.
        writeSymbol(*SymbolOf(field.instruction));
        break;
    }
    return shown;
}

void RtfReader::writeSymbol(const SymbolCharacter& symbol) {
    std::u16string chars;
    switch (symbol.kind) {
    case SymbolCharacter::Kind::Unicode:
        appendUtf16(chars, symbol.code);
        break;
    case SymbolCharacter::Kind::ShiftJis: {
        std::string bytes;
        // A code above 0xFF is a double-byte character with its lead byte first: 0x82A0 becomes
        // the bytes 82 and A0. Smaller codes are a single byte.
        if (symbol.code > 0xFF)
            bytes += char(symbol.code >> 8);
        bytes += char(symbol.code & 0xFF);
        chars = codePageToWide(bytes, kShiftJis);
        break;
    }
    case SymbolCharacter::Kind::Byte: {
        // A symbol with a font of its own is not decoded with the code page of the surrounding
        // text's font; the document's is used instead.
        const unsigned codePage =
            symbol.font ? documentCodePage_ : fonts_.codePageOf(currentFont(), documentCodePage_);
        chars = codePageToWide(std::string(1, char(symbol.code)), codePage);
        break;
    }
    }
    if (state_.destination != Destination::Normal) {
        for (const char16_t c : chars)
            writeChar(c);
        return;
    }
    // A copy, so that the symbol's font and hidden flag do not stay in the cached look and reach
    // the text after it.
    Look shown = look();
    if (symbol.font)
        shown.font = marked_.symbolFont(*symbol.font);
    // The size is in points and the limit in half points, so a symbol of one point (2 <= 2) is
    // hidden.
    if (symbol.points && *symbol.points * 2 <= kInvisibleHalfPoints)
        shown.flags |= kHidden;
    for (const char16_t c : chars)
        marked_.character(c, shown);
}

// Where the rows' merged cells change, the row is marked before its end: "cells" and each cell's merges
// ("first", "merged", "vfirst", "vmerged" joined by '+', "-" for none); "cells" alone where rows stop
// merging. Rows without merged cells have no mark.
void RtfReader::markMergedCells() {
    if (state_.destination != Destination::Normal)
        return;
    const auto merges = [](const CellDefinition& cell) {
        return cell.mergeFirst || cell.merged || cell.mergeFirstVertical || cell.mergedVertical;
    };
    // A row whose three cells are first, merged and plain gives "cells first merged -". The cells
    // keep their order, so a word's place tells which cell it describes.
    std::u16string name = u"cells";
    if (std::ranges::any_of(rowCells_, merges)) {
        for (const CellDefinition& cell : rowCells_) {
            std::u16string words;
            const std::pair<bool, std::u16string_view> flags[] = {{cell.mergeFirst, u"first"},
                                                                  {cell.merged, u"merged"},
                                                                  {cell.mergeFirstVertical, u"vfirst"},
                                                                  {cell.mergedVertical, u"vmerged"}};
            for (const auto& [set, word] : flags) {
                if (set)
                    words += (words.empty() ? u"" : u"+") + std::u16string(word);
            }
            name += u" " + (words.empty() ? u"-" : words);
        }
    }
    // Compared with the last mark written, so a run of rows with the same merges is marked once,
    // at its first row.
    if (name == markedCells_)
        return;
    markedCells_ = name;
    marked_.mark(name);
}

} // namespace corvane::rtf
