/*
 * Shows blocking GTK message dialogs with no parent window, kept above other windows, and turns
 * the button the user pressed into the MessageBox answer.
 */
#include "gtk_message_box.hpp"

#include <gtk/gtk.h>

#include "../app_info.hpp"

namespace kavrol::host {

namespace {

int runDialog(GtkMessageType type, GtkButtonsType buttons, const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(PRODUCT_NAME).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // Closing the dialog without a button gives a response other than YES, which presentQuestion
  // treats as No.
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response;
}

}  // namespace

void GtkMessageBox::presentError(const std::string& text) { runDialog(GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, text); }

bool GtkMessageBox::presentQuestion(const std::string& text) {
  return runDialog(GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, text) == GTK_RESPONSE_YES;
}

}  // namespace kavrol::host
