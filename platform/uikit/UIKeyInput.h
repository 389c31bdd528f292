#pragma once

// A responder that takes typed text (text fields, text views). While one is first responder the
// window shows the keyboard, and a driver types into it through these operations, which go through
// the same delegate checks as a person's typing.

#include <string>

namespace platform {

class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // Typed or pasted text at the end of the current text ("\n" is the return key).
    virtual void insertText(const std::string& text) = 0;
    // Removes the last character (a whole character, also outside the basic plane).
    virtual void deleteBackward() = 0;
};

} // namespace platform
