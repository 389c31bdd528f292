#pragma once

// The plain pages the back-end serves to the phone's web view (the retailer's pages, the delivery
// host's linked pages): one title shown as heading, a body of markup the caller built, and the
// escaping every text taken from a request or the database goes through before it is put in.

#include "backend/core/Envelope.h"

#include <string>

namespace backend::HtmlPage {

// Escapes the characters that would end a text or an attribute value in markup.
std::string escape(const std::string& text);

// A UTF-8 HTML reply titled `title` (escaped here), with `bodyMarkup` under its heading as given.
HttpReply reply(const std::string& title, const std::string& bodyMarkup);

} // namespace backend::HtmlPage
