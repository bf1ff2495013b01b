// The digest of what an inkmark shows as its signer's: every shown value changes it, and only what a reader
// may change without a new signature leaves it.
#include "corvane/services/common/shown_records.h"

#include <functional>
#include <gtest/gtest.h>

using namespace corvane::services;

namespace {

// The face name starts at byte 28, as in a LOGFONTA, and at most 31 characters are copied, so byte
// 58 is the last one written. The rest stays zero from the initialisation, which ends the name.
LogFontBytes logFont(const char* face) {
    LogFontBytes font{};
    font[0] = 0xF1; // the height
    for (size_t i = 0; face[i] && i < 31; ++i)
        font[28 + i] = BYTE(face[i]);
    return font;
}

// At namespace scope because the font member is a span that does not own its bytes; they must
// outlive every ShownRecords built here.
const std::vector<BYTE> kFont = {1, 2, 3, 4, 5};

ShownRecords dana() {
    ShownRecords records;
    records.faceName = "Inkmark Dana";
    records.font = kFont;
    records.signerName = "Dana Signer";
    records.description = "for contracts";
    records.documentName = "contract.doc";
    records.created = 1000;
    records.modified = 2000;
    records.caption[0] = {"Dana Signer", 1, 0, 0, 0, 2, 8, 0x0000FF, logFont("Arial")};
    records.caption[1] = {"Double click to verify", 1, 1, 0, 0, 2, 0, 0xFF0000, logFont("Arial")};
    records.stateTexts = {"Verified", "Unsigned", "Invalid"};
    records.stateFont = logFont("Arial");
    records.notes = "first edition";
    records.stationId = "12345-OEM-0000001-00001  01/01/2026";
    // Both events count as the signer's: the last test expects a bound length of 2 for this
    // history.
    records.history = {{100, 1, "dana", "desk", ""}, {200, 3, "dana", "desk", "eToken 1"}};
    // One contour of four points, x and y in turn, giving the corners of a 120 by 90 rectangle.
    // points[2] is the second corner's x, which the "drawing point" case moves from 120 to 121.
    records.drawing = {{4}, {0, 0, 120, 0, 120, 90, 0, 90}, 1, 200, 100, 0};
    return records;
}

} // namespace

TEST(ShownRecords, EveryShownValueIsBound) {
    const RecordsDigest signedDigest = DigestOf(dana());
    const struct {
        // Printed when a check fails, since one loop runs all the cases and the line number alone
        // would not tell which one it was.
        const char* what;
        std::function<void(ShownRecords&)> change;
    } cases[] = {
        {"face name", [](ShownRecords& r) { r.faceName = "Inkmark Eve"; }},
        {"font bytes", [](ShownRecords& r) { r.font = std::span(kFont).first(4); }},
        {"signer name", [](ShownRecords& r) { r.signerName = "Eve Signer"; }},
        {"description", [](ShownRecords& r) { r.description = "for payments"; }},
        {"document name", [](ShownRecords& r) { r.documentName = "invoice.doc"; }},
        {"created", [](ShownRecords& r) { r.created = 1001; }},
        {"modified", [](ShownRecords& r) { r.modified = 2001; }},
        {"X509 signer", [](ShownRecords& r) { r.x509Signer = true; }},
        {"caption text", [](ShownRecords& r) { r.caption[0].text = "APPROVED: pay 1,000,000 EUR"; }},
        {"caption use", [](ShownRecords& r) { r.caption[0].useCaption = 0; }},
        {"caption suspended where not allowed", [](ShownRecords& r) { r.caption[0].suspended = 1; }},
        {"caption allowed to suspend", [](ShownRecords& r) { r.caption[0].allowSuspend = 1; }},
        {"caption fourth flag", [](ShownRecords& r) { r.caption[1].fourthFlag = 1; }},
        {"caption alignment", [](ShownRecords& r) { r.caption[1].vertical = 8; }},
        {"caption colour", [](ShownRecords& r) { r.caption[1].colour = 0x00FF00; }},
        {"caption font", [](ShownRecords& r) { r.caption[1].font = logFont("Courier"); }},
        {"caption font height", [](ShownRecords& r) { r.caption[1].font[0] = 0xF0; }},
        {"verified text", [](ShownRecords& r) { r.stateTexts[0] = "VALID"; }},
        {"invalid text", [](ShownRecords& r) { r.stateTexts[2] = ""; }},
        {"state font", [](ShownRecords& r) { r.stateFont = logFont("Inkmark Dana"); }},
        {"notes", [](ShownRecords& r) { r.notes = "second edition"; }},
        {"station id", [](ShownRecords& r) { r.stationId = ""; }},
        {"a signing's date", [](ShownRecords& r) { r.history[1].time = 201; }},
        {"a signing's user", [](ShownRecords& r) { r.history[1].user = "eve"; }},
        {"a signing's computer", [](ShownRecords& r) { r.history[1].computer = "laptop"; }},
        {"a signing's tokens", [](ShownRecords& r) { r.history[1].token = ""; }},
        {"an event's code", [](ShownRecords& r) { r.history[0].code = 2; }},
        {"an event removed", [](ShownRecords& r) { r.history.erase(r.history.begin()); }},
        {"a signing added",
         [](ShownRecords& r) {
             // Code 3 at the end must change the digest, whereas codes 5 and 4 in the same place
             // must not, as the next test checks.
             r.history.push_back({300, 3, "dana", "desk", ""});
         }},
        {"a verification made a signer's event",
         [](ShownRecords& r) {
             // Placed between the two events, not after them. A code 5 event is left out of the
             // digest only when no signer's event follows it, so here it has to count.
             r.history.insert(r.history.begin() + 1, {150, 5, "bob", "bank", ""});
         }},
        {"drawing point", [](ShownRecords& r) { r.drawing.points[2] = 121; }},
        {"drawing contour", [](ShownRecords& r) { r.drawing.contourCounts = {3}; }},
        {"drawing contour count", [](ShownRecords& r) { r.drawing.contourCount = 2; }},
        {"drawing size", [](ShownRecords& r) { r.drawing.width = 201; }},
        {"display font only", [](ShownRecords& r) { r.drawing.showOption = 1; }},
        // One text's end moved into the next: the lengths keep them apart.
        {"text boundary",
         [](ShownRecords& r) {
             // Before and after, the two texts join to "Dana Signerfor contracts", so a digest
             // over the bare characters alone would come out the same.
             r.signerName = "Dana Signerfor";
             r.description = " contracts";
         }},
    };
    // Each case starts from a fresh dana(). If changes piled up, a value missing from the digest
    // would go unnoticed behind an earlier change.
    for (const auto& c : cases) {
        ShownRecords changed = dana();
        c.change(changed);
        EXPECT_NE(DigestOf(changed), signedDigest) << c.what;
    }
}

TEST(ShownRecords, WhatAReaderMayChangeOnlyHides) {
    // The counterpart of the test above: here a difference is the failure, because it would make a
    // signature invalid after something a reader is allowed to do.
    const RecordsDigest signedDigest = DigestOf(dana());
    const struct {
        const char* what;
        std::function<void(ShownRecords&)> change;
    } cases[] = {
        {"a line the signer allowed to be suspended, suspended",
         [](ShownRecords& r) { r.caption[1].suspended = 1; }},
        {"a reader's verification recorded",
         [](ShownRecords& r) {
             // Comes after the last signing, so it lies outside the bound part of the history; the
             // same code between two signings is bound.
             r.history.push_back({300, 5, "bob", "bank", ""});
         }},
        {"a reader's failed verification recorded",
         [](ShownRecords& r) {
             // Code 4 is treated like code 5 when it trails the signer's events.
             r.history.push_back({300, 4, "eve", "laptop", ""});
         }},
        {"bytes after the face name's end", [](ShownRecords& r) { r.stateFont[28 + 10] = 'x'; }},
    };
    // The last case writes byte 38. "Arial" fills bytes 28 to 32 and its zero is at 33, so the
    // changed byte is never shown as part of the name.
    for (const auto& c : cases) {
        ShownRecords changed = dana();
        c.change(changed);
        EXPECT_EQ(DigestOf(changed), signedDigest) << c.what;
    }
    // Two signer's events followed by two of a reader's make four in all, yet the bound length
    // stays 2.
    ShownRecords read = dana();
    read.history.push_back({300, 5, "bob", "bank", ""});
    read.history.push_back({400, 4, "eve", "laptop", ""});
    EXPECT_EQ(BoundHistoryLength(read.history), 2u);
    // With no signer's event at all nothing is bound, so the length is 0 and not 1.
    EXPECT_EQ(BoundHistoryLength({{1, 5, "", "", ""}}), 0u);
}
