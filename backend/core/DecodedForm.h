#pragma once

// The prologue of every route that reads a form from its query or body: the text is decoded as a
// form, the fields are copied into the call for the request log, and a text that is not a form
// is answered with a 400 at once. Shaped like the ticket check: a refusal to return, or the
// fields to read.
//
//   const DecodedForm form = DecodedForm::decode(call, call.rawQuery(), DecodedForm::Refusal::Plain);
//   if (form.refusal)
//       return *form.refusal;
//   const std::string uuid = form.text("uuid");

#include "backend/core/Envelope.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

struct ServiceCall;

struct DecodedForm {
    // What the 400 says: the single downloads and acknowledgements answer a bare "请求格式错误";
    // the service calls name the fault in the reply and note it in the request log.
    enum class Refusal { Plain, Detailed };

    std::map<std::string, std::string> fields;
    std::optional<HttpReply> refusal;

    // Decodes `text` as a form, leaves the fields in `call.decoded` and, for a text that is not a
    // form, the 400 reply in `refusal` (and, when `Detailed`, the fault in `call.note`).
    static DecodedForm decode(ServiceCall& call, std::string_view text, Refusal refusal);

    // The field, or nothing when it is absent.
    std::optional<std::string> field(const std::string& key) const;
    // The field, or the empty text when it is absent.
    std::string text(const std::string& key) const;
    // The fields as a JSON object of texts.
    nlohmann::json fieldsJson() const;
};

} // namespace backend
