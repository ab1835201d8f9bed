/*
 * Both public calls echo the text to standard error and only then call the virtual present step,
 * so a derived box adds its dialog while the echo stays; the base shows nothing and answers No.
 */
#include "message_box.hpp"

#include <cstdio>

namespace kavrol::host {

namespace {

void toStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

void MessageBox::showError(const std::string& text) {
  toStandardError(text);
  presentError(text);
}

bool MessageBox::askYesNo(const std::string& text) {
  toStandardError(text);
  return presentQuestion(text);
}

void MessageBox::presentError(const std::string&) {}

bool MessageBox::presentQuestion(const std::string&) { return false; }

}  // namespace kavrol::host
