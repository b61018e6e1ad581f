/*
 * Joins the number and description into one line; an overflow starts "6 - ".
 */
#include "accounting/failure_box.h"

#include "platform/message_box.h"

namespace brackwell {

void showFailureBox(const Error& error, const std::string& title) {
    platform::showMessageBox(std::to_string(error.number()) + " - " + error.description(), title);
}

}  // namespace brackwell
