/*
 * Builds the back-end's HTML pages: escape replaces the characters that end markup, and reply
 * wraps an escaped title and the caller's markup in a full document.
 */
#include "backend/pages/HtmlPage.h"

namespace backend::HtmlPage {

// Single quotes pass through, so attribute values built with this must be in double quotes, as
// this code's pages are.
std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

HttpReply reply(const std::string& title, const std::string& bodyMarkup)
{
    HttpReply page;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escape(title)
        + "</title></head><body><h1>" + escape(title) + "</h1>" + bodyMarkup + "</body></html>";
    return page;
}

} // namespace backend::HtmlPage
