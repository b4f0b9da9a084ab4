// The page's keyboard events named for the key event decoder
// (platform/pc/keyevents.h): the key's place from the event's `code`, the
// layout's character from its `key`. Pure, so that it is tested natively.
#pragma once

#include <string_view>

#include "platform/pc/keyevents.h"

namespace web {

struct PageKey {
    std::string_view code;  // KeyboardEvent.code: "KeyA", "F1", "Numpad8"
    std::string_view key;   // KeyboardEvent.key: "a", "A", "F1", "ArrowUp"
    bool shift = false, ctrl = false, alt = false, repeat = false;
};

pc::keyevents::KeyDown Named(const PageKey& event);

// The text the key types, for the decoder's Text: its `key` when that is
// one character, else empty.
std::string_view TextOf(const PageKey& event);

// One key down through the decoder, its text and the end of the batch (the
// page gives a key and its text in one event): the entries in `out`.
void Decode(pc::keyevents::Decoder& decoder, const PageKey& event, pc::keyevents::Decoder::Output& out);

}  // namespace web
