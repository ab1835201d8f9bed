// Modal message boxes (caption "Kavrol POS") behind a seam: the base class
// writes the text to standard error and, having no display, answers a question
// with No. The GTK box and the tests' answering box derive from it.
#pragma once

#include <string>

namespace kavrol::host {

class MessageBox {
 public:
  virtual ~MessageBox() = default;

  // Error icon, single OK button. The text always goes to standard error first.
  void showError(const std::string& text);
  // Question icon, Yes and No; closing the box counts as No. The text always
  // goes to standard error first.
  bool askYesNo(const std::string& text);

 protected:
  virtual void presentError(const std::string& text);
  virtual bool presentQuestion(const std::string& text);
};

}  // namespace kavrol::host
