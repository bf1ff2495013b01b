// The script of a fake reader driver library: every call the library received, with its number arguments and
// the bytes it was handed, and the answers it gives, queued per function (a function with nothing queued
// gives its default). A test reaches the script of a loaded fake driver through the library's export
// "FakeDriverScript", with a handle of its own.
#pragma once

#include "corvane/vcard/card_model.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::vcard {

struct DriverCall {
    std::string function;
    std::vector<long long> arguments;
    Bytes bytes;

    // "CT_data(0, 1, 2, 5, 64) 20 10 00 00 00"
    std::string Text() const {
        std::string text = function + "(";
        for (size_t i = 0; i < arguments.size(); ++i)
            text += (i ? ", " : "") + std::to_string(arguments[i]);
        text += ")";
        if (!bytes.empty())
            text += " " + Hex(bytes);
        return text;
    }
};

struct DriverAnswer {
    long long result = 0;
    // What the driver writes: an answer, an ATR, a status record, a capability's value bytes.
    Bytes bytes;
    // The length the driver reports; unset: the number of bytes it wrote. A lying driver reports more.
    std::optional<long long> length;
    // Out values in the function's order: a handle, a protocol, a count, a timer's value.
    std::vector<long long> values;
};

class DriverScript {
public:
    void Answer(const std::string& function, DriverAnswer answer) {
        m_queued[function].push_back(std::move(answer));
    }
    void SetDefault(const std::string& function, DriverAnswer answer) {
        m_defaults[function] = std::move(answer);
    }

    // Records a call and hands out its answer.
    DriverAnswer Take(std::string function, std::vector<long long> arguments, Bytes bytes = {}) {
        m_calls.push_back({function, std::move(arguments), std::move(bytes)});
        auto queued = m_queued.find(function);
        if (queued != m_queued.end() && !queued->second.empty()) {
            DriverAnswer answer = std::move(queued->second.front());
            queued->second.pop_front();
            return answer;
        }
        const auto fallback = m_defaults.find(function);
        return fallback != m_defaults.end() ? fallback->second : DriverAnswer{};
    }

    const std::vector<DriverCall>& Calls() const { return m_calls; }
    // One call a line.
    std::string CallText() const {
        std::string text;
        for (const DriverCall& call : m_calls)
            text += call.Text() + "\n";
        return text;
    }
    // Forgets the calls and the queued answers; the defaults stay.
    void Clear() {
        m_calls.clear();
        m_queued.clear();
    }

private:
    std::vector<DriverCall> m_calls;
    std::map<std::string, std::deque<DriverAnswer>> m_queued;
    std::map<std::string, DriverAnswer> m_defaults;
};

using FakeDriverScriptExport = DriverScript* (*)();

} // namespace corvane::vcard
