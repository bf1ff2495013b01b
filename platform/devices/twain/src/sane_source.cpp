/*
 * Opens a device, sets its mode, depth and resolution once, then reads one frame per call. Options
 * are found by name and set only to values their constraints list or span; a setting that cannot
 * be made is skipped without failing the open. What the device really delivers is judged later,
 * when ScanFrame passes the backend's parameters to ScannedFrame, which refuses layouts it cannot
 * pack.
 */
#include "sane_source.h"

#include "corvane/devices/scanned_frame.h"

#include <array>
#include <cstring>
#include <sane/saneopts.h>

namespace corvane::twain {

namespace {

constexpr int kSignatureDotsPerInch = 300;

bool OffersString(const SANE_Option_Descriptor& option, const char* value) {
    // An option without a string list offers nothing here, so the caller leaves it as the backend
    // has it. The list ends with a null pointer.
    if (option.constraint_type != SANE_CONSTRAINT_STRING_LIST || !option.constraint.string_list)
        return false;
    for (const SANE_String_Const* entry = option.constraint.string_list; *entry; ++entry)
        if (std::strcmp(*entry, value) == 0)
            return true;
    return false;
}

// Whether a word option accepts `value` (given in the option's own type).
bool OffersWord(const SANE_Option_Descriptor& option, SANE_Word value) {
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range)
        return value >= option.constraint.range->min && value <= option.constraint.range->max;
    if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list) {
        const SANE_Word* list = option.constraint.word_list;
        // Entry 0 of a SANE word list is the count: {3, 75, 150, 300} holds its values at indices
        // 1 to 3.
        for (SANE_Word i = 1; i <= list[0]; ++i)
            if (list[i] == value)
                return true;
    }
    return false;
}

// A fixed-point option keeps 16 fraction bits, so 300 becomes 300 * 65536 = 19660800; comparing or
// setting the plain 300 there would mean a tiny fraction of one dpi.
SANE_Word InOptionType(const SANE_Option_Descriptor& option, int value) {
    return option.type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(value);
}

} // namespace

std::unique_ptr<SaneSource> SaneSource::Open(const SaneLibrary& sane, const std::string& device) {
    SANE_Handle handle = nullptr;
    if (sane.open(device.c_str(), &handle) != SANE_STATUS_GOOD || !handle)
        return nullptr;
    std::unique_ptr<SaneSource> source(new SaneSource(sane, handle));
    // The mode goes first because setting it may change the other options, the resolution among
    // them.
    source->ChooseBlackAndWhite();
    source->ChooseResolution();
    return source;
}

// The library is held by reference and must outlive the source, or this call goes through a dead
// table.
SaneSource::~SaneSource() {
    m_sane.close(m_handle);
}

int SaneSource::FindOption(const char* name, const SANE_Option_Descriptor** descriptor) const {
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the named ones run from 1 to count
    // - 1.
    if (m_sane.controlOption(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int index = 1; index < count; ++index) {
        const SANE_Option_Descriptor* option = m_sane.getOptionDescriptor(m_handle, index);
        if (option && option->name && std::strcmp(option->name, name) == 0 &&
            SANE_OPTION_IS_ACTIVE(option->cap) && SANE_OPTION_IS_SETTABLE(option->cap)) {
            *descriptor = option;
            return index;
        }
    }
    return -1;
}

bool SaneSource::SetOption(int index, void* value) {
    return m_sane.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, value, nullptr) == SANE_STATUS_GOOD;
}

void SaneSource::ChooseBlackAndWhite() {
    const SANE_Option_Descriptor* mode = nullptr;
    const int modeIndex = FindOption(SANE_NAME_SCAN_MODE, &mode);
    if (modeIndex < 0 || mode->type != SANE_TYPE_STRING)
        return;
    for (const char* wanted : {SANE_VALUE_SCAN_MODE_LINEART, SANE_VALUE_SCAN_MODE_GRAY}) {
        // The backend takes a string in a buffer of the option's own size, so the text and its NUL
        // must fit: "Lineart" needs 8 bytes. The buffer below is zero-filled, which supplies the
        // NUL.
        if (!OffersString(*mode, wanted) || mode->size < SANE_Int(std::strlen(wanted) + 1))
            continue;
        std::vector<char> value(size_t(mode->size), '\0');
        std::memcpy(value.data(), wanted, std::strlen(wanted));
        SetOption(modeIndex, value.data());
        break;
    }
    // Setting the mode may have changed the other options: look the depth up afresh.
    const SANE_Option_Descriptor* depth = nullptr;
    const int depthIndex = FindOption(SANE_NAME_BIT_DEPTH, &depth);
    if (depthIndex < 0 || depth->type != SANE_TYPE_INT)
        return;
    // A depth of 1 that is offered but refused on setting still falls through to 8. If neither
    // takes, the backend's depth stays and ScannedFrame::Begin decides whether it is usable.
    for (SANE_Word wanted : {1, 8})
        if (OffersWord(*depth, wanted) && SetOption(depthIndex, &wanted))
            break;
}

void SaneSource::ChooseResolution() {
    const SANE_Option_Descriptor* resolution = nullptr;
    const int index = FindOption(SANE_NAME_SCAN_RESOLUTION, &resolution);
    if (index < 0 || (resolution->type != SANE_TYPE_INT && resolution->type != SANE_TYPE_FIXED))
        return;
    SANE_Word value = InOptionType(*resolution, kSignatureDotsPerInch);
    if (OffersWord(*resolution, value))
        SetOption(index, &value);
}

int SaneSource::ReadResolution() const {
    const SANE_Option_Descriptor* resolution = nullptr;
    const int index = FindOption(SANE_NAME_SCAN_RESOLUTION, &resolution);
    SANE_Word value = 0;
    // SANE writes as many bytes as the option's size, so anything but a single word is turned away
    // before it could overrun `value`. A result of 0 means the resolution is not known.
    if (index < 0 || resolution->size != SANE_Int(sizeof(SANE_Word)) ||
        m_sane.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
        return 0;
    return resolution->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(value)) : int(value);
}

std::optional<std::vector<BYTE>> SaneSource::ScanFrame() {
    const int dotsPerInch = ReadResolution();
    if (m_sane.start(m_handle) != SANE_STATUS_GOOD) {
        m_sane.cancel(m_handle);
        return std::nullopt;
    }
    SANE_Parameters parameters{};
    ScannedFrame frame;
    // A frame counts as gray only if it is also the last one, which rules out multi-pass scans.
    // When Begin refuses, the loop is skipped and the scan is still cancelled below.
    bool good =
        m_sane.getParameters(m_handle, &parameters) == SANE_STATUS_GOOD &&
        frame.Begin({parameters.format == SANE_FRAME_GRAY && parameters.last_frame, parameters.depth,
                     parameters.bytes_per_line, parameters.pixels_per_line, parameters.lines, dotsPerInch});
    std::array<SANE_Byte, 32768> buffer;
    SANE_Status status = SANE_STATUS_GOOD;
    while (good) {
        SANE_Int length = 0;
        status = m_sane.read(m_handle, buffer.data(), SANE_Int(buffer.size()), &length);
        if (status != SANE_STATUS_GOOD)
            break;
        // A backend that claims more than the buffer it was given is not believed.
        good = length >= 0 && size_t(length) <= buffer.size() &&
               frame.Add(std::span<const BYTE>(buffer.data(), size_t(length)));
    }
    // Every path past a successful start comes through here, so the device is released from this
    // scan before the next one.
    m_sane.cancel(m_handle);
    // The loop ends on any status other than good; only end-of-file means the frame was sent in
    // full, and Finish then checks its line count.
    if (!good || status != SANE_STATUS_EOF)
        return std::nullopt;
    return frame.Finish();
}

} // namespace corvane::twain
