// The alert box of the default error handling: a framed box in the middle of
// the screen with the message lines and a row of choices, answered through the
// keyboard. The screen, the cursor and the colours are as before when it returns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keyboard.h"
#include "platform/core/errors.h"

namespace quern {

// Attributes of the box: bright white on red, the highlighted choice bright
// white on blue.
inline constexpr uint8_t kAlertAttr = 0x4F;
inline constexpr uint8_t kAlertChoiceAttr = 0x1F;

// Shows `message` (lines separated by ';', long lines wrapped) with the choices
// and returns the index of the one picked. Left, Right, Tab, Home and End move
// the highlight, Enter picks it, the first letter of a choice picks it (or moves
// to the next choice with that letter when several share it). Esc shows the box
// again from the start; it picks nothing.
size_t alertBox(std::string_view message, const std::vector<std::string>& choices, Console& con, Keyboard& keys);

// The error's alert: "Завершить", with "Повторить" when the operation can be
// retried and "Пропустить" when it allows a default.
Choice alertError(const Error& e, Console& con, Keyboard& keys);

// Makes the error handling ask through the alert box on that console and keyboard.
void installAlertBox(ErrorHandling& errors, Console& con, Keyboard& keys);

}  // namespace quern
