// Message boxes as GTK modal dialogs without an owner window.
#pragma once

#include "../message_box.hpp"

namespace kavrol::host {

class GtkMessageBox final : public MessageBox {
 protected:
  void presentError(const std::string& text) override;
  bool presentQuestion(const std::string& text) override;
};

}  // namespace kavrol::host
